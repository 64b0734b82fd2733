// The runs of a key build: the stack of runs that merges groups of them to keep few open, against a
// stable sort of all its entries; and key builds through ZARVELIN with few
// runs open, which must end as with one run per batch, leave no run file
// behind (nor the stale ones of a build that stopped) and end cleanly when a
// run cannot be written or read, an index key's count matching its entries.
#include "build_runs.h"
#include "driver_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "build_key.h"
#include "driver.h"
#include "entry_layout.h"
#include "file_system.h"
#include "key_value.h"
#include "os_errors.h"
#include "table_entries.h"
#include "table_test_support.h"
#include "tsrun_os_open.h"

namespace zvl {
namespace {

bool IsRunPath(const char* path) { return std::strstr(path, ".zvr") != nullptr; }

// Forwards to the POSIX file system and watches the run files: how many are
// open at most, how many were opened, how many writes they took; the write
// numbered failRunWrite (from 1; 0 none) fails as on a full disk, and the
// read numbered failRunRead as on a failing drive.
class RunWatch final : public ForwardingFileSystem {
public:
    RunWatch() : ForwardingFileSystem(DefaultFileSystem()) {}
    int64_t failRunWrite = 0, failRunRead = 0;
    std::string sought;  // bytes looked for in what the runs are given to write
    bool found = false;

    size_t most() const { return most_; }
    size_t opened() const { return opened_; }
    int64_t runWrites() const { return runWrites_; }
    int64_t runReads() const { return runReads_; }

    int Open(const char* path, uint32_t mode, int* fd) override {
        const int e = base().Open(path, mode, fd);
        if (e == 0 && IsRunPath(path)) {
            open_.insert(*fd);
            ++opened_;
            most_ = std::max(most_, open_.size());
        }
        return e;
    }
    int Pwrite(int fd, const void* buffer, size_t length, int64_t offset, size_t* done) override {
        if (open_.count(fd) != 0 && ++runWrites_ == failRunWrite) {
            *done = 0;
            return ENOSPC;
        }
        if (open_.count(fd) != 0 && !sought.empty()) {
            const std::string_view written(static_cast<const char*>(buffer), length);
            found = found || written.find(sought) != std::string_view::npos;
        }
        return base().Pwrite(fd, buffer, length, offset, done);
    }
    int Pread(int fd, void* buffer, size_t length, int64_t offset, size_t* done) override {
        if (open_.count(fd) != 0 && ++runReads_ == failRunRead) {
            *done = 0;
            return EIO;
        }
        return base().Pread(fd, buffer, length, offset, done);
    }
    int Close(int fd) override {
        open_.erase(fd);
        return base().Close(fd);
    }

private:
    std::set<int> open_;
    size_t most_ = 0, opened_ = 0;
    int64_t runWrites_ = 0, runReads_ = 0;
};

// Builds in its scope keep at most `limit` runs open.
class RunLimit {
public:
    explicit RunLimit(size_t limit) : previous_(SetOpenRunLimitForTesting(limit)) {}
    ~RunLimit() { SetOpenRunLimitForTesting(previous_); }
    RunLimit(const RunLimit&) = delete;
    RunLimit& operator=(const RunLimit&) = delete;

private:
    size_t previous_;
};

size_t RunFilesIn(const std::string& dir) {
    size_t n = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir))
        if (IsRunPath(item.path().filename().c_str())) ++n;
    return n;
}

std::string KeyOf(const Entry* e) { return std::string(reinterpret_cast<const char*>(e->bytes()), e->keyLength); }
std::string PayloadOf(const Entry* e) {
    return std::string(reinterpret_cast<const char*>(e->payload()), e->payloadLength());
}

