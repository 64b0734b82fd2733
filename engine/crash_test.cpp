// Crash tests: seeded workloads of inserts, deletes and ids over several
// commits. Every commit is replayed once for every write it makes, with a
// simulated crash after that write, again with the writes since the last
// flush lost as well, and again with the next write torn in half (header
// writes excepted: a 512-byte write at offset 0 is taken to be atomic, as a
// disk sector is); a new station then opens the file, the integrity checker
// must find nothing, and the content must be the state before the commit, or
// after it once the crash came after the commit point. Replays of a pending
// log are crashed the same way.
#include <gtest/gtest.h>

#include "commit_test_support.h"
#include "file_system_fault.h"

namespace zvl::test {
namespace {

constexpr int kCases = 8;
constexpr int kSeedsPerCase = 25;
constexpr int kCommitsPerSeed = 4;

struct CommitRun {
    int64_t writes = 0;
    int64_t flushes = 0;
    int64_t commitPoint = 0;  // number of the write that publishes the log
};

// One station applies the operations and commits, all through fs; the
// station vanishes before fs is removed, so nothing it does after a crash
// reaches the disk.
CommitRun RunCommit(const std::string& path, const std::vector<Op>& ops, FaultFileSystem& fs) {
    ScopedFileSystem scoped(fs);
    Station s(path);
    if (s.openResult != 0) throw std::runtime_error("open failed: " + std::to_string(s.openResult));
    Apply(s.get(), ops);
    CommitRun run;
    if (CommitPhase(s.get(), 1) == 0) {
        run.commitPoint = fs.writes();
        CommitPhase(s.get(), 2);
    }
    EndAccess(s.get());
    run.writes = fs.writes();
    run.flushes = fs.flushes();
    s.Vanish();
    return run;
}

// A new station's view of the file after a crash: it must open, check clean
// (both as a reader, through a pending log, and after a writer completed
// it) and hold the expected state.
testing::AssertionResult Recovered(const std::string& path, const FileState& expected) {
    IntegrityReport asReader = CheckDataFileAt(path.c_str(), nullptr);
    if (!asReader.ok()) return testing::AssertionFailure() << "reader's check:\n" << Problems(asReader);
    Station s(path);
    if (s.openResult != 0) return testing::AssertionFailure() << "open returned " << s.openResult;
    FileState got = ReadState(s.get());
    EndAccess(s.get());
    s.Close();
    if (!(got == expected))
        return testing::AssertionFailure() << "content " << Describe(got) << ", expected " << Describe(expected);
    IntegrityReport after = CheckDataFileAt(path.c_str(), nullptr);
    if (!after.ok()) return testing::AssertionFailure() << "check after recovery:\n" << Problems(after);
    return testing::AssertionSuccess();
}

struct Coverage {
    int64_t commits = 0, crashes = 0, flushes = 0;
};

testing::AssertionResult RunSeed(uint32_t seed, Coverage& coverage) {
    TempDir dir;
    const std::string path = dir.File("crash.dat");
    std::mt19937 rng(seed);
    FileState model;
    std::string image;  // the file before the commit under test
    for (int i = 0; i < kCommitsPerSeed; ++i) {
        const FileState before = model;
        const std::vector<Op> ops = DrawCommit(rng, model, i, i == 0 ? 160 : 70);
        const FileState after = model;

        WriteWholeFile(path, image);
        RecordingFileSystem recorded;
        FaultFileSystem reference(FaultPlan{}, recorded);
        const CommitRun ref = RunCommit(path, ops, reference);
        const std::vector<RecordingFileSystem::Call> writes = recorded.Writes();
        const std::string nextImage = ReadWholeFile(path);
        if (ref.commitPoint == 0) return testing::AssertionFailure() << "seed " << seed << ": commit failed";
        if (auto r = Recovered(path, after); !r) return r << " (seed " << seed << ", commit " << i << ", no crash)";
        ++coverage.commits;
        coverage.flushes += ref.flushes;

        for (int64_t k = 0; k < ref.writes; ++k) {
            const auto& next = writes[static_cast<size_t>(k)];  // the write the crash stops
            for (int variant = 0; variant < 3; ++variant) {
                const bool lose = variant == 1, torn = variant == 2;
                if (torn && next.offset == 0) continue;
                WriteWholeFile(path, image);
                FaultPlan plan;
                plan.crashAfterWrite = k;
                plan.loseUnflushed = lose;
                plan.tornBytes = torn ? static_cast<size_t>(next.length / 2) : 0;
                FaultFileSystem crash(plan);
                RunCommit(path, ops, crash);
                const FileState& expected = k >= ref.commitPoint ? after : before;
                if (auto r = Recovered(path, expected); !r)
                    return r << " (seed " << seed << ", commit " << i << ", crash after write " << k << " of "
                             << ref.writes << ", commit point " << ref.commitPoint
                             << (lose ? ", unflushed writes lost" : "") << (torn ? ", torn" : "") << ")";
                ++coverage.crashes;
            }
        }
        image = nextImage;
    }
    return testing::AssertionSuccess();
}

class CrashTest : public testing::TestWithParam<int> {};

TEST_P(CrashTest, EveryWriteOfEveryCommitLeavesTheOldOrTheNewState) {
    const int perCase = SeedsPerCase(kSeedsPerCase, kCases);
    Coverage coverage;
    for (int s = 0; s < perCase; ++s) {
        const uint32_t seed = static_cast<uint32_t>(GetParam() * perCase + s + 1);
        ASSERT_TRUE(RunSeed(seed, coverage));
    }
    RecordProperty("commits", std::to_string(coverage.commits));
    RecordProperty("crashes", std::to_string(coverage.crashes));
    std::printf("%d seeds: %lld commits, %lld crashed runs, %lld flushes per reference run total\n", perCase,
                static_cast<long long>(coverage.commits), static_cast<long long>(coverage.crashes),
                static_cast<long long>(coverage.flushes));
}

INSTANTIATE_TEST_SUITE_P(Seeds, CrashTest, testing::Range(0, kCases));

// A station that completes another's pending log may itself stop after any
// write of the replay; the next one replays again and ends in the new state.
TEST(CrashTest, ACrashDuringALogReplayIsReplayedAgain) {
    const int seeds = SeedsPerCase(kSeedsPerCase, kCases);
    for (int seed = 1; seed <= seeds; ++seed) {
        TempDir dir;
        const std::string path = dir.File("replay.dat");
        std::mt19937 rng(static_cast<uint32_t>(seed) + 5000);
        FileState model;
        WriteWholeFile(path, "");
        FaultFileSystem plain;
        RunCommit(path, DrawCommit(rng, model, 0, 160), plain);
        const std::vector<Op> ops = DrawCommit(rng, model, 1, 70);
        const std::string before = ReadWholeFile(path);
        FaultFileSystem counting;
        const CommitRun ref = RunCommit(path, ops, counting);
        // The file as a crash right after the commit point leaves it.
        WriteWholeFile(path, before);
        FaultPlan stop;
        stop.crashAfterWrite = ref.commitPoint;
        FaultFileSystem atCommitPoint(stop);
        RunCommit(path, ops, atCommitPoint);
        const std::string pending = ReadWholeFile(path);
        ASSERT_NE(DiskHeader(path).logStart, DiskHeader(path).logEnd);

        int64_t replayWrites = 0;
        {
            FaultFileSystem replay;
            ScopedFileSystem scoped(replay);
            Station s(path);
            ASSERT_EQ(s.openResult, 0);
            replayWrites = replay.writes();
            s.Vanish();
        }
        ASSERT_GT(replayWrites, 1);
        for (int64_t k = 0; k < replayWrites; ++k) {
            WriteWholeFile(path, pending);
            FaultPlan plan;
            plan.crashAfterWrite = k;
            FaultFileSystem crash(plan);
            {
                ScopedFileSystem scoped(crash);
                Station s(path);
                s.Vanish();
            }
            ASSERT_TRUE(Recovered(path, model)) << "seed " << seed << ", replay crashed after write " << k;
        }
    }
}

}  // namespace
}  // namespace zvl::test
