// The About window on the offscreen platform, and the Help menu's entries
// that start it and the tester registration form.
#include "shell/about.h"
#include "shell/catalogue_procedures.h"
#include "shell/command_line.h"
#include "shell/main_frame.h"
#include "shell/main_menu.h"
#include "common/process_state.h"

#include "window_test_support.h"
#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

// Drives the About window and the Help menu through the real runtime and checks what a user would
// see. The fixture gives each test a fresh data and settings folder, starts procedures with
// Tes_START, waits until their windows are idle, and closes everything before the folder is
// deleted. One test walks through the tabs, one closes two copies and reads the saved position
// back, and one starts the main frame and triggers its menu entries. The procedures run beside the
// test body, so each step waits for its effect before checking it.
const char* const kAbout = "ABOUTSPLASH$WINDOW";

// Tes_START takes a function with a void* argument; these two adapters ignore it and call the real
// procedure.
void runAbout(void*) { AboutSplash(); }
void runMain(void*) { Main(); }

class AboutGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the removal
        // clears what an earlier process with the same id may have left.
        dir_ = fs::temp_directory_path() / ("sarnovax-about-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        // Noted before the command line is set, so that TearDown can put the working directory
        // back.
        home_ = fs::current_path();
        SetStartupCommandLine(ParseCommandLine({"SARNOVAX", "--data", dir_.string()}));
    }
    void TearDown() override {
        // The windows go first, because AboutSplash saves its geometry as it closes and the folder
        // must still be there; the folder is deleted last, after the working directory has been
        // restored.
        EXPECT_TRUE(t::closeEverything());
        SetStartupCommandLine({});
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    TesWindow openAbout() {
        // EXPECT is used instead of ASSERT throughout this helper, because ASSERT needs a function
        // returning void. A failure here therefore does not stop the calling test.
        EXPECT_EQ(Tes_START(runAbout, nullptr, 25000), 0);
        size_t before = t::windowsNamed(kAbout).size();
        EXPECT_TRUE(t::waitForWindowCount(kAbout, before + 1));
        TesWindow w = t::findWindow(kAbout);
        EXPECT_TRUE(t::waitForIdle(w));
        return w;
    }
    // The texts a tab shows, in field order.
    std::vector<QString> shownTexts(TesWindow w) {
        std::vector<QString> out;
        // The ids in about.cpp run from 1 to 24, so the range leaves room for more. Labels without
        // text, hidden labels and controls of other kinds are skipped.
        for (int field = 1; field < 40; ++field)
            if (auto* l = qobject_cast<QLabel*>(t::control(w, field)); l && l->isVisible() && !l->text().isEmpty())
                out.push_back(l->text());
        return out;
    }
    fs::path dir_, home_;
};

TEST_F(AboutGui, ShowsItsTextsOnThreeTabs) {
    TesWindow w = openAbout();
    QWidget* top = t::topWidget(w);
    EXPECT_EQ(top->windowTitle(), "About Sarnovax");
    auto* tabs = top->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Program Author");
    EXPECT_EQ(tabs->tabText(1), "Credits");
    EXPECT_EQ(tabs->tabText(2), "Future Enhancements");
    EXPECT_NE(t::fieldWithText(w, "OK"), 0);
    EXPECT_NE(t::fieldWithText(w, "Cancel"), 0);

    std::vector<QString> author = shownTexts(w);
    ASSERT_GE(author.size(), 4u);
    // These two labels have ids 2 and 3 and sit on the window itself, so they come first on every
    // tab.
    EXPECT_EQ(author[0], "Public Release");
    EXPECT_EQ(author[1], "Beta 1.3");
    EXPECT_NE(std::find(author.begin(), author.end(), "Internet Address:"), author.end());
    auto* release = qobject_cast<QLabel*>(t::control(w, t::fieldWithText(w, "Public Release")));
    auto* version = qobject_cast<QLabel*>(t::control(w, t::fieldWithText(w, "Beta 1.3")));
    EXPECT_EQ(release->font().pointSize(), 14);
    // Proves that the control's own font replaces the window's bold one instead of adding to it.
    EXPECT_FALSE(release->font().bold());
    EXPECT_EQ(version->font().pointSize(), 14);
    EXPECT_TRUE(version->font().bold());
    EXPECT_TRUE(t::control(w, t::fieldWithText(w, "Internet Address:"))->font().bold()) << "the window's font is bold";

    tabs->setCurrentIndex(1);
    ASSERT_TRUE(t::waitForIdle(w));
    std::vector<QString> credits = shownTexts(w);
    // The label still exists on the hidden tab; it is missing from the list only because
    // shownTexts asks isVisible().
    EXPECT_EQ(std::find(credits.begin(), credits.end(), "Internet Address:"), credits.end());
    EXPECT_TRUE(t::control(w, t::fieldWithText(w, "Special thanks to:"))->isVisible());

    tabs->setCurrentIndex(2);
    ASSERT_TRUE(t::waitForIdle(w));
    std::vector<QString> future = shownTexts(w);
    // The full list is compared, so a label leaking in from another tab would fail. The bullet is
    // byte 0x95 in about.cpp and must arrive here as U+2022.
    const std::vector<QString> expected = {"Public Release", "Beta 1.3", QString(QChar(0x2022)),
                                           "Drag & Drop dates with pop-up calendar", QString(QChar(0x2022)),
                                           "Ability to open & close data files"};
    EXPECT_EQ(future, expected);
}

