// The main frame on the offscreen platform: its menu tree and tips, the
// standard actions, starting procedures from the menu, and window geometry
// kept in SARNOVAX.INI between runs.
#include "shell/main_frame.h"
#include "shell/main_menu.h"
#include "shell/registration_report.h"
#include "common/procedure_table.h"
#include "common/window_geometry.h"

#include "window_test_support.h"
#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

enum { FLD_NAME = 1 };
// Constant with static lifetime, because windows on several threads can point to this one array
// through d.controls at the same time.
const TesControlDecl kChildControls[] = {
    {TES_CTL_ENTRY, FLD_NAME, 0, 8, 8, 100, 0, nullptr, "@s30", "A name", 0, 0},
};

// A stand-in for a browse procedure: a child window that keeps its
// geometry in its own section, like every later window.
template <bool Resizable>
void childProcedure() {
    TesWindowDecl d{};
    // The two instantiations carry different window names, so a test can wait for or count one
    // kind without catching the other.
    d.name = Resizable ? "TESTCHILD$WINDOW" : "FIXEDCHILD$WINDOW";
    d.title = Resizable ? "Test child" : "Fixed child";
    d.kind = TES_WK_CHILD;
    d.x = -1;
    d.y = -1;
    d.width = 160;
    d.height = 90;
    // Without TES_WF_RESIZE a stored size is not applied: the fixed child stays 160 by 90 even
    // when its section says 300 by 200.
    d.flags = Resizable ? TES_WF_RESIZE | TES_WF_MAXBOX : 0;
    d.controls = kChildControls;
    d.controlCount = 1;
    // The section belongs to the instantiation, not to the window, so two windows of one kind
    // write the same keys and the later save replaces the earlier.
    const char* section = Resizable ? "TestChild" : "FixedChild";
    TesWindow w = Tes_OPENwindow(&d);
    // The geometry calls take no window handle, so they belong between open and close on this
    // thread: restore after Tes_OPENwindow, save before Tes_CLOSEwindow.
    RestoreWindowGeometry(kIniFile, section);
    // The body is empty because no event needs an answer here; the loop only keeps the window
    // alive until Tes_NextEvent returns false.
    while (Tes_NextEvent(w)) {
    }
    SaveWindowGeometry(kIniFile, section);
    Tes_CLOSEwindow(w);
}

// Atomic because procedure threads raise it while the test thread polls it.
std::atomic<int> mainRuns{0};

// Gives Main the signature Tes_START takes. The count rises only after Main has returned, so a
// higher value means the geometry is saved and the frame closed.
void runMain(void*) {
    Main();
    ++mainRuns;
}

