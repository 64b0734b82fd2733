// The data folder: which one wins, creating and entering it, and two
// catalogues in two folders kept apart.
#include "shell/data_folder.h"

#include "data/sermon_catalogue_test_support.h"
#include "data/table_service.h"
#include "shell/main_frame.h"
#include "shell/scratch_folder_test_support.h"

#include "tsrun_settings.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace sarnovax {
namespace {

namespace fs = std::filesystem;


// Checks the data folder functions directly, without windows, inside a scratch folder. The fixture
// points XDG_DATA_HOME below root_, so the default folder is known and does not exist until a test
// enters it. AddSermon and SermonTitles write and read the sermon table of whichever folder is
// current, so a test enters a folder first, then acquires the table, and releases it before it
// moves on.
class DataFolder : public test_scratch::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        ScratchFolderTest::TearDown();
    }
};

TEST_F(DataFolder, CommandLineBeatsIniBeatsDefault) {
    const std::string fromIni = (root_ / "remembered").string();
    const std::string fromLine = (root_ / "given").string();
    // Only the remembered folder is created, so exists must come out true for it and false for the
    // one from the command line.
    fs::create_directories(fromIni);
    EXPECT_EQ(DefaultDataFolder(), (root_ / "xdg" / "sarnovax").string());

    // The cases go from the weakest source to the strongest, each added while the weaker ones
    // still stand, so each result shows a real win.
    DataFolderChoice c = ChooseDataFolder(std::nullopt);
    EXPECT_EQ(c.source, DataFolderSource::Default);
    EXPECT_EQ(c.path, DefaultDataFolder());

    ASSERT_EQ(Tes_PUTINI("Main", "DataFolder", fromIni.c_str(), kIniFile), 0);
    c = ChooseDataFolder(std::nullopt);
    EXPECT_EQ(c.source, DataFolderSource::Remembered);
    EXPECT_EQ(c.path, fromIni);
    EXPECT_TRUE(c.exists);

    c = ChooseDataFolder(fromLine);
    EXPECT_EQ(c.source, DataFolderSource::CommandLine);
    EXPECT_EQ(c.path, fromLine);
    EXPECT_FALSE(c.exists);

    // A relative folder is taken from the current directory, normalised.
    fs::current_path(root_);
    // Neither "a" nor "data" exists: the ".." is resolved in the text of the path, not on the
    // disk.
    EXPECT_EQ(ChooseDataFolder(std::string("./a/../data/")).path, (root_ / "data").string());

    // Without XDG_DATA_HOME (or with a relative one) the default is under HOME.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", root_.c_str(), 1);
    EXPECT_EQ(DefaultDataFolder(), (root_ / ".local/share/sarnovax").string());
}

TEST_F(DataFolder, EnteringCreatesTheFolderAndTheTitleNamesOnlyAnotherOne) {
    ASSERT_EQ(EnterDataFolder(DefaultDataFolder()), "");
    EXPECT_TRUE(fs::is_directory(DefaultDataFolder()));
    EXPECT_EQ(fs::current_path().string(), DefaultDataFolder());
    EXPECT_EQ(FrameTitle(), "Sarnovax");

    // Two levels are missing here, and both must be created.
    const fs::path other = root_ / "share" / "sermons";
    ASSERT_EQ(EnterDataFolder(other.string()), "");
    EXPECT_EQ(CurrentDataFolder(), other.string());
    EXPECT_EQ(FrameTitle(), "Sarnovax - " + other.string());

    // A folder that cannot be made is refused with the reason; the current one stays.
    fs::path blocked = root_ / "file";
    { std::FILE* f = std::fopen(blocked.c_str(), "w"); std::fclose(f); }
    // "file" is a regular file, so no folder can be made below it and EnterDataFolder returns
    // before it changes directory.
    std::string error = EnterDataFolder((blocked / "sub").string());
    EXPECT_NE(error.find("could not be created"), std::string::npos) << error;
    EXPECT_EQ(CurrentDataFolder(), other.string());
    EXPECT_EQ(fs::current_path(), other);
}

void AddSermon(const char* title) {
    // Clears what the last sermon left in the shared record buffer before the title is set.
    ClearRecord(TableId::Sermon);
    test_catalogue::SetText(sermonRecord.title, sizeof sermonRecord.title, title);
    ASSERT_EQ(Tes_FILE_ADDf(&sermonFile), 0) << Tes_ERROR();
}

std::string SermonTitles() {
    std::string out;
    // Reads in title order, which is why "Also in B" is expected first although it is added
    // second.
    EXPECT_EQ(Tes_FILE_SETkey(&sermonFile, &serKeyTitle), 0);
    while (Tes_FILE_NEXT(&sermonFile) == 0) {
        std::string title(sermonRecord.title, sizeof sermonRecord.title);
        // The field has a fixed width filled with blanks: "Only in A   " becomes "Only in A;". For
        // an all-blank title the search gives npos, npos + 1 is 0, and everything is erased.
        out += title.erase(title.find_last_not_of(' ') + 1) + ";";
    }
    return out;
}

TEST_F(DataFolder, TwoCataloguesInTwoFoldersNeverMix) {
    const fs::path a = root_ / "a", b = root_ / "b";
    ASSERT_EQ(EnterDataFolder(a.string()), "");
    // Entering a folder creates the folder but no tables.
    EXPECT_FALSE(HoldsCatalogue(a.string()));
    AcquireTable(TableId::Sermon);
    AddSermon("Only in A");
    ReleaseTable(TableId::Sermon);
    EXPECT_TRUE(HoldsCatalogue(a.string()));

    ASSERT_EQ(EnterDataFolder(b.string()), "");
    AcquireTable(TableId::Sermon);
    // An empty list shows that the bare file name now leads to b's own table.
    EXPECT_EQ(SermonTitles(), "");
    AddSermon("Only in B");
    AddSermon("Also in B");
    EXPECT_EQ(SermonTitles(), "Also in B;Only in B;");
    ReleaseTable(TableId::Sermon);

    ASSERT_EQ(EnterDataFolder(a.string()), "");
    AcquireTable(TableId::Sermon);
    EXPECT_EQ(SermonTitles(), "Only in A;");
    ReleaseTable(TableId::Sermon);
    EXPECT_TRUE(fs::exists(a / "sermon.dat"));
    EXPECT_TRUE(fs::exists(b / "sermon.dat"));
    // A table here would mean one was opened before its folder was entered.
    EXPECT_FALSE(fs::exists(root_ / "sermon.dat"));
}

}  // namespace
}  // namespace sarnovax