TEST_F(AboutGui, OkAndCancelBothCloseAndTwoWindowsShareTheirSection) {
    TesWindow first = openAbout();
    TesWindow second = openAbout();
    ASSERT_NE(first, second);
    EXPECT_EQ(t::windowsNamed(kAbout).size(), 2u);
    // The two windows get different positions, so the value read after each close shows which one
    // wrote it: 30 from the first, then 40 from the second, which overwrites it.
    t::setPlacement(first, 30, 20, 192, 149);
    t::click(first, t::fieldWithText(first, "OK"));
    ASSERT_TRUE(t::waitForWindowCount(kAbout, 1));
    EXPECT_EQ(tsrun::GetIni("AboutSplash", "XPosit", "", kIniFile), "30");
    t::setPlacement(second, 40, 25, 192, 149);
    t::click(second, t::fieldWithText(second, "Cancel"));
    ASSERT_TRUE(t::waitForWindowCount(kAbout, 0));
    EXPECT_EQ(tsrun::GetIni("AboutSplash", "XPosit", "", kIniFile), "40");
    // CallResponse is set after the window has closed, so a window count of 0 is too early to read
    // it; the procedures must have ended.
    ASSERT_TRUE(t::waitUntil([] { return t::liveProcedures() == 0; }));
    EXPECT_EQ(CallResponse, kResponseCancelled);

    TesWindow again = openAbout();
    EXPECT_EQ(t::property(again, 0, TES_PROP_XPOS), "40") << "restored from the shared section";
}

TEST_F(AboutGui, HelpMenuEntriesAreEnabledAndStartTheirProcedures) {
    // Done before Main starts, so the procedures are registered by the time the menu entries are
    // looked up and triggered.
    RegisterCatalogueProcedures();
    ASSERT_EQ(Tes_START(runMain, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("MAIN$APPFRAME"));
    TesWindow frame = t::findWindow("MAIN$APPFRAME");
    ASSERT_TRUE(t::waitForIdle(frame));
    QAction* about = t::menuAction(frame, {"&Help", "&About Sarnovax"});
    QAction* beta = t::menuAction(frame, {"&Help", "How To &Beta Test"});
    ASSERT_NE(about, nullptr);
    ASSERT_NE(beta, nullptr);
    EXPECT_TRUE(about->isEnabled());
    EXPECT_TRUE(beta->isEnabled());
    // Both windows are left open together, since the loop below looks each of them up by name.
    about->trigger();
    ASSERT_TRUE(t::waitForWindow(kAbout));
    beta->trigger();
    ASSERT_TRUE(t::waitForWindow("BETATESTING$WINDOW"));
    EXPECT_EQ(t::topWidget(t::findWindow("BETATESTING$WINDOW"))->windowTitle(), "Beta Testing Registration");
    // Both open as child windows inside the frame, like the browses.
    auto* area = qobject_cast<QMainWindow*>(t::topWidget(frame))->centralWidget();
    for (const char* name : {kAbout, "BETATESTING$WINDOW"}) {
        auto* sub = qobject_cast<QMdiSubWindow*>(t::topWidget(t::findWindow(name)));
        // A null here means the window is not an MDI child at all; the ASSERT also guards the call
        // on the next line.
        ASSERT_NE(sub, nullptr) << name;
        EXPECT_EQ(sub->mdiArea(), area) << name;
    }
}

}  // namespace
}  // namespace sarnovax