class MainFrameGui : public ::testing::Test {
protected:
    // BrowseOccassions is what File, Occassion starts, and BrowseMiscBooks what Other Resources
    // starts. The sermon list is left unregistered on purpose: the menu test expects its entry to
    // be disabled.
    static void SetUpTestSuite() {
        RegisterProcedure("BrowseOccassions", childProcedure<true>);
        RegisterProcedure("BrowseMiscBooks", childProcedure<false>);
        t::startGui();
    }
    static void TearDownTestSuite() {
        // Only the process that chose the root deletes it. A death-test child finds the variable
        // already set, keeps createdRoot false and so leaves its parent's files alone.
        if (createdRoot) fs::remove_all(getenv("SARNOVAX_GUI_TEST_ROOT"));
    }
    // Set by the assignment inside the condition in SetUp, which is reached only when the
    // environment variable is missing.
    static inline bool createdRoot = false;
    void SetUp() override {
        // Death-test children inherit the root, so they share the test's files.
        if (!getenv("SARNOVAX_GUI_TEST_ROOT") && (createdRoot = true))
            setenv("SARNOVAX_GUI_TEST_ROOT",
                   (fs::temp_directory_path() / ("sarnovax-gui-" + std::to_string(::getpid()))).c_str(), 1);
        // Named after the running test, so a death-test child that runs the same test under the
        // same root arrives at the same path as its parent.
        dir_ = fs::path(getenv("SARNOVAX_GUI_TEST_ROOT")) /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears anything left by an earlier run, so a test's first start finds no stored section
        // and opens with the declared sizes.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
        // TearDown goes back here before it deletes dir_, so the process is not left standing in a
        // removed directory if the working directory moved into it.
        home_ = fs::current_path();
    }
    void TearDown() override {
        // Windows must close first: their procedures save geometry on the way out and still need
        // the directory that is deleted below.
        EXPECT_TRUE(t::closeEverything());
        fs::current_path(home_);
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir_);
    }

    // Returns once Main is idle, not merely once the window exists. Main opens the frame first and
    // restores its geometry afterwards, so an earlier return could show 400 by 250 in place of the
    // stored size. The checks are EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    TesWindow startMain() {
        EXPECT_EQ(Tes_START(runMain, nullptr, 25000), 0);
        EXPECT_TRUE(t::waitForWindow("MAIN$APPFRAME"));
        TesWindow frame = t::findWindow("MAIN$APPFRAME");
        EXPECT_TRUE(t::waitForIdle(frame)) << "Main has restored its frame and waits for events";
        return frame;
    }
    // Closes the frame as the user does and waits for Main to return.
    void closeFrame(TesWindow frame) {
        // Read before the close, so a quick return of Main cannot be missed: if one run has
        // already ended, the wait is for the count to pass 1.
        int before = mainRuns.load();
        t::closeByUser(frame);
        ASSERT_TRUE(t::waitUntil([&] { return mainRuns.load() > before; }));
        // The count rises slightly before the thread ends, and child procedures have threads of
        // their own; waiting for none to be left makes it sound to read the INI file or start Main
        // again.
        ASSERT_TRUE(t::waitUntil([] { return t::liveProcedures() == 0; }));
    }
    std::string ini(const char* section, const char* key) {
        return tsrun::GetIni(section, key, "<none>", kIniFile);
    }
    QMainWindow* mainWindow(TesWindow frame) { return qobject_cast<QMainWindow*>(t::topWidget(frame)); }

    fs::path dir_, home_;
};

}  // namespace
}  // namespace sarnovax

