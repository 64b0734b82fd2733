// The data folder at a desktop (offscreen): a remembered folder that has
// gone, and File → "Data Folder..." moving the catalogue to another folder
// after closing the open windows.
#include "shell/backup_procedures.h"
#include "shell/choose_data_folder.h"
#include "shell/export_procedure.h"
#include "shell/data_folder.h"
#include "shell/main_frame.h"
#include "common/procedure_table.h"

#include "data/standard_messages.h"
#include "data/table_service.h"

#include "window_test_support.h"
#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <QMainWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

// Starts Main through Tes_START and steers it as a user would, by menu items, message boxes and
// folder choosers. The fixture gives each test a fresh scratch folder with its own settings and
// default data folder; a remembered folder must be written before startMain, because Main acts on
// it as it starts. Main runs apart from the test body, so the tests wait for a window, a message
// box or an idle frame before they check a title, a setting or a file.
std::atomic<int> mainRuns{0};
void runMain(void*) {
    Main();
    ++mainRuns;
}

// A window that keeps the sermon table open while it is open.
void sermonWindow() {
    static const TesControlDecl controls[] = {{TES_CTL_PROMPT, 1, 0, 4, 4, 60, 0, "Open", nullptr, "", 0, 0}};
    TesWindowDecl d{};
    d.name = "SERMONS$WINDOW";
    d.title = "Sermons";
    d.kind = TES_WK_CHILD;
    d.x = d.y = -1;
    d.width = 120;
    d.height = 60;
    d.controls = controls;
    d.controlCount = 1;
    // Acquired before the window opens and released after it closes, so a visible window is
    // already part of the use count, and a count of 0 later shows that this function has let go of
    // the table.
    AcquireTable(TableId::Sermon);
    TesWindow w = Tes_OPENwindow(&d);
    // The body is empty because the loop only keeps the window served until Tes_NextEvent returns
    // 0.
    while (Tes_NextEvent(w)) {
    }
    Tes_CLOSEwindow(w);
    ReleaseTable(TableId::Sermon);
}

class DataFolderGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterProcedure("ChooseDataFolder", ChooseDataFolderProcedure);
        // The sermon menu item runs the procedure of this name, so in these tests it opens the
        // small window above.
        RegisterProcedure("Browsesermon", sermonWindow);
        RegisterProcedure("BackUpCatalogue", BackUpProcedure);
        RegisterProcedure("ExportCatalogue", ExportProcedure);
        t::startGui();
    }
    void SetUp() override {
        // Main changes the current directory of the whole process, so the starting one is kept for
        // TearDown.
        home_ = fs::current_path();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("sarnovax-folder-gui-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config");
        setenv("SARNOVAX_CONFIG_DIR", (dir_ / "config").c_str(), 1);
        // An absolute path, so DefaultDataFolder gives dir_/xdg/sarnovax and never the folder of
        // the user who runs the test.
        setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
    }
    void TearDown() override {
        // The order matters: the windows close and let go of their tables, the process leaves a
        // directory that may lie inside dir_, and only then is dir_ deleted.
        EXPECT_TRUE(t::closeEverything());
        fs::current_path(home_);
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir_);
    }
    TesWindow startMain() {
        // EXPECT is used here because ASSERT needs a function that returns void.
        EXPECT_EQ(Tes_START(runMain, nullptr, 25000), 0);
        EXPECT_TRUE(t::waitForWindow("MAIN$APPFRAME"));
        return t::findWindow("MAIN$APPFRAME");
    }
    QString title(TesWindow frame) { return t::topWidget(frame)->windowTitle(); }
    std::string remembered() { return tsrun::GetIni("Main", "DataFolder", "<none>", kIniFile); }

    fs::path home_, dir_;
};

TEST_F(DataFolderGui, RememberedFolderThatVanishedIsSaidAndAnotherCanBeChosen) {
    // This folder is never created, so ChooseDataFolder reports it as Remembered with exists
    // false.
    const std::string gone = (dir_ / "network-share").string();
    const std::string other = (dir_ / "other").string();
    fs::create_directories(other);
    ASSERT_EQ(Tes_PUTINI("Main", "DataFolder", gone.c_str(), kIniFile), 0);
    TesWindow frame = startMain();

    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    EXPECT_TRUE(t::messageBoxText().contains(QString::fromStdString(gone) + " is not there any more"))
        << t::messageBoxText().toStdString();
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_YES));
    ASSERT_TRUE(t::chooseFile(QString::fromStdString(other)));
    // The chosen folder is empty: the user is asked before a catalogue is made there.
    ASSERT_TRUE(t::waitUntil([] { return t::messageBoxText().contains("holds no catalogue yet"); }));
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_YES));
    ASSERT_TRUE(t::waitForIdle(frame));

    EXPECT_EQ(title(frame), QString::fromStdString("Sarnovax - " + other));
    EXPECT_EQ(CurrentDataFolder(), other);
    EXPECT_EQ(remembered(), other);
    // EnterDataFolder creates a missing folder, so this fails if the start-up ever enters the
    // remembered path without asking.
    EXPECT_FALSE(fs::exists(gone)) << "a vanished share is not made again on the local disk";
}

