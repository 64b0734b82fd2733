// The registration report (see registration_report.h): one detail band of
// the tester details as they stand when it prints, on one page.
#include "shell/registration_report.h"

#include "shell/about_contact.h"
#include "common/process_state.h"
#include "shell/report_preview.h"
#include "shell/report_printing.h"


#include "tsrun_window.h"

#include <cstring>
#include <string>
#include <vector>

namespace sarnovax {
namespace {

// Describes a one-page form in three bands and runs it from layout through preview to printing.
// The description is built once and holds the addresses of the tester fields, so a later run picks
// up their new contents without rebuilding it. A run prints the detail band once, ends the page,
// and hands the page names to the preview. The preview answers through CallResponse, which decides
// whether to print, and is then replaced by the result of the layout.
const char* const kPhonePattern = "@P(###)###-####P";

TesReportItem Text(int32_t x, int32_t y, const char* text) {
    TesReportItem i{};
    i.x = x;
    i.y = y;
    i.text = text;
    return i;
}

// Keeps the address of the variable, which must therefore outlive the report declaration. The
// length goes with it because the tester fields are fixed-width and need not end in a null.
TesReportItem Value(int32_t x, int32_t y, const char* variable, uint32_t length,
                    const char* picture = nullptr) {
    TesReportItem i{};
    i.x = x;
    i.y = y;
    i.variable = variable;
    i.variableLength = length;
    i.picture = picture;
    return i;
}

// Works on its own copy and returns it. The detail items pass through here; the footer items
// don't, and name no font of their own.
TesReportItem Arial14(TesReportItem i) {
    i.fontFace = "Arial";
    i.fontPoints = 14;
    return i;
}

// The bands point into header, detail and footer, and decl points to bands. A copied or moved
// object would still point into the old one, so it has to stay where it was built.
struct RegistrationReport {
    TesReportItem header[2];
    std::vector<TesReportItem> detail;
    std::vector<TesReportItem> footer;
    TesReportBand bands[3];
    TesReportDecl decl;

    RegistrationReport() {
        header[0] = Text(0, 0, "Sarnovax");
        header[0].width = 6146;
        header[0].height = 625;
        header[0].fontFace = "Book Antiqua";
        header[0].fontPoints = 36;
        header[0].fontStyle = TES_FONT_BOLD | TES_FONT_ITALIC | TES_FONT_UNDERLINE;
        header[0].align = TES_ALIGN_CENTER;
        header[1] = Text(0, 625, "Beta 1.3");
        header[1].width = 6042;
        header[1].height = 417;
        header[1].fontFace = "Arial";
        header[1].fontPoints = 18;
        header[1].fontStyle = TES_FONT_BOLD;
        header[1].align = TES_ALIGN_CENTER;

        TesterDetails& t = Tester;
        // Positions are in thousandths of an inch from the detail area's corner: the name at
        // (1146, 104) lands 2.146 inches across and 2.104 down the page, as that area starts at
        // (1000, 2000).
        const TesReportItem d[] = {
            Text(490, 104, "Name:"),
            Value(1146, 104, t.name, sizeof t.name),
            Text(260, 521, "Address:"),
            Value(1146, 521, t.address, sizeof t.address),
            Value(1146, 833, t.aptSuite, sizeof t.aptSuite),
            Value(1146, 1146, t.city, sizeof t.city),
            Value(4688, 1146, t.state, sizeof t.state),
            Value(4688, 1458, t.zipCode, sizeof t.zipCode),
            Text(521, 1771, "Email:"),
            Value(1146, 1771, t.email, sizeof t.email),
            Text(0, 2396, "Phone Number:"),
            Value(1458, 2396, t.phone, sizeof t.phone, kPhonePattern),
            Text(3333, 2396, "Fax Number:"),
            Value(4583, 2396, t.fax, sizeof t.fax, kPhonePattern),
        };
        for (const TesReportItem& i : d) detail.push_back(Arial14(i));

        const TesReportItem f[] = {
            Text(417, 104, "Fax to:"),
            Text(938, 104, contact::kMakerFax),
            Text(3125, 104, "Mail to:"),
            Text(3750, 104, contact::kMakerName),
            Text(3750, 313, contact::kMakerStreet),
            Text(3750, 500, contact::kMakerCityState),
            Text(4771, 510, contact::kMakerZip),
            Text(260, 521, "E-Mail to:"),
            Text(938, 521, contact::kMakerEmail),
        };
        footer.assign(std::begin(f), std::end(f));

        // The bands are set after both vectors are full, because a later push_back could move the
        // items and leave these pointers dangling.
        bands[0] = TesReportBand{TES_BAND_HEADER, 1000, 1000, 6000, 1083, header, 2};
        bands[1] = TesReportBand{TES_BAND_DETAIL, 0, 0, 6000, 2927, detail.data(), static_cast<int32_t>(detail.size())};
        bands[2] = TesReportBand{TES_BAND_FOOTER, 1000, 9000, 6000, 1000, footer.data(), static_cast<int32_t>(footer.size())};
        decl = TesReportDecl{};
        decl.name = "PRINTREGISTRATIONFORM$REPORT";
        decl.unitsPerInch = 1000;
        decl.detailX = 1000;
        // The area runs from 2000 to 9000, where the footer begins. The detail band is 2927 high,
        // so a second copy would fit on the same page.
        decl.detailY = 2000;
        decl.detailWidth = 6000;
        decl.detailHeight = 7000;
        decl.fontFace = "Arial";
        decl.fontPoints = 10;
        decl.bands = bands;
        decl.bandCount = 3;
        decl.documentName = "Registration Form";
    }
};

}  // namespace

// The static is built on the first call and never moves, which keeps the pointers inside decl
// valid until the program ends.
const TesReportDecl& RegistrationReportDecl() {
    static const RegistrationReport report;
    return report.decl;
}

void PRINTREGISTRATIONFORM() {
    int32_t localRequest = CallRequest;
    (void)localRequest;
    CallRequest = 0;
    CallResponse = 0;
    // Stays cancelled unless opening, printing the band and ending the page have all succeeded.
    int32_t localResponse = kResponseCancelled;
    TesReport* report = Tes_OPENreport(&RegistrationReportDecl());
    // The tests run in this order and stop at the first failure, so a null report is never printed
    // to.
    if (report && Tes_PRINTdetail(report, kRegistrationDetailBand) == 0 && Tes_ENDPAGE(report) == 0) {
        localResponse = kResponseCompleted;
        std::vector<std::string> pages;
        for (int32_t p = 1; p <= Tes_REPORTpages(report); ++p) {
            char name[96];
            Tes_REPORTpageName(report, p, name, sizeof name);
            // The name is copied into the vector, so the buffer can be reused for the next page.
            pages.emplace_back(name);
        }
        REPORTPREVIEW(pages);
        // Printing works on the report that was previewed, so it has to come before the close.
        if (CallResponse == kResponseCompleted) PrintReport(report, "The report could not be printed.");
    }
    Tes_CLOSEreport(report);
    // Overwrites the preview's answer: a user who cancels the preview still leaves
    // kResponseCompleted here, since the form was laid out.
    CallResponse = localResponse;
}

}  // namespace sarnovax
