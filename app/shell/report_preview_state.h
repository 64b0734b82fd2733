// The print preview's page navigation, without widgets: the current and
// left pages, the display mode, and what the window shows for them — which
// page areas are visible with which page, the status texts, the commands'
// texts, tips and whether they can be chosen.
//
// Contract
//   Job:     the preview's page navigation and what the window shows, without
//            widgets
//   Owns:    nothing: a value type
//   Threads: any thread (no shared state)
//   Codes:   none
#ifndef SARNOVAX_REPORT_PREVIEW_STATE_H
#define SARNOVAX_REPORT_PREVIEW_STATE_H

#include <cstdint>
#include <string>

namespace sarnovax {

enum class PreviewMode { SinglePage, Zoom, FacingPages };

// What the window shows; a page of 0 means the area is hidden.
struct PreviewView {
    int32_t leftPage = 0, rightPage = 0, singlePage = 0, zoomPage = 0;
    std::string zone2, zone3, zone4;
    bool previousEnabled = false, nextEnabled = false, facingEnabled = false;
    std::string zoomText, zoomTip, facingText, facingTip;
};

class PreviewState {
public:
    explicit PreviewState(int32_t pageCount);

    void zoomToggle();
    void previousPage();
    void nextPage();
    void facingToggle();
    // A click on the left page's area; clicks on the other areas zoom.
    void clickLeftPage();
    // The jump window's starting value and its result.
    int32_t jumpStartValue() const;
    void jumpTo(int32_t page);

    // Applies the display rules (facing mode keeps the right page odd) and
    // returns what to show.
    PreviewView show();

    int32_t currentPage() const { return current_; }
    int32_t leftPage() const { return left_; }
    int32_t pageCount() const { return count_; }
    PreviewMode mode() const { return mode_; }

private:
    int32_t count_;
    int16_t current_ = 1;
    int16_t left_ = 0;
    PreviewMode mode_ = PreviewMode::SinglePage;
    bool facingBeforeZoom_ = false;
    bool facingEnabled_;
    std::string zoomText_ = "&Zoom In!";
    std::string zoomTip_ = "Zoom in on a page of this report";
    std::string facingText_ = "&Facing Pages!";
    std::string facingTip_ = "View the report two pages at a time";
};

}  // namespace sarnovax

#endif