namespace sarnovax {
namespace {

TEST_F(MainFrameGui, FrameTitleIconAndMenuTree) {
    TesWindow frame = startMain();
    QMainWindow* mw = mainWindow(frame);
    ASSERT_NE(mw, nullptr);
    EXPECT_EQ(mw->windowTitle(), "Sarnovax");
    EXPECT_FALSE(mw->windowIcon().isNull());

    std::vector<QString> bar;
    for (QMenu* m : t::menuBarMenus(frame)) bar.push_back(m->title());
    // Titles are compared with their ampersands, so a changed access key fails as well as a
    // changed order. The positions matter later: the tests take menus by index, 0 for File, 3 for
    // Window and 4 for Help.
    EXPECT_EQ(bar, (std::vector<QString>{"&File", "&Edit", "&Sermons", "&Window", "&Help"}));

    // Every entry of the table, in its menu and order, with its tip.
    struct Expect {
        // Titles from the menu bar downwards. A path of one title, such as "&Window", means the
        // menu itself, whose own tip is then checked.
        std::vector<QString> path;
        const char* tip;
    } expected[] = {
        {{"&File", "&Data Folder..."}, "Show or change the folder that holds the catalogue"},
        {{"&File", "&Back Up..."}, "Write the whole catalogue into one backup file"},
        {{"&File", "&Restore..."}, "Replace the catalogue with a backup"},
        {{"&File", "&Automatic Backups"}, "At exit, back up the catalogue once a day, keeping the newest 7"},
        {{"&File", "Expor&t..."}, "Write the catalogue as JSON and CSV files"},
        {{"&File", "&Print Setup ..."}, "Setup printer"},
        {{"&File", "&Occassion"}, "Edit Occassions"},
        {{"&File", "&Edit Books"}, "Edit Books"},
        {{"&File", "&Edit Books", "&New Testament"}, "Edit New Testament Books"},
        {{"&File", "&Edit Books", "&Old Testament"}, "Edit Old Testament Books"},
        {{"&File", "&Edit Books", "Other &Resources"}, "Edit Other Resources"},
        {{"&File", "E&xit"}, "Exit this application"},
        {{"&Edit", "Cu&t"}, "Remove item to Windows Clipboard"},
        {{"&Edit", "&Copy"}, "Copy item to Windows Clipboard"},
        {{"&Edit", "&Paste"}, "Paste contents of Windows Clipboard"},
        {{"&Sermons", "&View/Edit Sermons"}, "View/Edit Sermons"},
        {{"&Window"}, "Create and Arrange windows"},
        {{"&Window", "T&ile"}, "Make all open windows visible"},
        {{"&Window", "&Cascade"}, "Stack all open windows"},
        {{"&Window", "&Arrange Icons"}, "Align all window icons"},
        {{"&Help"}, "Windows Help"},
        {{"&Help", "&Contents"}, "View the contents of the help file"},
        {{"&Help", "&Search for Help On..."}, "Search for help on a subject"},
        {{"&Help", "&How to Use Help"}, "How to use Windows Help"},
        {{"&Help", "&About Sarnovax"}, "About Sarnovax"},
        {{"&Help", "How To &Beta Test"}, "How To Beta Test"},
    };
    for (const Expect& e : expected) {
        QAction* a = t::menuAction(frame, e.path);
        ASSERT_NE(a, nullptr) << e.path.back().toStdString();
        EXPECT_EQ(a->statusTip(), e.tip) << e.path.back().toStdString();
    }

    // Separators become "-", so the comparisons below fix the grouping of the entries as well as
    // their order.
    auto texts = [](QMenu* m) {
        std::vector<QString> out;
        for (QAction* a : m->actions()) out.push_back(a->isSeparator() ? "-" : a->text());
        return out;
    };
    std::vector<QMenu*> menus = t::menuBarMenus(frame);
    EXPECT_EQ(texts(menus[0]), (std::vector<QString>{"&Data Folder...", "&Back Up...", "&Restore...", "&Automatic Backups", "Expor&t...", "-", "&Print Setup ...", "-", "&Occassion", "-", "&Edit Books", "-",
                                                     "E&xit"}));
    EXPECT_EQ(texts(t::menuAction(frame, {"&File", "&Edit Books"})->menu()),
              (std::vector<QString>{"&New Testament", "&Old Testament", "Other &Resources"}));
    EXPECT_EQ(texts(menus[4]), (std::vector<QString>{"&Contents", "&Search for Help On...", "&How to Use Help", "-",
                                                     "&About Sarnovax", "-", "How To &Beta Test"}));

    // Entries whose procedure is registered are enabled; the others wait
    // for their procedures.
    EXPECT_TRUE(t::menuAction(frame, {"&File", "&Occassion"})->isEnabled());
    // No procedure is registered for this entry in the suite. Print Setup needs none, since the
    // window layer carries it out, and is therefore enabled all the same.
    EXPECT_FALSE(t::menuAction(frame, {"&Sermons", "&View/Edit Sermons"})->isEnabled());
    EXPECT_TRUE(t::menuAction(frame, {"&File", "&Print Setup ..."})->isEnabled());
}

TEST_F(MainFrameGui, HighlightedEntryShowsItsTipInTheStatusBar) {
    TesWindow frame = startMain();
    QMenu* file = t::menuBarMenus(frame)[0];
    mainWindow(frame)->menuBar()->setActiveAction(file->menuAction());
    ASSERT_TRUE(t::waitUntil([&] { return file->isVisible(); }));
    // One entry that starts a procedure and one standard entry, so both kinds are seen to show
    // their tips.
    for (const char* text : {"&Occassion", "E&xit"}) {
        QAction* a = t::menuAction(frame, {"&File", text});
        file->setActiveAction(a);
        EXPECT_TRUE(t::waitUntil([&] { return t::statusText(frame) == a->statusTip(); })) << text;
    }
    file->close();
}

TEST_F(MainFrameGui, SameEntryTwiceOpensTwoWindowsOnTheirOwnThreads) {
    TesWindow frame = startMain();
    QAction* entry = t::menuAction(frame, {"&File", "&Occassion"});
    entry->trigger();
    ASSERT_TRUE(t::waitForWindowCount("TESTCHILD$WINDOW", 1));
    entry->trigger();
    ASSERT_TRUE(t::waitForWindowCount("TESTCHILD$WINDOW", 2));
    std::vector<TesWindow> both = t::windowsNamed("TESTCHILD$WINDOW");
    // Both live in the frame and both stay usable: they belong to two threads.
    for (TesWindow w : both) {
        // A child window is a QMdiSubWindow inside the frame's central QMdiArea, not a top-level
        // window of its own.
        auto* sub = qobject_cast<QMdiSubWindow*>(t::topWidget(w));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->mdiArea(), mainWindow(frame)->centralWidget());
        EXPECT_TRUE(sub->isEnabled());
    }
    // The frame keeps handling its menu: the window list names both.
    QMenu* windowMenu = t::menuBarMenus(frame)[3];
    // The menu is not really popped up here, so the signal that precedes showing it is sent by
    // hand to bring the window list up to date.
    emit windowMenu->aboutToShow();
    int listed = 0;
    // Matching the end of the text allows for a prefix before the window title; each match adds 1,
    // so two open children give 2.
    for (QAction* a : windowMenu->actions()) listed += a->text().endsWith("Test child");
    EXPECT_EQ(listed, 2);
    // Closing the frame closes the children first; each saves its geometry.
    closeFrame(frame);
    EXPECT_TRUE(t::waitForWindowCount("TESTCHILD$WINDOW", 0));
    // childProcedure writes this section only after its event loop ends, so the key shows that the
    // child ran to its end and was not simply destroyed with the frame.
    EXPECT_NE(ini("TestChild", "Width"), "<none>");
    EXPECT_NE(ini("Main", "Width"), "<none>");
}

TEST_F(MainFrameGui, ClipboardEntriesActOnTheFocusedEntry) {
    TesWindow frame = startMain();
    t::menuAction(frame, {"&File", "&Occassion"})->trigger();
    ASSERT_TRUE(t::waitForWindow("TESTCHILD$WINDOW"));
    TesWindow child = t::findWindow("TESTCHILD$WINDOW");
    auto* entry = qobject_cast<QLineEdit*>(t::control(child, FLD_NAME));
    ASSERT_NE(entry, nullptr);
    // Qt gives keyboard focus only inside the active window, so without this the wait for hasFocus
    // could run out.
    QApplication::setActiveWindow(mainWindow(frame));
    entry->setFocus();
    ASSERT_TRUE(t::waitUntil([&] { return entry->hasFocus(); }));
    entry->setText("Easter morning");
    entry->selectAll();
    // Copy comes before Cut because it leaves text and selection in place, so Cut still has
    // something to remove. Cut then empties the entry, and Paste must yield exactly the new
    // clipboard text.
    t::menuAction(frame, {"&Edit", "&Copy"})->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Easter morning");
    t::menuAction(frame, {"&Edit", "Cu&t"})->trigger();
    EXPECT_EQ(entry->text(), "");
    QApplication::clipboard()->setText("Pentecost");
    t::menuAction(frame, {"&Edit", "&Paste"})->trigger();
    EXPECT_EQ(entry->text(), "Pentecost");
}

TEST_F(MainFrameGui, TileCascadeAndArrangeIcons) {
    TesWindow frame = startMain();
    QAction* entry = t::menuAction(frame, {"&File", "&Occassion"});
    for (size_t i = 1; i <= 3; ++i) {
        entry->trigger();
        ASSERT_TRUE(t::waitForWindowCount("TESTCHILD$WINDOW", i));
    }
    auto* area = qobject_cast<QMdiArea*>(mainWindow(frame)->centralWidget());
    // In creation order, Qt's default, which is the order the icons are expected in below: subs[0]
    // belongs in the bottom left corner.
    QList<QMdiSubWindow*> subs = area->subWindowList();
    ASSERT_EQ(subs.size(), 3);

    t::menuAction(frame, {"&Window", "T&ile"})->trigger();
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            EXPECT_FALSE(subs[i]->geometry().intersects(subs[j]->geometry())) << "tiled windows do not overlap";

    t::menuAction(frame, {"&Window", "&Cascade"})->trigger();
    std::vector<QPoint> corners;
    // Stacking order runs from the rearmost window to the front one, so cascaded corners must move
    // right and down along the list.
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::StackingOrder)) corners.push_back(s->pos());
    EXPECT_LT(corners[0].x(), corners[1].x());
    EXPECT_LT(corners[1].y(), corners[2].y());

    for (QMdiSubWindow* s : subs) s->showMinimized();
    t::menuAction(frame, {"&Window", "&Arrange Icons"})->trigger();
    int bottom = area->viewport()->height();
    // In rows from the bottom left, as many to a row as fit.
    EXPECT_EQ(subs[0]->pos(), QPoint(0, bottom - subs[0]->height()));
    for (QMdiSubWindow* s : subs) {
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With a viewport
        // 300 high and icons 25 high, the lowest row ends at 299 and gives 0, the next ends at 274
        // and gives 25; both divide by 25.
        EXPECT_EQ((bottom - s->geometry().bottom() - 1) % s->height(), 0) << "icons sit in rows at the bottom";
        EXPECT_LE(s->geometry().right(), area->viewport()->width());
    }
    // The row check alone would pass with all three icons on one spot; comparing the pairs 0-1,
    // 0-2 and 1-2 rules that out.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) EXPECT_FALSE(subs[i]->geometry().intersects(subs[j]->geometry()));
}

