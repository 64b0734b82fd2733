// Backups of a catalogue another station is writing: a forked station adds
// sermons with their references, one transaction each, while the backups
// are taken. Every archive restores to files the integrity checker finds
// sound and to tables that agree: every reference has its sermon.
#include "shell/backups.h"

#include "data/sermon_catalogue_test_support.h"
#include "data/table_service.h"
#include "shell/data_folder.h"
#include "shell/scratch_folder_test_support.h"
#include "shell/zvl_program.h"

#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <poll.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace sarnovax {
namespace {

namespace fs = std::filesystem;


using test_catalogue::SetText;

// The other station: sermon and reference added together until told to stop.
[[noreturn]] void WritingStation(const std::string& folder, int stop) {
    // Every exit uses _exit, because the forked child must not run the exit handlers or flush the
    // output buffers it copied from the test process. The codes 3 to 6 tell the parent which step
    // failed: folder, start of transaction, add or commit.
    if (!EnterDataFolder(folder).empty()) _exit(3);
    AcquireTable(TableId::Sermon);
    AcquireTable(TableId::VerseNewTest);
    void* const both[] = {&sermonFile, &verseNewTestFile};
    for (int i = 0;; ++i) {
        // A zero timeout only looks at the pipe and does not wait. The look comes between
        // transactions, so a stop does not leave one half done.
        pollfd p{stop, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) break;
        if (Tes_LOGOUT(30, both, 2) != 0) _exit(4);
        // Starting from 100000 gives unique titles of equal length: i = 0 makes "Sermon 100000", i
        // = 1 makes "Sermon 100001".
        const std::string title = "Sermon " + std::to_string(100000 + i);
        ClearRecord(TableId::Sermon);
        SetText(sermonRecord.title, sizeof sermonRecord.title, title);
        sermonRecord.date = 80000 + i;
        ClearRecord(TableId::VerseNewTest);
        SetText(verseNewTestRecord.title, sizeof verseNewTestRecord.title, title);
        SetText(verseNewTestRecord.book, sizeof verseNewTestRecord.book, "John");
        // Both adds lie between LOGOUT and COMMIT. If either fails, the process ends before the
        // commit.
        if (Tes_FILE_ADDf(&sermonFile) != 0 || Tes_FILE_ADDf(&verseNewTestFile) != 0) _exit(5);
        if (Tes_COMMIT() != 0) _exit(6);
    }
    ReleaseTable(TableId::VerseNewTest);
    ReleaseTable(TableId::Sermon);
    _exit(0);
}

using Backups = test_scratch::ScratchFolderTest;

// A child process keeps committing sermon and reference pairs while the parent takes three
// backups. Only after the child has ended are the archives restored, each into its own folder, and
// their tables compared.
TEST_F(Backups, TakenWhileAStationWritesEachRestoresToSoundAgreeingTables) {
    const fs::path data = root_ / "data";
    ASSERT_EQ(EnterDataFolder(data.string()), "");
    // Done before the fork, so that even the first backup finds nine files although the station
    // writes to only two.
    for (const CatalogueTable& t : CatalogueTables()) {  // all nine files, as the catalogue makes them
        AcquireTable(t.id);
        ReleaseTable(t.id);
    }
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    const pid_t station = fork();
    // The child does not come back from this call; everything below runs in the parent.
    if (station == 0) WritingStation(data.string(), stop[0]);

    std::vector<fs::path> archives;
    // The pause before each backup gives the station time to commit more records.
    for (int i = 0; i < 3; ++i) {
        ::usleep(150 * 1000);
        archives.push_back(root_ / ("backup-" + std::to_string(i) + ".zip"));
        std::string summary;
        ASSERT_EQ(BackUpFolder(data.string(), archives.back().string(), &summary), "");
        EXPECT_NE(summary.find("9 data files"), std::string::npos) << summary;
    }
    // One byte is enough: the station only tests whether the pipe is readable.
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(station, &status, 0), station);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    size_t previous = 0;
    for (size_t i = 0; i < archives.size(); ++i) {
        SCOPED_TRACE(archives[i].string());
        const fs::path restored = root_ / ("restored-" + std::to_string(i));
        fs::create_directories(restored);
        ASSERT_EQ(RestoreFolder(archives[i].string(), restored.string()), "");
        for (const CatalogueTable& t : CatalogueTables()) {
            ToolRun check = RunZvlTool({"check", (restored / t.fileName).string()});
            EXPECT_EQ(check.status, 0) << check.out << check.err;
        }
        // The tables acquired next are to be the restored ones, so the folder is entered first.
        // They are released at the end of the pass, before the next folder is entered.
        ASSERT_EQ(EnterDataFolder(restored.string()), "");
        AcquireTable(TableId::Sermon);
        AcquireTable(TableId::VerseNewTest);
        const size_t sermons = static_cast<size_t>(Tes_FILE_RECORDS(&sermonFile));
        size_t references = 0;
        ASSERT_EQ(Tes_FILE_SETfile(&verseNewTestFile), 0);
        while (Tes_FILE_NEXT(&verseNewTestFile) == 0) {
            ++references;
            // The lookup by title takes its key from the sermon record, so the reference's title
            // is copied there first.
            std::memcpy(sermonRecord.title, verseNewTestRecord.title, sizeof sermonRecord.title);
            EXPECT_EQ(Tes_FILE_GETkey(&sermonFile, &serKeyTitle), 0)
                << std::string(verseNewTestRecord.title, 50) << " has no sermon";
        }
        // This catches what the lookup cannot: 40 sermons with 39 references would pass every
        // lookup.
        EXPECT_EQ(references, sermons) << "each transaction added one of each";
        // Equal counts are allowed, since two backups may fall with no commit between them.
        EXPECT_GE(sermons, previous) << "later backups hold at least as much";
        previous = sermons;
        ReleaseTable(TableId::VerseNewTest);
        ReleaseTable(TableId::Sermon);
    }
    // Without this, empty tables would pass all the checks above.
    EXPECT_GT(previous, 0u) << "the station wrote while the backups were taken";
}

