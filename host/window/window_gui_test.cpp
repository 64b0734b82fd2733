// The window layer driven through its real widgets: procedure threads,
// events, bindings, modality per thread, the runtime lock, message boxes,
// popups and the fatal report.
#include "gui_host.h"
#include "list_control.h"
#include "window_object.h"
#include "window_test_support.h"
#include "tsrun_window.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace t = tsrun::test;

namespace {

enum { FLD_ENTRY = 1, FLD_OK = 2, FLD_CHECK = 3, FLD_LIST = 4 };

const TesControlDecl kControls[] = {
    {TES_CTL_ENTRY, FLD_ENTRY, 0, 8, 8, 80, 0, nullptr, "@s20", "Type a name", 0, 0},
    {TES_CTL_BUTTON, FLD_OK, 0, 8, 30, 40, 14, "&OK", nullptr, nullptr, 0, TES_CF_DEFAULT},
    {TES_CTL_CHECK, FLD_CHECK, 0, 60, 30, 60, 0, "&Done", nullptr, nullptr, 0, 0},
};

TesWindowDecl windowDecl(const char* name, int kind = TES_WK_DIALOG) {
    TesWindowDecl d{};
    d.name = name;
    d.title = name;
    d.kind = kind;
    d.x = 10;
    d.y = 10;
    d.width = 160;
    d.height = 60;
    d.flags = TES_WF_RESIZE;
    d.controls = kControls;
    d.controlCount = 3;
    return d;
}

// What a test procedure saw, read by the test after waiting.
struct Seen {
    std::mutex mutex;
    std::vector<int> events;
    std::vector<int> fields;
    char name[20];
    int32_t done = 0;
    std::atomic<int> result{-1};
    std::atomic<bool> finished{false};
    void add(int e, int f) {
        std::lock_guard<std::mutex> g(mutex);
        events.push_back(e);
        fields.push_back(f);
    }
    bool saw(int e, int f) {
        std::lock_guard<std::mutex> g(mutex);
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == e && fields[i] == f) return true;
        return false;
    }
};

// Opens "FORM$WINDOW", binds the entry and the check box, and closes on OK.
void formProcedure(void* arg) {
    auto* seen = static_cast<Seen*>(arg);
    std::memset(seen->name, ' ', sizeof seen->name);
    std::memcpy(seen->name, "first", 5);
    TesWindowDecl decl = windowDecl("FORM$WINDOW");
    TesWindow w = Tes_OPENwindow(&decl);
    Tes_BindString(w, FLD_ENTRY, seen->name, sizeof seen->name);
    Tes_BindLong(w, FLD_CHECK, &seen->done);
    while (Tes_NextEvent(w)) {
        seen->add(Tes_EVENT(), Tes_FIELD());
        if (Tes_EVENT() == TES_EV_OPENWINDOW) Tes_DISPLAY(w, 0);
        if (Tes_ACCEPTED() == FLD_OK) Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
    }
    Tes_CLOSEwindow(w);
    seen->finished = true;
}

class WindowGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void TearDown() override { EXPECT_TRUE(t::closeEverything()); }
    // What procedures write into outlives them: the fixture ends after
    // TearDown has closed every window and every procedure has returned.
    Seen& seen() { return seens_.emplace_back(); }

private:
    std::deque<Seen> seens_;
};