TEST_F(MainFrameGui, PrintSetupAndHelpEntries) {
    TesWindow frame = startMain();
    t::menuAction(frame, {"&File", "&Print Setup ..."})->trigger();
    QWidget* dialog = nullptr;
    ASSERT_TRUE(t::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "TES$PRINTSETUP" && w->isVisible()) dialog = w;
        return dialog != nullptr;
    }));
    dialog->close();

    t::menuAction(frame, {"&Help", "&Contents"})->trigger();
    QWidget* help = nullptr;
    ASSERT_TRUE(t::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HELP$WINDOW" && w->isVisible()) help = w;
        return help != nullptr;
    }));
    auto* browser = help->findChild<QTextBrowser*>("HELP$BROWSER");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains("Sarnovax user guide"));

    t::menuAction(frame, {"&Help", "&Search for Help On..."})->trigger();
    auto* search = help->findChild<QLineEdit*>("HELP$SEARCH");
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(t::waitUntil([&] { return search->hasFocus() || QApplication::focusWidget() == search; }));
    search->setText("tiles");
    // Stands for pressing Enter in the search field; the hit is then read back as the browser's
    // selected text.
    emit search->returnPressed();
    EXPECT_EQ(browser->textCursor().selectedText(), "tiles");

    // The search may have scrolled the page already. Going back to the top first means that a
    // value above 0 can only come from the jump.
    browser->verticalScrollBar()->setValue(0);
    t::menuAction(frame, {"&Help", "&How to Use Help"})->trigger();
    EXPECT_TRUE(t::waitUntil([&] { return browser->verticalScrollBar()->value() > 0; }))
        << "jumps to the section on using help";
    help->close();
}

