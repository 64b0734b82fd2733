// EditOldTest and EditNewTest: the update forms of the two tables of
// testament books, each a window with the book's one entry.
#include "forms/form_controls.h"
#include "forms/form_window.h"
#include "forms/simple_forms.h"

namespace sarnovax {
namespace {

using namespace form_controls;
// Both windows share these numbers, so each layout names its entry, buttons and sheet alike. They
// start at 1 because 0 stands for no parent control, as with the sheet and the three buttons.
enum : int32_t { kSheet = 1, kTab, kPrompt, kEntry, kOk, kCancel, kHelp };

const TesControlDecl kOldControls[] = {
    Sheet(kSheet, 9, 7, 234, 79),
    Tab(kTab, kSheet, "General", "Edit book of the Old Testament"),
    Prompt(kPrompt, kTab, 39, 42, 70, 10, "&Old Testament Book:"),
    Entry(kEntry, kTab, 111, 42, 100, 10, "@s25"),
    Ok(kOk, 59, 97, "Exit & save book of the Old Testament"),
    Cancel(kCancel, 107, 97),
    Help(kHelp, 157, 97),
};
// The control count comes from the array's size, 7 here, so adding a control above needs no count
// changed.
const TesWindowDecl kOldWindow =
    FormWindowDecl("EDITOLDTEST$QUICKWINDOW", "Update Old Testament books", 251, 121, kOldControls);
// The entry is the one control tied to a record field; the others hold no record data.
const FieldBinding kOldBindings[] = {{kEntry, "OLD:OLDTESTBOOK"}};
const FormWindowLayout kOldLayout = {&kOldWindow, kOldBindings, kEntry, kOk, kCancel, kHelp,
                                     kSheet, {}};

const TesControlDecl kNewControls[] = {
    Sheet(kSheet, 4, 4, 235, 72),
    Tab(kTab, kSheet, "General", "Edit New Testament book"),
    Prompt(kPrompt, kTab, 29, 39, 76, 10, "&New Testament Book:"),
    Entry(kEntry, kTab, 111, 41, 100, 10, "@s25"),
    Ok(kOk, 50, 91, "Exit & save New Testament book"),
    Cancel(kCancel, 99, 91),
    Help(kHelp, 148, 91),
};
const TesWindowDecl kNewWindow =
    FormWindowDecl("EDITNEWTEST$QUICKWINDOW", "Update New Testament book", 243, 117, kNewControls);
const FieldBinding kNewBindings[] = {{kEntry, "NEW:NEWTESTBOOK"}};
// Holds the window's address, so kNewWindow must live as long as this layout.
const FormWindowLayout kNewLayout = {&kNewWindow, kNewBindings, kEntry, kOk, kCancel, kHelp,
                                     kSheet, {}};

}  // namespace

// The lookup's result is dereferenced at once, so the name must be one FindFormMember knows;
// RegisterUpdateForms registers this form under the same name.
void EditOldTest() { RunUpdateForm(*FindFormMember("EditOldTest"), kOldLayout); }
void EditNewTest() { RunUpdateForm(*FindFormMember("EditNewTest"), kNewLayout); }

}  // namespace sarnovax