TEST_F(WindowGui, ProcedureLoopSeesUserActionsAndBoundValues) {
    Seen& seen = this->seen();
    ASSERT_EQ(Tes_START(formProcedure, &seen, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("FORM$WINDOW"));
    TesWindow w = t::findWindow("FORM$WINDOW");
    ASSERT_TRUE(t::waitUntil([&] { return t::value(w, FLD_ENTRY) == "first"; }));

    t::typeInto(w, FLD_ENTRY, "Advent");
    qobject_cast<QAbstractButton*>(t::control(w, FLD_CHECK))->click();
    t::click(w, FLD_OK);
    ASSERT_TRUE(t::waitUntil([&] { return seen.finished.load(); }));
    EXPECT_TRUE(t::waitForWindowCount("FORM$WINDOW", 0));

    EXPECT_TRUE(seen.saw(TES_EV_OPENWINDOW, 0));
    EXPECT_TRUE(seen.saw(TES_EV_ACCEPTED, FLD_ENTRY));
    EXPECT_TRUE(seen.saw(TES_EV_ACCEPTED, FLD_OK));
    EXPECT_TRUE(seen.saw(TES_EV_CLOSEWINDOW, 0));
    EXPECT_EQ(std::string(seen.name, sizeof seen.name), "Advent              ");
    EXPECT_EQ(seen.done, 1);
}

TEST_F(WindowGui, UserClosingTheWindowEndsTheLoop) {
    Seen& seen = this->seen();
    ASSERT_EQ(Tes_START(formProcedure, &seen, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("FORM$WINDOW"));
    t::closeByUser(t::findWindow("FORM$WINDOW"));
    ASSERT_TRUE(t::waitUntil([&] { return seen.finished.load(); }));
    EXPECT_TRUE(seen.saw(TES_EV_CLOSEWINDOW, 0));
}

// A procedure that waits in its event loop, or in a message box, leaves the
// GUI thread free: other procedures open and close windows meanwhile.
TEST_F(WindowGui, WaitingProcedureNeverBlocksTheGuiThread) {
    Seen& blocked = this->seen();
    ASSERT_EQ(Tes_START(formProcedure, &blocked, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("FORM$WINDOW"));

    static std::atomic<int> answer;
    answer = -1;
    Tes_START([](void*) { answer = Tes_MessageBox("Carry on?", "Question", TES_ICON_QUESTION,
                                                  TES_BUTTON_YES | TES_BUTTON_NO, TES_BUTTON_NO); },
              nullptr, 25000);
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));

    for (int i = 0; i < 3; ++i) {
        Seen& other = this->seen();
        ASSERT_EQ(Tes_START(formProcedure, &other, 25000), 0);
        ASSERT_TRUE(t::waitForWindowCount("FORM$WINDOW", 2));
        t::click(t::windowsNamed("FORM$WINDOW").back(), FLD_OK);
        ASSERT_TRUE(t::waitUntil([&] { return other.finished.load(); }));
    }
    EXPECT_FALSE(blocked.finished.load());
    EXPECT_EQ(answer.load(), -1);
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_YES));
    ASSERT_TRUE(t::waitUntil([] { return answer.load() == TES_BUTTON_YES; }));
}

TEST_F(WindowGui, MessageBoxAnswersTable) {
    struct Case {
        int buttons, def, press, expected;
    } cases[] = {
        {TES_BUTTON_OK, TES_BUTTON_OK, TES_BUTTON_OK, TES_BUTTON_OK},
        {TES_BUTTON_YES | TES_BUTTON_NO | TES_BUTTON_CANCEL, TES_BUTTON_CANCEL, TES_BUTTON_NO, TES_BUTTON_NO},
        {TES_BUTTON_YES | TES_BUTTON_NO | TES_BUTTON_CANCEL, TES_BUTTON_CANCEL, TES_BUTTON_CANCEL, TES_BUTTON_CANCEL},
        {TES_BUTTON_OK | TES_BUTTON_CANCEL, TES_BUTTON_CANCEL, 0, TES_BUTTON_CANCEL},  // closed: Cancel
    };
    static std::atomic<int> got;
    static int buttons, def;
    for (const Case& c : cases) {
        got = -1;
        buttons = c.buttons;
        def = c.def;
        Tes_START([](void*) { got = Tes_MessageBox("Text", "Caption", TES_ICON_INFORMATION, buttons, def); },
                  nullptr, 25000);
        ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
        auto* box = qobject_cast<QMessageBox*>(t::openMessageBox());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Text");
        EXPECT_EQ(box->windowTitle(), "Caption");
        if (c.press)
            ASSERT_TRUE(t::pressMessageBoxButton(c.press));
        else
            box->close();
        ASSERT_TRUE(t::waitUntil([] { return got.load() != -1; }));
        EXPECT_EQ(got.load(), c.expected) << "buttons " << c.buttons << " press " << c.press;
        ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() == nullptr; }));
    }
}

// Opening a second window makes the thread's first window unusable until
// the second one closes; the first then gets the focus event.
std::atomic<int> outerKind{TES_WK_CHILD};

