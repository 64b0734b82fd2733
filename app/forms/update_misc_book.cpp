// UpdateMiscBook: the form of a book or magazine used as a resource. The
// resource type ("Book" or "Magazine", an option group) decides which
// entries show: a book's ISBN and publisher, or a magazine's issue. Hidden
// entries keep their values in the record.
#include <cstring>
#include <string_view>

#include "data/catalogue_tables.h"
#include "forms/form_controls.h"
#include "forms/form_window.h"
#include "forms/simple_forms.h"

namespace sarnovax {
namespace {

using namespace form_controls;
enum : int32_t {
    kSheet = 1, kTab, kType, kBook, kMagazine, kTitlePrompt, kTitle, kAuthorPrompt, kAuthor,
    kIsbn, kIsbnPrompt, kIssue, kIssuePrompt, kPublisher, kPublisherPrompt, kOk, kCancel, kHelp
};

// The sheet comes first so that the option group, which stands on the
// sheet's area, is drawn over it; focus order is unchanged (sheets and tabs
// take no focus).
const TesControlDecl kControls[] = {
    Sheet(kSheet, 5, 4, 261, 131),
    Tab(kTab, kSheet, "General", "View/Edit Resource"),
    {TES_CTL_OPTION, kType, 0, 31, 18, 225, 30, "Type of Resource", nullptr,
     "Radio Button to choose type of resource", 0, 0},
    {TES_CTL_RADIO, kBook, kType, 39, 31, 0, 0, "Book", nullptr, "Select type of resource", 0, 0},
    {TES_CTL_RADIO, kMagazine, kType, 84, 31, 0, 0, "Magazine", nullptr,
     "Select type of resource", 0, 0},
    Prompt(kTitlePrompt, kTab, 43, 53, 17, 10, "&Title:"),
    Entry(kTitle, kTab, 65, 52, 193, 12, "@s50"),
    Prompt(kAuthorPrompt, kTab, 37, 67, 24, 10, "&Author:"),
    Entry(kAuthor, kTab, 65, 67, 120, 12, "@s30"),
    Entry(kIsbn, kTab, 65, 102, 0, 0, "P#-####-####-#P", "Ordering number for books.",
          TES_CF_HIDDEN),
    Prompt(kIsbnPrompt, kTab, 15, 103, 0, 0, "ISBN Number:", TES_CF_HIDDEN),
    Entry(kIssue, kTab, 65, 84, 0, 0, "@s20", "Issue of Magazine"),
    Prompt(kIssuePrompt, kTab, 41, 86, 0, 0, "Issue:"),
    Entry(kPublisher, kTab, 65, 84, 0, 0, "@s20", "Publisher of Book", TES_CF_HIDDEN),
    Prompt(kPublisherPrompt, kTab, 29, 86, 0, 0, "Publisher:", TES_CF_HIDDEN),
    Ok(kOk, 123, 140, "Exit & save resource"),
    Cancel(kCancel, 172, 140),
    Help(kHelp, 221, 140),
};
const TesWindowDecl kWindow =
    FormWindowDecl("UPDATEMISCBOOK$QUICKWINDOW", "Update Resources", 269, 165, kControls);
const char* const kTypes[] = {"Book", "Magazine"};
const FieldBinding kBindings[] = {{kType, "MIS:RADIO_BUTTON", kTypes},
                                  {kTitle, "MIS:MISCBOOK"},
                                  {kAuthor, "MIS:AUTHOR"},
                                  {kIsbn, "MIS:ISBN_NUMBER"},
                                  {kIssue, "MIS:ISSUE"},
                                  {kPublisher, "MIS:PUBLISHER"}};
const FormWindowLayout kLayout = {&kWindow, kBindings, kBook, kOk, kCancel, kHelp, kSheet, {}};

bool IsMagazine() {
    const std::string_view type(miscBookRecord.radioButton, sizeof miscBookRecord.radioButton);
    return type.substr(0, 8) == "Magazine" &&
           type.find_first_not_of(' ', 8) == std::string_view::npos;
}

void ShowControlsOf(TesWindow w, bool magazine) {
    for (int32_t c : {kIsbn, kIsbnPrompt, kPublisher, kPublisherPrompt})
        magazine ? Tes_HIDE(w, c) : Tes_UNHIDE(w, c);
    for (int32_t c : {kIssue, kIssuePrompt}) magazine ? Tes_UNHIDE(w, c) : Tes_HIDE(w, c);
}

}  // namespace

void UpdateMiscBook() {
    TsrunFormWindow window(kLayout);
    RegisteredProcedureCaller procedures;
    FormEngine engine(*FindFormMember("UpdateMiscBook"), window, procedures);
    if (!engine.Start()) return;
    // Anything but a magazine is a book, a new record's blank type included.
    if (!IsMagazine()) {
        std::memset(miscBookRecord.radioButton, ' ', sizeof miscBookRecord.radioButton);
        std::memcpy(miscBookRecord.radioButton, "Book", 4);
    }
    const TesWindow w = window.Handle();
    // The window opens showing the controls of the stored type, with the
    // focus on that type's radio button.
    const bool storedMagazine = IsMagazine();
    ShowControlsOf(w, storedMagazine);
    RunFormEvents(engine, window, kLayout, [&](int32_t event, int32_t control) {
        if (event == TES_EV_OPENWINDOW) {
            engine.WindowOpened();
            if (storedMagazine) Tes_SELECT(w, kMagazine);
            return true;
        }
        if (event == TES_EV_SELECTED && (control == kBook || control == kMagazine)) {
            ShowControlsOf(w, control == kMagazine);
            window.Redisplay();
            return true;
        }
        return false;
    });
}

}  // namespace sarnovax