void runRegistrationForm(void*) { PRINTREGISTRATIONFORM(); }

// Without a printer a report is saved as a PDF in the remembered folder (not
// the data folder), and the message and the frame's status bar name the
// file; Print Setup proposes that folder and remembers another one chosen.
TEST_F(MainFrameGui, APdfPrintSaysWhereItWentAndPrintSetupProposesThatFolder) {
    // With a printer present the report need not become a PDF, and the paths checked below would
    // not apply.
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    unsetenv("TSRUN_PRINT_PDF");
    const fs::path reports = dir_ / "Reports", other = dir_ / "Other";
    fs::create_directories(reports);
    fs::create_directories(other);
    // Stored before the start because Main calls InitialiseReportPrinting with this INI file
    // before it opens the frame.
    ASSERT_EQ(Tes_PUTINI("Printing", "Folder", reports.c_str(), kIniFile), 0);
    TesWindow frame = startMain();

    ASSERT_EQ(Tes_START(runRegistrationForm, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("REPORTPREVIEW$PREVIEWWINDOW", 10000));
    TesWindow preview = t::findWindow("REPORTPREVIEW$PREVIEWWINDOW");
    ASSERT_TRUE(t::waitForIdle(preview));
    t::click(preview, 2);  // "&Print!"
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }, 10000));
    const std::string pdf = (reports / "Registration Form.pdf").string();
    EXPECT_EQ(t::messageBoxText().toStdString(), "The report was saved as a PDF file:\n" + pdf);
    // The message has to be answered before the preview procedure can go on and close its window,
    // which the next wait depends on.
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    ASSERT_TRUE(t::waitUntil([] { return t::windowsNamed("REPORTPREVIEW$PREVIEWWINDOW").empty(); }));
    EXPECT_TRUE(fs::exists(pdf));
    // The frame declares a single status zone, and 1 addresses it.
    EXPECT_EQ(t::property(frame, 1, TES_PROP_STATUS).toStdString(), "Report saved as " + pdf);

    t::menuAction(frame, {"&File", "&Print Setup ..."})->trigger();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(t::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "TES$PRINTSETUP" && w->isVisible()) dialog = qobject_cast<QDialog*>(w);
        return dialog != nullptr;
    }));
    auto* file = dialog->findChild<QLineEdit*>("filename");
    ASSERT_NE(file, nullptr) << "the set-up shows the PDF file it prints to";
    // Only the folder is compared; the file name proposed there is left open.
    EXPECT_EQ(fs::path(file->text().toStdString()).parent_path(), reports) << file->text().toStdString();
    file->setText(QString::fromStdString((other / "mine.pdf").string()));
    dialog->accept();
    // The chosen path ends in "mine.pdf", but only its folder is stored, so a later report keeps
    // its own file name.
    EXPECT_EQ(ini("Printing", "Folder"), other.string()) << "the chosen folder is remembered";
}

