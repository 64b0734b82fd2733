// The About window (see about.h).
#include "shell/about.h"

#include "shell/about_contact.h"
#include "shell/main_frame.h"
#include "common/process_state.h"
#include "common/window_geometry.h"

#include "tsrun_window.h"

#include <string>

namespace sarnovax {
namespace {

// Builds a small child window from a table of controls, runs its event loop and closes it again.
// AboutSplash clears the shared CallRequest and CallResponse, fills a TesWindowDecl, opens it, and
// then handles events until Tes_NextEvent returns false. The ids below tie the three parts
// together: the table gives them to controls and names parents by them, and the loop compares them
// with Tes_FIELD(). The window's placement is restored after opening and saved before closing,
// under one section name that all copies of the window share.
enum : int32_t {
    kIcon = 1, kRelease, kVersion, kOk, kCancel, kSheet,
    kAuthorTab, kAuthorName, kInternetLabel, kAuthorEmail, kMaker1, kMaker2, kMaker3, kPhone, kFax,
    kCreditsTab, kThanksGroup, kCredits1, kCredits2,
    kFutureTab, kBullet1, kFuture1, kBullet2, kFuture2
};

constexpr int32_t S = TES_CTL_STRING;
const char* const kBullet = "\x95";  // the Windows set's bullet

}  // namespace

void AboutSplash() {
    int32_t localRequest = CallRequest;
    int32_t localResponse = kResponseCancelled;
    (void)localRequest;
    // Both globals are shared between procedures, so they are cleared on entry; the answer for the
    // caller is written only on the last line, after the window has gone.
    CallRequest = 0;
    CallResponse = 0;

    // Held in a named string because the table keeps only the pointer from c_str(); a temporary
    // would be gone before the window is opened.
    const std::string makerCity = std::string(contact::kMakerCityState) + " " + contact::kMakerZip;
    // The third value is the parent's id: 0 for the window, kSheet for a tab, and a tab's id for
    // what shows on it. Positions on a tab are counted from the window, not from the sheet:
    // kPhone's y of 131 is beyond the sheet's height of 106 but inside its lower edge at 38 + 106
    // = 144.
    const TesControlDecl controls[] = {
        {TES_CTL_IMAGE, kIcon, 0, 4, 5, 13, 14, ":/sarnovax/SERMON.ICO", nullptr, nullptr, 0, 0},
        {S, kRelease, 0, 26, 6, 0, 0, "Public Release", nullptr, nullptr, 0, 0},
        {S, kVersion, 0, 50, 19, 0, 0, "Beta 1.3", nullptr, nullptr, 0, 0},
        {TES_CTL_BUTTON, kOk, 0, 153, 5, 35, 14, "OK", nullptr, nullptr, 0, TES_CF_DEFAULT},
        {TES_CTL_BUTTON, kCancel, 0, 153, 21, 35, 14, "Cancel", nullptr, nullptr, 0, 0},
        {TES_CTL_SHEET, kSheet, 0, 4, 38, 184, 106, "", nullptr, nullptr, 0, 0},
        {TES_CTL_TAB, kAuthorTab, kSheet, 0, 0, 0, 0, "Program Author", nullptr, nullptr, 0, 0},
        {S, kAuthorName, kAuthorTab, 77, 59, 0, 0, contact::kAuthorName, nullptr, nullptr, 0, 0},
        {S, kInternetLabel, kAuthorTab, 17, 72, 0, 0, "Internet Address:", nullptr, nullptr, 0, 0},
        {S, kAuthorEmail, kAuthorTab, 81, 72, 0, 0, contact::kAuthorEmail, nullptr, nullptr, 0, 0},
        {S, kMaker1, kAuthorTab, 54, 88, 0, 0, contact::kMakerName, nullptr, nullptr, 0, 0},
        {S, kMaker2, kAuthorTab, 57, 98, 0, 0, contact::kMakerStreet, nullptr, nullptr, 0, 0},
        {S, kMaker3, kAuthorTab, 60, 109, 0, 0, makerCity.c_str(), nullptr, nullptr, 0, 0},
        {S, kPhone, kAuthorTab, 7, 131, 0, 0, contact::kPhoneLine, nullptr, nullptr, 0, 0},
        {S, kFax, kAuthorTab, 123, 131, 0, 0, contact::kFaxLine, nullptr, nullptr, 0, 0},
        {TES_CTL_TAB, kCreditsTab, kSheet, 0, 0, 0, 0, "Credits", nullptr, nullptr, 0, 0},
        {TES_CTL_GROUP, kThanksGroup, kCreditsTab, 12, 53, 169, 85, "Special thanks to:", nullptr, nullptr, 0, 0},
        {S, kCredits1, kCreditsTab, 20, 67, 0, 0, contact::kCreditsLine1, nullptr, nullptr, 0, 0},
        {S, kCredits2, kCreditsTab, 20, 77, 0, 0, contact::kCreditsLine2, nullptr, nullptr, 0, 0},
        {TES_CTL_TAB, kFutureTab, kSheet, 0, 0, 0, 0, "Future Enhancements", nullptr, nullptr, 0, 0},
        {S, kBullet1, kFutureTab, 10, 57, 0, 0, kBullet, nullptr, nullptr, 0, 0},
        {S, kFuture1, kFutureTab, 18, 57, 0, 0, "Drag & Drop dates with pop-up calendar", nullptr, nullptr, 0, 0},
        {S, kBullet2, kFutureTab, 10, 93, 0, 0, kBullet, nullptr, nullptr, 0, 0},
        {S, kFuture2, kFutureTab, 18, 93, 0, 0, "Ability to open & close data files", nullptr, nullptr, 0, 0},
    };
    // The braces zero every member, so whatever is not set below stays 0 or null.
    TesWindowDecl decl{};
    decl.name = "ABOUTSPLASH$WINDOW";
    decl.title = "About Sarnovax";
    decl.kind = TES_WK_CHILD;  // inside the frame, like the browses
    decl.x = -1;
    decl.y = -1;
    decl.width = 192;
    decl.height = 149;
    decl.fontFace = "Arial,bold";
    decl.icon = ":/sarnovax/SERMON.ICO";
    decl.controls = controls;
    decl.controlCount = static_cast<int32_t>(std::size(controls));

    TesWindow w = Tes_OPENwindow(&decl);
    if (w) {
        // The window's own font is bold Arial, so these two lines need theirs set separately, and
        // only the version line asks for bold.
        Tes_SetPropS(w, kRelease, TES_PROP_FONT, "Century Gothic,14");
        Tes_SetPropS(w, kVersion, TES_PROP_FONT, "Century Gothic,14,bold");
        RestoreWindowGeometry(kIniFile, "AboutSplash");
    }
    while (w && Tes_NextEvent(w)) {
        switch (Tes_EVENT()) {
        case TES_EV_OPENWINDOW:
            Tes_DISPLAY(w, 0);
            Tes_SELECT(w, kOk);  // the first control that takes the focus
            break;
        case TES_EV_ACCEPTED:
            // Closing is posted as an event instead of leaving the loop here, so both buttons end
            // through Tes_NextEvent and still reach the saving and closing below.
            if (Tes_FIELD() == kOk || Tes_FIELD() == kCancel) Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            break;
        case TES_EV_NEWSELECTION:
        case TES_EV_TABCHANGING:
            if (Tes_FIELD() == kSheet) Tes_DISPLAY(w, 0);
            break;
        default:
            break;
        }
    }
    if (w) {
        // Has to come before Tes_CLOSEwindow: the call takes no window handle and needs the
        // placement while the window still exists.
        SaveWindowGeometry(kIniFile, "AboutSplash");
        Tes_CLOSEwindow(w);
    }
    // Nothing in the loop changes localResponse, so the caller gets kResponseCancelled after OK as
    // well as Cancel, and also when the window could not be opened.
    CallResponse = localResponse != 0 ? localResponse : kResponseCancelled;
}

}  // namespace sarnovax