// Batches of a few entries each, with keys from a small set so that equal
// keys meet within and across batches; the payload tells the entries apart.
// Through the stack and its merges they must come out as a stable sort of
// all of them in batch order would give them, however the stack grouped
// its runs (whether it expected the right number of batches, none, too few
// or too many), with never more than the limit of runs open.
TEST(BuildRuns, AStackOfRunsMergesInBatchOrderWithFewOpen) {
    struct Case {
        size_t limit;
        int batches;
        uint32_t expected;
    } cases[] = {{3, 1, 1},  {3, 2, 0},   {3, 3, 3},     {3, 40, 40},          {3, 40, 0},
                 {4, 200, 0}, {4, 200, 60}, {5, 7, 7},     {5, 30, 90},          {8, 150, 150},
                 {8, 11, 11}, {8, 11, 9},   {kMaxOpenRuns, 70, 70}, {kMaxOpenRuns, 70, 0}};
    std::mt19937 rng(17);
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", " + std::to_string(c.batches) + " batches, " +
                     std::to_string(c.expected) + " expected");
        test::TempDir dir;
        RunWatch watch;
        ScopedFileSystem scoped(watch);
        std::vector<std::pair<std::string, std::string>> all;  // key, payload in batch order
        {
            RunStack stack(dir.path() + "/table", nullptr, c.limit, c.expected);
            std::string first;
            size_t shared = 0;
            for (int b = 0; b < c.batches; ++b) {
                std::vector<std::pair<std::string, std::string>> batch;
                const int n = static_cast<int>(rng() % 7);  // empty batches too
                for (int i = 0; i < n; ++i) {
                    // A long common start, as the table id, key number and
                    // the leading words of the values give.
                    std::string key = "\x01\x02\x03\x04\x05the same start " + std::string(1, char('a' + rng() % 6));
                    if (rng() % 3 == 0) key += std::string(rng() % 12, 'x');
                    batch.push_back({key, std::to_string(b) + "/" + std::to_string(i)});
                }
                std::stable_sort(batch.begin(), batch.end(),
                                 [](const auto& x, const auto& y) { return x.first < y.first; });
                std::vector<EntryPtr> sorted;
                for (const auto& [key, payload] : batch) {
                    if (first.empty()) {
                        first = key;
                        shared = key.size();
                    }
                    shared = CommonBytes(reinterpret_cast<const uint8_t*>(first.data()),
                                         reinterpret_cast<const uint8_t*>(key.data()), std::min(shared, key.size()));
                    sorted.push_back(MakeEntry(key.data(), static_cast<uint32_t>(key.size()), payload.data(),
                                               static_cast<uint32_t>(payload.size())));
                    all.push_back({key, payload});
                }
                ASSERT_EQ(stack.Add(sorted, shared, b + 1 < c.batches), 0);
                ASSERT_LT(stack.size(), c.limit);
                ASSERT_EQ(RunFilesIn(dir.path()), stack.size());
            }
            std::stable_sort(all.begin(), all.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            std::unique_ptr<RunMerge> merge = stack.MergeAll(shared);
            int32_t error = 0;
            size_t at = 0;
            for (EntryPtr e = merge->Next(&error); e; e = merge->Next(&error), ++at) {
                ASSERT_LT(at, all.size());
                ASSERT_EQ(KeyOf(e.get()), all[at].first) << at;
                ASSERT_EQ(PayloadOf(e.get()), all[at].second) << at;
            }
            EXPECT_EQ(error, 0);
            EXPECT_EQ(at, all.size());
            EXPECT_LE(watch.most(), c.limit);
            // A stack within its limit never merges before the end.
            if (static_cast<size_t>(c.batches) < c.limit) {
                EXPECT_EQ(stack.made(), static_cast<uint32_t>(c.batches));
            } else {
                EXPECT_GT(stack.made(), static_cast<uint32_t>(c.batches));
            }
        }
        EXPECT_EQ(RunFilesIn(dir.path()), 0u);
    }
}

// A table of eight batches of a wide unique key, whose codes repeat within a
// batch, in the next one and several batches on.
constexpr uint32_t kCodeWidth = 1000;  // BuildBatchSize(1000) = 961 records a batch