// The standard keys sit on their menu entries, which show them.
TEST_F(MainFrameGui, MenuEntriesCarryTheStandardShortcutKeys) {
    TesWindow frame = startMain();
    struct {
        std::vector<QString> path;
        QKeySequence key;
    } cases[] = {{{"&File", "E&xit"}, QKeySequence(Qt::CTRL | Qt::Key_Q)},
                 {{"&Help", "&Contents"}, QKeySequence(Qt::Key_F1)}};
    for (const auto& c : cases) {
        QAction* a = t::menuAction(frame, c.path);
        ASSERT_NE(a, nullptr) << c.path.back().toStdString();
        EXPECT_EQ(a->shortcut(), c.key) << c.path.back().toStdString();
        EXPECT_EQ(a->shortcutContext(), Qt::WindowShortcut);
    }
    // No two entries of the frame share a key.
    std::vector<QKeySequence> keys;
    // findChildren searches through submenus too, so keys on nested entries are compared as well.
    for (QMenu* m : t::menuBarMenus(frame))
        for (QAction* a : m->findChildren<QAction*>())
            if (!a->shortcut().isEmpty()) keys.push_back(a->shortcut());
    // adjacent_find sees only neighbours, so equal keys must first be sorted next to each other.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_F(MainFrameGui, AutomaticBackupsIsACheckedEntryKeptInTheIniFile) {
    // On by default; each choice turns it over and is saved at once, and the
    // next start shows what was saved.
    TesWindow frame = startMain();
    QAction* entry = t::menuAction(frame, {"&File", "&Automatic Backups"});
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isCheckable());
    EXPECT_TRUE(entry->isChecked());
    const int32_t field = AutomaticBackupsMenuField();
    // The entry starts checked, so three choices give 0, 1 and 0. Ending on "0" matters: it
    // differs from the default, so the second start can show it only by reading the INI file.
    for (const char* expected : {"0", "1", "0"}) {
        SCOPED_TRACE(expected);
        entry->trigger();
        // Main handles the choice on its own thread, so the INI value may appear some time after
        // trigger returns.
        EXPECT_TRUE(t::waitUntil([&] { return ini("Backup", "Automatic") == expected; }));
        EXPECT_EQ(entry->isChecked(), std::string(expected) == "1");
        EXPECT_EQ(t::property(frame, field, TES_PROP_VALUE), expected);
    }
    closeFrame(frame);
    frame = startMain();
    // The earlier pointer belonged to the closed frame's menu, so the entry is looked up again in
    // the new one.
    entry = t::menuAction(frame, {"&File", "&Automatic Backups"});
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isChecked()) << "off, as saved";
}

TEST_F(MainFrameGui, ExitEndsMainAndSavesTheFrame) {
    TesWindow frame = startMain();
    int before = mainRuns.load();
    // closeFrame is not used here, because the Exit entry itself has to bring Main to its end.
    t::menuAction(frame, {"&File", "E&xit"})->trigger();
    ASSERT_TRUE(t::waitUntil([&] { return mainRuns.load() > before; }));
    EXPECT_TRUE(t::waitForWindowCount("MAIN$APPFRAME", 0));
    EXPECT_EQ(ini("Main", "Maximize"), "No");
}