void twoWindowProcedure(void* arg) {
    auto* seen = static_cast<Seen*>(arg);
    TesWindowDecl first = windowDecl("OUTER$WINDOW", outerKind.load());
    TesWindow w1 = Tes_OPENwindow(&first);
    while (Tes_NextEvent(w1)) {
        seen->add(Tes_EVENT(), Tes_FIELD());
        if (Tes_ACCEPTED() == FLD_OK) {
            TesWindowDecl second = windowDecl("INNER$WINDOW", TES_WK_CHILD);
            TesWindow w2 = Tes_OPENwindow(&second);
            while (Tes_NextEvent(w2)) {
                seen->add(Tes_EVENT(), -Tes_FIELD() - 100);  // the inner window's events
                if (Tes_ACCEPTED() == FLD_OK) Tes_POST(w2, TES_EV_CLOSEWINDOW, 0);
            }
            Tes_CLOSEwindow(w2);
        }
    }
    Tes_CLOSEwindow(w1);
    seen->finished = true;
}

// A frame on its own thread, so children open inside it.
void startFrame() {
    Tes_START([](void*) {
        TesWindowDecl d{};
        d.name = "TEST$FRAME";
        d.title = "Frame";
        d.kind = TES_WK_FRAME;
        d.width = 300;
        d.height = 200;
        d.flags = TES_WF_RESIZE;
        d.icon = ":/qt-project.org/qmessagebox/images/qtlogo-64.png";
        TesWindow f = Tes_OPENwindow(&d);
        while (Tes_NextEvent(f)) {
        }
        Tes_CLOSEwindow(f);
    }, nullptr, 25000);
}

TEST_F(WindowGui, SecondWindowOfAThreadIsModalToItsFirst) {
    startFrame();
    ASSERT_TRUE(t::waitForWindow("TEST$FRAME"));
    outerKind = TES_WK_CHILD;
    Seen& seen = this->seen();
    Tes_START(twoWindowProcedure, &seen, 25000);
    ASSERT_TRUE(t::waitForWindow("OUTER$WINDOW"));
    TesWindow outer = t::findWindow("OUTER$WINDOW");
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(t::topWidget(outer)), nullptr) << "a child lives in the frame";
    const QIcon frameIcon = t::topWidget(t::findWindow("TEST$FRAME"))->windowIcon();
    ASSERT_FALSE(frameIcon.isNull());
    // The sub-window's title bar paints only an icon set on it (otherwise
    // the style's own logo), although windowIcon() reports the inherited one.
    EXPECT_TRUE(t::topWidget(outer)->testAttribute(Qt::WA_SetWindowIcon))
        << "a child without an icon of its own is given the frame's";
    EXPECT_EQ(t::topWidget(outer)->windowIcon().cacheKey(), frameIcon.cacheKey());
    t::click(outer, FLD_OK);
    ASSERT_TRUE(t::waitForWindow("INNER$WINDOW"));
    EXPECT_FALSE(t::topWidget(outer)->isEnabled());
    t::click(t::findWindow("INNER$WINDOW"), FLD_OK);
    ASSERT_TRUE(t::waitForWindowCount("INNER$WINDOW", 0));
    EXPECT_TRUE(t::topWidget(outer)->isEnabled());
    EXPECT_TRUE(t::waitUntil([&] { return seen.saw(TES_EV_GAINFOCUS, 0); }));
}

