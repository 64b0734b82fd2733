// Controls of every kind in one window: sheets with tabs, option groups,
// check boxes, spin boxes, progress bars, images, group boxes, entries with
// pictures; focus, hide/unhide, enable/disable, properties, timers and the
// default button.
#include "window_test_support.h"
#include "tsrun_picture.h"
#include "tsrun_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace t = tsrun::test;

namespace {

// Numbering starts at 1 because field 0 stands for the window itself in property calls and for
// every bound control in Tes_DISPLAY.
enum {
    SHEET = 1, TAB_A, TAB_B, ENTRY_A, ENTRY_B, DATE, OPTION, RADIO_BOOK, RADIO_MAGAZINE, CHECK, SPIN, PROGRESS,
    IMAGE, GROUP, OK_BUTTON, PROMPT
};

// The third value names the parent: the prompt and ENTRY_A sit on the first tab, ENTRY_B on the
// second, the radio buttons in the option group. Both windows below use this table, and the pass
// test expects the input fields in the order they stand here, so moving a row can change its
// result.
const TesControlDecl kControls[] = {
    {TES_CTL_SHEET, SHEET, 0, 4, 4, 200, 80, nullptr, nullptr, nullptr, 0, 0},
    {TES_CTL_TAB, TAB_A, SHEET, 0, 0, 0, 0, "By &Title", nullptr, "Sort by title", 0, 0},
    {TES_CTL_TAB, TAB_B, SHEET, 0, 0, 0, 0, "By &Date", nullptr, "Sort by date", 0, 0},
    {TES_CTL_PROMPT, PROMPT, TAB_A, 10, 24, 0, 0, "&Title:", nullptr, nullptr, 0, 0},
    {TES_CTL_ENTRY, ENTRY_A, TAB_A, 40, 22, 100, 0, nullptr, "@s20", "Title to find", 0, 0},
    {TES_CTL_ENTRY, ENTRY_B, TAB_B, 40, 22, 100, 0, nullptr, "@s20", nullptr, 0, 0},
    {TES_CTL_ENTRY, DATE, 0, 10, 90, 60, 0, nullptr, "@d2", nullptr, 0, 0},
    {TES_CTL_OPTION, OPTION, 0, 10, 105, 120, 30, "Type", nullptr, nullptr, 0, 0},
    {TES_CTL_RADIO, RADIO_BOOK, OPTION, 14, 115, 40, 0, "&Book", nullptr, nullptr, 0, 0},
    {TES_CTL_RADIO, RADIO_MAGAZINE, OPTION, 60, 115, 60, 0, "&Magazine", nullptr, nullptr, 0, 0},
    {TES_CTL_CHECK, CHECK, 0, 140, 90, 50, 0, "&Read", nullptr, nullptr, 0, 0},
    {TES_CTL_SPIN, SPIN, 0, 140, 105, 40, 0, nullptr, "1..150", nullptr, 0, 0},
    {TES_CTL_PROGRESS, PROGRESS, 0, 10, 140, 120, 8, nullptr, "0..200", nullptr, 0, 0},
    {TES_CTL_IMAGE, IMAGE, 0, 180, 140, 0, 0, ":/qt-project.org/qmessagebox/images/qtlogo-64.png", nullptr, nullptr, 0, 0},
    {TES_CTL_GROUP, GROUP, 0, 2, 86, 206, 66, "Details", nullptr, nullptr, 0, 0},
    {TES_CTL_BUTTON, OK_BUTTON, 0, 150, 150, 40, 14, "&OK", nullptr, nullptr, 0, TES_CF_DEFAULT},
};

// What the procedure and the test share. The three lists grow together, so one index describes one
// event, and the mutex guards them. The bound variables have no lock: the tests read them after
// waiting for the procedure to become idle.
struct Form {
    char title[20];
    int32_t day = 0, option = 0, read = 0, pages = 0, progress = 0, tab = 0;
    std::mutex mutex;
    std::vector<int> events, fields, values;
    std::atomic<bool> ended{false};
    int count(int event, int field) {
        std::lock_guard<std::mutex> g(mutex);
        int n = 0;
        for (size_t i = 0; i < events.size(); ++i) n += events[i] == event && fields[i] == field;
        return n;
    }
    int lastValue(int event, int field) {
        std::lock_guard<std::mutex> g(mutex);
        // Searches from the newest event back. The index is tested before it is lowered, which
        // lets an unsigned counter stop at 0; -1 means no such event.
        for (size_t i = events.size(); i-- > 0;)
            if (events[i] == event && fields[i] == field) return values[i];
        return -1;
    }
};
// Must be set before the procedure starts and stay valid until it has ended, since the procedure
// reaches its variables through it.
Form* form = nullptr;

void formProcedure(void*) {
    Form& f = *form;
    // A bound text is a blank-padded field without a terminator, so an empty one is 20 blanks.
    std::memset(f.title, ' ', sizeof f.title);
    f.day = Tes_DateToDay(2026, 12, 25);
    f.option = 2;
    f.pages = 12;
    f.progress = 50;
    TesWindowDecl d{};
    d.name = "CONTROLS$WINDOW";
    d.title = "Controls";
    d.kind = TES_WK_DIALOG;
    d.width = 210;
    d.height = 170;
    d.controls = kControls;
    d.controlCount = sizeof kControls / sizeof kControls[0];
    TesWindow w = Tes_OPENwindow(&d);
    // Bound before the first Tes_NextEvent, so the display in the opening event finds every
    // variable. The sheet's variable receives the number of the chosen tab.
    Tes_BindString(w, ENTRY_A, f.title, sizeof f.title);
    Tes_BindLong(w, DATE, &f.day);
    Tes_BindLong(w, OPTION, &f.option);
    Tes_BindLong(w, CHECK, &f.read);
    Tes_BindLong(w, SPIN, &f.pages);
    Tes_BindLong(w, PROGRESS, &f.progress);
    Tes_BindLong(w, SHEET, &f.tab);
    while (Tes_NextEvent(w)) {
        {
            // The lock covers the recording alone. The calls below wait for the GUI thread, and
            // holding it through them could block a test that is counting events there.
            std::lock_guard<std::mutex> g(f.mutex);
            f.events.push_back(Tes_EVENT());
            f.fields.push_back(Tes_FIELD());
            f.values.push_back(Tes_EventValue());
        }
        switch (Tes_EVENT()) {
        case TES_EV_OPENWINDOW: Tes_DISPLAY(w, 0); break;
        // The first tick turns the timer off, so one tick is enough to prove it and no more are
        // asked for.
        case TES_EV_TIMER: Tes_SetPropL(w, 0, TES_PROP_TIMER, 0); break;
        case TES_EV_ACCEPTED:
            if (Tes_FIELD() == OK_BUTTON) {
                // Changing the variable does not touch the screen; the display that follows moves
                // the bar.
                f.progress = 150;
                Tes_DISPLAY(w, PROGRESS);
            }
            break;
        default: break;
        }
    }
    Tes_CLOSEwindow(w);
    f.ended = true;
}

class ControlsGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        // Set before Tes_START, because the procedure reads the pointer at once on its own thread.
        form = &form_;
        ASSERT_EQ(Tes_START(formProcedure, nullptr, 25000), 0);
        ASSERT_TRUE(t::waitForWindow("CONTROLS$WINDOW"));
        w_ = t::findWindow("CONTROLS$WINDOW");
        ASSERT_TRUE(t::waitForIdle(w_));
    }
    void TearDown() override {
        // Everything is closed before the pointer is cleared, as the procedure still works with
        // the form until its loop ends.
        EXPECT_TRUE(t::closeEverything());
        form = nullptr;
    }
    Form form_;
    TesWindow w_ = 0;
};

