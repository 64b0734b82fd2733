// zvl backup and zvl restore as users run them: real data files made by the
// driver, archives written and read back, damaged and hostile archives
// refused without a change, a restore refused while a station has the
// data open, and a backup beside a station's transaction that locks the
// files in the other order.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>

#include "backup_archive.h"
#include "backup_manifest.h"
#include "data_file.h"
#include "driver_records.h"
#include "schema_file.h"
#include "os_file.h"
#include "program_run_test_support.h"

namespace zvl::tool {
namespace {

namespace fs = std::filesystem;
using test::Result;

// Twenty bytes of text and a two-byte short make a record of 22 bytes, the size of the one a
// station adds by hand further down.
const char* const kSchema = R"({"fields": [{"name": "V:BOOK", "type": "string", "offset": 0, "size": 20},
                                           {"name": "V:CHAPTER", "type": "short", "offset": 20}],
                                "keys": [{"name": "V:KEYBOOK", "components": [{"field": "V:BOOK"}]}]})";

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a temporary folder of its own: the data folder lies inside it, and archives,
// schema and CSV input lie beside that, so they never count as part of the data.
class BackupCommand : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zvl-backup-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        data_ = dir_ / "data";
        fs::create_directories(data_);
        std::ofstream(dir_ / "s.json") << kSchema;
        // Two files of five records each give the ten records that Archive() looks for.
        for (const char* name : {"books.dat", "verses.dat"}) {
            ASSERT_EQ(Zvl({"create", (data_ / name).string(), (dir_ / "s.json").string()}).status, 0);
            Import(name, 5);
        }
        // A file of another kind, which a backup must leave out and a restore must leave in place.
        std::ofstream(data_ / "notes.txt") << "not a data file";
    }
    void TearDown() override { fs::remove_all(dir_); }

    static Result Zvl(const std::vector<std::string>& args) { return test::RunZvl(args); }
    // Adds to what the table holds: Import("books.dat", 3, 100) appends Book 100 to Book 102,
    // taking the count from 5 to 8.
    void Import(const char* name, int rows, int from = 0) {
        std::string csv = "V:BOOK,V:CHAPTER\n";
        for (int i = from; i < from + rows; ++i) csv += "Book " + std::to_string(i) + "," + std::to_string(i) + "\n";
        std::ofstream(dir_ / "in.csv") << csv;
        Result r = Zvl({"import", (data_ / name).string(), (dir_ / "in.csv").string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // On failure the status and message take the place of the count, so a failed comparison shows
    // the reason.
    std::string Count(const fs::path& file) {
        Result r = Zvl({"count", file.string()});
        return r.status == 0 ? r.out : "status " + std::to_string(r.status) + ": " + r.err;
    }
    // Fits only the data as SetUp leaves it, because it expects ten records. The checks are EXPECT
    // since ASSERT cannot be used in a function that returns a value.
    std::string Archive() {
        const std::string archive = (dir_ / "backup.zip").string();
        Result r = Zvl({"backup", data_.string(), archive});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("2 data files, 10 records"), std::string::npos) << r.out;
        return archive;
    }
    // Everything restore may touch, to show that nothing was.
    std::map<std::string, std::string> FolderState() {
        // Maps each relative path to a hash of the contents, or to "<dir>". Folders count too, so
        // a staging folder left behind would show as a difference.
        std::map<std::string, std::string> state;
        for (const auto& e : fs::recursive_directory_iterator(data_))
            state[fs::relative(e.path(), data_).string()] =
                e.is_regular_file() ? std::to_string(std::hash<std::string>{}(Bytes(e.path()))) : "<dir>";
        return state;
    }

    fs::path dir_, data_;
};

TEST_F(BackupCommand, BackupHoldsTheDataFilesAndAManifestRestoreKeepsWhatItReplaces) {
    const std::string archive = Archive();
    std::string text, error;
    ASSERT_TRUE(ReadArchiveManifest(archive, text, error)) << error;
    BackupManifest m;
    ASSERT_TRUE(ReadManifest(text, m, error)) << error;
    ASSERT_EQ(m.files.size(), 2u) << "notes.txt is no data file";
    // The manifest lists the files in name order, which lets the test go by index.
    EXPECT_EQ(m.files[0].name, "books.dat");
    ASSERT_EQ(m.files[0].tables.size(), 1u);
    EXPECT_EQ(m.files[0].tables[0].records, 5u);
    // The size recorded must match the live file, which nothing has written to since the backup.
    EXPECT_EQ(m.files[1].bytes, fs::file_size(data_ / "verses.dat"));
    EXPECT_EQ(m.program, kBackupProgram);
    EXPECT_EQ(m.folder, data_.string());

    // Later work, then the restore: the backed-up state comes back and the
    // newer files are kept aside.
    Import("books.dat", 3, 100);
    ASSERT_EQ(Count(data_ / "books.dat"), "8\n");
    Result r = Zvl({"restore", archive, data_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(data_ / "books.dat"), "5\n");
    std::vector<fs::path> replaced;
    for (const auto& e : fs::directory_iterator(data_))
        if (e.path().filename().string().rfind("replaced-", 0) == 0) replaced.push_back(e.path());
    // A single folder is expected, with both replaced files together in it.
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(Count(replaced[0] / "books.dat"), "8\n");
    EXPECT_TRUE(fs::exists(replaced[0] / "verses.dat"));
    // Files the archive does not list stay where they are.
    EXPECT_TRUE(fs::exists(data_ / "notes.txt"));
    EXPECT_NE(r.out.find("the replaced files are in " + replaced[0].string()), std::string::npos) << r.out;
    EXPECT_EQ(Zvl({"check", (data_ / "verses.dat").string()}).status, 0);

    // Into an empty folder: nothing is replaced, so nothing is kept aside.
    fs::create_directories(dir_ / "fresh");
    ASSERT_EQ(Zvl({"restore", archive, (dir_ / "fresh").string()}).status, 0);
    EXPECT_EQ(Count(dir_ / "fresh" / "verses.dat"), "5\n");
    // Exactly the two data files: neither the manifest nor a staging or replaced folder may
    // remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "fresh"), fs::directory_iterator()), 2);
}

// A zip written member by member, for archives no backup would write.
void WriteZip(const fs::path& path, const std::vector<std::tuple<std::string, std::string, mode_t>>& members) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    // For a link the body is the target, stored in the entry itself; for a regular file it is the
    // data. The calls in the loop are unchecked, and a wrong archive shows up as an unexpected
    // message from the restore.
    for (const auto& [name, body, type] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, type);
        archive_entry_set_perm(e, 0644);
        if (type == AE_IFLNK) archive_entry_set_symlink(e, body.c_str());
        archive_entry_set_size(e, type == AE_IFREG ? static_cast<la_int64_t>(body.size()) : 0);
        archive_write_header(a, e);
        if (type == AE_IFREG) archive_write_data(a, body.data(), body.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Each case writes one bad archive and restores it over good data. It must fail with the message
// that belongs to its defect, so that a refusal for some other reason does not pass, and the
// folder must look as before.
TEST_F(BackupCommand, DamagedOrHostileArchivesAreRefusedAndChangeNothing) {
    const std::string good = Archive();
    std::string manifestText, error;
    ASSERT_TRUE(ReadArchiveManifest(good, manifestText, error));
    const std::string books = Bytes(data_ / "books.dat");
    const std::string verses = Bytes(data_ / "verses.dat");
    BackupManifest m;
    ASSERT_TRUE(ReadManifest(manifestText, m, error));
    // The manifest of an archive holding one member of the given size.
    auto manifestFor = [&](const std::string& name, size_t bytes) {
        // Starts from a genuine manifest and swaps only the file list, so the remaining fields
        // cannot be the reason for a refusal.
        BackupManifest one = m;
        one.files = {{name, bytes, {}}};
        return WriteManifest(one);
    };
    std::string garbage = books;
    // Changes every seventh byte from the 40th on and keeps the length. The zip gets a checksum
    // that fits the altered bytes, so the size and CRC tests pass and the data file checker has to
    // find the damage.
    for (size_t i = 40; i < garbage.size(); i += 7) garbage[i] ^= 0x5A;

    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* says;
    } cases[] = {
        {"bytes of a member changed", [&](const fs::path& p) {
             // Flips one bit inside the stored copy of books.dat. The search for 32 bytes from the
             // middle of the file works only because the archive holds them uncompressed, and
             // offset 10 falls within those 32.
             std::string z = Bytes(good);
             ASSERT_GT(books.size(), 400u);
             size_t at = z.find(books.substr(books.size() / 2, 32));
             ASSERT_NE(at, std::string::npos);
             z[at + 10] ^= 0x01;
             std::ofstream(p, std::ios::binary) << z;
         }, "bad CRC"},
        {"a member the checker finds damaged", [&](const fs::path& p) {
             // The manifest gives the garbage's true length, so the case gets past the size
             // comparison.
             WriteZip(p, {{kManifestName, manifestFor("books.dat", garbage.size()), AE_IFREG},
                          {"books.dat", garbage, AE_IFREG}});
         }, "fault"},
        {"a member that climbs out", [&](const fs::path& p) {
             // The body is four bytes long, just as the manifest says of books.dat, so the size
             // gives no ground for a refusal.
             WriteZip(p, {{kManifestName, manifestFor("books.dat", 4), AE_IFREG}, {"../evil.dat", "evil", AE_IFREG}});
         }, "not a plain file name"},
        {"an absolute member", [&](const fs::path& p) {
             WriteZip(p, {{kManifestName, manifestFor("books.dat", 4), AE_IFREG},
                          {(dir_ / "evil.dat").string(), "evil", AE_IFREG}});
         }, "not a plain file name"},
        {"a symbolic link", [&](const fs::path& p) {
             // A link carries no data, so the manifest lists a size of 0 to match.
             WriteZip(p, {{kManifestName, manifestFor("books.dat", 0), AE_IFREG}, {"books.dat", "/etc/passwd", AE_IFLNK}});
         }, "not a plain file"},
        {"a member the manifest does not list", [&](const fs::path& p) {
             // books.dat is whole and listed correctly here, which leaves the extra member as the
             // only fault.
             WriteZip(p, {{kManifestName, manifestFor("books.dat", books.size()), AE_IFREG},
                          {"books.dat", books, AE_IFREG}, {"extra.dat", "x", AE_IFREG}});
         }, "does not list"},
        {"a member shorter than listed", [&](const fs::path& p) {
             // The manifest asks for one byte more than the member holds.
             WriteZip(p, {{kManifestName, manifestFor("books.dat", books.size() + 1), AE_IFREG},
                          {"books.dat", books, AE_IFREG}});
         }, "manifest says"},
        {"no manifest", [&](const fs::path& p) { WriteZip(p, {{"books.dat", books, AE_IFREG}}); }, "no manifest"},
        {"cut short", [&](const fs::path& p) {
             // Which error half an archive gives is left open: the empty text is found in any
             // message, so only the status and "nothing was changed" count.
             std::string z = Bytes(good);
             std::ofstream(p, std::ios::binary) << z.substr(0, z.size() / 2);
         }, ""},
        {"not an archive", [&](const fs::path& p) { std::ofstream(p) << "hello"; }, "cannot be read as an archive"},
    };
    const auto before = FolderState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path bad = dir_ / "bad.zip";
        c.make(bad);
        Result r = Zvl({"restore", bad.string(), data_.string()});
        // The archive exists and the command could start, so the status is 1 and not the 2 of a
        // missing file.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
        EXPECT_EQ(FolderState(), before);
        // This is where "../evil.dat" would land if taken from the data folder, and what the
        // absolute member names. A file that climbed out of the staging folder into the data
        // folder would change FolderState instead.
        EXPECT_FALSE(fs::exists(dir_ / "evil.dat"));
        // Should a case go through by mistake, its replaced folder is removed so that the next one
        // does not inherit it.
        for (const auto& e : fs::directory_iterator(data_))
            if (e.path().filename().string().rfind("replaced-", 0) == 0) fs::remove_all(e.path());
    }
    // FolderState compares hashes; at the end the contents themselves are compared.
    EXPECT_EQ(Bytes(data_ / "books.dat"), books);
    EXPECT_EQ(Bytes(data_ / "verses.dat"), verses);
}

TEST_F(BackupCommand, RestoreIsRefusedWhileAStationHasTheDataOpen) {
    const std::string archive = Archive();
    // One pipe for each direction: the station reports on ready that it has the file open and
    // holds it until a byte arrives on done.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t station = fork();
    if (station == 0) {
        DataFile f;
        // The comparison makes c 1 on success and 0 on failure, which the parent checks before
        // going on.
        char c = OpenOsFile(&f.osFile, (data_ / "verses.dat").c_str(), kModeReadWrite | kShareDenyNone, nullptr) == 0;
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // The file is never closed by a call; the end of the process releases it.
        _exit(0);
    }
    char opened = 0;
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 1);
    const auto before = FolderState();
    // The station opened the file with kShareDenyNone and so shuts nobody out. The restore is
    // refused because it needs the files to itself.
    Result r = Zvl({"restore", archive, data_.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("verses.dat is open at another station"), std::string::npos) << r.err;
    EXPECT_EQ(FolderState(), before);
    (void)!write(done[1], "x", 1);
    int status = 0;
    // Waiting for the process to end makes sure its hold on the file is gone before the second
    // restore.
    waitpid(station, &status, 0);
    // Once the station has closed it, the restore goes ahead.
    EXPECT_EQ(Zvl({"restore", archive, data_.string()}).status, 0);
}

// True once the process has the file open (its /proc fd links name it).
bool HasOpen(pid_t pid, const fs::path& file) {
    std::error_code ec;
    // With the error code, a process that has already ended gives an empty loop and not an
    // exception. The link target is compared as a full path, so file must be absolute and contain
    // no symbolic links.
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (fs::read_symlink(e.path(), ec) == file) return true;
    return false;
}

// The station holds verses.dat and will want books.dat, while the backup has passed books.dat and
// waits at verses.dat. If each kept what the other needs, neither could finish. The test steers
// both into that position, lets the station go on, and expects both to end and the archive to hold
// the whole transaction.
TEST_F(BackupCommand, AStationsTransactionInTheOtherLockOrderNeitherDeadlocksNorSplitsTheBackup) {
    // The station: one transaction that adds to verses.dat (its writer's
    // lock held until COMMIT), then, when told, to books.dat — the reverse
    // of the name order a backup opens the files in.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const std::string tcf = (dir_ / "zarvelin.tcf").string();
    const pid_t station = fork();
    if (station == 0) {
        // Set in the child alone, so the parent and the programs it starts keep their own
        // environment.
        setenv("ZVL_TCF", tcf.c_str(), 1);
        std::istringstream none;
        TableSchema schema;
        std::string error;
        // Stays 'x' if anything fails before the first record is in. Then 'v' says verses.dat is
        // held, and the last byte is 'c' for a commit or 'f' for a failure.
        char step = 'x';
        if (LoadSchemaFile((dir_ / "s.json").string(), none, schema, error)) {
            DriverTable verses(schema, TableName{(data_ / "verses.dat").string(), ""}, "", false);
            DriverTable books(schema, TableName{(data_ / "books.dat").string(), ""}, "", false);
            const intptr_t mode = kModeReadWrite | kShareDenyNone;
            DriverSink v(verses, false, true), b(books, false, true);
            // The text field is padded with blanks to its 20 bytes, and the last two bytes stay
            // zero as the chapter. "Book 99" is not among the imported Book 0 to Book 4.
            uint8_t record[22] = {};
            std::memset(record, ' ', 20);
            std::memcpy(record, "Book 99", 7);
            const std::vector<std::string> memos;
            // Both tables are opened and both sinks begun before the first record is added, so
            // that books.dat already belongs to the transaction while only verses.dat has been
            // written.
            if (verses.Call(ZVL_OP_OPEN, {mode}).code == 0 && books.Call(ZVL_OP_OPEN, {mode}).code == 0 &&
                v.Begin(error) && b.Begin(error) && v.Add(record, memos, error)) {
                step = 'v';
                (void)!write(ready[1], &step, 1);
                (void)!read(go[0], &step, 1);
                // The record for books.dat is added only after the go-ahead, which puts the two
                // writes on either side of the backup's arrival.
                step = b.Add(record, memos, error) && v.End(true, error) && b.End(true, error) ? 'c' : 'f';
            }
        }
        (void)!write(ready[1], &step, 1);
        _exit(0);
    }
    char step = 0;
    ASSERT_EQ(read(ready[0], &step, 1), 1);
    ASSERT_EQ(step, 'v') << "the station's transaction holds verses.dat";

    // While the station holds the file, a backup that may wait only a
    // second gives up and writes nothing.
    const fs::path early = dir_ / "early.zip";
    Result r = Zvl({"backup", "--wait", "1", data_.string(), early.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("verses.dat stayed in use at another station for 1 seconds"), std::string::npos) << r.err;
    // Giving up must not leave a partial archive that could be mistaken for a backup.
    EXPECT_FALSE(fs::exists(early));

    // A backup that waits: once it is at verses.dat (books.dat, first in
    // name order, already behind it), the station goes on to books.dat.
    const fs::path archive = dir_ / "backup.zip";
    // Started by hand and not through Zvl, because it has to run alongside the station and the
    // test needs its process number.
    const pid_t backup = fork();
    if (backup == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(ZVL_PROGRAM_PATH, ZVL_PROGRAM_PATH, "backup", data_.c_str(), archive.c_str(), nullptr);
        // Reached only if the program could not be started; 127 then fails the exit status check
        // below.
        _exit(127);
    }
    // Looks every 5 milliseconds, up to 2000 times, so about ten seconds pass before the backup is
    // taken not to have got there.
    for (int i = 0; i < 2000 && !HasOpen(backup, data_ / "verses.dat"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // An EXPECT, so that after a failure the test still releases the station and collects both
    // processes.
    EXPECT_TRUE(HasOpen(backup, data_ / "verses.dat")) << "the backup waits at verses.dat";
    (void)!write(go[1], "g", 1);

    // Both end: a deadlock is ended by force after 30 seconds and fails.
    int backupStatus = -1, stationStatus = -1;
    // WNOHANG returns at once if the process is still running, and -1 stands for that in status. A
    // process already collected is skipped, as it cannot be waited for twice.
    auto reap = [](pid_t pid, int& status) {
        int s = 0;
        if (status == -1 && waitpid(pid, &s, WNOHANG) == pid) status = s;
    };
    for (int i = 0; i < 3000 && (backupStatus == -1 || stationStatus == -1); ++i) {
        reap(backup, backupStatus);
        reap(station, stationStatus);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Collects the killed process without storing its status, so the -1 remains and the assertions
    // below report the deadlock.
    if (backupStatus == -1) kill(backup, SIGKILL), waitpid(backup, nullptr, 0);
    if (stationStatus == -1) kill(station, SIGKILL), waitpid(station, nullptr, 0);
    ASSERT_NE(backupStatus, -1) << "the backup and the station's transaction deadlocked";
    ASSERT_NE(stationStatus, -1) << "the backup and the station's transaction deadlocked";
    // WIFEXITED comes first because an exit status means nothing for a process ended by a signal.
    EXPECT_TRUE(WIFEXITED(backupStatus) && WEXITSTATUS(backupStatus) == 0);
    // The station's last byte waits in the pipe even though the station has ended, so it can still
    // be read here.
    ASSERT_EQ(read(ready[0], &step, 1), 1);
    EXPECT_EQ(step, 'c') << "the station's transaction committed";

    // The archive holds the transaction whole: both files with its record.
    fs::create_directories(dir_ / "restored");
    r = Zvl({"restore", archive.string(), (dir_ / "restored").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Five imported records and the station's one make six in each file. A 5 beside a 6 would mean
    // the backup had cut the transaction in two.
    EXPECT_EQ(Count(dir_ / "restored" / "books.dat"), "6\n");
    EXPECT_EQ(Count(dir_ / "restored" / "verses.dat"), "6\n");
}

// Status 2 is for commands that cannot start: an argument missing, or a folder or archive that is
// not there. An empty folder does exist, so that backup starts and then fails with 1, leaving no
// archive.
TEST_F(BackupCommand, UsageAndMissingFoldersExitTwo) {
    EXPECT_EQ(Zvl({"backup", data_.string()}).status, 2);
    EXPECT_EQ(Zvl({"backup", (dir_ / "none").string(), (dir_ / "a.zip").string()}).status, 2);
    EXPECT_EQ(Zvl({"restore", (dir_ / "none.zip").string(), data_.string()}).status, 2);
    fs::create_directories(dir_ / "empty");
    Result r = Zvl({"backup", (dir_ / "empty").string(), (dir_ / "a.zip").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("holds no data files"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "a.zip"));
}

}  // namespace
}  // namespace zvl::tool