TEST_F(MainFrameGui, FrameGeometryRoundTripIncludingMaximised) {
    TesWindow frame = startMain();
    // No section yet: the declared size of 400 by 250 units.
    EXPECT_EQ(t::property(frame, 0, TES_PROP_WIDTH), "400");
    EXPECT_EQ(t::property(frame, 0, TES_PROP_HEIGHT), "250");
    // Each value differs from the declared size and from the others, so a swapped key would show.
    // X is not 0, because a stored 0 counts as nothing to restore.
    t::setPlacement(frame, 30, 40, 380, 220);
    closeFrame(frame);
    EXPECT_EQ(ini("Main", "XPosit"), "30");
    EXPECT_EQ(ini("Main", "YPosit"), "40");
    EXPECT_EQ(ini("Main", "Width"), "380");
    EXPECT_EQ(ini("Main", "Height"), "220");
    EXPECT_EQ(ini("Main", "Maximize"), "No");

    frame = startMain();
    EXPECT_EQ(t::property(frame, 0, TES_PROP_XPOS), "30");
    EXPECT_EQ(t::property(frame, 0, TES_PROP_WIDTH), "380");
    mainWindow(frame)->showMaximized();
    // Main may save only after the window has really reached the maximised state, otherwise "No"
    // could be stored.
    ASSERT_TRUE(t::waitUntil([&] { return mainWindow(frame)->isMaximized(); }));
    closeFrame(frame);
    EXPECT_EQ(ini("Main", "Maximize"), "Yes");
    EXPECT_EQ(ini("Main", "XPosit"), "30") << "the placement it has when not maximised";
    EXPECT_EQ(ini("Main", "Width"), "380");

    frame = startMain();
    EXPECT_TRUE(t::waitUntil([&] { return mainWindow(frame)->isMaximized(); }));
    EXPECT_EQ(t::property(frame, 0, TES_PROP_XPOS), "30");
    EXPECT_EQ(t::property(frame, 0, TES_PROP_HEIGHT), "220");
    closeFrame(frame);
}

TEST_F(MainFrameGui, StoredXOfZeroIsNeverRestored) {
    // A stored XPosit of 0 sets the whole section aside: neither Maximize "Yes" nor the width of
    // 300 is applied, and the frame keeps its declared 400.
    for (auto [key, value] : {std::pair{"Maximize", "Yes"}, {"XPosit", "0"}, {"YPosit", "40"},
                              {"Width", "300"}, {"Height", "200"}})
        ASSERT_EQ(Tes_PUTINI("Main", key, value, kIniFile), 0);
    TesWindow frame = startMain();
    // Lets pending window events run, so that a late maximise would be caught by the checks that
    // expect none.
    t::pump();
    EXPECT_FALSE(mainWindow(frame)->isMaximized());
    EXPECT_EQ(t::property(frame, 0, TES_PROP_WIDTH), "400");
    closeFrame(frame);
}

TEST_F(MainFrameGui, NonResizableWindowKeepsItsSize) {
    for (auto [key, value] : {std::pair{"Maximize", "No"}, {"XPosit", "25"}, {"YPosit", "15"},
                              {"Width", "300"}, {"Height", "200"}})
        ASSERT_EQ(Tes_PUTINI("FixedChild", key, value, kIniFile), 0);
    TesWindow frame = startMain();
    t::menuAction(frame, {"&File", "&Edit Books", "Other &Resources"})->trigger();
    ASSERT_TRUE(t::waitForWindow("FIXEDCHILD$WINDOW"));
    TesWindow child = t::findWindow("FIXEDCHILD$WINDOW");
    // The window exists before childProcedure restores its geometry, so the position is waited
    // for. Once X is 25 the other values can be read directly.
    EXPECT_TRUE(t::waitUntil([&] { return t::property(child, 0, TES_PROP_XPOS) == "25"; }));
    EXPECT_EQ(t::property(child, 0, TES_PROP_YPOS), "15");
    EXPECT_EQ(t::property(child, 0, TES_PROP_WIDTH), "160");
    EXPECT_EQ(t::property(child, 0, TES_PROP_HEIGHT), "90");
    closeFrame(frame);
    // Closing writes the actual size back, so the stored 300 is replaced by 160.
    EXPECT_EQ(ini("FixedChild", "Width"), "160");
}