// A child window called from a dialog (a lookup from a form) opens over
// that dialog, modal to it and usable, not inside the frame beneath it;
// Escape leaves it, then the dialog, but not a list inside the frame.
TEST_F(WindowGui, AChildCalledFromADialogOpensOverItAndEscapeLeavesIt) {
    startFrame();
    ASSERT_TRUE(t::waitForWindow("TEST$FRAME"));
    outerKind = TES_WK_DIALOG;
    Seen& seen = this->seen();
    Tes_START(twoWindowProcedure, &seen, 25000);
    ASSERT_TRUE(t::waitForWindow("OUTER$WINDOW"));
    QWidget* outer = t::topWidget(t::findWindow("OUTER$WINDOW"));
    t::click(t::findWindow("OUTER$WINDOW"), FLD_OK);
    ASSERT_TRUE(t::waitForWindow("INNER$WINDOW"));
    QWidget* inner = t::topWidget(t::findWindow("INNER$WINDOW"));
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(inner), nullptr) << "not inside the frame";
    EXPECT_TRUE(inner->isWindow());
    EXPECT_EQ(inner->parentWidget(), outer);
    EXPECT_EQ(inner->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(inner->isEnabled()) << "usable, although its dialog is not";

    t::key(t::control(t::findWindow("INNER$WINDOW"), FLD_ENTRY), Qt::Key_Escape);
    ASSERT_TRUE(t::waitForWindowCount("INNER$WINDOW", 0));
    EXPECT_TRUE(seen.saw(TES_EV_CLOSEWINDOW, -100));
    t::key(t::control(t::findWindow("OUTER$WINDOW"), FLD_ENTRY), Qt::Key_Escape);
    ASSERT_TRUE(t::waitUntil([&] { return seen.finished.load(); }));

    // A resizable child inside the frame (a list the user works in) stays.
    outerKind = TES_WK_CHILD;
    Seen& list = this->seen();
    Tes_START(twoWindowProcedure, &list, 25000);
    ASSERT_TRUE(t::waitForWindow("OUTER$WINDOW"));
    t::key(t::control(t::findWindow("OUTER$WINDOW"), FLD_ENTRY), Qt::Key_Escape);
    t::waitForIdle(t::findWindow("OUTER$WINDOW"));
    EXPECT_FALSE(list.saw(TES_EV_CLOSEWINDOW, 0));
}

// A resizable window's list grows with it and its buttons keep their place
// against the nearer corner, a row of buttons together (Insert stands in the
// left half, beside OK); Cascade keeps each child's size; Tile gives each
// child a part of the frame and their contents follow it.
TEST_F(WindowGui, ControlsFollowAResizedWindowAndCascadeKeepsSizes) {
    static const TesControlDecl controls[] = {
        {TES_CTL_LIST, FLD_LIST, 0, 8, 8, 140, 36, nullptr, "80L|M~Title~@s30@", nullptr, 0, TES_CF_VSCROLL},
        {TES_CTL_BUTTON, FLD_OK, 0, 110, 46, 40, 14, "&OK", nullptr, nullptr, 0, 0},
        {TES_CTL_BUTTON, FLD_CHECK, 0, 40, 46, 66, 14, "&Insert", nullptr, nullptr, 0, 0},
    };
    startFrame();
    ASSERT_TRUE(t::waitForWindow("TEST$FRAME"));
    static std::atomic<int> opened;
    opened = 0;
    auto procedure = [](void*) {
        TesWindowDecl d = windowDecl(opened == 0 ? "GROW$ONE" : "GROW$TWO", TES_WK_CHILD);
        d.controls = controls;
        d.controlCount = 3;
        d.height = 62;
        TesWindow w = Tes_OPENwindow(&d);
        ++opened;
        while (Tes_NextEvent(w)) {
        }
        Tes_CLOSEwindow(w);
    };
    Tes_START(procedure, nullptr, 25000);
    ASSERT_TRUE(t::waitForWindow("GROW$ONE"));
    Tes_START(procedure, nullptr, 25000);
    ASSERT_TRUE(t::waitForWindow("GROW$TWO"));
    const TesWindow w = t::findWindow("GROW$ONE");
    QWidget* list = t::control(w, FLD_LIST);
    QWidget* ok = t::control(w, FLD_OK);
    QWidget* insert = t::control(w, FLD_CHECK);
    const QRect list0 = list->geometry(), ok0 = ok->geometry(), insert0 = insert->geometry();
    QWidget* content = list->parentWidget();
    const QSize content0 = content->size();
    ASSERT_LT(insert0.center().x(), content0.width() / 2) << "fixture: Insert stands in the left half";
    const int rows0 = t::property(w, FLD_LIST, TES_PROP_ITEMS).toInt();

    t::setPlacement(w, 0, 0, 260, 122);
    ASSERT_TRUE(t::waitUntil([&] { return list->width() > list0.width(); }));
    const int dx = list->width() - list0.width(), dy = list->height() - list0.height();
    EXPECT_GT(dy, 0);
    EXPECT_EQ(ok->geometry(), ok0.translated(dx, dy)) << "the button keeps its corner";
    EXPECT_EQ(insert->geometry(), insert0.translated(dx, dy)) << "and the button beside it goes with it";
    EXPECT_GT(t::property(w, FLD_LIST, TES_PROP_ITEMS).toInt(), rows0) << "more rows show";

    const QSize one = t::topWidget(w)->size();
    const QSize two = t::topWidget(t::findWindow("GROW$TWO"))->size();
    tsrun::GuiHost::instance()->runStandard(TES_STD_CASCADE, nullptr);
    t::pump();
    EXPECT_EQ(t::topWidget(w)->size(), one);
    EXPECT_EQ(t::topWidget(t::findWindow("GROW$TWO"))->size(), two);
    EXPECT_NE(t::topWidget(w)->pos(), t::topWidget(t::findWindow("GROW$TWO"))->pos());

    // Tile: side by side or one above the other, no overlap, and in each
    // the list keeps its margins to the window's edges, the OK button its
    // corner, whether the window grew or shrank.
    const QSize beforeTile = content->size();
    tsrun::GuiHost::instance()->runStandard(TES_STD_TILE, nullptr);
    t::pump();
    const QRect tileOne = t::topWidget(w)->geometry();
    const QRect tileTwo = t::topWidget(t::findWindow("GROW$TWO"))->geometry();
    EXPECT_FALSE(tileOne.intersects(tileTwo)) << "tiles overlap";
    EXPECT_NE(content->size(), beforeTile) << "Tile sized the window";
    EXPECT_EQ(content->width() - list->geometry().right(), content0.width() - list0.right());
    EXPECT_EQ(content->height() - list->geometry().bottom(), content0.height() - list0.bottom());
    EXPECT_EQ(content->width() - ok->geometry().right(), content0.width() - ok0.right());
    EXPECT_EQ(content->height() - ok->geometry().bottom(), content0.height() - ok0.bottom());
}

