// Crashes inside a transaction over three data files, at every write of the
// commit (the control file's included), and what recovery makes of a
// pending log when its control file is registered, missing, empty, held by
// a committing station or unreadable.
#include "transaction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "file_header.h"
#include "file_system_fault.h"
#include "transaction_test_support.h"

namespace zvl {
namespace {

using namespace test;
using namespace test::tx;

class TransactionCrash : public ::testing::Test {
protected:
    void SetUp() override {
        p_ = PathsIn(dir_);
        MakeOldFiles(p_);
        start_ = Snapshot::Take(p_);
    }

    // Runs the transaction in a forked station whose disk stops taking
    // writes after write k.
    void CrashAfter(int64_t k, bool loseUnflushed, size_t tornBytes = 0) {
        start_.Restore(p_);
        int r = InChild([&] {
            FaultPlan plan;
            plan.crashAfterWrite = k;
            plan.loseUnflushed = loseUnflushed;
            plan.tornBytes = tornBytes;
            FaultFileSystem crashing(plan);
            SetCurrentFileSystem(&crashing);
            RunTransaction(p_);
            SetCurrentFileSystem(nullptr);
            return 0;
        });
        ASSERT_EQ(r, 0) << "the crashing station ended abnormally";
    }

    // The last write before the commit point: every data file has published
    // its log, and the control file still registers the transaction.
    int64_t LastWriteBeforeCommitPoint() {
        start_.Restore(p_);
        RecordingFileSystem recording;
        {
            ScopedFileSystem scoped(recording);
            EXPECT_EQ(RunTransaction(p_), 0);
        }
        bool dataWritten = false;
        for (size_t i = 0; i < recording.writes.size(); ++i) {
            if (recording.writes[i].path != p_.control) dataWritten = true;
            else if (dataWritten) return static_cast<int64_t>(i);  // writes before this one
        }
        ADD_FAILURE() << "no control-file write after the data files";
        return 0;
    }

    bool LogPending(const std::string& path) {
        std::string raw = ReadWholeFile(path);
        if (raw.size() < kHeaderSize) return false;
        FileHeader h;
        DecodeFileHeader(reinterpret_cast<const uint8_t*>(raw.data()), &h);
        return h.logStart != h.logEnd;
    }

