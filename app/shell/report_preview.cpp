// The print preview window and its jump window (see report_preview.h); the
// navigation rules live in PreviewState.
#include "shell/report_preview.h"

#include "common/process_state.h"
#include "shell/report_preview_state.h"

#include "tsrun_window.h"

#include <string>

namespace sarnovax {
namespace {

// These numbers tie the control table in REPORTPREVIEW to its event switch and to display. They
// must stay distinct within that window, and 0 must stay free because showArea takes a frame of 0
// as no frame.
enum : int32_t {
    kCancel = 1, kPrint, kZoom, kPrevious, kNext, kJump, kFacing,
    kLeftFrame = 10, kLeftImage, kRightFrame, kRightImage, kSingleFrame, kSingleImage, kZoomImage
};

// A separate numbering for the jump window. It may overlap the preview's ids because each call
// names its window as well as the field.
enum : int32_t { kJumpPrompt = 1, kJumpSpin, kJumpOk, kJumpCancel };

// display writes zones 2, 3 and 4, so the entries here and the numbers used there have to change
// together.
const int32_t kZones[] = {-1, 30, 50, 70};

// Pages count from 1 while the vector counts from 0, so page 1 reads element 0. A page outside the
// list gives an empty name, which covers a report without pages, where the state still starts on
// page 1.
std::string imageOf(const std::vector<std::string>& pages, int32_t page) {
    return page >= 1 && page <= static_cast<int32_t>(pages.size()) ? pages[static_cast<size_t>(page - 1)] : "";
}

// Brings one page area in line with the view: page 0 hides it, and other pages load their image
// and show it. The zoom area has no frame and passes 0 for it.
void showArea(TesWindow w, int32_t frame, int32_t image, int32_t page, const std::vector<std::string>& pages) {
    if (page == 0) {
        if (frame) Tes_HIDE(w, frame);
        Tes_HIDE(w, image);
        // Hiding and disabling go together here, as unhiding and enabling do below; changing one
        // without the other would leave the area half switched.
        Tes_DISABLE(w, image);
        return;
    }
    // The image name is set while the area may still be hidden, so it is not revealed with the
    // page it held before.
    Tes_SetPropS(w, image, TES_PROP_TEXT, imageOf(pages, page).c_str());
    if (frame) Tes_UNHIDE(w, frame);
    Tes_UNHIDE(w, image);
    Tes_ENABLE(w, image);
}

void setEnabled(TesWindow w, int32_t field, bool on) {
    if (on)
        Tes_ENABLE(w, field);
    else
        Tes_DISABLE(w, field);
}

// Copies one PreviewView to the window. show() is called just once and may itself move the state,
// since it rounds the page up in facing mode and records the left page that a later click on the
// left area relies on. That is why the state is not const.
void display(TesWindow w, PreviewState& state, const std::vector<std::string>& pages) {
    PreviewView v = state.show();
    showArea(w, kLeftFrame, kLeftImage, v.leftPage, pages);
    showArea(w, kRightFrame, kRightImage, v.rightPage, pages);
    showArea(w, kSingleFrame, kSingleImage, v.singlePage, pages);
    showArea(w, 0, kZoomImage, v.zoomPage, pages);
    // With TES_PROP_STATUS the numbers 2 to 4 are status zones, not the control ids kPrint, kZoom
    // and kPrevious that have the same values. Zone 2 is empty except when zoomed, so writing it
    // each time also clears "ZOOM".
    Tes_SetPropS(w, 2, TES_PROP_STATUS, v.zone2.c_str());
    Tes_SetPropS(w, 3, TES_PROP_STATUS, v.zone3.c_str());
    Tes_SetPropS(w, 4, TES_PROP_STATUS, v.zone4.c_str());
    Tes_SetPropS(w, kZoom, TES_PROP_TEXT, v.zoomText.c_str());
    Tes_SetPropS(w, kFacing, TES_PROP_TEXT, v.facingText.c_str());
    Tes_SetPropS(w, kZoom, TES_PROP_TIP, v.zoomTip.c_str());
    Tes_SetPropS(w, kFacing, TES_PROP_TIP, v.facingTip.c_str());
    setEnabled(w, kFacing, v.facingEnabled);
    setEnabled(w, kPrevious, v.previousEnabled);
    setEnabled(w, kNext, v.nextEnabled);
}

// The jump window over the preview; returns the chosen page, 0 when
// cancelled.
int32_t AskPage(int32_t pageCount, int32_t startValue) {
    // Five pages give "1..5"; a report with none still gives "1..1", so the upper bound never
    // falls below the lower one.
    const std::string range = "1.." + std::to_string(pageCount > 0 ? pageCount : 1);
    const TesControlDecl controls[] = {
        {TES_CTL_PROMPT, kJumpPrompt, 0, 4, 4, 0, 0, "Page:", nullptr, nullptr, 0, 0},
        {TES_CTL_SPIN, kJumpSpin, 0, 27, 4, 32, 10, nullptr, range.c_str(), "Select a page of the report", 0, 0},
        {TES_CTL_BUTTON, kJumpOk, 0, 74, 4, 32, 10, "OK", nullptr, "Jump to the selected page", 0, TES_CF_DEFAULT},
        {TES_CTL_BUTTON, kJumpCancel, 0, 111, 4, 32, 10, "Cancel", nullptr, "Cancel this selection", 0, 0},
    };
    // Value-initialised, so the members not set below are zero or null.
    TesWindowDecl decl{};
    decl.name = "REPORTPREVIEW$JUMPWINDOW";
    decl.title = "Jump to a Report Page";
    decl.kind = TES_WK_DIALOG;
    decl.x = -1;
    decl.y = -1;
    decl.width = 150;
    decl.height = 18;
    decl.fontFace = "MS Sans Serif";
    decl.fontPoints = 8;
    decl.flags = TES_WF_CENTER;
    decl.controls = controls;
    decl.controlCount = static_cast<int32_t>(std::size(controls));
    int32_t value = startValue;
    // Stays 0 on cancel, on any other way of closing and when the window could not be opened. As
    // pages start at 1, the caller can tell 0 from a choice.
    int32_t chosen = 0;
    TesWindow w = Tes_OPENwindow(&decl);
    // The spin control works on this local variable, which therefore has to outlive the window; it
    // does, as the window is closed before the function returns.
    if (w) Tes_BindLong(w, kJumpSpin, &value);
    while (w && Tes_NextEvent(w)) {
        switch (Tes_EVENT()) {
        case TES_EV_OPENWINDOW:
            Tes_DISPLAY(w, 0);
            Tes_SELECT(w, kJumpSpin);
            break;
        case TES_EV_ACCEPTED:
            if (Tes_FIELD() == kJumpOk) {
                // The value is read while the window is still open. Posting the close event does
                // not leave the loop by itself; that happens when Tes_NextEvent returns zero.
                chosen = Tes_GetPropL(w, kJumpSpin, TES_PROP_VALUE);
                Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            } else if (Tes_FIELD() == kJumpCancel) {
                Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            }
            break;
        default:
            break;
        }
    }
    if (w) Tes_CLOSEwindow(w);
    return chosen;
}

}  // namespace

// Runs the preview as one loop: an accepted control changes the PreviewState, then display redraws
// everything from it. No navigation rule is decided here, so the window and the state cannot
// disagree after a command.
void REPORTPREVIEW(const std::vector<std::string>& pages) {
    // Set before anything can fail, so every way out except kPrint leaves the cancelled response,
    // including a window that does not open.
    CallResponse = kResponseCancelled;
    // Each frame shares its rectangle with its image. The facing areas are 136 wide at 9 and 155,
    // leaving 10 between them and 9 at either side of the 300 width. The hidden flags match the
    // state's first view, in which the single page alone shows.
    const TesControlDecl controls[] = {
        {TES_CTL_ITEM, kCancel, 0, 0, 0, 0, 0, "&Cancel!", nullptr, "Cancel the printing of this report", 0, 0},
        {TES_CTL_ITEM, kPrint, 0, 0, 0, 0, 0, "&Print!", "Ctrl+P", "Print this report", 0, 0},
        {TES_CTL_ITEM, kZoom, 0, 0, 0, 0, 0, "&Zoom In!", nullptr, "Zoom in on a page of this report", 0, 0},
        {TES_CTL_ITEM, kPrevious, 0, 0, 0, 0, 0, "&Previous Page!", nullptr, "View the previous page(s) of this report", 0, 0},
        {TES_CTL_ITEM, kNext, 0, 0, 0, 0, 0, "&Next Page!", nullptr, "View the next page(s) of this report", 0, 0},
        {TES_CTL_ITEM, kJump, 0, 0, 0, 0, 0, "&Jump!", nullptr, "Jump to a selected page of the report", 0, 0},
        {TES_CTL_ITEM, kFacing, 0, 0, 0, 0, 0, "&Facing Pages!", nullptr, "View the report two pages at a time", 0, 0},
        {TES_CTL_GROUP, kLeftFrame, 0, 9, 2, 136, 176, "", nullptr, nullptr, 0, TES_CF_HIDDEN | TES_CF_FIT},
        {TES_CTL_IMAGE, kLeftImage, 0, 9, 2, 136, 176, "", nullptr, "Zoom in on this page", 0, TES_CF_HIDDEN | TES_CF_FIT},
        {TES_CTL_GROUP, kRightFrame, 0, 155, 2, 136, 176, "", nullptr, nullptr, 0, TES_CF_HIDDEN | TES_CF_FIT},
        {TES_CTL_IMAGE, kRightImage, 0, 155, 2, 136, 176, "", nullptr, "Zoom in on this page", 0, TES_CF_HIDDEN | TES_CF_FIT},
        {TES_CTL_GROUP, kSingleFrame, 0, 84, 2, 136, 176, "", nullptr, nullptr, 0, TES_CF_FIT},
        {TES_CTL_IMAGE, kSingleImage, 0, 84, 2, 136, 176, "", nullptr, "Zoom in on this page", 0, TES_CF_FIT},
        {TES_CTL_IMAGE, kZoomImage, 0, 0, 0, 300, 180, "", nullptr, "Zoom out", 0,
         TES_CF_HIDDEN | TES_CF_VSCROLL | TES_CF_FIT},
    };
    TesWindowDecl decl{};
    decl.name = "REPORTPREVIEW$PREVIEWWINDOW";
    decl.title = "Print Preview";
    decl.kind = TES_WK_DIALOG;
    decl.x = -1;
    decl.y = -1;
    decl.width = 300;
    decl.height = 180;
    // The window may grow: the pages keep their share of it, whole in single
    // and facing mode, at the window's width when zoomed.
    decl.flags = TES_WF_STATUS | TES_WF_RESIZE | TES_WF_MAXBOX;
    // The declaration only points at the zones and controls, so both arrays must last as long as
    // the window uses them.
    decl.statusZones = kZones;
    decl.statusZoneCount = static_cast<int32_t>(std::size(kZones));
    decl.controls = controls;
    decl.controlCount = static_cast<int32_t>(std::size(controls));

    PreviewState state(static_cast<int32_t>(pages.size()));
    TesWindow w = Tes_OPENwindow(&decl);
    // Shown once before the first event, so that texts, enabled commands and the state's left page
    // are in place before a command can arrive.
    if (w) display(w, state, pages);
    while (w && Tes_NextEvent(w)) {
        if (Tes_EVENT() != TES_EV_ACCEPTED) continue;
        switch (Tes_FIELD()) {
        case kCancel:
            Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            // Continues the event loop and skips the redraw below, as nothing in the state has
            // changed.
            continue;
        case kPrint:
            CallResponse = kResponseCompleted;
            Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            continue;
        // The right image needs no page change first, because in facing mode the right page is the
        // current one. Clicking the zoomed image toggles back out.
        case kZoom:
        case kSingleImage:
        case kRightImage:
        case kZoomImage:
            state.zoomToggle();
            break;
        // The left page is not the current one, so the state has to move to it before zooming.
        case kLeftImage:
            state.clickLeftPage();
            break;
        case kPrevious:
            state.previousPage();
            break;
        case kNext:
            state.nextPage();
            break;
        case kJump:
            // The jump window runs its own event loop while the preview stays open. A result of 0
            // means cancelled and leaves the page alone.
            if (int32_t page = AskPage(state.pageCount(), state.jumpStartValue()); page > 0) state.jumpTo(page);
            break;
        case kFacing:
            state.facingToggle();
            break;
        default:
            continue;
        }
        display(w, state, pages);
    }
    if (w) Tes_CLOSEwindow(w);
}

}  // namespace sarnovax
