// Transactions over several data files: commits through the control file,
// the single-file shortcut, rollback, ids, markers, failing writes at every
// point, and stations as separate processes sharing one control file.
#include "transaction.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "access.h"
#include "file_system_fault.h"
#include "transaction_test_support.h"

namespace zvl {
namespace {

using namespace test;
using namespace test::tx;

class Transactions : public ::testing::Test {
protected:
    void SetUp() override {
        p_ = PathsIn(dir_);
        MakeOldFiles(p_);
    }
    FatalThrows fatal_;
    TempDir dir_;
    Paths p_;
};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The marker of a file as another station reads it.
bool MarkerOf(const std::string& path, TransactionId* id, std::string* control) {
    DataFile f;
    if (OpenDataFile(&f, path.c_str(), kShareDenyNone | kModeReadOnly, nullptr) != 0) return false;
    const uint8_t key = kMarkerKey;
    Entry* m = FindEntry(&f, MakeEntry(&key, 1, nullptr, 0).get());
    bool ok = m != nullptr && ReadMarker(m, id, control);
    CloseDataFile(&f);
    return ok;
}

// Entries of the control file besides the empty one.
uint64_t Registrations(const std::string& control) {
    IntegrityReport r = CheckDataFileAt(control.c_str(), nullptr);
    EXPECT_TRUE(r.ok());
    return r.entries - 1;
}

TEST_F(Transactions, SeveralFilesCommitTogetherAndCarryTheMarker) {
    TransactionId id = 0;
    std::string path;
    ASSERT_TRUE(MarkerOf(p_.files[0], &id, &path));
    EXPECT_EQ(path, p_.control);
    // Through another control file: each transaction replaces the marker.
    Paths second = p_;
    second.control = dir_.File("second.tcf");
    ASSERT_EQ(RunTransaction(second), 0);
    EXPECT_EQ(StatesFound(p_), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Registrations(second.control), 0u);
    for (const std::string& file : p_.files) {
        ASSERT_TRUE(MarkerOf(file, &id, &path)) << file;
        EXPECT_EQ(path, second.control);
    }
}

TEST_F(Transactions, OneChangedFileCommitsWithoutTheControlFile) {
    unlink(p_.control.c_str());
    int r = WithStation(p_, [](TransactionSet* set, DataFile** files) {
        ApplyChange(files[1], 1);
        return CommitTransaction(set);
    });
    ASSERT_EQ(r, 0);
    EXPECT_FALSE(Exists(p_.control));
    EXPECT_EQ(StatesFound(p_), (std::vector<int>{0, 1, 0}));
    // Nothing changed at all: nothing to do.
    EXPECT_EQ(WithStation(p_, [](TransactionSet* set, DataFile**) { return CommitTransaction(set); }), 0);
    EXPECT_FALSE(Exists(p_.control));
}

TEST_F(Transactions, RollbackLeavesNoneOfTheChanges) {
    int r = WithStation(p_, [this](TransactionSet* set, DataFile** files) {
        for (int n = 0; n < kFileCount; ++n) ApplyChange(files[n], n);
        RollbackTransaction(set);
        if (set->head != nullptr) return 1;
        for (int n = 0; n < kFileCount; ++n)
            if (files[n]->enlisted || files[n]->changed || StateOf(files[n]) != OldState(n)) return 2;
        for (DataFile** f = files; f != files + kFileCount; ++f) EndAccess(*f);
        // Another station sees the old state too.
        return InChild([this] {
            for (int n = 0; n < kFileCount; ++n) {
                DataFile other;
                if (OpenDataFile(&other, p_.files[n].c_str(), kStationMode, nullptr) != 0) return 3;
                if (StateOf(&other) != OldState(n)) return 4;
                CloseDataFile(&other);
            }
            return 0;
        });
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(StatesFound(p_), (std::vector<int>{0, 0, 0}));
}

TEST_F(Transactions, IdsOfOneSecondDiffer) {
    HeldControlFile control;
    ASSERT_EQ(control.Open(p_.control), 0);
    TransactionId first = 0, second = 0;
    ASSERT_EQ(control.Register(&first), 0);
    ASSERT_EQ(control.Register(&second), 0);
    EXPECT_NE(first, second);
    EXPECT_GE(second, first);
    // With the first still registered, an id made now skips it.
    EXPECT_NE(NewTransactionId(control.file()), first);
    ASSERT_EQ(control.Remove(first), 0);
    ASSERT_EQ(control.Remove(second), 0);
    control.Close();
    EXPECT_EQ(Registrations(p_.control), 0u);
}

TEST(TransactionMarker, OnlyWellFormedMarkersNameATransaction) {
    auto marker = [](const std::string& payload) {
        const uint8_t key = kMarkerKey;
        return MakeEntry(&key, 1, payload.data(), static_cast<uint32_t>(payload.size()));
    };
    TransactionId id = 0;
    std::string path;
    EntryPtr good = MakeMarker(0x01020304, "/x/y.tcf");
    ASSERT_TRUE(ReadMarker(good.get(), &id, &path));
    EXPECT_EQ(id, 0x01020304u);
    EXPECT_EQ(path, "/x/y.tcf");
    EXPECT_EQ(good->bytes()[1], 0x04);  // little-endian, as in the control file's key
    const std::string bad[] = {
        std::string(""),                          // empty
        std::string("\x01\x02\x03\x04", 4),       // no path
        std::string("\x01\x02\x03\x04\0", 5),     // empty path
        std::string("\x01\x02\x03\x04/abc", 8),   // no terminating zero
        std::string("\x01\x02\x03\x04/a\0b\0", 9),  // a zero inside the path
    };
    for (const std::string& payload : bad) EXPECT_FALSE(ReadMarker(marker(payload).get(), &id, &path));
    EntryPtr other = MakeEntry("\xFE", 1, "\x01\x02\x03\x04/p\0", 7);
    EXPECT_FALSE(ReadMarker(other.get(), &id, &path));
}

TEST(TransactionSetPath, DefaultsToLocalStorageAndFollowsTheEnvironment) {
    const char* saved = std::getenv("ZVL_TCF");
    std::string keep = saved != nullptr ? saved : "";
    unsetenv("ZVL_TCF");
    EXPECT_EQ(DefaultControlFilePath(), "/var/tmp/zarvelin.tcf");
    setenv("ZVL_TCF", "/srv/share/tx.tcf", 1);
    EXPECT_EQ(TransactionSet().controlFilePath, "/srv/share/tx.tcf");
    setenv("ZVL_TCF", "", 1);
    EXPECT_EQ(DefaultControlFilePath(), "/var/tmp/zarvelin.tcf");
    if (saved != nullptr) setenv("ZVL_TCF", keep.c_str(), 1); else unsetenv("ZVL_TCF");
    TransactionSet set;
    SetControlFilePath(&set, "elsewhere.tcf");
    EXPECT_EQ(set.controlFilePath, "elsewhere.tcf");
}

// A write that fails anywhere in the commit: a nonzero result leaves every
// file in its old state, a zero result every file in its new state.
TEST_F(Transactions, AFailedWriteAnywhereLeavesAllOldOrAllNew) {
    const Snapshot start = Snapshot::Take(p_);
    int64_t total = 0;
    {
        FaultFileSystem counting;
        ScopedFileSystem scoped(counting);
        ASSERT_EQ(RunTransaction(p_), 0);
        total = counting.writes();
    }
    ASSERT_GT(total, 20);
    int failed = 0;
    for (int64_t k = 1; k <= total; ++k) {
        SCOPED_TRACE(k);
        start.Restore(p_);
        FaultPlan plan;
        plan.failWriteAt = k;
        FaultFileSystem faulty(plan);
        int r = 0;
        {
            ScopedFileSystem scoped(faulty);
            r = RunTransaction(p_);
        }
        if (r != 0) ++failed;
        const int want = r == 0 ? 1 : 0;
        ASSERT_EQ(StatesFound(p_), (std::vector<int>(kFileCount, want))) << "result " << r;
        if (Exists(p_.control)) {
            EXPECT_TRUE(CheckDataFileAt(p_.control.c_str(), nullptr).ok());
        }
    }
    EXPECT_GT(failed, 0);
}

// Station A stops inside its commit, holding the control file; station B's
// transaction through the same control file fails at once with the sharing
// error and leaves B's files unchanged; A then completes.
TEST_F(Transactions, ASecondStationsCommitFailsWhileTheControlFileIsHeld) {
    TempDir otherDir;
    Paths b = PathsIn(otherDir);
    b.control = p_.control;
    MakeOldFiles(b);

    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    pid_t a = fork();
    if (a == 0) {
        RecordingFileSystem pausing;
        pausing.pauseAtWrite = 1;  // the registration's first write: the control file is open
        pausing.readyFd = ready[1];
        pausing.goFd = go[0];
        SetCurrentFileSystem(&pausing);
        _exit(RunTransaction(p_) == 0 ? 0 : 1);
    }
    ASSERT_GT(a, 0);
    ASSERT_TRUE(ReadByteWithin(ready[0], 20000));

    EXPECT_EQ(RunTransaction(b), 32);
    EXPECT_EQ(StatesFound(b), (std::vector<int>{0, 0, 0}));

    char c = 1;
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(a, &status, 0), a);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(StatesFound(p_), (std::vector<int>{1, 1, 1}));
    // With the control file free again, B commits.
    EXPECT_EQ(RunTransaction(b), 0);
    EXPECT_EQ(StatesFound(b), (std::vector<int>{1, 1, 1}));
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

}  // namespace
}  // namespace zvl
