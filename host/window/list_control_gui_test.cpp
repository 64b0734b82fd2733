// The list control in a window of a procedure: it shows exactly the rows
// it is given, laid out by its format, and turns keys, wheel and scroll bar
// into requests for the procedure instead of scrolling by itself.
#include "list_control.h"
#include "window_object.h"
#include "window_test_support.h"
#include "tsrun_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace t = tsrun::test;

namespace {

enum { FLD_LIST = 1 };
// The format gives three columns: Book, then Chapter and Verse inside the brackets, which form one
// group headed "From". The procedure below passes four cells per row, so the last one has no
// column to appear in.
const TesControlDecl kList[] = {
    {TES_CTL_LIST, FLD_LIST, 0, 4, 4, 240, 80, nullptr,
     "100L|M~Book~@s25@[27C|M~Chapter~@n3@24C|M~Verse~@n6@]|M~From~", "Browsing Records", 0, TES_CF_VSCROLL},
};

// Shared between the procedure, which appends, and the test, which reads. The three vectors grow
// together under the mutex, so one index describes the same request in each of them; anything that
// pushes to one has to push to all.
struct Requests {
    std::mutex mutex;
    std::vector<int> events, values, keys;
    std::atomic<int> visibleRows{0};
    std::atomic<bool> done{false};
    size_t count() {
        // The mutex is not recursive, so a caller that already holds it must not call this.
        std::lock_guard<std::mutex> g(mutex);
        return events.size();
    }
};
// The procedure is started with a null argument and reaches the fixture's record through this
// pointer instead. It has to be set before Tes_START and stay valid until the window is closed.
Requests* requests = nullptr;

// Feeds a page of five rows, then records every request.
void listProcedure(void*) {
    // Value initialisation zeroes the members that are not assigned below.
    TesWindowDecl d{};
    d.name = "LIST$WINDOW";
    d.title = "List";
    d.kind = TES_WK_DIALOG;
    d.width = 250;
    d.height = 90;
    d.controls = kList;
    d.controlCount = 1;
    TesWindow w = Tes_OPENwindow(&d);
    // These three keys are what the tests expect back as TES_EV_ALERTKEY. Delete is left out on
    // purpose of the key test, which relies on it producing nothing.
    Tes_ALERT(w, FLD_LIST, TES_KEY_INSERT);
    Tes_ALERT(w, FLD_LIST, TES_KEY_MOUSELEFT2);
    Tes_ALERT(w, FLD_LIST, TES_KEY_CTRLENTER);
    Tes_ListClear(w, FLD_LIST);
    const char* books[] = {"Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy"};
    for (int i = 0; i < 5; ++i) {
        std::string ch = std::to_string(i + 1), verse = std::to_string((i + 1) * 10);
        const char* cells[] = {books[i], ch.c_str(), verse.c_str(), "hidden token"};
        Tes_ListAppend(w, FLD_LIST, cells, 4);
    }
    // Row 2 and thumb 50 are the starting values the tests compare with to show that the control
    // changes neither by itself. Changing them here means changing those expectations.
    Tes_SetPropL(w, FLD_LIST, TES_PROP_SELECTED, 2);
    Tes_SetPropL(w, FLD_LIST, TES_PROP_THUMB, 50);
    // Stored before the event loop starts, so that a test which has waited for the window to be
    // idle can compare it with the control's geometry.
    requests->visibleRows = Tes_GetPropL(w, FLD_LIST, TES_PROP_ITEMS);
    while (Tes_NextEvent(w)) {
        // Selection notices and events of other fields are dropped, otherwise they would shift the
        // order in which the tests read requests. No answer is given to a request, so the page,
        // selection and thumb stay as set above.
        if (Tes_FIELD() != FLD_LIST || Tes_EVENT() == TES_EV_SELECTED) continue;
        std::lock_guard<std::mutex> g(requests->mutex);
        requests->events.push_back(Tes_EVENT());
        requests->values.push_back(Tes_EventValue());
        requests->keys.push_back(Tes_KEYCODE());
    }
    Tes_CLOSEwindow(w);
    requests->done = true;
}

class ListControlGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        // Has to come before Tes_START, because the procedure writes through the pointer while it
        // opens and fills the window.
        requests = &requests_;
        ASSERT_EQ(Tes_START(listProcedure, nullptr, 25000), 0);
        ASSERT_TRUE(t::waitForWindow("LIST$WINDOW"));
        window_ = t::findWindow("LIST$WINDOW");
        // The rows, selection and thumb are set after the window opens, so finding the window
        // alone is not enough for the tests to start from a known state.
        ASSERT_TRUE(t::waitForIdle(window_));
        list_ = t::list(window_, FLD_LIST);
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override {
        // The windows are closed first, as the event loop may still record through the pointer
        // until it ends.
        EXPECT_TRUE(t::closeEverything());
        requests = nullptr;
    }
    // Waits for the next request and returns it as event code.
    int nextRequest(size_t& seen) {
        // The wait comes before the lock because count() takes the same mutex. The caller's seen
        // is the index of the next unread request; it moves on only when there is one, so a
        // timeout fails the expectation, returns 0 and skips nothing.
        EXPECT_TRUE(t::waitUntil([&] { return requests_.count() > seen; }));
        std::lock_guard<std::mutex> g(requests_.mutex);
        return seen < requests_.events.size() ? requests_.events[seen++] : 0;
    }
    // The next request if one came within a short wait, else 0.
    int nextRequestOrZero(size_t& seen) {
        // Unlike nextRequest, a timeout is no failure here. The 0 leaves seen unchanged, so a
        // request arriving later is still read by the next call.
        t::waitUntil([&] { return requests_.count() > seen; }, 200);
        std::lock_guard<std::mutex> g(requests_.mutex);
        return seen < requests_.events.size() ? requests_.events[seen++] : 0;
    }