// A value the program displays in a control wins over what the user typed
// there before and the program has not taken yet: the variable keeps what
// the screen shows.
TEST_F(WindowGui, ADisplayedValueIsNotOverwrittenByOlderQueuedInput) {
    static std::atomic<bool> typed, opened;
    typed = opened = false;
    Seen& seen = this->seen();
    Tes_START([](void* arg) {
        auto* s = static_cast<Seen*>(arg);
        std::memset(s->name, ' ', sizeof s->name);
        TesWindowDecl decl = windowDecl("DISPLAY$WINDOW");
        TesWindow w = Tes_OPENwindow(&decl);
        Tes_BindString(w, FLD_ENTRY, s->name, sizeof s->name);
        while (Tes_NextEvent(w)) {
            if (Tes_EVENT() == TES_EV_OPENWINDOW) {
                opened = true;
                while (!typed) Tes_Sleep(1);  // the user types meanwhile
                std::memcpy(s->name, "Christmas", 9);
                Tes_DISPLAY(w, FLD_ENTRY);
            }
            if (Tes_ACCEPTED() == FLD_ENTRY) {
                s->result = std::memcmp(s->name, "Christmas", 9) == 0 ? 1 : 0;
                Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
            }
        }
        Tes_CLOSEwindow(w);
        s->finished = true;
    }, &seen, 25000);
    ASSERT_TRUE(t::waitForWindow("DISPLAY$WINDOW"));
    ASSERT_TRUE(t::waitUntil([] { return opened.load(); }));
    t::typeInto(t::findWindow("DISPLAY$WINDOW"), FLD_ENTRY, "Lu");
    typed = true;
    ASSERT_TRUE(t::waitUntil([&] { return seen.finished.load(); }));
    EXPECT_EQ(seen.result.load(), 1);
}

// A dialog without a declared position, or one declared centred, opens over
// the middle of the frame rather than wherever the desktop puts a new window.
TEST_F(WindowGui, DialogsWithoutAPositionOpenCentredOnTheFrame) {
    Tes_START([](void*) {
        TesWindowDecl d{};
        d.name = "CENTRE$FRAME";
        d.title = "Frame";
        d.kind = TES_WK_FRAME;
        d.x = 30;
        d.y = 20;
        d.width = 300;
        d.height = 200;
        TesWindow f = Tes_OPENwindow(&d);
        while (Tes_NextEvent(f)) {
        }
        Tes_CLOSEwindow(f);
    }, nullptr, 25000);
    ASSERT_TRUE(t::waitForWindow("CENTRE$FRAME"));
    const QRect frame = t::topWidget(t::findWindow("CENTRE$FRAME"))->geometry();
    struct {
        const char* name;
        int x, y, flags;
    } cases[] = {{"NOPLACE$WINDOW", -1, -1, 0}, {"CENTRED$WINDOW", 5, 5, TES_WF_CENTER}};
    for (const auto& c : cases) {
        static TesWindowDecl d;
        d = windowDecl(c.name);
        d.x = c.x;
        d.y = c.y;
        d.flags = c.flags;
        Tes_START([](void*) {
            TesWindow w = Tes_OPENwindow(&d);
            while (Tes_NextEvent(w)) {
            }
            Tes_CLOSEwindow(w);
        }, nullptr, 25000);
        ASSERT_TRUE(t::waitForWindow(c.name));
        const QRect dialog = t::topWidget(t::findWindow(c.name))->geometry();
        EXPECT_LE((dialog.center() - frame.center()).manhattanLength(), 4)
            << c.name << " at " << dialog.x() << "," << dialog.y() << " frame " << frame.x() << "," << frame.y();
        t::closeByUser(t::findWindow(c.name));
        ASSERT_TRUE(t::waitForWindowCount(c.name, 0));
    }
}