TEST_F(ControlsGui, BoundValuesShowThroughPicturesAndComeBack) {
    EXPECT_EQ(t::value(w_, DATE), "12/25/2026");
    EXPECT_EQ(t::value(w_, OPTION), "2");
    // The option's variable holds 2, which selects the second radio button of the group.
    EXPECT_TRUE(qobject_cast<QRadioButton*>(t::control(w_, RADIO_MAGAZINE))->isChecked());
    EXPECT_EQ(t::value(w_, CHECK), "0");
    EXPECT_EQ(t::value(w_, SPIN), "12");
    EXPECT_EQ(qobject_cast<QProgressBar*>(t::control(w_, PROGRESS))->value(), 50);
    EXPECT_FALSE(qobject_cast<QLabel*>(t::control(w_, IMAGE))->pixmap().isNull());

    t::typeInto(w_, DATE, "1/6/2027");
    qobject_cast<QRadioButton*>(t::control(w_, RADIO_BOOK))->click();
    qobject_cast<QAbstractButton*>(t::control(w_, CHECK))->click();
    auto* spin = qobject_cast<QSpinBox*>(t::control(w_, SPIN));
    spin->setValue(40);
    // Setting the value from code does not count as finished editing, so the signal that leaving
    // the box would give is sent by hand.
    emit spin->editingFinished();
    t::typeInto(w_, ENTRY_A, "Advent hope");
    // Each entered value is stored when the procedure takes its event, so the variables are
    // compared only after it has caught up.
    ASSERT_TRUE(t::waitForIdle(w_));
    EXPECT_EQ(form_.day, Tes_DateToDay(2027, 1, 6));
    EXPECT_EQ(form_.option, 1);
    EXPECT_EQ(form_.read, 1);
    EXPECT_EQ(form_.pages, 40);
    // Compares the 11 typed characters; the rest of the 20 bytes is blank padding.
    EXPECT_EQ(std::string(form_.title, 11), "Advent hope");

    // Text reaches procedure memory in the Windows character set.
    t::typeInto(w_, ENTRY_A, QString::fromUtf16(u"P\u00E2ques \u2014 \u20AC"));
    ASSERT_TRUE(t::waitForIdle(w_));
    // Ten characters arrive as ten bytes, with E2, 97 and 80 for the three outside ASCII. In UTF-8
    // the same text would take 15.
    EXPECT_EQ(std::string(form_.title, 10), "P\xE2ques \x97 \x80");

    // A date the picture refuses leaves the variable as it was.
    t::typeInto(w_, DATE, "13/45/2027");
    ASSERT_TRUE(t::waitForIdle(w_));
    EXPECT_EQ(form_.day, Tes_DateToDay(2027, 1, 6));

    // Enter in an entry presses the default button.
    t::key(t::control(w_, ENTRY_A), Qt::Key_Return);
    EXPECT_TRUE(t::waitUntil([&] { return form_.count(TES_EV_ACCEPTED, OK_BUTTON) == 1; }));
    // The event is recorded before the procedure changes the bar, so the new value needs a wait of
    // its own.
    EXPECT_TRUE(t::waitUntil([&] { return qobject_cast<QProgressBar*>(t::control(w_, PROGRESS))->value() == 150; }));
}