// owner: the owner password, empty for none; keyAttributes: the key's
// (unique by default).
void DeclareWide(test::File& f, const char* owner = "", uint32_t keyAttributes = 0) {
    if (*owner != '\0') f.table().raw().owner = {owner, static_cast<uint32_t>(std::strlen(owner))};
    test::FieldListBytes fl;
    fl.Text(0, "R:CODE", kCodeWidth).Scalar(kCodeWidth, "R:N", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, kCodeWidth + 4);
    f.table().AddKey("R:KEYCODE", keyAttributes, {1});
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

struct WideTable {
    std::map<std::string, int> lowest;  // code -> the first record's N
    uint32_t firstDuplicate = 0;        // record number
};

void MakeWideTable(const std::string& path, int records, WideTable* table, const char* owner = "",
                   uint32_t keyAttributes = 0) {
    const int batch = static_cast<int>(BuildBatchSize(kCodeWidth));
    auto codeOf = [&](int i) {
        if (i % 211 == 3 && i >= 5 * batch) i -= 4 * batch + 7;  // several batches back
        if (i % 97 == 1 && i >= batch) i -= batch - 2;           // mostly the batch before
        if (i % 89 == 0 && i >= 40) i -= 30;                     // mostly the same batch
        return "code" + std::to_string(100000 + (i * 7919) % 100003);  // not in record order
    };
    test::File f(path);
    DeclareWide(f, owner, keyAttributes);
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
    ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
    for (int i = 0; i < records; ++i) {
        f.SetText(0, kCodeWidth, codeOf(i));
        f.SetLong(kCodeWidth, i);
        ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
        const uint32_t number = IdNumber(f.table().handle()->currentId);
        if (!table->lowest.emplace(codeOf(i), i).second && table->firstDuplicate == 0) table->firstDuplicate = number;
    }
    ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
}

// BUILDKEY of the table; then the key must hold each code once, with its
// first record, and stay incomplete from the first repeat.
void ExpectBuiltKey(const std::string& path, const WideTable& table, const char* owner = "") {
    test::File f(path);
    DeclareWide(f, owner);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
    EXPECT_EQ(f.Run(ZVL_OP_BUILDKEY, f.Key(0)), 40);
    f.Run(ZVL_OP_KEYRECORDS, f.Key(0));
    EXPECT_EQ(f.result(), static_cast<intptr_t>(table.lowest.size()));
    RecordCount count{};
    ASSERT_TRUE(ReadRecordCount(*f.table().handle(), 0, &count));
    EXPECT_EQ(count.buildFrom, table.firstDuplicate);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
    auto expected = table.lowest.begin();
    while (f.Run(ZVL_OP_NEXT) == 0) {
        ASSERT_NE(expected, table.lowest.end());
        ASSERT_EQ(f.Text(0, kCodeWidth), expected->first);
        ASSERT_EQ(f.Long(kCodeWidth), expected->second);
        ++expected;
    }
    EXPECT_EQ(expected, table.lowest.end());
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
}

class WideBuild : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MakeWideTable(path, 7 * static_cast<int>(BuildBatchSize(kCodeWidth)) + 100, &table));
        ASSERT_NE(table.firstDuplicate, 0u);
        std::filesystem::copy_file(path + ".ZVL", pristine);
    }
    void Restore() {
        std::filesystem::copy_file(pristine, path + ".ZVL", std::filesystem::copy_options::overwrite_existing);
    }

    test::TempDir dir;
    const std::string path = dir.File("WIDE");
    const std::string pristine = dir.File("pristine");
    WideTable table;
};