TEST_F(DataFolderGui, RememberedFolderThatVanishedFallsBackToTheDefault) {
    ASSERT_EQ(Tes_PUTINI("Main", "DataFolder", (dir_ / "gone").c_str(), kIniFile), 0);
    TesWindow frame = startMain();
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_NO));
    ASSERT_TRUE(t::waitForIdle(frame));
    EXPECT_EQ(title(frame), "Sarnovax");
    EXPECT_EQ(CurrentDataFolder(), DefaultDataFolder());
    // The test does not create the default folder, so finding it shows that answering No went as
    // far as entering it.
    EXPECT_TRUE(fs::is_directory(DefaultDataFolder()));
}

TEST_F(DataFolderGui, DataFolderMenuClosesTheWindowsAndMovesToTheChosenCatalogue) {
    const fs::path shared = dir_ / "shared";
    fs::create_directories(shared);
    TesWindow frame = startMain();
    ASSERT_TRUE(t::waitForIdle(frame));
    EXPECT_EQ(title(frame), "Sarnovax");

    t::menuAction(frame, {"&Sermons", "&View/Edit Sermons"})->trigger();
    ASSERT_TRUE(t::waitForWindow("SERMONS$WINDOW"));
    ASSERT_TRUE(t::waitUntil([] { return TableUseCount(TableId::Sermon) == 1; }));
    // A catalogue another station made in the shared folder.
    ASSERT_TRUE(fs::exists(DefaultDataFolder() + "/sermon.dat"));
    // One table file is enough for HoldsCatalogue, so no question about an empty folder is
    // expected between the chooser and the move.
    fs::copy_file(DefaultDataFolder() + "/sermon.dat", shared / "sermon.dat");

    t::menuAction(frame, {"&File", "&Data Folder..."})->trigger();
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    EXPECT_TRUE(t::messageBoxText().contains(QString::fromStdString(DefaultDataFolder())));
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_YES));
    ASSERT_TRUE(t::chooseFile(QString::fromStdString(shared.string())));

    // The title is built from the recorded folder, so it changes only after EnterDataFolder has
    // succeeded. On a timeout the text of an open message box is printed, as it may hold the
    // reason.
    ASSERT_TRUE(t::waitUntil([&] { return title(frame) == QString::fromStdString("Sarnovax - " + shared.string()); }))
        << title(frame).toStdString() << " / " << t::messageBoxText().toStdString();
    EXPECT_TRUE(t::windowsNamed("SERMONS$WINDOW").empty());
    EXPECT_EQ(TableUseCount(TableId::Sermon), 0);
    // The current directory belongs to the process, so the test sees the change Main's side made.
    EXPECT_EQ(fs::current_path(), shared);
    EXPECT_EQ(remembered(), shared.string());
}

// Back Up... and Export... from the File menu, on the catalogue a window
// has open: the file written, the outcome said.
TEST_F(DataFolderGui, BackUpAndExportFromTheFileMenu) {
    TesWindow frame = startMain();
    ASSERT_TRUE(t::waitForIdle(frame));
    t::menuAction(frame, {"&Sermons", "&View/Edit Sermons"})->trigger();
    // With the window open, the sermon table is in use while both the backup and the export run.
    ASSERT_TRUE(t::waitForWindow("SERMONS$WINDOW"));

    const fs::path archive = dir_ / "mine.zip";
    t::menuAction(frame, {"&File", "&Back Up..."})->trigger();
    ASSERT_TRUE(t::chooseFile(QString::fromStdString(archive.string())));
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }, 20000));
    EXPECT_TRUE(t::messageBoxText().startsWith("The catalogue was backed up.")) << t::messageBoxText().toStdString();
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_FALSE(t::windowsNamed("SERMONS$WINDOW").empty()) << "a backup leaves the windows open";

    // The test does not create this folder itself; the two files checked at the end must have been
    // written into it by the export.
    const fs::path out = dir_ / "export";
    t::menuAction(frame, {"&File", "Expor&t..."})->trigger();
    ASSERT_TRUE(t::chooseFile(QString::fromStdString(out.string())));
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }, 20000));
    EXPECT_TRUE(t::messageBoxText().contains("was exported into")) << t::messageBoxText().toStdString();
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    EXPECT_TRUE(fs::exists(out / "sarnovax.json"));
    EXPECT_TRUE(fs::exists(out / "sermon.csv"));
}

}  // namespace
}  // namespace sarnovax
