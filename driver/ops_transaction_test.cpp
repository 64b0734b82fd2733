// Transactions over three data files through the driver: ROLLBACK leaves
// none of the changes, COMMIT makes all of them durable together, and a crash
// at any write of the COMMIT leaves all three files old or all three new for
// the next program that opens them. STREAM: commits whenever its dirty
// pages reach the stream budget and at FLUSH (at the old 40 pages exactly
// as before), and a crash in the middle leaves a prefix of the adds that
// ends at a commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "driver.h"
#include "engine.h"
#include "file_system_fault.h"
#include "memory_budget_test_support.h"
#include "stations_test_support.h"

namespace zvl {
namespace {

using test::Channel;
using test::File;
using test::Station;
using test::TempDir;

constexpr int kFiles = 3;

struct Three {
    explicit Three(const TempDir& dir) {
        for (int i = 0; i < kFiles; ++i) {
            paths[i] = dir.File(std::string("T") + char('0' + i));
            files[i] = std::make_unique<File>(paths[i]);
            test::DeclareLedger(*files[i]);
        }
        control = dir.File("zarvelin.tcf");
    }
    void Make() {
        for (const std::string& p : paths) test::MakeLedger(p, 1);
    }
    int32_t OpenAll() {
        int32_t e = files[0]->RunWithString(ZVL_OP_SEND, "TCF=" + control);
        File::PopResult();
        for (auto& f : files)
            if (e == 0) e = f->Run(ZVL_OP_OPEN, 0x42);
        return e;
    }
    // LOGOUT on each, one record added to each.
    int32_t ChangeAll() {
        int32_t e = 0;
        for (auto& f : files)
            if (e == 0) e = f->Run(ZVL_OP_LOGOUT);
        for (int i = 0; i < kFiles && e == 0; ++i) {
            test::SetLedger(*files[i], "new" + std::to_string(i), 100 + i);
            e = files[i]->Run(ZVL_OP_ADD);
        }
        return e;
    }
    // Each file's record count, -1 for one that failed to open.
    std::array<intptr_t, kFiles> Counts() {
        std::array<intptr_t, kFiles> n{};
        for (int i = 0; i < kFiles; ++i) {
            File& f = *files[i];
            if (!(f.table().handle() != nullptr && (f.table().handle()->state & kStateOpen)) &&
                f.Run(ZVL_OP_OPEN, 0x42) != 0) {
                n[i] = -1;
                continue;
            }
            f.Run(ZVL_OP_RECORDS);
            n[i] = f.result();
        }
        return n;
    }
    void CloseAll() {
        for (auto& f : files) f->Run(ZVL_OP_CLOSE);
    }
    std::array<std::string, kFiles> paths;
    std::array<std::unique_ptr<File>, kFiles> files;
    std::string control;
};

TEST(DriverTransactions, RollbackLeavesNoneAndCommitMakesAllDurableTogether) {
    TempDir dir;
    Three here(dir);
    here.Make();
    // Another program counts the records of the three files on each order.
    Station counter([&](const Channel& c) {
        while (c.Receive() == 1) {
            Three there(dir);
            auto n = there.Counts();
            for (intptr_t v : n) c.Send(static_cast<int32_t>(v));
            there.CloseAll();
        }
    });
    auto countThere = [&] {
        counter.Send(1);
        std::array<int32_t, kFiles> n{};
        for (int32_t& v : n) v = counter.Receive();
        return n;
    };
    ASSERT_EQ(here.OpenAll(), 0);
    ASSERT_EQ(here.ChangeAll(), 0);
    ASSERT_EQ(here.files[1]->Run(ZVL_OP_ROLLBACK), 0);  // any FILE ends it for all
    for (auto& f : here.files) f->Run(ZVL_OP_ROLLBACK);
    EXPECT_EQ(here.Counts(), (std::array<intptr_t, kFiles>{1, 1, 1}));
    EXPECT_EQ(countThere(), (std::array<int32_t, kFiles>{1, 1, 1}));

    ASSERT_EQ(here.ChangeAll(), 0);
    for (auto& f : here.files) ASSERT_EQ(f->Run(ZVL_OP_COMMIT), 0);
    EXPECT_EQ(countThere(), (std::array<int32_t, kFiles>{2, 2, 2}));
    // After the transaction every change commits by itself again.
    test::SetLedger(*here.files[2], "later", 1);
    ASSERT_EQ(here.files[2]->Run(ZVL_OP_ADD), 0);
    EXPECT_EQ(countThere(), (std::array<int32_t, kFiles>{2, 2, 3}));
    counter.Send(0);
    here.CloseAll();
    for (const std::string& p : here.paths) test::ExpectIntact(p + ".ZVL");
}

// Runs the transaction in another program whose disk takes no write after
// the k-th of the COMMIT (k < 0: none is dropped); that program ends at
// once, as a crash would end it. Reports the COMMIT's writes when counting.
int64_t CommitInCrashingProgram(const TempDir& dir, int64_t k) {
    int64_t writes = -1;
    Station crashing([&](const Channel& c) {
        Three t(dir);
        if (t.OpenAll() != 0 || t.ChangeAll() != 0) _exit(3);
        FaultPlan plan;
        plan.crashAfterWrite = k;
        FaultFileSystem fs(plan);
        SetCurrentFileSystem(&fs);
        t.files[0]->Run(ZVL_OP_COMMIT);
        SetCurrentFileSystem(nullptr);
        c.Send(static_cast<int32_t>(fs.writes()));
        _exit(0);
    });
    writes = crashing.Receive();
    EXPECT_EQ(crashing.Join(), 0);
    return writes;
}

TEST(DriverTransactions, ACrashAtAnyWriteOfTheCommitLeavesAllOldOrAllNew) {
    int64_t total = 0;
    {
        TempDir dir;
        Three(dir).Make();
        total = CommitInCrashingProgram(dir, -1);
    }
    ASSERT_GT(total, 10);
    int oldSeen = 0, newSeen = 0;
    for (int64_t k = 0; k <= total; ++k) {
        SCOPED_TRACE("crash after write " + std::to_string(k) + " of " + std::to_string(total));
        TempDir dir;
        Three t(dir);
        t.Make();
        CommitInCrashingProgram(dir, k);
        auto n = t.Counts();  // this program recovers the files
        const bool allOld = n == std::array<intptr_t, kFiles>{1, 1, 1};
        const bool allNew = n == std::array<intptr_t, kFiles>{2, 2, 2};
        ASSERT_TRUE(allOld || allNew) << n[0] << " " << n[1] << " " << n[2];
        (allOld ? oldSeen : newSeen) += 1;
        t.CloseAll();
        for (const std::string& p : t.paths) test::ExpectIntact(p + ".ZVL");
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

constexpr int kStreamAdds = 5000;
constexpr uint32_t kOldStreamPages = 40;

// The stream's ADDs, at the stream budget in force. With forcedAt, the
// budget is left out of it: the test itself FLUSHes and restarts the stream
// whenever that many pages are dirty after an ADD.
void StreamAdds(File& f, std::vector<int>* commitsAt, uint32_t forcedAt = 0) {
    DataFile* file = f.table().handle()->file;
    ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
    int32_t changeCount = file->header.changeCount;
    for (int i = 1; i <= kStreamAdds; ++i) {
        test::SetLedger(f, "s" + std::to_string(100000 + i), i);
        ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
        if (forcedAt != 0 && file->dirtyPageCount >= forcedAt) {
            ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
            ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
        }
        ASSERT_LT(file->dirtyPageCount, StreamPageLimit());
        if (file->header.changeCount != changeCount) {
            // A commit ran: it left nothing dirty.
            ASSERT_EQ(file->header.changeCount, changeCount + 1);
            ASSERT_EQ(file->dirtyPageCount, 0u);
            changeCount = file->header.changeCount;
            if (commitsAt != nullptr) commitsAt->push_back(i);
        }
    }
    ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
    EXPECT_EQ(file->header.changeCount, changeCount + 1);
    EXPECT_EQ(file->dirtyPageCount, 0u);
    EXPECT_FALSE(f.table().handle()->state & kStateStream);
}

// The commits of kStreamAdds streamed ADDs into a fresh ledger: after the
// given SEND messages, or (forcedAt) at that many dirty pages by the test's
// own FLUSHes under a budget too large to be reached.
std::vector<int> StreamCommits(const std::vector<std::string>& messages, uint32_t forcedAt = 0) {
    test::ScopedBudgets restored(CacheBudget(), StreamBudget());
    TempDir dir;
    const std::string path = dir.File("S");
    test::MakeLedger(path, 0);
    File f(path);
    test::DeclareLedger(f);
    EXPECT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    for (const std::string& m : messages) {
        EXPECT_EQ(f.RunWithString(ZVL_OP_SEND, m), 0);
        uint64_t bytes = 0;
        EXPECT_TRUE(ParseByteCount(m.substr(m.find('=') + 1).c_str(), &bytes)) << m;
        EXPECT_EQ(File::PopResult(), std::to_string(bytes)) << m;  // the budget now in force
    }
    std::vector<int> commitsAt;
    StreamAdds(f, &commitsAt, forcedAt);
    EXPECT_EQ(f.Run(ZVL_OP_RECORDS), 0);
    EXPECT_EQ(f.result(), kStreamAdds);
    EXPECT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path + ".ZVL");
    return commitsAt;
}

TEST(DriverStream, CommitsAtTheStreamBudgetAndAtFlush) {
    // A budget of n x 4 KiB commits after exactly the ADDs after which n
    // pages are dirty: at 163840 bytes, 40 pages, as the old rule did. With
    // the old cache too (CACHE=0) the stream commits where the old driver
    // did: a page kept after a commit keeps its cursors, and an entry at a
    // page boundary that goes in beside a cursor may land in the other page,
    // so the cache can move the commits by a few ADDs.
    for (const char* cache : {"CACHE=0", "CACHE=64M"}) {
        SCOPED_TRACE(cache);
        const std::vector<int> old = StreamCommits({cache}, kOldStreamPages);
        ASSERT_GE(old.size(), 3u);
        EXPECT_EQ(StreamCommits({cache, "STREAMBUDGET=163840"}), old);
        const std::vector<int> small = StreamCommits({cache}, 8);
        EXPECT_GT(small.size(), 3 * old.size());
        EXPECT_EQ(StreamCommits({cache, "STREAMBUDGET=32K"}), small);
    }
    // The default budget holds all 5000 ADDs until FLUSH.
    EXPECT_TRUE(StreamCommits({"STREAMBUDGET=" + std::to_string(kDefaultStreamBudget)}).empty());
}

TEST(DriverStream, ACrashInTheMiddleLeavesAPrefixEndingAtACommit) {
    test::ScopedStreamBudget oldCommits(test::kOldStreamBudget);  // many commits inside the stream
    TempDir dir;
    const std::string path = dir.File("S");
    std::vector<int> commitsAt;
    int64_t total = 0;
    {
        test::MakeLedger(path, 0);
        Station counting([&](const Channel& c) {
            File f(path);
            test::DeclareLedger(f);
            FaultFileSystem fs;
            SetCurrentFileSystem(&fs);
            if (f.Run(ZVL_OP_OPEN, 0x42) != 0) _exit(3);
            std::vector<int> at;
            StreamAdds(f, &at);
            SetCurrentFileSystem(nullptr);
            c.Send(static_cast<int32_t>(fs.writes()));
            c.Send(static_cast<int32_t>(at.size()));
            for (int n : at) c.Send(n);
            _exit(0);
        });
        total = counting.Receive();
        const int32_t commits = counting.Receive();
        for (int32_t i = 0; i < commits; ++i) commitsAt.push_back(counting.Receive());
        ASSERT_EQ(counting.Join(), 0);
    }
    ASSERT_GT(total, 20);  // several commits, each a few writes
    commitsAt.insert(commitsAt.begin(), 0);  // before the first commit
    commitsAt.push_back(kStreamAdds);          // FLUSH
    for (int64_t k : {total / 5, total / 3, total / 2, total * 3 / 4, total - 3}) {
        SCOPED_TRACE("crash after write " + std::to_string(k) + " of " + std::to_string(total));
        std::filesystem::remove(path + ".ZVL");
        test::MakeLedger(path, 0);
        Station crashing([&](const Channel&) {
            File f(path);
            test::DeclareLedger(f);
            FaultPlan plan;
            plan.crashAfterWrite = k;
            FaultFileSystem fs(plan);
            SetCurrentFileSystem(&fs);
            if (f.Run(ZVL_OP_OPEN, 0x42) != 0) _exit(3);
            StreamAdds(f, nullptr);
            _exit(0);
        });
        ASSERT_EQ(crashing.Join(), 0);
        File f(path);
        test::DeclareLedger(f);
        ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
        ASSERT_EQ(f.Run(ZVL_OP_SETFILE), 0);
        int n = 0;
        while (f.Run(ZVL_OP_NEXT) == 0) {
            ++n;
            ASSERT_EQ(f.Long(12), n);
        }
        EXPECT_NE(std::find(commitsAt.begin(), commitsAt.end(), n), commitsAt.end()) << n << " records";
        ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
        test::ExpectIntact(path + ".ZVL");
    }
}

}  // namespace
}  // namespace zvl
