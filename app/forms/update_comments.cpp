// UpdateComments: the form of one dated comment of a sermon, window
// "View/Edit Comments": title and date on the first tab, the comment's text
// (the Comments memo, 500 characters) in a multi-line text on the second.
#include "forms/form_controls.h"
#include "forms/form_window.h"
#include "forms/simple_forms.h"

namespace sarnovax {
namespace {

using namespace form_controls;
enum : int32_t {
    kSheet = 1, kGeneralTab, kDatePrompt, kDate, kTitlePrompt, kTitle, kCommentsTab,
    kCommentsPrompt, kComments, kOk, kCancel, kHelp
};

const TesControlDecl kControls[] = {
    Sheet(kSheet, 4, 4, 321, 122),
    Tab(kGeneralTab, kSheet, "General", "View/Edit Comments"),
    Prompt(kDatePrompt, kGeneralTab, 37, 47, 18, 10, "&Date:"),
    Entry(kDate, kGeneralTab, 62, 46, 87, 10, "@d2"),
    Prompt(kTitlePrompt, kGeneralTab, 39, 34, 16, 10, "&Title:"),
    Entry(kTitle, kGeneralTab, 62, 33, 200, 10, "@s50"),
    Tab(kCommentsTab, kSheet, "Comments", "View/Edit comment text"),
    Prompt(kCommentsPrompt, kCommentsTab, 8, 20, 49, 10, "&Comments:"),
    Text(kComments, kCommentsTab, 65, 20, 247, 87, "500"),
    Ok(kOk, 177, 134, "Exit & save comment"),
    Cancel(kCancel, 227, 134),
    Help(kHelp, 275, 134),
};
const TesWindowDecl kWindow =
    FormWindowDecl("UPDATECOMMENTS$QUICKWINDOW", "View/Edit Comments", 331, 157, kControls);
const FieldBinding kBindings[] = {
    {kDate, "COM:DATE"}, {kTitle, "COM:TITLE"}, {kComments, "COM:COMMENTS"}};
const FormWindowLayout kLayout = {&kWindow, kBindings, kDate, kOk, kCancel, kHelp, kSheet, {}};

}  // namespace

void UpdateComments() { RunUpdateForm(*FindFormMember("UpdateComments"), kLayout); }

}  // namespace sarnovax