TEST_F(ControlsGui, TabsShowTheirOwnControlsAndReportChanges) {
    QWidget* a = t::control(w_, ENTRY_A);
    QWidget* b = t::control(w_, ENTRY_B);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(t::control(w_, PROMPT)->isVisible());
    auto* tabs = t::control(w_, SHEET)->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabToolTip(1), "Sort by date");
    tabs->setCurrentIndex(1);
    // Checked without waiting: the controls change over within the tab change itself, before the
    // procedure hears of it.
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(t::control(w_, PROMPT)->isVisible());
    ASSERT_TRUE(t::waitUntil([&] { return form_.count(TES_EV_TABCHANGING, SHEET) == 1; }));
    // Tabs are reported counting from 1, while the tab bar counts from 0: index 1 arrives as 2,
    // and the bound variable below gets the same number.
    EXPECT_EQ(form_.lastValue(TES_EV_TABCHANGING, SHEET), 2);
    EXPECT_TRUE(t::waitUntil([&] { return form_.count(TES_EV_NEWSELECTION, SHEET) == 1; }));
    ASSERT_TRUE(t::waitForIdle(w_));
    EXPECT_EQ(form_.tab, 2);
}

TEST_F(ControlsGui, ProcedureControlsStateAndProperties) {
    // These run on a procedure thread; the test drives them through one.
    static std::atomic<int> phase;
    // Static, like the phase and the target, because a procedure is a plain function pointer and
    // its lambda can capture nothing.
    static char text[64];
    phase = 0;
    static TesWindow target;
    target = w_;
    Tes_START([](void*) {
        // A window's controls may be changed from any procedure thread.
        Tes_HIDE(target, CHECK);
        Tes_DISABLE(target, SPIN);
        Tes_SetPropS(target, OK_BUTTON, TES_PROP_TEXT, "&Save");
        Tes_SetPropS(target, 0, TES_PROP_TEXT, "Changed title");
        Tes_GetPropS(target, ENTRY_A, TES_PROP_XPOS, text, sizeof text);
        // Set last. Each call above waits for the GUI thread, so when the test sees 1 the changes
        // are made and the text is filled.
        phase = 1;
    }, nullptr, 25000);
    ASSERT_TRUE(t::waitUntil([] { return phase.load() == 1; }));
    EXPECT_FALSE(t::control(w_, CHECK)->isVisible());
    EXPECT_FALSE(t::control(w_, SPIN)->isEnabled());
    EXPECT_EQ(qobject_cast<QAbstractButton*>(t::control(w_, OK_BUTTON))->text(), "&Save");
    EXPECT_EQ(t::topWidget(w_)->windowTitle(), "Changed title");
    EXPECT_STREQ(text, "40") << "positions read back in dialog units";

    Tes_START([](void*) {
        Tes_UNHIDE(target, CHECK);
        Tes_ENABLE(target, SPIN);
        Tes_SELECT(target, SPIN);
        Tes_SetPropL(target, 0, TES_PROP_TIMER, 1);
        phase = 2;
    }, nullptr, 25000);
    ASSERT_TRUE(t::waitUntil([] { return phase.load() == 2; }));
    EXPECT_TRUE(t::control(w_, CHECK)->isVisible());
    EXPECT_TRUE(t::control(w_, SPIN)->isEnabled());
    // The states above can be checked at once, but these events go to the form's own procedure,
    // which handles them in its own time.
    EXPECT_TRUE(t::waitUntil([&] { return form_.count(TES_EV_SELECTED, SPIN) >= 1; }));
    EXPECT_TRUE(t::waitUntil([&] { return form_.count(TES_EV_TIMER, 0) >= 1; })) << "the timer ticks";
}

}  // namespace

