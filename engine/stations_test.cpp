// Stations as real processes sharing one file through the lock protocol:
// writers that commit every insert while readers keep walking the tree, and
// a deny-write station that keeps writers out and locks only around the
// writes that overwrite committed data.
#include <cstring>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "commit_test_support.h"
#include "os_errors.h"
#include "tree_check.h"

namespace zvl::test {
namespace {

std::string WriterKey(int writer, int i) {
    char key[24];
    std::snprintf(key, sizeof key, "%05d-w%d", i, writer);
    return key;
}

// Child processes end with _exit so that nothing of the parent's test state
// runs twice; a broken invariant ends them through InternalError (status 3).
[[noreturn]] void Writer(const std::string& path, int writer, int count) {
    Station s(path);
    if (s.openResult != 0) _exit(10);
    EnterReadMode(s.get());
    for (int i = 0; i < count; ++i) {
        LeaveReadMode(s.get());
        InsertEntry(s.get(), E(WriterKey(writer, i), std::string(40 + i % 50, static_cast<char>('a' + writer))));
        if (CommitDataFile(s.get()) != 0) _exit(11);
        EnterReadMode(s.get());
    }
    s.Close();
    _exit(0);
}

[[noreturn]] void Reader(const std::string& path, const std::string& doneFlag) {
    Station s(path, kSharedReader);
    if (s.openResult != 0) _exit(20);
    uint64_t last = 0;
    int walks = 0;
    for (;; ++walks) {
        const bool finished = access(doneFlag.c_str(), F_OK) == 0;
        TreeReport t = CheckTree(s.get());
        EndAccess(s.get());
        if (!t.ok()) {
            for (const std::string& p : t.problems) std::fprintf(stderr, "reader saw: %s\n", p.c_str());
            _exit(21);
        }
        if (t.entries < last) _exit(22);  // a commit never takes entries away here
        last = t.entries;
        if (finished) break;
        usleep(2000);  // pacing, so two readers do not keep the writer range busy between them
    }
    s.Close();
    _exit(walks >= 10 ? 0 : 23);  // it must have watched the writers at work
}

int StatusOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(StationsTest, FourWritersAndTwoReadersShareOneFile) {
    constexpr int kWriters = 4, kPerWriter = 2000;
    TempDir dir;
    const std::string path = dir.File("shared.dat");
    const std::string done = dir.File("writers-done");
    WriteWholeFile(path, "");
    {
        Station s(path);
        ReadState(s.get());  // the empty tree, committed before anyone reads
        ASSERT_EQ(EndAccess(s.get()), 0);
        s.Close();
    }
    std::fflush(nullptr);
    std::vector<pid_t> writers, readers;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) Writer(path, w, kPerWriter);
        writers.push_back(pid);
    }
    for (int r = 0; r < 2; ++r) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) Reader(path, done);
        readers.push_back(pid);
    }
    for (pid_t pid : writers) EXPECT_EQ(StatusOf(pid), 0) << "writer " << pid;
    WriteWholeFile(done, "");
    for (pid_t pid : readers) EXPECT_EQ(StatusOf(pid), 0) << "reader " << pid;

    IntegrityReport report = CheckDataFileAt(path.c_str(), nullptr);
    EXPECT_TRUE(report.ok()) << Problems(report);
    Station s(path, kSharedReader);
    FileState state = ReadState(s.get());
    EndAccess(s.get());
    s.Close();
    ASSERT_EQ(state.entries.size(), size_t{kWriters * kPerWriter});
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kPerWriter; ++i) ASSERT_EQ(state.entries.count(WriterKey(w, i)), 1u) << w << " " << i;
}

// Two stations in one process, each its own open of the file: the header a
// bracket accepted is recognised through the shared mapping of the first
// page, and whatever the other station commits changes those bytes, so the
// next bracket reads it and drops its cache.
TEST(StationsTest, TheMappedHeaderShowsTheOtherStationsCommitsAtOnce) {
    TempDir dir;
    const std::string path = dir.File("mapped.dat");
    WriteWholeFile(path, "");
    // An open leaves its bracket open: each is ended before the other opens.
    Station a(path);
    ASSERT_EQ(a.openResult, 0);
    EndAccess(a.get());
    Station b(path, kSharedReader);
    ASSERT_EQ(b.openResult, 0);
    EndAccess(b.get());
    InsertEntry(a.get(), E("first", "1"));
    ASSERT_EQ(EndAccess(a.get()), 0);
    for (int round = 0; round < 3; ++round) {
        ASSERT_NE(FindEntry(b.get(), E("first").get()), nullptr);
        EndAccess(b.get());
        if (HeadView(&b->osFile) == nullptr) GTEST_SKIP() << "no shared mapping on this file system";
        EXPECT_TRUE(b->headViewAccepted);
        const int32_t seen = b->header.changeCount;
        // Unchanged: the next bracket keeps the cache.
        ASSERT_NE(FindEntry(b.get(), E("first").get()), nullptr);
        EXPECT_EQ(b->header.changeCount, seen);
        EXPECT_GT(b->cleanCount, 0u);
        EndAccess(b.get());
        // The other station commits: seen at b's next bracket.
        const std::string key = "next" + std::to_string(round);
        LeaveReadMode(a.get());
        InsertEntry(a.get(), E(key, "2"));
        ASSERT_EQ(EndAccess(a.get()), 0);
        ASSERT_NE(FindEntry(b.get(), E(key).get()), nullptr) << round;
        EXPECT_EQ(b->header.changeCount, seen + 1);
        EndAccess(b.get());
    }
    a.Close();
    b.Close();
}

