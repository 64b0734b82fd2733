// The preview's page navigation: single, facing and zoom modes, the status
// texts, the commands' states, and jumping.
#include "shell/report_preview_state.h"

#include <gtest/gtest.h>

namespace sarnovax {
namespace {

// The two steps forward need no show() between them, because nextPage works on the current page
// alone.
TEST(PreviewState, SinglePagesStepOneAtATimeWithinTheReport) {
    PreviewState s(3);
    PreviewView v = s.show();
    EXPECT_EQ(v.singlePage, 1);
    // Page numbers here are not negative, so a sum of zero means that all three other areas are
    // hidden.
    EXPECT_EQ(v.leftPage + v.rightPage + v.zoomPage, 0);
    EXPECT_EQ(v.zone2, "");
    EXPECT_EQ(v.zone3, "Single Page");
    EXPECT_EQ(v.zone4, "Page 1 of 3");
    EXPECT_FALSE(v.previousEnabled);
    EXPECT_TRUE(v.nextEnabled);
    EXPECT_TRUE(v.facingEnabled);
    s.nextPage();
    s.nextPage();
    v = s.show();
    EXPECT_EQ(v.singlePage, 3);
    EXPECT_EQ(v.zone4, "Page 3 of 3");
    EXPECT_TRUE(v.previousEnabled);
    EXPECT_FALSE(v.nextEnabled);
}

// Walks an even page count, where both ends stand alone: page 1 on the right, then 2 and 3, then
// page 4 on the left.
TEST(PreviewState, FacingPagesOfAFourPageReport) {
    PreviewState s(4);
    s.show();
    s.facingToggle();
    // One expected view per step; a page of 0 stands for a hidden area.
    struct Step {
        int32_t left, right;
        const char* zone4;
        bool previous, next;
    };
    const Step steps[] = {
        {0, 1, "Page 1 of 4", false, true},
        {2, 3, "Pages 2 and 3 of 4", true, true},
        {4, 0, "Page 4 of 4", true, false},
    };
    for (const Step& step : steps) {
        PreviewView v = s.show();
        EXPECT_EQ(v.leftPage, step.left) << step.zone4;
        EXPECT_EQ(v.rightPage, step.right) << step.zone4;
        EXPECT_EQ(v.singlePage, 0);
        EXPECT_EQ(v.zone3, "Facing Pages");
        EXPECT_EQ(v.zone4, step.zone4);
        EXPECT_EQ(v.previousEnabled, step.previous) << step.zone4;
        EXPECT_EQ(v.nextEnabled, step.next) << step.zone4;
        EXPECT_EQ(v.facingText, "&Single Pages!");
        EXPECT_EQ(v.facingTip, "View the report one page at a time");
        // Also runs after the last step, although next is disabled there. The current page thus
        // goes 1, 3, 5, 7, which is why two steps back are needed below to reach 3.
        s.nextPage();
    }
    // Back from page 4 alone: the previous pair.
    s.previousPage();
    s.previousPage();
    EXPECT_EQ(s.show().zone4, "Pages 2 and 3 of 4");
    // Leaving facing mode past the last page shows the left page.
    s.nextPage();
    // This call is needed: it sets the left page to 4 for current page 5. Without it facingToggle
    // would fall back on 2, the left page of the pair shown before.
    s.show();
    s.facingToggle();
    PreviewView v = s.show();
    EXPECT_EQ(v.singlePage, 4);
    EXPECT_EQ(v.facingText, "&Facing Pages!");
    EXPECT_EQ(v.facingTip, "View the report two pages at a time");
}

// Goes through zoom from single mode, from facing mode, from a click on the left page and from a
// last page standing alone.
TEST(PreviewState, ZoomRemembersTheModeItCameFrom) {
    PreviewState s(4);
    s.show();
    s.zoomToggle();
    PreviewView v = s.show();
    EXPECT_EQ(v.zoomPage, 1);
    EXPECT_EQ(v.singlePage, 0);
    EXPECT_EQ(v.zone2, "ZOOM");
    EXPECT_EQ(v.zone3, "Single Page");
    EXPECT_EQ(v.zoomText, "&Zoom Out!");
    EXPECT_EQ(v.zoomTip, "Zoom out to full page mode");
    EXPECT_FALSE(v.facingEnabled);
    s.zoomToggle();
    v = s.show();
    EXPECT_EQ(v.singlePage, 1);
    EXPECT_EQ(v.zoomText, "&Zoom In!");
    EXPECT_EQ(v.zoomTip, "Zoom in on a page of this report");
    EXPECT_TRUE(v.facingEnabled);

    // Page 1 is odd already, so switching to facing keeps it, and one step of two leads to 3.
    s.facingToggle();
    s.nextPage();
    s.show();  // pages 2 and 3
    s.zoomToggle();
    v = s.show();
    EXPECT_EQ(v.zoomTip, "Zoom out to facing page mode");
    EXPECT_EQ(v.zoomPage, 3) << "the right page zooms";
    // Leaving zoom must bring back facing mode with the same pair, not single mode.
    s.zoomToggle();
    v = s.show();
    EXPECT_EQ(v.zone3, "Facing Pages");
    EXPECT_EQ(v.zone4, "Pages 2 and 3 of 4");
    // A click on the left page zooms that page.
    s.clickLeftPage();
    // The click made page 2 current; had the plain toggle been used, page 3 would zoom.
    v = s.show();
    EXPECT_EQ(v.zoomPage, 2);
    // Zooming while page 4 stands alone on the left zooms page 4.
    s.zoomToggle();
    // The zoom was left first, so the jump happens in facing mode, where show() turns 4 into
    // current 5 with 4 on the left.
    s.jumpTo(4);
    s.show();
    // A second show() must give the same view: 5 is odd, so it is not rounded up again.
    EXPECT_EQ(s.show().zone4, "Page 4 of 4");
    s.zoomToggle();
    EXPECT_EQ(s.show().zoomPage, 4);
}

TEST(PreviewState, AOnePageReportCannotFacePages) {
    PreviewState s(1);
    PreviewView v = s.show();
    EXPECT_FALSE(v.facingEnabled);
    EXPECT_FALSE(v.previousEnabled);
    EXPECT_FALSE(v.nextEnabled);
    // Zooming in and out recomputes the facing command, which must not switch it on for a single
    // page.
    s.zoomToggle();
    s.zoomToggle();
    EXPECT_FALSE(s.show().facingEnabled);
}

TEST(PreviewState, JumpingInFacingModeShowsThePairOfThePage) {
    PreviewState s(5);
    s.show();
    s.facingToggle();
    s.show();
    EXPECT_EQ(s.jumpStartValue(), 1);
    // An even page is rounded up by show(), giving 2 and 3. Page 5 below is odd and stays as it
    // is, with 4 on its left.
    s.jumpTo(2);
    PreviewView v = s.show();
    EXPECT_EQ(v.leftPage, 2);
    EXPECT_EQ(v.rightPage, 3);
    s.jumpTo(5);
    v = s.show();
    EXPECT_EQ(v.leftPage, 4);
    EXPECT_EQ(v.rightPage, 5);
    EXPECT_FALSE(v.nextEnabled) << "the last page is shown";
    // Limited to the last page within jumpTo itself, so the result can be read without another
    // show().
    s.jumpTo(99);
    EXPECT_EQ(s.currentPage(), 5);

    // Four pages let the current page reach 5 by way of 1 and 3, one past the end, which five
    // pages would not.
    PreviewState even(4);
    even.facingToggle();
    even.show();
    even.nextPage();
    even.nextPage();
    even.show();  // page 4 alone on the left
    EXPECT_EQ(even.jumpStartValue(), 4) << "the left page when the current lies beyond the last";
}

}  // namespace
}  // namespace sarnovax
