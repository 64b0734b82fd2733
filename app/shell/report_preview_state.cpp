// The preview's page navigation (see report_preview_state.h).
//
// Two choices where the window would otherwise show a page that does not
// exist: zooming while facing mode stands past the last page (page N alone
// on the left) zooms that left page; and a one-page report keeps the
// facing command disabled after zooming out, as it is when the preview opens.
#include "shell/report_preview_state.h"

namespace sarnovax {
namespace {

std::string pageOf(int32_t page, int32_t count) {
    return "Page " + std::to_string(page) + " of " + std::to_string(count);
}

}  // namespace

// Only a count of exactly one turns the facing command off.
PreviewState::PreviewState(int32_t pageCount) : count_(pageCount), facingEnabled_(pageCount != 1) {}

// Zooming out goes back to the mode stored on the way in and works out the facing command afresh
// from the count.
void PreviewState::zoomToggle() {
    if (mode_ == PreviewMode::Zoom) {
        facingEnabled_ = count_ != 1;
        zoomText_ = "&Zoom In!";
        zoomTip_ = "Zoom in on a page of this report";
        mode_ = facingBeforeZoom_ ? PreviewMode::FacingPages : PreviewMode::SinglePage;
        return;
    }
    // Must be stored before mode_ is overwritten; both the tip below and the later zoom out depend
    // on it.
    facingBeforeZoom_ = mode_ == PreviewMode::FacingPages;
    // With 4 pages, facing mode can stand at current 5 and left 4, and zooming then takes page 4.
    // On zooming out, show() rounds 4 up to 5 again, so the same view returns.
    if (current_ > count_ && left_ >= 1) current_ = left_;
    facingEnabled_ = false;
    mode_ = PreviewMode::Zoom;
    zoomText_ = "&Zoom Out!";
    zoomTip_ = facingBeforeZoom_ ? "Zoom out to facing page mode" : "Zoom out to full page mode";
}

// Facing mode steps by two to keep the right page odd, as from 5 to 3. There is no limit here;
// show() reports the command as disabled on page 1.
void PreviewState::previousPage() { current_ = static_cast<int16_t>(current_ - (mode_ == PreviewMode::FacingPages ? 2 : 1)); }

// With 4 pages, facing mode may go from 3 to 5, one past the end, which puts page 4 alone on the
// left.
void PreviewState::nextPage() { current_ = static_cast<int16_t>(current_ + (mode_ == PreviewMode::FacingPages ? 2 : 1)); }

// Uses left_ from the last show(), so the view must be current when leaving facing mode. While
// zoomed the command is disabled, so the mode is otherwise SinglePage.
void PreviewState::facingToggle() {
    if (mode_ == PreviewMode::FacingPages) {
        if (current_ > count_) current_ = left_;
        mode_ = PreviewMode::SinglePage;
        facingText_ = "&Facing Pages!";
        facingTip_ = "View the report two pages at a time";
        return;
    }
    // Page 2 becomes 3, so the pair shown is 2 and 3 and still contains the page the user was on.
    if (current_ % 2 == 0) ++current_;
    mode_ = PreviewMode::FacingPages;
    facingText_ = "&Single Pages!";
    facingTip_ = "View the report one page at a time";
}

// The move comes first because zoomToggle zooms whatever page is current.
void PreviewState::clickLeftPage() {
    current_ = left_;
    zoomToggle();
}

// Keeps the start value within the jump range: 4, not 5, when page 4 of 4 stands alone.
int32_t PreviewState::jumpStartValue() const { return current_ > count_ ? left_ : current_; }

// Only limits the page to the report; in facing mode the rounding to an odd page is left to
// show().
void PreviewState::jumpTo(int32_t page) {
    if (page < 1) page = 1;
    if (page > count_) page = count_;
    current_ = static_cast<int16_t>(page);
}

// Besides building the view, this refreshes left_, so it has to run after each move before left_
// is used again.
PreviewView PreviewState::show() {
    PreviewView v;
    left_ = static_cast<int16_t>(current_ - 1);
    switch (mode_) {
    case PreviewMode::SinglePage:
        v.singlePage = current_;
        v.zone3 = "Single Page";
        v.zone4 = pageOf(current_, count_);
        break;
    case PreviewMode::FacingPages:
        if (current_ % 2 == 0) {
            ++current_;
            ++left_;
        }
        // A left page of 0 means page 1 stands alone on the right; a left page equal to the count
        // means the last page stands alone on the left.
        if (left_ != 0) v.leftPage = left_;
        if (left_ != count_) v.rightPage = current_;
        v.zone3 = "Facing Pages";
        if (left_ != 0 && current_ <= count_)
            v.zone4 = "Pages " + std::to_string(left_) + " and " + std::to_string(current_) + " of " +
                      std::to_string(count_);
        else if (left_ != 0)
            v.zone4 = pageOf(left_, count_);
        else
            v.zone4 = pageOf(current_, count_);
        break;
    case PreviewMode::Zoom:
        v.zoomPage = current_;
        v.zone2 = "ZOOM";
        v.zone3 = "Single Page";
        v.zone4 = pageOf(current_, count_);
        break;
    }
    v.previousEnabled = current_ != 1;
    v.nextEnabled = current_ < count_;
    v.facingEnabled = facingEnabled_;
    v.zoomText = zoomText_;
    v.zoomTip = zoomTip_;
    v.facingText = facingText_;
    v.facingTip = facingTip_;
    return v;
}

}  // namespace sarnovax
