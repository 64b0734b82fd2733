// The registration report and its progress window (see
// registration_report.h). The walk over sermon only decides how many
// detail bands print: one per record, each showing the tester details as
// they stand when it prints.
#include "shell/registration_report.h"

#include "shell/about_contact.h"
#include "common/process_state.h"
#include "shell/report_preview.h"

#include "data/catalogue_tables.h"
#include "data/standard_messages.h"
#include "data/table_service.h"

#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace sarnovax {
namespace {

const char* const kPhonePattern = "@P(###)###-####P";

TesReportItem Text(int32_t x, int32_t y, const char* text) {
    TesReportItem i{};
    i.x = x;
    i.y = y;
    i.text = text;
    return i;
}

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

TesReportItem Arial14(TesReportItem i) {
    i.fontFace = "Arial";
    i.fontPoints = 14;
    return i;
}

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

        bands[0] = TesReportBand{TES_BAND_HEADER, 1000, 1000, 6000, 1083, header, 2};
        bands[1] = TesReportBand{TES_BAND_DETAIL, 0, 0, 6000, 2927, detail.data(), static_cast<int32_t>(detail.size())};
        bands[2] = TesReportBand{TES_BAND_FOOTER, 1000, 9000, 6000, 1000, footer.data(), static_cast<int32_t>(footer.size())};
        decl = TesReportDecl{};
        decl.name = "PRINTREGISTRATIONFORM$REPORT";
        decl.unitsPerInch = 1000;
        decl.detailX = 1000;
        decl.detailY = 2000;
        decl.detailWidth = 6000;
        decl.detailHeight = 7000;
        decl.fontFace = "Arial";
        decl.fontPoints = 10;
        decl.bands = bands;
        decl.bandCount = 3;
    }
};

enum : int32_t { kBar = 1, kLine1, kLine2, kCancel };

constexpr int64_t kExpectedTotal = 1;
constexpr int kRecordsPerTick = 1000;
// The progress window's timer: every hundredth of a second, so the walk runs
// as fast as the window's events allow while Cancel stays answerable.
constexpr int32_t kTimerHundredths = 1;

void SendToSermon(const char* message) {
    Tes_FILE_SEND(&sermonFile, message, static_cast<uint32_t>(std::strlen(message)), nullptr, 0, nullptr);
}

// The walk's state: what "getting a record" updates.
struct Walk {
    TesWindow window = 0;
    TesView* view = nullptr;
    int64_t bytesProcessed = 0;
    int32_t percentage = 0;
    int32_t shown = 0;

    // Reads the next sermon; false when none is left.
    bool next() {
        int32_t rc = Tes_VIEW_NEXT(view);
        if (rc == 33) return false;
        if (rc != 0) {
            ShowWarning(35, "sermon");
            return false;
        }
        bytesProcessed += sizeof(SermonRecord);
        if (percentage < 100) percentage = ProgressPercentage(bytesProcessed, kExpectedTotal);
        if (percentage != shown) {
            shown = percentage;
            Tes_SetPropL(window, kBar, TES_PROP_VALUE, percentage);
            Tes_SetPropS(window, kLine2, TES_PROP_TEXT, ProgressLine(percentage).c_str());
            Tes_DISPLAY(window, 0);
        }
        return true;
    }
};

}  // namespace

const TesReportDecl& RegistrationReportDecl() {
    static const RegistrationReport report;
    return report.decl;
}

std::string ProgressLine(int32_t percentage) {
    char text[32];
    std::snprintf(text, sizeof text, "%3d%% Completed", static_cast<int>(percentage));
    return text;
}

int32_t ProgressPercentage(int64_t bytesProcessed, int64_t expectedTotal) {
    if (expectedTotal <= 0) return 100;
    int64_t p = bytesProcessed * 100 / expectedTotal;
    return static_cast<int32_t>(p > 100 ? 100 : p < 0 ? 0 : p);
}