TEST_F(MainFrameGui, TwoWindowsOfOneProcedureShareASectionLastClosedWins) {
    TesWindow frame = startMain();
    QAction* entry = t::menuAction(frame, {"&File", "&Occassion"});
    entry->trigger();
    ASSERT_TRUE(t::waitForWindowCount("TESTCHILD$WINDOW", 1));
    entry->trigger();
    ASSERT_TRUE(t::waitForWindowCount("TESTCHILD$WINDOW", 2));
    std::vector<TesWindow> both = t::windowsNamed("TESTCHILD$WINDOW");
    // The placements differ in each value, so the INI file tells which window wrote it last.
    t::setPlacement(both[0], 10, 12, 150, 80);
    t::setPlacement(both[1], 70, 50, 170, 95);

    t::closeByUser(both[1]);
    ASSERT_TRUE(t::waitForWindowCount("TESTCHILD$WINDOW", 1));
    // No further wait is needed: childProcedure saves before it closes its window, so the section
    // is complete once the window count has dropped.
    EXPECT_EQ(ini("TestChild", "XPosit"), "70");
    t::closeByUser(both[0]);
    ASSERT_TRUE(t::waitForWindowCount("TESTCHILD$WINDOW", 0));
    EXPECT_EQ(ini("TestChild", "XPosit"), "10");
    EXPECT_EQ(ini("TestChild", "Width"), "150");

    // The next window of the procedure opens where the last one was.
    entry->trigger();
    ASSERT_TRUE(t::waitForWindowCount("TESTCHILD$WINDOW", 1));
    TesWindow again = t::findWindow("TESTCHILD$WINDOW");
    EXPECT_TRUE(t::waitUntil([&] { return t::property(again, 0, TES_PROP_XPOS) == "10"; }));
    EXPECT_EQ(t::property(again, 0, TES_PROP_HEIGHT), "80");
    closeFrame(frame);
}

}  // namespace
}  // namespace sarnovax

namespace sarnovax {
namespace {

// The whole program: Tes_code runs Main; closing the frame closes the child
// windows, whose procedures still save their geometry, and the process ends
// with status 0.
TEST_F(MainFrameGui, ProgramEndsWithStatusZeroWhenTheFrameCloses) {
    // The threadsafe style starts the test program afresh for the child. A plain fork would copy
    // only the calling thread of a process that already runs a GUI and procedure threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Tes_code holds the child's main thread until the program ends, so a timer has to play the
    // user. Status 5 marks a failed Tes_code apart from the expected 0.
    EXPECT_EXIT(
        {
            auto* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [] {
                // Kept between timeouts. Stage 0 waits for the frame and opens the child, stage 1
                // waits for the child, places it and closes the frame, and stage 2 does nothing.
                // No step blocks, so the event loop keeps running.
                static int stage = 0;
                TesWindow frame = t::findWindow("MAIN$APPFRAME");
                if (stage == 0 && frame) {
                    // If the entry cannot be found yet, the stage stays 0 and the next timeout
                    // tries again.
                    if (QAction* a = t::menuAction(frame, {"&File", "&Occassion"})) {
                        a->trigger();
                        stage = 1;
                    }
                } else if (stage == 1 && t::findWindow("TESTCHILD$WINDOW")) {
                    t::setPlacement(t::findWindow("TESTCHILD$WINDOW"), 33, 22, 140, 70);
                    // The frame is closed while the child is still open, so the child's geometry
                    // is saved only if its procedure may finish during shutdown.
                    t::closeByUser(frame);
                    stage = 2;
                }
            });
            poll->start(10);
            std::exit(Tes_code(Main) == 0 ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent reads what the child process wrote to the shared directory. The child left
    // through std::exit, so its TearDown did not run and the files are still there.
    EXPECT_EQ(ini("TestChild", "XPosit"), "33");
    EXPECT_EQ(ini("TestChild", "Height"), "70");
    EXPECT_NE(ini("Main", "Width"), "<none>");
}

}  // namespace
}  // namespace sarnovax