    FatalThrows fatal_;
    TempDir dir_;
    Paths p_;
    Snapshot start_;
};

enum class CrashKind { kWritesKept, kUnflushedLost, kNextWriteTorn };

class CrashAtEveryWrite : public TransactionCrash, public ::testing::WithParamInterface<CrashKind> {};

// The stopped write is torn in half in the third kind, except a header
// write (512 bytes at offset 0), which is taken to be atomic as a disk
// sector is.
TEST_P(CrashAtEveryWrite, LeavesEveryFileOldOrEveryFileNew) {
    const CrashKind kind = GetParam();
    RecordingFileSystem recording;
    {
        ScopedFileSystem scoped(recording);
        ASSERT_EQ(RunTransaction(p_), 0);
    }
    const int64_t total = static_cast<int64_t>(recording.writes.size());
    ASSERT_GT(total, 20);
    int oldSeen = 0, newSeen = 0;
    for (int64_t k = 0; k <= total; ++k) {
        SCOPED_TRACE("crash after write " + std::to_string(k) + " of " + std::to_string(total));
        size_t torn = 0;
        if (kind == CrashKind::kNextWriteTorn) {
            if (k == total || recording.writes[static_cast<size_t>(k)].offset == 0) continue;
            torn = recording.writes[static_cast<size_t>(k)].length / 2;
        }
        ASSERT_NO_FATAL_FAILURE(CrashAfter(k, kind == CrashKind::kUnflushedLost, torn));
        std::vector<int> found = StatesFound(p_);
        ASSERT_TRUE(found == std::vector<int>(kFileCount, 0) || found == std::vector<int>(kFileCount, 1))
            << found[0] << found[1] << found[2];
        (found[0] == 0 ? oldSeen : newSeen) += 1;
        if (k == 0) {
            EXPECT_EQ(found[0], 0);
        }
        if (k == total) {
            EXPECT_EQ(found[0], 1);
        }
        IntegrityReport control = CheckDataFileAt(p_.control.c_str(), nullptr);
        for (const std::string& problem : control.problems) ADD_FAILURE() << "control file: " << problem;
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

INSTANTIATE_TEST_SUITE_P(Transactions, CrashAtEveryWrite,
                         ::testing::Values(CrashKind::kWritesKept, CrashKind::kUnflushedLost,
                                           CrashKind::kNextWriteTorn),
                         [](const auto& param) {
                             switch (param.param) {
                                 case CrashKind::kWritesKept: return "WritesKept";
                                 case CrashKind::kUnflushedLost: return "UnflushedWritesLost";
                                 default: return "NextWriteTorn";
                             }
                         });

// A transaction that changed one file commits as that file alone; its
// marker is left over from the earlier transaction whose id the control file
// no longer holds, so recovery completes a published log like any other.
TEST_F(TransactionCrash, OneChangedFileWithALeftOverMarkerRecoversLikeAnyCommit) {
    auto changeOne = [this] {
        return WithStation(p_, [](TransactionSet* set, DataFile** files) {
            ApplyChange(files[1], 1);
            return CommitTransaction(set);
        });
    };
    RecordingFileSystem recording;
    {
        ScopedFileSystem scoped(recording);
        ASSERT_EQ(changeOne(), 0);
    }
    const int64_t total = static_cast<int64_t>(recording.writes.size());
    for (const auto& w : recording.writes) ASSERT_EQ(w.path, p_.files[1]);
    int switches = 0, last = 0;
    for (int64_t k = 0; k <= total; ++k) {
        SCOPED_TRACE(k);
        start_.Restore(p_);
        int r = InChild([&] {
            FaultPlan plan;
            plan.crashAfterWrite = k;
            FaultFileSystem crashing(plan);
            SetCurrentFileSystem(&crashing);
            changeOne();
            SetCurrentFileSystem(nullptr);
            return 0;
        });
        ASSERT_EQ(r, 0);
        std::vector<int> found = StatesFound(p_);
        ASSERT_EQ(found[0], 0);
        ASSERT_EQ(found[2], 0);
        ASSERT_NE(found[1], -1);
        if (found[1] != last) ++switches;
        last = found[1];
    }
    EXPECT_EQ(last, 1);
    EXPECT_EQ(switches, 1);  // old up to the commit point, new from there on
}

// Crashed just before the commit point: each file holds a published log
// whose transaction the control file still registers. What recovery does
// depends on what it finds at the control file's path.
TEST_F(TransactionCrash, RecoveryFollowsTheControlFile) {
    const int64_t k = LastWriteBeforeCommitPoint();
    ASSERT_GT(k, 0);
    struct Case {
        const char* what;
        void (*prepare)(const std::string& control);
        int state;  // 0 old (log discarded), 1 new (log completed)
    };
    const Case cases[] = {
        {"registered", [](const std::string&) {}, 0},
        {"missing", [](const std::string& c) { unlink(c.c_str()); }, 1},
        {"created but never committed", [](const std::string& c) { WriteWholeFile(c, ""); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(CrashAfter(k, false));
        for (const std::string& f : p_.files) ASSERT_TRUE(LogPending(f)) << f;
        c.prepare(p_.control);
        EXPECT_EQ(StatesFound(p_), std::vector<int>(kFileCount, c.state));
    }
}

// While another station holds the control file inside its own commit,
// recovery waits, and decides by the control file once it is free.
TEST_F(TransactionCrash, RecoveryWaitsWhileTheControlFileIsHeld) {
    const int64_t k = LastWriteBeforeCommitPoint();
    ASSERT_NO_FATAL_FAILURE(CrashAfter(k, false));

    TempDir holderDir;
    Paths holder = PathsIn(holderDir);
    holder.control = p_.control;
    MakeOldFiles(holder);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    pid_t h = fork();
    if (h == 0) {
        RecordingFileSystem pausing;
        pausing.pauseAtWrite = 1;
        pausing.readyFd = ready[1];
        pausing.goFd = go[0];
        SetCurrentFileSystem(&pausing);
        _exit(RunTransaction(holder) == 0 ? 0 : 1);
    }
    ASSERT_GT(h, 0);
    ASSERT_TRUE(ReadByteWithin(ready[0], 20000));

    const uint64_t waitsBefore = ControlFileWaits();
    std::atomic<bool> done{false};
    State seen;
    std::thread recovery([&] {
        DataFile f;
        if (OpenDataFile(&f, p_.files[0].c_str(), kStationMode, nullptr) == 0) seen = StateOf(&f);
        CloseDataFile(&f);
        done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ControlFileWaits() == waitsBefore && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    EXPECT_GT(ControlFileWaits(), waitsBefore);
    EXPECT_FALSE(done.load());  // still waiting for the holder

    char c = 1;
    ASSERT_EQ(write(go[1], &c, 1), 1);
    recovery.join();
    int status = 0;
    ASSERT_EQ(waitpid(h, &status, 0), h);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(seen, OldState(0));  // the crashed transaction is still registered
    EXPECT_EQ(StatesFound(p_), std::vector<int>(kFileCount, 0));
    EXPECT_EQ(StatesFound(holder), std::vector<int>(kFileCount, 1));
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// A control file that exists but cannot be read is not guessed about: after
// the wait limit recovery stops with an internal error and leaves the log.
TEST_F(TransactionCrash, AnUnreadableControlFileStopsRecoveryAndKeepsTheLog) {
    const int64_t k = LastWriteBeforeCommitPoint();
    ASSERT_NO_FATAL_FAILURE(CrashAfter(k, false));
    unlink(p_.control.c_str());
    ASSERT_EQ(mkdir(p_.control.c_str(), 0755), 0);  // opening a directory is refused
    const uint32_t limit = SetControlFileWaitLimit(50);
    EXPECT_EQ(FatalTextOf([&] {
                  DataFile f;
                  OpenDataFile(&f, p_.files[0].c_str(), kStationMode, nullptr);
              }),
              ErrorText(check::kControlFileUnreadable));
    SetControlFileWaitLimit(limit);
    EXPECT_TRUE(LogPending(p_.files[0]));
    rmdir(p_.control.c_str());
}

}  // namespace
}  // namespace zvl
