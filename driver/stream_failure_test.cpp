// A stream whose commit fails: every write and every flush of the k-th
// commit of a stream fails in turn. Each change answered 0 before the
// failure is in the file when it is opened again, or was reported lost by
// SEND "STREAMLOST"; the operations after the failure fail with its error
// and write nothing; FLUSH reports it and ends the stream; the file is
// sound, and a new stream that starts again from the first change lost
// gives the whole result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver.h"
#include "engine.h"
#include "file_system_fault.h"
#include "memory_budget_test_support.h"
#include "os_errors.h"
#include "seeds_test_support.h"
#include "stations_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::TempDir;

// The stream's changes: ADDs in scattered key order (so that each commit
// carries many pages), every fifth one followed by a PUT of an earlier
// record and every seventh by a DELETE of one.
struct Change {
    enum Kind { kAdd, kPut, kDelete } kind;
    std::string name;
    int32_t amount;
};

constexpr int kAdds = 6000;

std::string NameOf(int i) { return "s" + std::to_string(100000 + (i * 7919) % kAdds); }

std::vector<Change> Changes() {
    std::vector<Change> changes;
    for (int i = 0; i < kAdds; ++i) {
        changes.push_back({Change::kAdd, NameOf(i), i});
        if (i % 5 == 4) changes.push_back({Change::kPut, NameOf(i - 3), -i});
        if (i % 7 == 6) changes.push_back({Change::kDelete, NameOf(i - 5), 0});
    }
    return changes;
}

using Ledger = std::map<std::string, int32_t>;

Ledger Apply(const std::vector<Change>& changes, size_t count) {
    Ledger l;
    for (size_t i = 0; i < count; ++i) {
        const Change& c = changes[i];
        if (c.kind == Change::kDelete) l.erase(c.name);
        else l[c.name] = c.amount;
    }
    return l;
}

// One change through the FILE; its error code.
int32_t Make(File& f, const Change& c) {
    test::SetLedger(f, c.name, c.amount);
    if (c.kind == Change::kAdd) return f.Run(ZVL_OP_ADD);
    const int32_t found = f.Run(ZVL_OP_GETBYKEY, f.Key(0));
    if (found != 0) return found;
    test::SetLedger(f, c.name, c.amount);
    return f.Run(c.kind == Change::kPut ? ZVL_OP_PUT : ZVL_OP_DELETE);
}

Ledger ReadLedger(const std::string& path) {
    Ledger l;
    File f(path);
    EXPECT_EQ(test::OpenLedger(f), 0);
    EXPECT_EQ(f.Run(ZVL_OP_STREAM), 0);  // one access bracket for the whole scan
    EXPECT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    while (f.Run(ZVL_OP_NEXT) == 0) l[f.Text(0, 12)] = f.Long(12);
    f.Run(ZVL_OP_RECORDS);
    EXPECT_EQ(f.result(), static_cast<intptr_t>(l.size()));
    EXPECT_EQ(f.Run(ZVL_OP_FLUSH), 0);
    EXPECT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path + ".ZVL");
    return l;
}

// The writes and flushes one commit of the clean run made: numbers
// (first, last], as the fault file system counts them.
struct CommitSpan {
    int64_t writesBefore, writesAfter, flushesBefore, flushesAfter;
};

struct StreamRun {
    std::vector<int32_t> errors;  // of every change, in order
    int32_t flush = 0;            // FLUSH's error
    uint32_t lost = 0;            // SEND "STREAMLOST" after the stream
    bool broken = false;          // its answer was not empty
    bool streaming = false;       // S_STREAM after FLUSH
    int64_t writesAfterFailure = 0;  // writes after the first change that failed
    std::vector<CommitSpan> commits;
};

std::string SendLost(File& f) {
    EXPECT_EQ(f.RunWithString(ZVL_OP_SEND, "STREAMLOST"), 0);
    return File::PopResult();
}