    Requests requests_;
    TesWindow window_ = 0;
    tsrun::ListControl* list_ = nullptr;
};

TEST_F(ListControlGui, ShowsExactlyTheGivenRowsThroughTheFormat) {
    EXPECT_EQ(list_->rowCount(), 5);
    EXPECT_EQ(list_->selectedRow(), 2);
    EXPECT_EQ(t::property(window_, FLD_LIST, TES_PROP_SELECTED), "2");
    EXPECT_EQ(list_->cellText(1, 1), "Genesis");
    // The picture pads on the left: "3" becomes three characters wide in the chapter column, and
    // "50" six wide in the verse column.
    EXPECT_EQ(list_->cellText(3, 2), "  3") << "numbers shown through @n3";
    EXPECT_EQ(list_->cellText(5, 3), "    50");
    EXPECT_EQ(list_->cellText(1, 4), "") << "cells beyond the format's columns are not shown";
    EXPECT_EQ(list_->format().groups.size(), 1u);
    EXPECT_GT(list_->headerHeight(), list_->rowHeight()) << "a grouped header takes two lines";
    // The declared height in rows: what fits below the header, in full.
    const int rows = requests_.visibleRows.load();
    // Together the two checks below pin the count to whole rows. With rows 20 pixels high in an
    // area of 110, 5 passes (100 fits, 120 does not), while 4 would fail the second check and 6
    // the first.
    const int area = list_->view()->viewport()->height();
    EXPECT_LE(rows * list_->rowHeight(), area);
    EXPECT_GT((rows + 1) * list_->rowHeight(), area);
    EXPECT_FALSE(list_->view()->horizontalScrollBar()->isVisible()) << "the columns fit";
    EXPECT_EQ(list_->thumb(), 50);
    // Nothing scrolled: still the same five rows after requests.
    size_t seen = 0;
    list_->setFocus();
    t::key(list_, Qt::Key_Down);
    EXPECT_EQ(nextRequest(seen), TES_EV_SCROLLDOWN);
    // The procedure has already recorded the request at this point and did not answer it, so a
    // changed selection could only come from the control.
    EXPECT_EQ(list_->selectedRow(), 2) << "the procedure moves the selection, not the control";
    EXPECT_EQ(list_->cellText(1, 1), "Genesis");
}