TEST_F(WideBuild, FewRunsOpenBuildTheSameKeyAsOneRunPerBatch) {
    for (size_t limit : {size_t{0}, size_t{3}, size_t{4}, size_t{6}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Restore();
        RunLimit runLimit(limit);
        RunWatch watch;
        {
            ScopedFileSystem scoped(watch);
            ASSERT_NO_FATAL_FAILURE(ExpectBuiltKey(path, table));
        }
        if (limit == 0) {
            EXPECT_EQ(watch.opened(), 8u);  // a run for each batch, merged once at the end
        } else {
            EXPECT_LE(watch.most(), limit);
            EXPECT_GT(watch.opened(), 8u);  // and runs made by merges
        }
        EXPECT_EQ(RunFilesIn(dir.path()), 0u);
        test::ExpectIntact(path + ".ZVL");
    }
}

// Failing the first write of a run, one halfway through and the last, and
// the same for the reads (the merges on the way read runs too): the build
// ends with the error instead of ending the program (a write fails before
// the key changed, so its count and build-from number stay), the runs are
// gone, the file is sound, and the next build completes the key.
TEST_F(WideBuild, ARunThatCannotBeWrittenOrReadEndsTheBuildAndLeavesNoRunBehind) {
    RunLimit runLimit(3);
    int64_t writes = 0, reads = 0;
    {
        RunWatch watch;
        ScopedFileSystem scoped(watch);
        ASSERT_NO_FATAL_FAILURE(ExpectBuiltKey(path, table));
        writes = watch.runWrites();
        reads = watch.runReads();
    }
    ASSERT_GT(writes, 10);
    ASSERT_GT(reads, 10);
    struct Fault {
        bool read;
        int64_t at;
    };
    std::vector<Fault> faults;
    for (int64_t k : {int64_t{1}, writes / 2, writes}) faults.push_back({false, k});
    for (int64_t k : {int64_t{1}, reads / 2, reads}) faults.push_back({true, k});
    test::FatalThrows fatal;
    for (const Fault& fault : faults) {
        SCOPED_TRACE(std::string("run ") + (fault.read ? "read " : "write ") + std::to_string(fault.at) + " of " +
                     std::to_string(fault.read ? reads : writes) + " fails");
        Restore();
        {
            RunWatch watch;
            (fault.read ? watch.failRunRead : watch.failRunWrite) = fault.at;
            ScopedFileSystem scoped(watch);
            test::File f(path);
            DeclareWide(f);
            ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
            RecordCount before{}, after{};
            ASSERT_TRUE(ReadRecordCount(*f.table().handle(), 0, &before));
            const int32_t e = f.Run(ZVL_OP_BUILDKEY, f.Key(0));
            if (fault.read) {
                EXPECT_EQ(e, TES_OS_GENERAL_FAILURE);
            } else {
                EXPECT_EQ(e, kOsDiskFull);
                ASSERT_TRUE(ReadRecordCount(*f.table().handle(), 0, &after));
                EXPECT_EQ(after.buildFrom, before.buildFrom);
                EXPECT_EQ(after.entries, before.entries);
            }
            ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
        }
        EXPECT_EQ(RunFilesIn(dir.path()), 0u);
        test::ExpectIntact(path + ".ZVL");
        ASSERT_NO_FATAL_FAILURE(ExpectBuiltKey(path, table));
    }
}

// A build that stopped left runs 0 to 11; another build holds run 10 open.
// The next build takes over the names it needs (0 to 7), removes the stale
// ones after them and leaves the held one alone.
TEST_F(WideBuild, ABuildRemovesTheRunsAStoppedBuildLeftButNotOneHeld) {
    for (int n = 0; n < 12; ++n) std::ofstream(path + ".ZVL.zvr" + std::to_string(n)) << "left by a stopped build";
    OsFile held;
    InitOsFile(&held);
    ASSERT_EQ(OpenOsFile(&held, (path + ".ZVL.zvr10").c_str(), kModeCreate, nullptr), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectBuiltKey(path, table));
    EXPECT_EQ(RunFilesIn(dir.path()), 1u);
    EXPECT_TRUE(std::filesystem::exists(path + ".ZVL.zvr10"));
    CloseOsFile(&held);
}

// An index key of wide values over two batches, whose build goes through
// sorted runs on disk: a build that restarts after a change drops the key's
// entries from its start first, so a run that cannot be written must still
// leave the key's count telling how many entries it holds.
constexpr int kWideIndexRecords = 1000;  // two batches of kCodeWidth
constexpr uint32_t kWideIndex = ZVL_KEY_INDEX | ZVL_KEY_DUPLICATES;

void DeclareWideIndex(test::File& f) { DeclareWide(f, "", kWideIndex); }

// The records, the index key built over all of them, then the first
// record's code changed: the key is incomplete from that record on.
void MakeWideIndexed(const std::string& path) {
    WideTable table;
    ASSERT_NO_FATAL_FAILURE(MakeWideTable(path, kWideIndexRecords, &table, "", kWideIndex));
    test::File f(path);
    DeclareWideIndex(f);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
    ASSERT_EQ(f.Run(ZVL_OP_BUILDKEY, f.Key(0)), 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_NEXT), 0);
    f.SetText(0, kCodeWidth, "changed");
    ASSERT_EQ(f.Run(ZVL_OP_PUT), 0);
    RecordCount count{};
    ASSERT_TRUE(ReadRecordCount(*f.table().handle(), 0, &count));
    ASSERT_NE(count.buildFrom, 0u);
    ASSERT_EQ(count.entries, static_cast<uint32_t>(kWideIndexRecords));
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
}