// The place a window reports is the place it is put back to: both are its
// inside corner (the frame a window manager draws around a top-level window
// is not part of it), or a window creeps by one title bar per save and
// restore. The offscreen platform reports a frame of its own, so the inside
// and the outside corner of a top-level window differ here too.
TEST_F(WindowGui, PlacementReadBackIsThePlacementRestoredAcrossRuns) {
    static TesWindowDecl frameDecl;
    frameDecl = TesWindowDecl{};
    frameDecl.name = "PLACE$FRAME";
    frameDecl.title = "Frame";
    frameDecl.kind = TES_WK_FRAME;
    frameDecl.x = 40;
    frameDecl.y = 30;
    frameDecl.width = 300;
    frameDecl.height = 200;
    frameDecl.flags = TES_WF_RESIZE;
    static TesWindowDecl dialogDecl;
    dialogDecl = windowDecl("PLACE$DIALOG");
    dialogDecl.x = 50;
    dialogDecl.y = 45;
    static TesWindowDecl childDecl;
    childDecl = windowDecl("PLACE$CHILD", TES_WK_CHILD);
    childDecl.x = 12;
    childDecl.y = 9;
    auto openLoop = [](void* arg) {
        TesWindow w = Tes_OPENwindow(static_cast<TesWindowDecl*>(arg));
        while (Tes_NextEvent(w)) {
        }
        Tes_CLOSEwindow(w);
    };
    // The frame stays open while the child inside it comes and goes.
    Tes_START(openLoop, &frameDecl, 25000);
    ASSERT_TRUE(t::waitForWindow("PLACE$FRAME"));

    for (TesWindowDecl* decl : {&dialogDecl, &childDecl, &frameDecl}) {
        SCOPED_TRACE(decl->name);
        auto open = [&] {
            if (decl != &frameDecl || !t::findWindow(decl->name)) {
                Tes_START(openLoop, decl, 25000);
                EXPECT_TRUE(t::waitForWindow(decl->name));
            }
            TesWindow w = t::findWindow(decl->name);
            EXPECT_TRUE(t::waitUntil([&] { return t::topWidget(w) && t::topWidget(w)->isVisible(); }));
            return w;
        };
        auto insideCorner = [](TesWindow w) {
            const tsrun::DialogUnits& u = t::windowRecord(w)->units();
            QPoint p = t::topWidget(w)->geometry().topLeft();
            return QPoint(u.fromPixelsX(p.x()), u.fromPixelsY(p.y()));
        };
        TesWindow w = open();
        ASSERT_NE(w, 0);
        QWidget* top = t::topWidget(w);
        if (top->isWindow()) {
            ASSERT_NE(top->frameGeometry().topLeft(), top->geometry().topLeft())
                << "the platform reports a frame around the window";
        }
        EXPECT_EQ(insideCorner(w), QPoint(decl->x, decl->y)) << "declared place is the inside corner";
        // Moved by the user, then saved and restored into a new window, three
        // times over: it opens where it was each time.
        const QRect moved(decl->x + 7, decl->y + 5, 170, 70);
        t::setPlacement(w, moved.x(), moved.y(), moved.width(), moved.height());
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            QRect saved = t::windowRecord(w)->placement();
            EXPECT_EQ(saved, moved);
            EXPECT_EQ(insideCorner(w), saved.topLeft());
            t::closeByUser(w);
            ASSERT_TRUE(t::waitForWindowCount(decl->name, 0));
            w = open();
            ASSERT_NE(w, 0);
            t::setPlacement(w, saved.x(), saved.y(), saved.width(), saved.height());
            t::pump();
        }
        EXPECT_EQ(t::windowRecord(w)->placement(), moved);
        EXPECT_EQ(insideCorner(w), moved.topLeft());
        t::closeByUser(w);
        ASSERT_TRUE(t::waitForWindowCount(decl->name, 0));
    }
}