namespace {

// The record of one pass. Day starts at 0, meaning not filled in yet, and stopAtDate picks the
// test in which the procedure breaks off at the date.
struct PassLog {
    std::mutex mutex;
    std::vector<std::pair<int, int>> seen;
    std::atomic<bool> finished{false};
    bool stopAtDate = false;
    int32_t day = 0;
};
PassLog* passLog = nullptr;

void passProcedure(void*) {
    PassLog& log = *passLog;
    TesWindowDecl d{};
    d.name = "PASS$WINDOW";
    d.title = "Pass";
    d.kind = TES_WK_DIALOG;
    d.width = 210;
    d.height = 170;
    d.controls = kControls;
    d.controlCount = sizeof kControls / sizeof kControls[0];
    TesWindow w = Tes_OPENwindow(&d);
    Tes_BindLong(w, DATE, &log.day);
    while (Tes_NextEvent(w)) {
        int ev = Tes_EVENT(), field = Tes_FIELD();
        // The first accepted OK starts the pass. Testing that none is running keeps an OK that
        // arrives during the pass from starting it over.
        if (ev == TES_EV_ACCEPTED && field == OK_BUTTON && !Tes_ValidateAllRunning(w)) {
            Tes_ValidateAll(w);
            continue;
        }
        // Skips what happens before the pass, such as the opening event. Completed needs the
        // exception because the pass no longer counts as running when it is delivered.
        if (!Tes_ValidateAllRunning(w) && ev != TES_EV_COMPLETED) continue;
        {
            std::lock_guard<std::mutex> g(log.mutex);
            log.seen.emplace_back(ev, field);
        }
        if (ev == TES_EV_SELECTED && field == DATE && log.day == 0) {
            log.day = Tes_DateToDay(2026, 4, 5);  // as a form fills today's date
            // Displayed between selected and accepted: the acceptance reads the date back from the
            // screen, so a variable changed without this would be overwritten by the old entry.
            Tes_DISPLAY(w, DATE);
        }
        if (ev == TES_EV_SELECTED && field == DATE && log.stopAtDate) Tes_SELECT(w, ENTRY_A);
        // After Tes_SELECT no pass is running, so the loop leaves here without a completed event.
        // Otherwise it leaves when completed arrives.
        if (ev == TES_EV_COMPLETED || !Tes_ValidateAllRunning(w)) break;
    }
    Tes_CLOSEwindow(w);
    log.finished = true;
}

class ValidationPassGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    // Opens the window, lets it settle (focus), then presses OK, which
    // starts the pass.
    void startPass() {
        // A failed ASSERT returns from this method alone; the test that called it goes on to its
        // own wait.
        ASSERT_EQ(Tes_START(passProcedure, nullptr, 25000), 0);
        ASSERT_TRUE(t::waitForWindow("PASS$WINDOW"));
        TesWindow w = t::findWindow("PASS$WINDOW");
        ASSERT_TRUE(t::waitForIdle(w));
        t::post(w, TES_EV_ACCEPTED, OK_BUTTON);
    }
    void TearDown() override {
        EXPECT_TRUE(t::closeEverything());
        passLog = nullptr;
    }
};