// The key's count against its entries, in order; whether it is complete.
bool ExpectWideKeyConsistent(const std::string& path) {
    test::File f(path);
    DeclareWideIndex(f);
    EXPECT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    RecordCount count{};
    EXPECT_TRUE(ReadRecordCount(*f.table().handle(), 0, &count));
    EXPECT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
    uint32_t entries = 0;
    std::string last;
    while (f.Run(ZVL_OP_NEXT) == 0) {
        const std::string code = f.Text(0, kCodeWidth);
        EXPECT_LE(last, code);
        last = code;
        ++entries;
    }
    EXPECT_EQ(count.entries, entries) << "the index key's count against its entries";
    if (count.buildFrom == 0) {
        EXPECT_EQ(entries, static_cast<uint32_t>(kWideIndexRecords));
    }
    EXPECT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    return count.buildFrom == 0;
}

TEST(WideIndexBuild, ARunThatCannotBeWrittenLeavesTheKeysCountMatchingItsEntries) {
    test::TempDir dir;
    const std::string path = dir.File("WIDE");
    ASSERT_NO_FATAL_FAILURE(MakeWideIndexed(path));
    const std::string pristine = dir.File("pristine");
    std::filesystem::copy_file(path + ".ZVL", pristine);
    // BUILDKEY of the open FILE; the end-of-operation flush commits what
    // the build left.
    auto build = [&](RunWatch* fs) {
        test::File f(path);
        DeclareWideIndex(f);
        EXPECT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
        int32_t e;
        {
            ScopedFileSystem scoped(*fs);
            e = f.Run(ZVL_OP_BUILDKEY, f.Key(0));
        }
        EXPECT_EQ(f.Run(ZVL_OP_CLOSE), 0);
        return e;
    };
    RunWatch counting;
    ASSERT_EQ(build(&counting), 0);
    EXPECT_TRUE(ExpectWideKeyConsistent(path));
    const int64_t writes = counting.runWrites();
    ASSERT_GT(writes, 2);
    test::FatalThrows fatal;
    for (int64_t k : {int64_t{1}, writes / 2, writes}) {
        SCOPED_TRACE("run write " + std::to_string(k) + " of " + std::to_string(writes) + " fails");
        std::filesystem::copy_file(pristine, path + ".ZVL", std::filesystem::copy_options::overwrite_existing);
        RunWatch failing;
        failing.failRunWrite = k;
        EXPECT_EQ(build(&failing), kOsDiskFull);
        test::ExpectIntact(path + ".ZVL");
        EXPECT_FALSE(ExpectWideKeyConsistent(path));
        RunWatch none;
        EXPECT_EQ(build(&none), 0) << "the repeat";
        EXPECT_TRUE(ExpectWideKeyConsistent(path)) << "the repeat";
        if (::testing::Test::HasFailure()) return;
    }
}

// The runs of a table with an owner password are enciphered as its data
// file is: no key value reaches them in the clear (a build that stops
// leaves its runs on disk). Without one they are plain.
TEST(BuildRunsOfATable, AreEncipheredWithTheDataFilesKey) {
    for (const char* owner : {"", "secret"}) {
        SCOPED_TRACE(*owner == '\0' ? "no owner" : "an owner password");
        test::TempDir dir;
        const std::string path = dir.File("WIDE");
        WideTable table;
        const int records = 2 * static_cast<int>(BuildBatchSize(kCodeWidth)) + 10;
        ASSERT_NO_FATAL_FAILURE(MakeWideTable(path, records, &table, owner));
        ASSERT_NE(table.firstDuplicate, 0u);
        RunWatch watch;
        {
            // What every value of the key begins with, as the key holds it.
            test::File f(path);
            DeclareWide(f, owner);
            ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
            f.SetText(0, kCodeWidth, "code1");
            const KeyInfo& key = f.table().handle()->keys[0];
            std::string value(KeyValueLength(key), '\0');
            EncodeKeyValue(key, reinterpret_cast<uint8_t*>(value.data()), f.table().handle()->record);
            watch.sought = value.substr(0, 5);
            ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
        }
        {
            ScopedFileSystem scoped(watch);
            ASSERT_NO_FATAL_FAILURE(ExpectBuiltKey(path, table, owner));
        }
        EXPECT_EQ(watch.opened(), 3u);
        EXPECT_EQ(watch.found, *owner == '\0');
        EXPECT_EQ(RunFilesIn(dir.path()), 0u);
    }
}

}  // namespace
}  // namespace zvl