// STREAM, the changes from `from` on, FLUSH, under fs.
StreamRun RunStream(File& f, const std::vector<Change>& changes, size_t from, FaultFileSystem& fs) {
    StreamRun r;
    ScopedFileSystem scoped(fs);
    DataFile* file = f.table().handle()->file;
    EXPECT_EQ(f.Run(ZVL_OP_STREAM), 0);
    int64_t writesAtFailure = -1;
    for (size_t i = from; i < changes.size(); ++i) {
        const int32_t changeCount = file->header.changeCount;
        const int64_t writes = fs.writes(), flushes = fs.flushes();
        r.errors.push_back(Make(f, changes[i]));
        if (r.errors.back() != 0 && writesAtFailure < 0) writesAtFailure = fs.writes();
        if (file->header.changeCount != changeCount) r.commits.push_back({writes, fs.writes(), flushes, fs.flushes()});
    }
    if (writesAtFailure >= 0) r.writesAfterFailure = fs.writes() - writesAtFailure;
    const int64_t writes = fs.writes(), flushes = fs.flushes();
    r.flush = f.Run(ZVL_OP_FLUSH);
    r.commits.push_back({writes, fs.writes(), flushes, fs.flushes()});
    r.streaming = (f.table().handle()->state & kStateStream) != 0;
    const std::string lost = SendLost(f);
    r.lost = lost.empty() ? 0 : static_cast<uint32_t>(std::stoul(lost));
    r.broken = !lost.empty();
    return r;
}

// ZVL_TEST_SEEDS set widens the sweep to every commit and every point.
bool EveryPoint() { return test::TestSeeds() > 0; }

// The numbers to fail among (before, after]: all of them, or the first and
// last three and a few between. ZVL_TEST_SEEDS set: all of them.
std::vector<int64_t> Points(int64_t before, int64_t after) {
    std::vector<int64_t> ks;
    const int64_t n = after - before;
    const bool all = n <= 8 || EveryPoint();
    for (int64_t k = 1; k <= n; ++k)
        if (all || k <= 3 || k > n - 3 || k % (n / 3) == 0) ks.push_back(before + k);
    return ks;
}

// The commits whose writes and flushes fail: the first two, one in the
// middle, the last before FLUSH and FLUSH's (all with ZVL_TEST_SEEDS set).
bool Sampled(size_t k, size_t commits) {
    return k < 2 || k == commits / 2 || k + 2 >= commits || EveryPoint();
}

// The disk's own flushes are not what these runs are about (the fault file
// system decides which flush fails): they are left out, which keeps the
// many runs fast.
class WithoutSync final : public ForwardingFileSystem {
public:
    WithoutSync() : ForwardingFileSystem(DefaultFileSystem()) {}
    int Fsync(int) override { return 0; }
};
WithoutSync noSync;