TEST_F(Backups, AutomaticBackupOncePerDayNewestSevenKept) {
    const fs::path data = root_ / "data";
    ASSERT_EQ(EnterDataFolder(data.string()), "");
    EXPECT_EQ(TakeAutomaticBackup(data.string()), "") << "an empty folder has nothing to back up";
    EXPECT_FALSE(fs::exists(data / "backups"));
    // Acquiring the table makes its data file, so there is now something to back up.
    AcquireTable(TableId::Sermon);
    ReleaseTable(TableId::Sermon);
    const fs::path backups = data / "backups";
    fs::create_directories(backups);
    // Nine old archives and today's make ten, so the three oldest, 01 to 03, must go.
    for (int day = 1; day <= 9; ++day) {  // older days, named as the automatic ones are
        char name[40];
        std::snprintf(name, sizeof name, "sarnovax-2020-01-%02d.zip", day);
        std::FILE* f = std::fopen((backups / name).c_str(), "w");
        std::fclose(f);
    }
    ASSERT_EQ(TakeAutomaticBackup(data.string()), "");
    const fs::path today = backups / BackupFileName();
    ASSERT_TRUE(fs::exists(today));
    const auto taken = fs::last_write_time(today);
    ASSERT_EQ(TakeAutomaticBackup(data.string()), "");
    EXPECT_EQ(fs::last_write_time(today), taken) << "at most one a day";
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(backups)) kept.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted; today's comes after those
    // of 2020.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"sarnovax-2020-01-04.zip", "sarnovax-2020-01-05.zip",
                                              "sarnovax-2020-01-06.zip", "sarnovax-2020-01-07.zip",
                                              "sarnovax-2020-01-08.zip", "sarnovax-2020-01-09.zip",
                                              BackupFileName()}));
    EXPECT_TRUE(AutomaticBackupsOn());
    SetAutomaticBackups(false);
    EXPECT_FALSE(AutomaticBackupsOn());
}

}  // namespace
}  // namespace sarnovax