// A writer takes the header its own commit wrote as read: its next bracket
// keeps the cache without reading, yet still sees the other writer's commit
// at once. Plain and enciphered files alike (the mapping shows the stored,
// enciphered bytes).
TEST(StationsTest, AWritersOwnCommitIsTakenAsReadAndTheOthersStillSeen) {
    for (const char* password : {static_cast<const char*>(nullptr), "Sermon2026"}) {
        SCOPED_TRACE(password != nullptr ? "enciphered" : "plain");
        TempDir dir;
        const std::string path = dir.File("own.dat");
        WriteWholeFile(path, "");
        Station a(path, kSharedWriter, password);
        ASSERT_EQ(a.openResult, 0);
        EndAccess(a.get());
        Station b(path, kSharedWriter, password);
        ASSERT_EQ(b.openResult, 0);
        EndAccess(b.get());
        for (int round = 0; round < 3; ++round) {
            const std::string mine = "a" + std::to_string(round), theirs = "b" + std::to_string(round);
            InsertEntry(a.get(), E(mine, "1"));
            ASSERT_EQ(EndAccess(a.get()), 0);
            if (HeadView(&a->osFile) == nullptr) GTEST_SKIP() << "no shared mapping on this file system";
            // The bytes the next bracket compares are those on disk now.
            EXPECT_TRUE(a->headViewAccepted) << round;
            EXPECT_EQ(std::memcmp(HeadView(&a->osFile), a->acceptedHeadView, kHeaderSize), 0) << round;
            const int32_t count = a->header.changeCount;
            ASSERT_NE(FindEntry(a.get(), E(mine).get()), nullptr);
            EXPECT_EQ(a->header.changeCount, count);
            EXPECT_GT(a->cleanCount, 0u) << "the own commit dropped the cache";
            EndAccess(a.get());
            InsertEntry(b.get(), E(theirs, "2"));
            ASSERT_EQ(EndAccess(b.get()), 0);
            ASSERT_NE(FindEntry(a.get(), E(theirs).get()), nullptr) << round;
            EXPECT_EQ(a->header.changeCount, count + 1);
            EndAccess(a.get());
            ASSERT_NE(FindEntry(b.get(), E(mine).get()), nullptr) << round;
            EndAccess(b.get());
        }
        a.Close();
        b.Close();
        IntegrityReport report = CheckDataFileAt(path.c_str(), password);
        EXPECT_TRUE(report.ok()) << Problems(report);
    }
}

TEST(StationsTest, ADenyWriteStationKeepsWritersOutAndLocksOnlyAroundInPlaceWrites) {
    TempDir dir;
    const std::string path = dir.File("denywrite.dat");
    WriteWholeFile(path, "");
    {
        Station s(path);
        for (int i = 0; i < 300; ++i) InsertEntry(s.get(), E(WriterKey(0, i), std::string(70, 'd')));
        ASSERT_EQ(EndAccess(s.get()), 0);
        s.Close();
    }
    const int64_t oldEnd = DataEnd(DiskHeader(path));
    RecordingFileSystem rec;
    ScopedFileSystem scoped(rec);
    Station d(path, kModeReadWrite | kShareDenyWrite);
    ASSERT_EQ(d.openResult, 0);
    Station writer(path, kSharedWriter);
    EXPECT_EQ(writer.openResult, kOsSharingViolation);
    writer.Vanish();

    for (int i = 0; i < 50; ++i) InsertEntry(d.get(), E(WriterKey(1, i), "changed"));
    EXPECT_EQ(d->accessOpen, 1);
    // The open bracket holds nothing, so a reader gets in.
    Station reader(path, kSharedReader);
    ASSERT_EQ(reader.openResult, 0);
    EXPECT_FALSE(HeldByOther(reader->osFile.handle, kLockBase, kWriterRangeLength));
    EXPECT_EQ(ReadState(reader.get()).entries.size(), 300u);  // the committed state only
    EndAccess(reader.get());

    rec.calls.clear();
    ASSERT_EQ(CommitDataFile(d.get()), 0);
    // Every write inside the old data area, the commit point excepted, comes
    // between a lock of the writer range and its release.
    bool locked = false, sawLock = false;
    int commitPoints = 0;
    for (const auto& c : rec.calls) {
        if (c.kind == 'l' && c.offset == kLockBase && c.length == kWriterRangeLength) locked = sawLock = true;
        if (c.kind == 'u' && c.offset == kLockBase) locked = false;
        if (c.kind != 'w' || c.offset >= oldEnd) continue;
        if (!sawLock && c.offset == 0) {
            ++commitPoints;
            continue;
        }
        EXPECT_TRUE(locked) << "write at " << c.offset << " outside the lock";
    }
    EXPECT_TRUE(sawLock);
    EXPECT_EQ(commitPoints, 1);
    EXPECT_FALSE(locked);

    EXPECT_EQ(ReadState(reader.get()).entries.size(), 350u);
    EndAccess(reader.get());
    reader.Close();
    EndAccess(d.get());
    d.Close();
}

}  // namespace
}  // namespace zvl::test
