// UpdateOccassions: the update form of the Occassion table, window
// "Update Occassion" with the one entry of the occasion's text.
#include "forms/form_controls.h"
#include "forms/form_window.h"
#include "forms/simple_forms.h"

namespace sarnovax {
namespace {

using namespace form_controls;
enum : int32_t { kSheet = 1, kTab, kPrompt, kEntry, kOk, kCancel, kHelp };

const TesControlDecl kControls[] = {
    Sheet(kSheet, 4, 4, 221, 69),
    Tab(kTab, kSheet, "General", "Edit occasion"),
    Prompt(kPrompt, kTab, 13, 38, 37, 10, "Occassion:"),
    Entry(kEntry, kTab, 56, 38, 160, 10, "@s40"),
    Ok(kOk, 82, 82, "Exit & save occasion"),
    Cancel(kCancel, 131, 82),
    Help(kHelp, 180, 82),
};
const TesWindowDecl kWindow =
    FormWindowDecl("UPDATEOCCASSIONS$QUICKWINDOW", "Update Occassion", 229, 105, kControls);
const FieldBinding kBindings[] = {{kEntry, "OCC:OCCASSION"}};
const FormWindowLayout kLayout = {&kWindow, kBindings, kEntry, kOk, kCancel, kHelp, kSheet, {}};

}  // namespace

void UpdateOccassions() { RunUpdateForm(*FindFormMember("UpdateOccassions"), kLayout); }

}  // namespace sarnovax
