// Slot management under pages of many size classes: seeded workloads on a
// real data file whose keys and payloads run from a few bytes to several
// kilobytes, so leaves and interior pages (long keys make long separators)
// spread over many classes, each class holding only a few pages. Runs of
// deletes of neighbouring keys and deletes of whole key ranges empty pages
// at every level, so emptied pages give their slots back while the page
// moved into the hole is often the last of its class, or the emptied page's
// own parent; re-inserts into the emptied ranges and payload changes grow
// and shrink pages across classes. A commit every few operations places,
// moves and compacts slots; now and then the cache is dropped or the file
// reopened by a new station, so pages come back from disk, and some commits
// are cut short by a crash after one of their writes or fail a write. After every
// commit the tree, the cache, the whole content (against a model) and the
// stored file (the integrity checker, on a fresh open) must be sound, and an
// internal error fails the run with its text and the operations that led
// to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commit_test_support.h"
#include "fatal_test_support.h"
#include "file_system_fault.h"
#include "page_cache.h"
#include "tree_check.h"

namespace zvl::test {
namespace {

// Entries above this total can never be split out of a leaf of their own.
constexpr size_t kLargestEntry = 15076;
constexpr uint32_t kOrdinals = 5000;

struct Shape {
    const char* name;
    int longKeyPercent;   // keys of 800..3500 bytes (interior pages of few, long separators)
    int midKeyPercent;    // keys of 40..400 bytes
    int bigPayloadPercent;  // payloads of 1500..9000 bytes
    size_t targetEntries;  // the size around which the tree grows and shrinks
    int opsPerCommit;     // at most; many operations per commit free and move slots in memory first
    int steps;            // commits per seed
};

// Test names and failure messages show the shape by its name.
void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class SlotStressRun {
public:
    SlotStressRun(const Shape& shape, uint32_t seed, const std::string& path)
        : shape_(shape), rng_(seed), path_(path) {}

    // Runs the workload; the result names the first problem found, with the
    // trail of operations since the previous sound commit.
    testing::AssertionResult Run() {
        WriteWholeFile(path_, "");
        station_ = std::make_unique<Station>(path_);
        if (station_->openResult != 0) return testing::AssertionFailure() << "open " << station_->openResult;
        FatalThrows fatal;
        try {
            for (int step = 0; step < shape_.steps; ++step) {
                trail_.str("");
                // Some commits crash or fail a write, made by a station of
                // their own.
                std::unique_ptr<CrashedCommit> crash;
                if (Pick(0, 99) < kCrashPercent) crash = std::make_unique<CrashedCommit>(*this);
                int ops = Pick(1, shape_.opsPerCommit);
                for (int i = 0; i < ops; ++i) Operate();
                trail_ << "commit " << step << "\n";
                const int committed = CommitDataFile(station_->get());
                if (committed != 0 && !crash) return Fail() << "commit returned " << committed;
                if (crash)
                    if (testing::AssertionResult r = crash->Recover(committed); !r) return r;
                if (testing::AssertionResult r = Verify(); !r) return r;
                int after = Pick(0, 99);
                if (after < 8) {
                    DropCache(station_->get());
                    trail_ << "drop cache\n";
                } else if (after < 14) {
                    station_->Close();
                    station_ = std::make_unique<Station>(path_);
                    if (station_->openResult != 0) return Fail() << "reopen " << station_->openResult;
                    trail_ << "reopen\n";
                }
            }
        } catch (const FatalError& e) {
            station_->Vanish();
            return Fail() << e.what();
        } catch (const std::exception& e) {
            station_->Vanish();
            return Fail() << e.what();
        }
        station_->Close();
        IntegrityReport r = CheckDataFileAt(path_.c_str(), nullptr);
        if (!r.ok()) return Fail() << "after close:\n" << Problems(r);
        return testing::AssertionSuccess();
    }

    uint64_t operations() const { return operations_; }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    testing::AssertionResult Fail() {
        return testing::AssertionFailure() << "after:\n" << trail_.str() << "\n";
    }

    std::string Filler(size_t n) {
        std::string s(n, 'a');
        // A quarter of the fillers are runs, which compress and so land in a
        // smaller class than their size estimate suggests.
        bool runs = Pick(0, 3) == 0;
        for (size_t i = 0; i < n; ++i)
            s[i] = runs ? static_cast<char>('a' + (i / 9) % 3) : static_cast<char>('a' + Pick(0, 25));
        return s;
    }

    // The ordinal leads the key, so key order is ordinal order and keys of
    // neighbouring ordinals are neighbours in the tree.
    std::string NewKey(uint32_t ordinal) {
        char head[16];
        std::snprintf(head, sizeof head, "%05u", static_cast<unsigned>(ordinal));
        int dice = Pick(0, 99);
        size_t n = dice < shape_.longKeyPercent ? static_cast<size_t>(Pick(800, 3500))
                   : dice < shape_.longKeyPercent + shape_.midKeyPercent ? static_cast<size_t>(Pick(40, 400))
                                                                          : static_cast<size_t>(Pick(0, 8));
        return head + Filler(n);
    }

    std::string NewPayload(size_t keyLength) {
        int dice = Pick(0, 99);
        size_t n = dice < shape_.bigPayloadPercent ? static_cast<size_t>(Pick(1500, 9000))
                   : dice < 60                      ? static_cast<size_t>(Pick(0, 30))
                                                    : static_cast<size_t>(Pick(100, 1200));
        if (keyLength + n > kLargestEntry) n = kLargestEntry - keyLength;
        return Filler(n);
    }

    std::string OrdinalKey(uint32_t ordinal) {
        char head[16];
        std::snprintf(head, sizeof head, "%05u", static_cast<unsigned>(ordinal));
        return head;
    }

    void Insert(uint32_t ordinal) {
        std::string k = NewKey(ordinal);
        if (model_.count(k)) return;
        std::string v = NewPayload(k.size());
        trail_ << "insert " << k.substr(0, 5) << " key " << k.size() << " payload " << v.size() << "\n";
        InsertEntry(station_->get(), E(k, v));
        model_[k] = v;
        ++operations_;
    }

    void Delete(const std::string& k) {
        trail_ << "delete " << k.substr(0, 5) << " key " << k.size() << "\n";
        Entry* e = FindEntry(station_->get(), E(k).get());
        if (e == nullptr) throw std::runtime_error("model key missing: " + k.substr(0, 5));
        DeleteEntry(station_->get(), e);
        model_.erase(k);
        ++operations_;
    }

    void Operate() {
        // Below its target size the tree mostly grows, above it mostly
        // shrinks, so every seed goes through both.
        const int grow = model_.size() < shape_.targetEntries ? 50 : 22;
        int dice = Pick(0, 99);
        if (model_.size() < 40 || dice < grow) {
            for (int n = Pick(1, 25); n > 0; --n) Insert(static_cast<uint32_t>(Pick(0, kOrdinals - 1)));
            return;
        }
        dice = Pick(0, 99);
        if (dice < 20) {
            auto it = model_.lower_bound(OrdinalKey(static_cast<uint32_t>(Pick(0, kOrdinals - 1))));
            if (it == model_.end()) it = model_.begin();
            Delete(it->first);
        } else if (dice < 50) {
            // A run of neighbours: whole leaves empty, then their parents.
            auto it = model_.lower_bound(OrdinalKey(static_cast<uint32_t>(Pick(0, kOrdinals - 1))));
            for (int n = Pick(3, 60); n > 0 && it != model_.end(); --n) {
                std::string k = (it++)->first;
                Delete(k);
            }
        } else if (dice < 60) {
            // A whole key range: subtrees at every level empty out.
            uint32_t low = static_cast<uint32_t>(Pick(0, kOrdinals - 1));
            uint32_t span = static_cast<uint32_t>(Pick(50, 1200));
            emptiedLow_ = low;
            emptiedHigh_ = low + span;
            auto it = model_.lower_bound(OrdinalKey(low));
            auto end = model_.lower_bound(OrdinalKey(low + span));
            while (it != end) {
                std::string k = (it++)->first;
                Delete(k);
            }
        } else if (dice < 80) {
            // Refill the range emptied last.
            for (int n = Pick(5, 40); n > 0; --n)
                Insert(static_cast<uint32_t>(Pick(static_cast<int>(emptiedLow_), static_cast<int>(emptiedHigh_))));
        } else {
            // The same ordinal with a new key length and payload: the leaf
            // and, when the key led its page, the separators above resize.
            auto it = model_.lower_bound(OrdinalKey(static_cast<uint32_t>(Pick(0, kOrdinals - 1))));
            if (it == model_.end()) return;
            std::string k = it->first;
            uint32_t ordinal = static_cast<uint32_t>(std::stoul(k.substr(0, 5)));
            Delete(k);
            Insert(ordinal);
        }
    }

    testing::AssertionResult Verify() {
        DataFile* f = station_->get();
        TreeReport tree = CheckTree(f);
        std::vector<std::string> cache = CheckCache(f);
        if (!tree.ok() || !cache.empty()) {
            testing::AssertionResult r = Fail();
            for (const std::string& p : tree.problems) r << "tree: " << p << "\n";
            for (const std::string& p : cache) r << "cache: " << p << "\n";
            return r;
        }
        if (tree.entries != model_.size() + 1)
            return Fail() << "tree holds " << tree.entries << " entries, model " << model_.size() + 1;
        auto it = model_.begin();
        EntryPtr key = E("");
        for (Entry* e = FindNextEntry(f, key.get()); e != nullptr; e = FindNextEntry(f, key.get()), ++it) {
            if (it == model_.end()) return Fail() << "tree has more entries than the model";
            if (KeyOf(e) != it->first) return Fail() << "key " << KeyOf(e).substr(0, 5) << " where model has " << it->first.substr(0, 5);
            if (PayloadOf(e) != it->second) return Fail() << "payload of " << it->first.substr(0, 5) << " differs";
            key = CopyEntryKey(e);
        }
        if (it != model_.end()) return Fail() << "tree lacks " << it->first.substr(0, 5);
        // The checker opens the file as a reader of its own, which waits for
        // this station's bracket to end. (A station that has just opened a
        // file its first commit never reached commits the empty tree here.)
        if (int r = EndAccess(f)) return Fail() << "end of access returned " << r;
        if (int check = CheckFileHeader(f->header, -1)) return Fail() << "region table: check " << check;
        IntegrityReport stored = CheckDataFileAt(path_.c_str(), nullptr);
        if (!stored.ok()) return Fail() << "stored file:\n" << Problems(stored);
        if (stored.entries != model_.size() + 1) return Fail() << "stored file holds " << stored.entries << " entries";
        return testing::AssertionSuccess();
    }

    static constexpr int kCrashPercent = 12;

    // A commit run by a station opened through a file system that either
    // drops every write after a chosen one (and, at random, the writes not
    // yet flushed), a crash: the file must then hold the state before the
    // commit, or the one after it once the commit point reached the disk,
    // and a new station continues from there; or fails one chosen write:
    // a failure before the commit point abandons the commit's changes, one
    // after it leaves the log for the station's next bracket to complete,
    // and the same station goes on.
    class CrashedCommit {
    public:
        explicit CrashedCommit(SlotStressRun& run) : run_(run), before_(run.model_) {
            run_.station_->Close();
            changeCountBefore_ = DiskHeader(run_.path_).changeCount;
            FaultPlan plan;
            crash_ = run_.Pick(0, 1) == 0;
            if (crash_) {
                plan.crashAfterWrite = run_.Pick(0, 150);
                plan.loseUnflushed = run_.Pick(0, 1) == 1;
                run_.trail_ << "crash after write " << plan.crashAfterWrite
                            << (plan.loseUnflushed ? ", unflushed lost" : "") << "\n";
            } else {
                plan.failWriteAt = run_.Pick(1, 150);
                run_.trail_ << "write " << plan.failWriteAt << " fails\n";
            }
            fault_ = std::make_unique<FaultFileSystem>(plan);
            scope_ = std::make_unique<ScopedFileSystem>(*fault_);
            run_.station_ = std::make_unique<Station>(run_.path_);
            if (run_.station_->openResult != 0) throw std::runtime_error("open under the fault failed");
        }
        ~CrashedCommit() {
            if (scope_) run_.station_->Vanish();
        }

        testing::AssertionResult Recover(int commitResult) {
            if (!crash_) {
                // The station's file stays open: only writes were at fault.
                scope_.reset();
                if (commitResult != 0) run_.model_ = before_;
                run_.trail_ << (commitResult != 0 ? "commit abandoned" : "commit done") << "\n";
                return testing::AssertionSuccess();
            }
            EndAccess(run_.station_->get());
            run_.station_->Vanish();
            scope_.reset();
            FileHeader disk = DiskHeader(run_.path_);
            const bool published = disk.changeCount > changeCountBefore_ || disk.logStart != disk.logEnd;
            if (!published) run_.model_ = before_;
            run_.trail_ << (published ? "commit point reached" : "commit point not reached") << "\n";
            // A reader sees the new state through a log still pending.
            IntegrityReport asReader = CheckDataFileAt(run_.path_.c_str(), nullptr);
            if (!asReader.ok()) return run_.Fail() << "reader after the crash:\n" << Problems(asReader);
            // A file whose first commit did not get through has no tree yet.
            const uint64_t expected = !published && changeCountBefore_ == 0 ? 0 : run_.model_.size() + 1;
            if (asReader.entries != expected)
                return run_.Fail() << "reader after the crash sees " << asReader.entries << " entries";
            run_.station_ = std::make_unique<Station>(run_.path_);
            if (run_.station_->openResult != 0) return run_.Fail() << "open after the crash " << run_.station_->openResult;
            return testing::AssertionSuccess();
        }

    private:
        SlotStressRun& run_;
        std::map<std::string, std::string> before_;
        int32_t changeCountBefore_ = 0;
        std::unique_ptr<FaultFileSystem> fault_;
        std::unique_ptr<ScopedFileSystem> scope_;
        bool crash_ = false;
    };

    Shape shape_;
    std::mt19937 rng_;
    std::string path_;
    std::unique_ptr<Station> station_;
    std::map<std::string, std::string> model_;
    std::ostringstream trail_;
    uint32_t emptiedLow_ = 0, emptiedHigh_ = 0;
    uint64_t operations_ = 0;
};

class SlotStress : public testing::TestWithParam<Shape> {};

// ZVL_TEST_SEEDS spreads more seeds over the shapes for a longer search;
// ZVL_TEST_FIRST_SEED starts them elsewhere (a failure names its seed).
TEST_P(SlotStress, SeededWorkloadsStaySound) {
    const Shape& shape = GetParam();
    const int seeds = SeedsPerCase(2, 3);
    const char* firstSeed = std::getenv("ZVL_TEST_FIRST_SEED");
    const uint32_t first = firstSeed != nullptr ? static_cast<uint32_t>(std::atoi(firstSeed)) : 1;
    TempDir dir;
    uint64_t operations = 0;
    for (int s = 0; s < seeds; ++s) {
        uint32_t seed = first + static_cast<uint32_t>(s);
        SlotStressRun run(shape, seed, dir.File("stress.dat"));
        ASSERT_TRUE(run.Run()) << shape.name << " seed " << seed;
        operations += run.operations();
    }
    RecordProperty("operations", std::to_string(operations));
}

INSTANTIATE_TEST_SUITE_P(Shapes, SlotStress,
                         testing::Values(Shape{"long keys", 70, 15, 5, 300, 6, 60}, Shape{"big payloads", 8, 25, 35, 250, 6, 60},
                                         Shape{"long batches", 30, 30, 15, 600, 60, 25},
                                         Shape{"deep", 85, 10, 3, 1200, 30, 20}),
                         [](const testing::TestParamInfo<Shape>& param) {
                             std::string n = param.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace zvl::test

namespace zvl::test {
namespace {

// The largest pages: a key becomes a separator, and the leftmost interior
// pages, the root among them, hold the empty separator beside it. Two
// entries whose second key is too long for that (13 + 9 + 9 + key length
// above 15094) cannot be stored: the insert is an internal error, where
// root splits would otherwise pile up without end. One byte less stores
// and commits.
TEST(LargestPages, AKeyTooLongToSitBesideTheEmptySeparatorIsRefused) {
    struct Case {
        uint32_t keyLength;
        std::string fatal;
    };
    const Case cases[] = {{15063, ""}, {15064, ErrorText(1354)}, {15072, ErrorText(1354)}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.File("long.dat");
        WriteWholeFile(path, "");
        Station s(path);
        ASSERT_EQ(s.openResult, 0);
        std::string text = FatalTextOf([&] {
            for (char first : {'a', 'b'}) {
                std::string key(c.keyLength, first);
                for (size_t i = 1; i < key.size(); ++i) key[i] = static_cast<char>('a' + (i * 7) % 26);
                InsertEntry(s.get(), E(key));
            }
            ASSERT_EQ(CommitDataFile(s.get()), 0);
        });
        EXPECT_EQ(text, c.fatal) << c.keyLength;
        if (!c.fatal.empty()) {
            s.Vanish();
            continue;
        }
        EXPECT_TRUE(CheckTree(s.get()).ok());
        EndAccess(s.get());
        s.Close();
        IntegrityReport r = CheckDataFileAt(path.c_str(), nullptr);
        EXPECT_TRUE(r.ok()) << Problems(r);
        EXPECT_EQ(r.entries, 3u) << c.keyLength;
    }
}

}  // namespace
}  // namespace zvl::test