TEST_F(ValidationPassGui, VisitsShownInputsInOrderThenCompletes) {
    // The log lives in the test's body while the procedure writes to it, so the test must wait for
    // finished before it returns.
    PassLog log;
    passLog = &log;
    startPass();
    ASSERT_TRUE(t::waitUntil([&] { return log.finished.load(); }));
    std::vector<std::pair<int, int>> expected;
    // Five inputs with two events each, plus completed, make 11. The option group is visited as
    // one field, not once for each radio button.
    for (int f : {ENTRY_A, DATE, OPTION, CHECK, SPIN}) {  // ENTRY_B sits on the hidden tab
        expected.emplace_back(TES_EV_SELECTED, f);
        expected.emplace_back(TES_EV_ACCEPTED, f);
    }
    expected.emplace_back(TES_EV_COMPLETED, 0);
    EXPECT_EQ(log.seen, expected);
    EXPECT_EQ(log.day, Tes_DateToDay(2026, 4, 5)) << "what selected handling showed is what is accepted";
}

TEST_F(ValidationPassGui, SelectingAControlStopsThePass) {
    PassLog log;
    log.stopAtDate = true;
    passLog = &log;
    startPass();
    ASSERT_TRUE(t::waitUntil([&] { return log.finished.load(); }));
    // The date is selected but not accepted, and no completed event follows, because selecting
    // another control removed the pass.
    std::vector<std::pair<int, int>> expected = {
        {TES_EV_SELECTED, ENTRY_A}, {TES_EV_ACCEPTED, ENTRY_A}, {TES_EV_SELECTED, DATE}};
    EXPECT_EQ(log.seen, expected);
}

}  // namespace