TEST_F(ListControlGui, KeysWheelAndScrollBarBecomeRequests) {
    size_t seen = 0;
    struct {
        int key;
        Qt::KeyboardModifiers mods;
        int expected;
    } keys[] = {
        {Qt::Key_Up, Qt::NoModifier, TES_EV_SCROLLUP},       {Qt::Key_Down, Qt::NoModifier, TES_EV_SCROLLDOWN},
        {Qt::Key_PageUp, Qt::NoModifier, TES_EV_PAGEUP},     {Qt::Key_PageDown, Qt::NoModifier, TES_EV_PAGEDOWN},
        {Qt::Key_Home, Qt::NoModifier, TES_EV_SCROLLTOP},    {Qt::Key_End, Qt::NoModifier, TES_EV_SCROLLBOTTOM},
        {Qt::Key_Insert, Qt::NoModifier, TES_EV_ALERTKEY},   {Qt::Key_Return, Qt::ControlModifier, TES_EV_ALERTKEY},
    };
    // The table's order matters: the entries at index 6 and 7 are the two alerted keys, and their
    // key codes are looked up by those positions afterwards.
    for (const auto& k : keys) {
        t::key(list_, k.key, k.mods);
        EXPECT_EQ(nextRequest(seen), k.expected) << k.key;
    }
    {
        // The inner block releases the lock before the next nextRequest, which would otherwise
        // block on it.
        std::lock_guard<std::mutex> g(requests_.mutex);
        EXPECT_EQ(requests_.keys[6], TES_KEY_INSERT);
        EXPECT_EQ(requests_.keys[7], TES_KEY_CTRLENTER);
    }
    // Requests are recorded in order, so if Delete had produced one it would be read in place of
    // the scroll request of the Down key. This shows its absence without waiting for a timeout.
    t::key(list_, Qt::Key_Delete);  // not alerted: nothing for the procedure
    t::key(list_, Qt::Key_Down);
    EXPECT_EQ(nextRequest(seen), TES_EV_SCROLLDOWN);

    // The wheel moves the view, not the selection: its own requests.
    QPointF at(20, 20);
    QWidget* viewport = list_->view()->viewport();
    // Qt reports 120 units for one wheel step, so 240 has to give two requests, and the -120 sent
    // later gives one in the other direction.
    QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &up);
    EXPECT_EQ(nextRequest(seen), TES_EV_VIEWUP);
    EXPECT_EQ(nextRequest(seen), TES_EV_VIEWUP) << "one request per wheel step";
    QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    EXPECT_EQ(nextRequest(seen), TES_EV_VIEWDOWN);
    EXPECT_EQ(list_->selectedRow(), 2) << "the control moves no selection by itself";

    QScrollBar* bar = nullptr;
    // The table view has scroll bars of its own deeper in the tree. Looking at direct children
    // only leaves those out and finds the bar that belongs to the control.
    for (QScrollBar* b : list_->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (b->orientation() == Qt::Vertical) bar = b;
    ASSERT_NE(bar, nullptr);
    struct {
        QAbstractSlider::SliderAction action;
        int expected;
    } actions[] = {{QAbstractSlider::SliderSingleStepAdd, TES_EV_SCROLLDOWN},
                   {QAbstractSlider::SliderSingleStepSub, TES_EV_SCROLLUP},
                   {QAbstractSlider::SliderPageStepAdd, TES_EV_PAGEDOWN},
                   {QAbstractSlider::SliderPageStepSub, TES_EV_PAGEUP},
                   {QAbstractSlider::SliderToMinimum, TES_EV_SCROLLTOP},
                   {QAbstractSlider::SliderToMaximum, TES_EV_SCROLLBOTTOM}};
    for (const auto& a : actions) {
        // Qt moves a slider itself on such an action, so the control has to undo that; the value
        // is checked after each one to catch a thumb that drifts from 50.
        bar->triggerAction(a.action);
        EXPECT_EQ(nextRequest(seen), a.expected);
        EXPECT_EQ(bar->value(), 50) << "the thumb stays where the procedure put it";
    }
    // Pressing, moving and releasing the slider in this order imitates a drag with the mouse. The
    // request is expected to carry the position at release, 37.
    bar->setSliderDown(true);
    bar->setSliderPosition(37);
    bar->setSliderDown(false);
    EXPECT_EQ(nextRequest(seen), TES_EV_SCROLLDRAG);
    std::lock_guard<std::mutex> g(requests_.mutex);
    EXPECT_EQ(requests_.values.back(), 37);
}

TEST_F(ListControlGui, ClicksSelectAndReportWhichMouseKey) {
    size_t seen = 0;
    QWidget* viewport = list_->view()->viewport();
    // Row 4 differs from the initially selected row 2, so the selection check cannot pass unless
    // the click took effect.
    const QPoint at = list_->rowCenter(4);
    QMouseEvent right(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &right);
    EXPECT_EQ(nextRequest(seen), TES_EV_NEWSELECTION);
    EXPECT_EQ(list_->selectedRow(), 4);
    {
        std::lock_guard<std::mutex> g(requests_.mutex);
        EXPECT_EQ(requests_.keys.back(), TES_KEY_MOUSERIGHT);
        EXPECT_EQ(requests_.values.back(), 4);
    }
    // The same row is used again, and the next request read must already be the alert key, with no
    // new selection in between.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    EXPECT_EQ(nextRequest(seen), TES_EV_ALERTKEY);
    std::lock_guard<std::mutex> g(requests_.mutex);
    EXPECT_EQ(requests_.keys.back(), TES_KEY_MOUSELEFT2);
}