TEST(StreamCommitFailure, LosesNothingUnreportedAndStopsTheStream) {
    test::ScopedStreamBudget oldCommits(test::kOldStreamBudget);  // commits on the stream's way
    const std::vector<Change> changes = Changes();
    TempDir fixtureDir;
    const std::string fixture = fixtureDir.File("S");
    ASSERT_NO_FATAL_FAILURE(test::MakeLedger(fixture, 0));

    StreamRun clean;
    {
        TempDir dir;
        const std::string path = dir.File("S");
        std::filesystem::copy_file(fixture + ".ZVL", path + ".ZVL");
        File f(path);
        ASSERT_EQ(test::OpenLedger(f), 0);
        FaultFileSystem fs(FaultPlan{}, noSync);
        clean = RunStream(f, changes, 0, fs);
        for (int32_t e : clean.errors) ASSERT_EQ(e, 0);
        ASSERT_EQ(clean.flush, 0);
        EXPECT_FALSE(clean.broken);
        ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    }
    const Ledger all = Apply(changes, changes.size());
    ASSERT_GE(clean.commits.size(), 4u) << "the stream should commit on its way and at FLUSH";

    for (size_t k = 0; k < clean.commits.size(); ++k) {
        if (!Sampled(k, clean.commits.size())) continue;
        const CommitSpan& span = clean.commits[k];
        const bool atFlush = k + 1 == clean.commits.size();
        for (const bool flush : {false, true}) {
            for (int64_t point : flush ? Points(span.flushesBefore, span.flushesAfter)
                                       : Points(span.writesBefore, span.writesAfter)) {
                SCOPED_TRACE("commit " + std::to_string(k + 1) + " of " + std::to_string(clean.commits.size()) +
                             ": " + (flush ? "flush " : "write ") + std::to_string(point) + " fails");
                TempDir dir;
                const std::string path = dir.File("S");
                std::filesystem::copy_file(fixture + ".ZVL", path + ".ZVL");
                FaultPlan plan;
                (flush ? plan.failFlushAt : plan.failWriteAt) = point;
                size_t answered = 0;  // changes answered 0 before the first failure
                int32_t error = 0;
                StreamRun run;
                {
                    File f(path);
                    ASSERT_EQ(test::OpenLedger(f), 0);
                    FaultFileSystem fs(plan, noSync);
                    run = RunStream(f, changes, 0, fs);
                    while (answered < run.errors.size() && run.errors[answered] == 0) ++answered;
                    error = answered < run.errors.size() ? run.errors[answered] : run.flush;
                    EXPECT_FALSE(run.streaming) << "FLUSH ends the stream";
                    EXPECT_EQ(run.broken, error != 0);
                    if (error != 0) {
                        for (size_t i = answered; i < run.errors.size(); ++i)
                            ASSERT_EQ(run.errors[i], error) << "change " << i << " after the failure";
                        EXPECT_EQ(run.flush, error) << "FLUSH reports the failure";
                        EXPECT_EQ(run.writesAfterFailure, 0) << "written after the failure";
                        EXPECT_LE(run.lost, answered);
                        if (atFlush) {
                            EXPECT_EQ(answered, changes.size());
                        }
                    }
                    EXPECT_EQ(f.Run(ZVL_OP_CLOSE), 0);
                }
                const Ledger stored = ReadLedger(path);
                if (::testing::Test::HasFailure()) return;
                const size_t kept = answered - run.lost;
                if (error == 0) {
                    EXPECT_EQ(stored, all);
                } else if (!flush) {
                    // A write before the commit point: exactly the changes not
                    // reported lost are stored.
                    EXPECT_EQ(stored, Apply(changes, kept));
                } else {
                    // A failed flush cannot tell whether the commit point's write
                    // is on the disk: the changes reported lost, and the one
                    // that met the failure, may be stored as well.
                    EXPECT_TRUE(stored == Apply(changes, kept) || stored == Apply(changes, answered) ||
                                stored == Apply(changes, std::min(answered + 1, changes.size())))
                        << stored.size() << " records stored, " << kept << " changes kept of " << answered;
                }
                if (error == 0 || ::testing::Test::HasFailure()) continue;

                // The program starts a new stream from the first change lost
                // (once per commit).
                if (stored != Apply(changes, kept) || flush || point != span.writesBefore + 1) continue;
                File f(path);
                ASSERT_EQ(test::OpenLedger(f), 0);
                FaultFileSystem fs(FaultPlan{}, noSync);
                const StreamRun resumed = RunStream(f, changes, kept, fs);
                for (int32_t e : resumed.errors) ASSERT_EQ(e, 0);
                EXPECT_EQ(resumed.flush, 0);
                ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
                EXPECT_EQ(ReadLedger(path), all) << "after the resumed stream";
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// The failed commit need not be the stream's own end-of-operation flush:
// another FILE's change on the same data file commits what the stream
// deferred, and PACK commits before it cuts the file. Either way the stream
// learns that its changes were given up.
TEST(StreamCommitFailure, ByAnotherCommitOfTheDataFileBreaksTheStreamToo) {
    struct Case {
        const char* name;
        uint32_t openMode;
        std::function<int32_t(File& streaming, File& other)> failingCall;
    };
    const Case cases[] = {
        {"another FILE's ADD", 0x42,
         [](File&, File& other) {
             test::SetLedger(other, "other", 1);
             return other.Run(ZVL_OP_ADD);
         }},
        {"PACK of the streaming FILE", 0x22, [](File& streaming, File&) { return streaming.Run(ZVL_OP_PACK); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("S");
        ASSERT_NO_FATAL_FAILURE(test::MakeLedger(path, 3));
        {
            File f(path), other(path);
            test::DeclareLedger(f);
            test::DeclareLedger(other);
            ASSERT_EQ(f.Run(ZVL_OP_OPEN, c.openMode), 0);
            ASSERT_EQ(other.Run(ZVL_OP_OPEN, 0x42), 0);
            ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
            for (int i = 0; i < 10; ++i) {
                test::SetLedger(f, "d" + std::to_string(i), i);
                ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
            }
            FaultPlan plan;
            plan.failWriteAt = 1;
            FaultFileSystem fs(plan, noSync);
            ScopedFileSystem scoped(fs);
            EXPECT_EQ(c.failingCall(f, other), kOsDiskFull);
            test::SetLedger(f, "after", 99);
            EXPECT_EQ(f.Run(ZVL_OP_ADD), kOsDiskFull);
            EXPECT_EQ(f.Run(ZVL_OP_RECORDS), kOsDiskFull);
            EXPECT_EQ(SendLost(f), "10");
            EXPECT_EQ(f.Run(ZVL_OP_FLUSH), kOsDiskFull);
            EXPECT_EQ(fs.writes(), 1) << "written after the failure";
            EXPECT_EQ(f.Run(ZVL_OP_RECORDS), 0) << "FLUSH ended the broken stream";
            EXPECT_EQ(f.result(), 3);
        }
        EXPECT_EQ(ReadLedger(path).size(), 3u);
    }
}

}  // namespace
}  // namespace zvl