// Procedure code runs one thread at a time: the runtime lock is held while
// code runs and given up only while a thread waits.
TEST_F(WindowGui, RuntimeLockLetsOneProcedureRunAtATime) {
    static std::atomic<int> inside, most, ended;
    inside = most = ended = 0;
    auto worker = [](void*) {
        for (int i = 0; i < 2000; ++i) {
            int now = ++inside;
            int seenMost = most.load();
            while (now > seenMost && !most.compare_exchange_weak(seenMost, now)) {
            }
            for (int spin = 0; spin < 200; ++spin) asm volatile("");
            --inside;
            if (i % 50 == 0)
                Tes_Sleep(0);
            else
                Tes_PeekMessage();
        }
        ++ended;
    };
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Tes_START(worker, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitUntil([] { return ended.load() == 4; }, 30000));
    EXPECT_EQ(most.load(), 1);
}

TEST_F(WindowGui, PopupReturnsTheChosenItemNumber) {
    static std::atomic<int> chosen;
    auto proc = [](void*) {
        TesWindowDecl decl = windowDecl("POPUP$WINDOW");
        TesWindow w = Tes_OPENwindow(&decl);
        chosen = Tes_POPUP("&Insert|~&Change|&Delete|-|&Select");
        Tes_CLOSEwindow(w);
    };
    struct Case {
        int choose, expected;
    } cases[] = {{4, 4}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        chosen = -1;
        Tes_START(proc, nullptr, 25000);
        ASSERT_TRUE(t::waitUntil([] { return t::openPopup() != nullptr; }));
        QMenu* m = t::openPopup();
        ASSERT_EQ(m->actions().size(), 5);
        EXPECT_FALSE(m->actions()[1]->isEnabled());
        EXPECT_TRUE(m->actions()[3]->isSeparator());
        ASSERT_TRUE(t::choosePopupItem(c.choose));
        ASSERT_TRUE(t::waitUntil([] { return chosen.load() != -1; }));
        EXPECT_EQ(chosen.load(), c.expected);
        ASSERT_TRUE(t::waitForWindowCount("POPUP$WINDOW", 0));
    }
}

TEST_F(WindowGui, FatalReportShowsAMessageBoxThenEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            t::startGui();
            Tes_START([](void*) {
                TesWindowDecl decl = windowDecl("DOOMED$WINDOW");
                Tes_OPENwindow(&decl);
                Tes_rterr(0, "Internal error : zvlbt line 7");
            }, nullptr, 25000);
            bool shown = t::waitUntil([] { return t::openMessageBox() != nullptr; });
            auto* box = qobject_cast<QMessageBox*>(t::openMessageBox());
            if (!shown || !box || box->text() != "Internal error : zvlbt line 7") _exit(9);
            t::pressMessageBoxButton(TES_BUTTON_OK);
            t::waitUntil([] { return false; }, 5000);
            _exit(8);
        },
        ::testing::ExitedWithCode(3), "Internal error : zvlbt line 7");
}

TEST_F(WindowGui, HaltShowsItsTextAndEndsWithTheStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            t::startGui();
            Tes_START([](void*) {
                TesWindowDecl decl = windowDecl("HALT$WINDOW");
                Tes_OPENwindow(&decl);
                Tes_HALT(0, "Disk Error");
            }, nullptr, 25000);
            bool shown = t::waitUntil([] { return t::openMessageBox() != nullptr; });
            auto* box = qobject_cast<QMessageBox*>(t::openMessageBox());
            if (!shown || !box || box->text() != "Disk Error") _exit(9);
            t::pressMessageBoxButton(TES_BUTTON_OK);
            t::waitUntil([] { return false; }, 5000);
            _exit(8);
        },
        ::testing::ExitedWithCode(0), "Disk Error");
}

}  // namespace