TEST_F(ListControlGui, ResizableColumnFollowsTheHeaderDrag) {
    QHeaderView* header = list_->view()->horizontalHeader();
    const std::string declared = t::property(window_, FLD_LIST, TES_PROP_COLUMNS).toStdString();
    int before = list_->columnWidth(0);
    // The last pixel of the first column lies in the zone where a header press grabs the column's
    // edge. A press further inside would be a click on the header instead.
    int edge = before - 1;
    QPoint press(edge, 3), to(edge + 25, 3);
    QMouseEvent p(QEvent::MouseButtonPress, press, header->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QMouseEvent m(QEvent::MouseMove, to, header->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent r(QEvent::MouseButtonRelease, to, header->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &p);
    QApplication::sendEvent(header->viewport(), &m);
    QApplication::sendEvent(header->viewport(), &r);
    EXPECT_EQ(list_->columnWidth(0), before + 25);
    size_t seen = 0;
    EXPECT_NE(nextRequestOrZero(seen), TES_EV_HEADERCLICK) << "a drag is no click";

    // The width survives as dialog units through the list's property, and a
    // fixed column keeps its width whatever is written.
    const std::string widths = t::property(window_, FLD_LIST, TES_PROP_COLUMNS).toStdString();
    EXPECT_GT(std::stoi(widths), 100) << widths;
    // Both texts are compared from their first comma on, which leaves out the dragged column: from
    // "110,30,24" the part ",30,24" is taken.
    EXPECT_EQ(widths.substr(widths.find(',')), declared.substr(declared.find(','))) << "the other columns kept";
    // The text between the two commas. For "100,30,24" they are at 3 and 6, so two characters from
    // position 4 give "30".
    const std::string chapter = declared.substr(declared.find(',') + 1, declared.rfind(',') - declared.find(',') - 1);
    // One number per column is taken: 60 for the first, "x" is no number and keeps the second, 40
    // for the third, and 99 has no column left.
    Tes_SetPropS(window_, FLD_LIST, TES_PROP_COLUMNS, "60,x,40,99");
    EXPECT_EQ(t::property(window_, FLD_LIST, TES_PROP_COLUMNS).toStdString(), "60," + chapter + ",40");

    // A click on a header is reported with its column.
    const int middle = list_->columnWidth(0) + list_->columnWidth(1) / 2;
    QPoint click(middle, header->height() - 3);
    // Press and release at one point with no move between them make a click. The release carries
    // no button, because Qt's button state is the one after the event.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, click, header->mapToGlobal(click), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &e);
    }
    EXPECT_EQ(nextRequest(seen), TES_EV_HEADERCLICK);
    std::lock_guard<std::mutex> g(requests_.mutex);
    // Columns are reported from 1, while columnWidth counts from 0: the click was over index 1.
    EXPECT_EQ(requests_.values.back(), 2);
}

// The reference list's columns are declared too narrow for "Chapter" in
// the desktop's font: each column is made as wide as its header and its
// picture's widest value, the group as wide as its header, and widths
// restored from a layout that cut them are widened again.
TEST_F(ListControlGui, ColumnsAreWideEnoughForTheirHeadersAndValues) {
    QHeaderView* header = list_->view()->horizontalHeader();
    const QFontMetrics metrics(header->font());
    // The style's margin is needed on both sides of the text.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    auto headerFits = [&](const QString& text, int width) { return metrics.horizontalAdvance(text) + margin <= width; };
    // If the font were small enough for "Chapter" to fit the declared 27 units, the checks below
    // would pass without any widening, so the test stops here instead.
    ASSERT_FALSE(headerFits("Chapter", t::windowRecord(window_)->units().toPixelsX(27)))
        << "fixture: the declared width cuts the header";
    for (int column = 0; column < 3; ++column) {
        const QString text = header->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_TRUE(headerFits(text, list_->columnWidth(column))) << text.toStdString();
    }
    // The group's header spans both of its columns, so their widths count together.
    EXPECT_TRUE(headerFits("From", list_->columnWidth(1) + list_->columnWidth(2)));
    const QFontMetrics cells = list_->view()->fontMetrics();
    // One digit for each place of the picture stands for the widest value, measured against the
    // box that the cell's text is painted in.
    EXPECT_LE(cells.horizontalAdvance("888"), list_->shownCell(1, 2).box.width()) << "@n3";
    EXPECT_LE(cells.horizontalAdvance("888888"), list_->shownCell(1, 3).box.width()) << "@n6";

    const int chapter = list_->columnWidth(1);
    // 5 units are too few for either header. Chapter was already raised to its least width when
    // the list was built, so it must return to exactly that; for Verse only the fit of the header
    // is checked.
    Tes_SetPropS(window_, FLD_LIST, TES_PROP_COLUMNS, "100,5,5");
    EXPECT_EQ(list_->columnWidth(1), chapter);
    EXPECT_TRUE(headerFits("Verse", list_->columnWidth(2)));
}

// Cells narrower than their text: a centred date column as the sermon list
// has it, a left and a right one, and a centred text that fits.
enum { FLD_NARROW = 1 };
const TesControlDecl kNarrowList[] = {
    {TES_CTL_LIST, FLD_NARROW, 0, 4, 4, 200, 60, nullptr, "20C|M~Date~@s20@30L|M~Title~@s50@20R|M~No~@s20@40C|M~Occasion~@s20@",
     nullptr, 0, 0},
};
// One text per column. The first three are too wide for their columns, one for each alignment, and
// "Easter" fits the last.
const char* const kNarrowCells[] = {"12/03/2023 Sunday", "A title far too long for its column", "1234567890123",
                                    "Easter"};

void narrowListProcedure(void*) {
    TesWindowDecl d{};
    d.name = "NARROW$WINDOW";
    d.title = "Narrow";
    d.kind = TES_WK_DIALOG;
    d.width = 210;
    d.height = 70;
    d.controls = kNarrowList;
    d.controlCount = 1;
    TesWindow w = Tes_OPENwindow(&d);
    Tes_ListClear(w, FLD_NARROW);
    Tes_ListAppend(w, FLD_NARROW, kNarrowCells, 4);
    // Nothing is recorded in this list; the loop only keeps the window open until the test closes
    // it.
    while (Tes_NextEvent(w)) {
    }
    Tes_CLOSEwindow(w);
}

TEST(ListControlCells, TextWiderThanItsColumnShowsItsBeginning) {
    t::startGui();
    ASSERT_EQ(Tes_START(narrowListProcedure, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("NARROW$WINDOW"));
    TesWindow w = t::findWindow("NARROW$WINDOW");
    ASSERT_TRUE(t::waitForIdle(w));
    tsrun::ListControl* list = t::list(w, FLD_NARROW);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(t::waitUntil([&] { return list->rowCount() == 1; }));
    const QFontMetrics metrics = list->fontMetrics();
    for (int column = 1; column <= 3; ++column) {
        const QString full = list->cellText(1, column);
        // cellText and shownCell count columns from 1, columnWidth from 0. The assertion makes
        // sure the text really overflows in this font.
        ASSERT_GT(metrics.horizontalAdvance(full), list->columnWidth(column - 1)) << "fixture: column " << column;
        tsrun::ListControl::ShownCell cell = list->shownCell(1, column);
        EXPECT_LE(metrics.horizontalAdvance(cell.text), cell.box.width()) << column;
        EXPECT_TRUE(cell.text.endsWith(QChar(0x2026))) << cell.text.toStdString();
        // Without the ellipsis, what is left must be a non-empty beginning of the full text.
        QString shownStart = cell.text.left(cell.text.size() - 1);
        EXPECT_FALSE(shownStart.isEmpty()) << column;
        EXPECT_TRUE(full.startsWith(shownStart)) << cell.text.toStdString();
        EXPECT_EQ(cell.align, Qt::AlignLeft) << column;
    }
    tsrun::ListControl::ShownCell fits = list->shownCell(1, 4);
    EXPECT_EQ(fits.text, "Easter") << "a text that fits is shown whole";
    EXPECT_EQ(fits.align, Qt::AlignHCenter) << "and keeps its column's alignment";

    // What is painted: the centred date column has ink right at its left
    // edge (its first digit), not a centred middle part cut on both sides.
    QImage image(list->size(), QImage::Format_RGB32);
    list->render(&image);
    tsrun::ListControl::ShownCell date = list->shownCell(1, 1);
    const QRgb base = list->palette().base().color().rgb();
    int firstInk = -1;
    // Scans pixel columns from the left and stops at the first that has a pixel unlike the
    // background. The inner break leaves only the y loop; firstInk, no longer negative, ends the
    // outer one.
    for (int x = date.box.left(); x <= date.box.right() && firstInk < 0; ++x)
        for (int y = date.box.top(); y <= date.box.bottom() && y < image.height(); ++y)
            if (image.pixel(x, y) != base) {
                firstInk = x;
                break;
            }
    // Needed before the next check, which -1 would satisfy even if nothing had been painted.
    ASSERT_GE(firstInk, 0);
    EXPECT_LE(firstInk - date.box.left(), metrics.horizontalAdvance(QLatin1Char('1')))
        << "the date's first character is painted at the cell's start";
    EXPECT_TRUE(t::closeEverything());
}

}  // namespace
