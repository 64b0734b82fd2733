// UpdateOccassions: the update form of the Occassion table, window
// "Update Occassion" with the one entry of the occasion's text.
#include "forms/form_window.h"
#include "forms/simple_forms.h"

namespace sarnovax {
namespace {

enum : int32_t { kSheet = 1, kTab, kPrompt, kEntry, kOk, kCancel, kHelp };

const TesControlDecl kControls[] = {
    {TES_CTL_SHEET, kSheet, 0, 4, 4, 221, 69, nullptr, nullptr, nullptr, 0, 0},
    {TES_CTL_TAB, kTab, kSheet, 0, 0, 0, 0, "General", nullptr, "Edit occasion", 0, 0},
    {TES_CTL_PROMPT, kPrompt, kTab, 13, 38, 37, 10, "Occassion:", nullptr, nullptr, 0, 0},
    {TES_CTL_ENTRY, kEntry, kTab, 56, 38, 160, 10, nullptr, "@s40", nullptr, 0, 0},
    {TES_CTL_BUTTON, kOk, 0, 82, 82, 45, 14, "OK", nullptr, "Exit & save occasion", 0,
     TES_CF_DEFAULT},
    {TES_CTL_BUTTON, kCancel, 0, 131, 82, 45, 14, "Cancel", nullptr, "Exit without saving", 0, 0},
    {TES_CTL_BUTTON, kHelp, 0, 180, 82, 45, 14, "Help", nullptr, "Get help", TES_STD_HELPINDEX,
     0},
};

const TesWindowDecl kWindow = {
    "UPDATEOCCASSIONS$QUICKWINDOW", "Update Occassion", TES_WK_DIALOG, -1, -1, 229, 105,
    "MS Sans Serif", 8, TES_WF_CENTER, nullptr, nullptr, 0, kControls,
    static_cast<int32_t>(sizeof kControls / sizeof kControls[0])};

const FieldBinding kBindings[] = {{kEntry, "OCC:OCCASSION"}};

const FormWindowLayout kLayout = {&kWindow, kBindings, kEntry, kOk, kCancel, kHelp, kSheet, {}};

}  // namespace

void UpdateOccassions() { RunUpdateForm(*FindFormMember("UpdateOccassions"), kLayout); }

}  // namespace sarnovax
