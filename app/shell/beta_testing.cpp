// The tester registration form (see beta_testing.h). Every event of the
// "&Print" button writes the details, so what the report prints is what the
// INI file holds; pressing it starts the report on a thread of its own.
#include "shell/beta_testing.h"

#include "shell/about_contact.h"
#include "shell/main_frame.h"
#include "common/process_state.h"
#include "shell/registration_report.h"
#include "common/window_geometry.h"

#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <cstring>
#include <string>

namespace sarnovax {

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be private to its source file.
const char* const kTesterSection = "Beta Registration";
const char* const kTesterIniFile = "sarnovax.ini";

namespace {

// The row order matters: BetaTesting binds its entry fields to these rows by index. The values
// point straight into Tester, whose fields are blank-padded and carry no terminating null, so the
// width must go wherever the pointer goes.
const TesterDetail kDetails[] = {
    {"Name", Tester.name, sizeof Tester.name},
    {"Address", Tester.address, sizeof Tester.address},
    {"AptSuite", Tester.aptSuite, sizeof Tester.aptSuite},
    {"City", Tester.city, sizeof Tester.city},
    {"State", Tester.state, sizeof Tester.state},
    {"ZipCode", Tester.zipCode, sizeof Tester.zipCode},
    {"Phone", Tester.phone, sizeof Tester.phone},
    {"Fax", Tester.fax, sizeof Tester.fax},
    {"Email", Tester.email, sizeof Tester.email},
};

// The default of every detail whose key is missing: nothing.
const char* const kDefaultDetail = "";

// The numbers run on from kIcon = 1, so a control inserted in the middle shifts all later ones.
// The window test repeats some of them as literals (kName = 14, kPrint = 31) and must be changed
// along with this list.
enum : int32_t {
    kIcon = 1, kOk, kCancel, kSheet,
    kMethodsTab, kFaxLine, kMailLine, kSnailLine, kMaker1, kMaker2, kMaker3,
    kFormTab,
    kNamePrompt, kName, kAddressPrompt, kAddress, kAptPrompt, kApt, kCityPrompt, kCity,
    kStatePrompt, kState, kZipPrompt, kZip, kPhonePrompt, kPhone, kFaxPrompt, kFax,
    kEmailPrompt, kEmail, kPrint
};

// Gives the report the void* signature that Tes_START takes; the argument is not used.
void StartReport(void*) { PRINTREGISTRATIONFORM(); }

}  // namespace

// count may be null when only the table is wanted. The table is static, so the pointer stays
// valid.
const TesterDetail* TesterDetailTable(size_t* count) {
    if (count) *count = std::size(kDetails);
    return kDetails;
}

void LoadTesterDetails() {
    for (const TesterDetail& d : kDetails) {
        std::string v = tsrun::GetIni(kTesterSection, d.key, kDefaultDetail, kTesterIniFile);
        // Copies what fits and fills the rest with blanks, so nothing of the old value stays.
        // "Ohio" in the two-character State gives "Oh" and no padding; "Martha Quinn" in the
        // 50-character Name gives 12 letters and 38 blanks.
        size_t n = std::min(v.size(), d.width);
        std::memcpy(d.value, v.data(), n);
        std::memset(d.value + n, ' ', d.width - n);
    }
}

int SaveTesterDetails() {
    int first = 0;
    // A failed write does not stop the loop: the remaining details are still written, and the
    // first error is the one returned.
    for (const TesterDetail& d : kDetails) {
        std::string v(d.value, d.width);
        size_t end = v.find_last_not_of(' ');
        // Only trailing blanks go; leading ones are kept. An all-blank detail is written as an
        // empty value, so its key exists afterwards.
        v.resize(end == std::string::npos ? 0 : end + 1);
        int rc = Tes_PUTINI(kTesterSection, d.key, v.c_str(), kTesterIniFile);
        if (rc != 0 && first == 0) first = rc;
    }
    return first;
}

// The entry fields are bound to Tester itself, so typing changes the process state directly. OK
// and Print copy it to the INI file. Cancel neither writes nor puts the old values back; the next
// opening does that by loading again.
void BetaTesting() {
    int32_t localRequest = CallRequest;
    int32_t localResponse = kResponseCancelled;
    (void)localRequest;
    CallRequest = 0;
    CallResponse = 0;

    // Must come before the window opens, since the fields show whatever Tester holds.
    LoadTesterDetails();

    // The control table keeps only c_str() pointers to these strings, so they are named locals
    // that live until the function ends. A temporary would leave a dangling pointer.
    const std::string faxLine = std::string("1)  Fax Registration form to:  ") + contact::kMakerFax;
    const std::string mailLine = std::string("2)  E-Mail Registration to:  ") + contact::kMakerEmail;
    const std::string makerCity = std::string(contact::kMakerCityState) + " " + contact::kMakerZip;
    constexpr int32_t S = TES_CTL_STRING, P = TES_CTL_PROMPT, E = TES_CTL_ENTRY;
    // The typed digits are kept in edited form: 9375550111 becomes (937)555-0111, 13 characters in
    // a field of 14.
    const char* const phonePicture = "@P(###)###-####P";
    // The third value is the parent: 0 for the window, kSheet for the two tabs, and a tab for what
    // lies on it.
    const TesControlDecl controls[] = {
        {TES_CTL_IMAGE, kIcon, 0, 4, 5, 17, 17, ":/sarnovax/SERMON.ICO", nullptr, nullptr, 0, 0},
        {TES_CTL_BUTTON, kOk, 0, 166, 5, 35, 14, "OK", nullptr, "Save the registration details", 0, TES_CF_DEFAULT},
        {TES_CTL_BUTTON, kCancel, 0, 166, 23, 36, 14, "Cancel", nullptr, nullptr, 0, 0},
        {TES_CTL_SHEET, kSheet, 0, 4, 41, 197, 141, "", nullptr, nullptr, 0, 0},
        {TES_CTL_TAB, kMethodsTab, kSheet, 0, 0, 0, 0, "Registration Methods", nullptr, nullptr, 0, 0},
        {S, kFaxLine, kMethodsTab, 19, 62, 0, 0, faxLine.c_str(), nullptr, nullptr, 0, 0},
        {S, kMailLine, kMethodsTab, 19, 87, 0, 0, mailLine.c_str(), nullptr, nullptr, 0, 0},
        {S, kSnailLine, kMethodsTab, 19, 111, 0, 0, "3)  Snail Mail Registration to:", nullptr, nullptr, 0, 0},
        {S, kMaker1, kMethodsTab, 52, 127, 0, 0, contact::kMakerName, nullptr, nullptr, 0, 0},
        {S, kMaker2, kMethodsTab, 68, 138, 0, 0, contact::kMakerStreet, nullptr, nullptr, 0, 0},
        {S, kMaker3, kMethodsTab, 64, 148, 0, 0, makerCity.c_str(), nullptr, nullptr, 0, 0},
        {TES_CTL_TAB, kFormTab, kSheet, 0, 0, 0, 0, "Registration Form", nullptr, nullptr, 0, 0},
        {P, kNamePrompt, kFormTab, 18, 58, 0, 0, "Name:", nullptr, nullptr, 0, 0},
        {E, kName, kFormTab, 40, 57, 150, 10, nullptr, "@s50", nullptr, 0, 0},
        {P, kAddressPrompt, kFormTab, 10, 72, 0, 0, "Address:", nullptr, nullptr, 0, 0},
        {E, kAddress, kFormTab, 40, 71, 150, 10, nullptr, "@s50", nullptr, 0, 0},
        {P, kAptPrompt, kFormTab, 8, 88, 0, 0, "Apt/Suite:", nullptr, nullptr, 0, 0},
        {E, kApt, kFormTab, 40, 86, 80, 10, nullptr, "@s20", nullptr, 0, 0},
        {P, kCityPrompt, kFormTab, 24, 101, 0, 0, "City:", nullptr, nullptr, 0, 0},
        {E, kCity, kFormTab, 40, 100, 110, 10, nullptr, "@s35", nullptr, 0, 0},
        {P, kStatePrompt, kFormTab, 20, 117, 0, 0, "State:", nullptr, nullptr, 0, 0},
        {E, kState, kFormTab, 40, 115, 16, 10, nullptr, "@s2", nullptr, 0, 0},
        {P, kZipPrompt, kFormTab, 59, 116, 0, 0, "Zip Code:", nullptr, nullptr, 0, 0},
        {E, kZip, kFormTab, 94, 114, 44, 10, nullptr, "@s10", nullptr, 0, 0},
        {P, kPhonePrompt, kFormTab, 16, 132, 0, 0, "Phone:", nullptr, nullptr, 0, 0},
        {E, kPhone, kFormTab, 40, 129, 52, 10, nullptr, phonePicture, nullptr, 0, 0},
        {P, kFaxPrompt, kFormTab, 96, 131, 0, 0, "Fax:", nullptr, nullptr, 0, 0},
        {E, kFax, kFormTab, 111, 129, 52, 10, nullptr, phonePicture, nullptr, 0, 0},
        {P, kEmailPrompt, kFormTab, 18, 149, 0, 0, "Email:", nullptr, nullptr, 0, 0},
        {E, kEmail, kFormTab, 40, 146, 150, 10, nullptr, "@s60", nullptr, 0, 0},
        {TES_CTL_BUTTON, kPrint, kFormTab, 152, 162, 44, 14, "&Print", nullptr, "Print the registration form", 0, 0},
    };
    TesWindowDecl decl{};
    decl.name = "BETATESTING$WINDOW";
    decl.title = "Beta Testing Registration";
    decl.kind = TES_WK_CHILD;  // inside the frame, like the browses
    decl.x = -1;
    decl.y = -1;
    decl.width = 207;
    decl.height = 186;
    decl.icon = ":/sarnovax/SERMON.ICO";
    decl.controls = controls;
    decl.controlCount = static_cast<int32_t>(std::size(controls));

    TesWindow w = Tes_OPENwindow(&decl);
    // If the window did not open, binding, event loop and geometry are all skipped and only the
    // response is set.
    if (w) {
        // Must stay in the order of kDetails: index 3, for example, pairs kCity with the row
        // "City".
        const int32_t entries[] = {kName, kAddress, kApt, kCity, kState, kZip, kPhone, kFax, kEmail};
        for (size_t i = 0; i < std::size(entries); ++i)
            Tes_BindString(w, entries[i], kDetails[i].value, static_cast<uint32_t>(kDetails[i].width));
        RestoreWindowGeometry(kIniFile, "BetaTesting");
    }
    while (w && Tes_NextEvent(w)) {
        const int32_t field = Tes_FIELD();
        switch (Tes_EVENT()) {
        case TES_EV_OPENWINDOW:
            Tes_DISPLAY(w, 0);
            Tes_SELECT(w, kOk);  // the first control that takes the focus
            // Goes straight to the next event, whereas the breaks below only leave the switch and
            // still reach the Print check after it.
            continue;
        case TES_EV_ACCEPTED:
            if (field == kOk) {
                SaveTesterDetails();
                // Closing is posted as an event, so the loop itself goes on until Tes_NextEvent
                // ends it.
                Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            } else if (field == kCancel) {
                Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            }
            break;
        case TES_EV_NEWSELECTION:
        case TES_EV_TABCHANGING:
            if (field == kSheet) Tes_DISPLAY(w, 0);
            break;
        default:
            break;
        }
        // Stands outside the switch so that it sees events of every kind. Merely moving the focus
        // to Print therefore stores the details, and a later Cancel does not undo that.
        if (field == kPrint) {
            SaveTesterDetails();
            if (Tes_EVENT() == TES_EV_ACCEPTED) {
                // Started only after the save, because the report prints what is stored. The
                // form's own loop carries on beside it.
                Tes_START(StartReport, nullptr, 25000);
                Tes_DISPLAY(w, 0);
            }
        }
    }
    if (w) {
        // Done while the window still exists, under the same name that RestoreWindowGeometry
        // reads.
        SaveWindowGeometry(kIniFile, "BetaTesting");
        Tes_CLOSEwindow(w);
    }
    // localResponse keeps its starting value throughout, so the caller gets kResponseCancelled
    // after OK as well.
    CallResponse = localResponse != 0 ? localResponse : kResponseCancelled;
}

}  // namespace sarnovax