void PRINTREGISTRATIONFORM() {
    int32_t localRequest = CallRequest;
    int32_t localResponse = kResponseCancelled;
    (void)localRequest;
    CallRequest = 0;
    CallResponse = 0;
    AcquireTable(TableId::Sermon);

    const TesControlDecl controls[] = {
        {TES_CTL_PROGRESS, kBar, 0, 15, 15, 111, 12, nullptr, "0..100", nullptr, 0, 0},
        {TES_CTL_STRING, kLine1, 0, 0, 3, 141, 10, "", "C", nullptr, 0, 0},
        {TES_CTL_STRING, kLine2, 0, 0, 30, 141, 10, "", "C", nullptr, 0, 0},
        {TES_CTL_BUTTON, kCancel, 0, 45, 42, 50, 15, "Cancel", nullptr, nullptr, 0, 0},
    };
    TesWindowDecl decl{};
    decl.name = "PRINTREGISTRATIONFORM$PROGRESSWINDOW";
    decl.title = "Progress...";
    decl.kind = TES_WK_DIALOG;
    decl.x = -1;
    decl.y = -1;
    decl.width = 142;
    decl.height = 59;
    decl.controls = controls;
    decl.controlCount = static_cast<int32_t>(std::size(controls));

    Walk walk;
    TesReport* report = nullptr;
    TesWindow w = Tes_OPENwindow(&decl);
    walk.window = w;
    if (w) {
        Tes_SetPropS(w, kLine2, TES_PROP_TEXT, "0% Completed");
        Tes_SetPropS(w, 0, TES_PROP_TEXT, "Generating Report");
        Tes_SetPropS(w, kLine1, TES_PROP_TEXT, "");
        SendToSermon("QUICKSCAN=on");
    }
    bool walking = false;  // a record is in the buffer, waiting for its band
    while (w && Tes_NextEvent(w)) {
        switch (Tes_EVENT()) {
        case TES_EV_OPENWINDOW:
            Tes_FILE_SETfile(&sermonFile);
            // The view walks record order; the view takes no ordering option,
            // so the order named "Name" here stays the record order.
            walk.view = Tes_VIEW_New(&sermonFile);
            Tes_VIEW_SET(walk.view);
            Tes_VIEW_OPEN(walk.view);
            walking = walk.next();
            if (!walking) {
                Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            } else {
                report = Tes_OPENreport(&RegistrationReportDecl());
                Tes_SetPropL(w, 0, TES_PROP_TIMER, kTimerHundredths);
            }
            break;
        case TES_EV_TIMER:
            if (!walking || !report) break;
            for (int i = 0; i < kRecordsPerTick; ++i) {
                Tes_PRINTdetail(report, kRegistrationDetailBand);
                if (!walk.next()) {
                    walking = false;
                    localResponse = kResponseCompleted;
                    break;
                }
            }
            if (!walking) {
                Tes_SetPropL(w, 0, TES_PROP_TIMER, 0);
                Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            }
            break;
        case TES_EV_ACCEPTED:
            if (Tes_FIELD() == kCancel) {
                localResponse = kResponseCancelled;
                walking = false;
                Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            }
            break;
        default:
            break;
        }
    }
    if (w) {
        SendToSermon("QUICKSCAN=off");
        Tes_CLOSEwindow(w);
    }
    if (walk.view) {
        Tes_VIEW_CLOSE(walk.view);
        Tes_VIEW_Free(walk.view);
    }
    if (report && localResponse == kResponseCompleted) {
        Tes_ENDPAGE(report);
        std::vector<std::string> pages;
        for (int32_t p = 1; p <= Tes_REPORTpages(report); ++p) {
            char name[96];
            Tes_REPORTpageName(report, p, name, sizeof name);
            pages.emplace_back(name);
        }
        REPORTPREVIEW(pages);
        if (CallResponse == kResponseCompleted && Tes_REPORTprint(report) != 0)
            Tes_MessageBox("The report could not be printed.", "Print", TES_ICON_EXCLAMATION, TES_BUTTON_OK,
                           TES_BUTTON_OK);
    }
    Tes_CLOSEreport(report);
    ReleaseTable(TableId::Sermon);
    CallResponse = localResponse != 0 ? localResponse : kResponseCancelled;
}

}  // namespace sarnovax
