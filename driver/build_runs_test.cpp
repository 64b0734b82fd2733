// The pieces of a build's runs: the sort of a batch by its leading key bytes
// against a stable comparison sort; a run written and read back with
// entries of every size, which must outlive the run they were read from;
// the stack of runs that merges groups of them to keep few open, against a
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

TEST(BuildRuns, SortByBytesIsAStableSortByBytes) {
    std::mt19937_64 rng(5);
    // Each case: item count, and for each of the eight bytes (least
    // significant first) how many values it takes (1: all alike, so the
    // pass is skipped).
    struct Case {
        size_t count;
        int values[8];
    } cases[] = {
        {0, {256, 256, 256, 256, 256, 256, 256, 256}},
        {1, {256, 256, 256, 256, 256, 256, 256, 256}},
        {2, {2, 1, 1, 1, 1, 1, 1, 2}},
        {5000, {256, 256, 256, 256, 256, 256, 256, 256}},
        {5000, {1, 1, 1, 1, 1, 1, 1, 1}},
        {5000, {3, 1, 2, 1, 256, 1, 1, 4}},
        {20000, {1, 1, 1, 1, 10, 10, 10, 10}},
        {20000, {256, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<RunSortItem> items(c.count);
        for (size_t i = 0; i < c.count; ++i) {
            uint64_t bytes = 0;
            for (int b = 7; b >= 0; --b) bytes = bytes << 8 | (0x30 + rng() % static_cast<uint64_t>(c.values[b])) % 256;
            items[i] = RunSortItem{bytes, static_cast<uint32_t>(i)};
        }
        std::vector<RunSortItem> expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const RunSortItem& a, const RunSortItem& b) { return a.bytes < b.bytes; });
        SortByBytes(items);
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(items[i].bytes, expected[i].bytes) << "count " << c.count << " at " << i;
            ASSERT_EQ(items[i].at, expected[i].at) << "count " << c.count << " at " << i;
        }
    }
}

TEST(BuildRuns, EntriesReadBackOutliveTheirRun) {
    test::TempDir dir;
    std::mt19937 rng(9);
    // Sizes from empty to the largest entry, so that blocks hold many
    // entries, one, or end with no room for the next.
    std::vector<std::string> keys, payloads;
    for (int i = 0; i < 3000; ++i) {
        const uint32_t total = i % 500 == 7 ? kMaxEntryBytes - static_cast<uint32_t>(i % 3) : static_cast<uint32_t>(rng() % 300);
        const uint32_t keyLength = total == 0 ? 0 : static_cast<uint32_t>(rng() % (total + 1));
        std::string bytes(total, '\0');
        for (char& ch : bytes) ch = static_cast<char>(rng());
        keys.push_back(bytes.substr(0, keyLength));
        payloads.push_back(bytes.substr(keyLength));
    }
    std::vector<EntryPtr> back;
    {
        RunFile run;
        uint32_t name = 0;
        ASSERT_EQ(run.Create(dir.path() + "/table", &name), 0);
        for (size_t i = 0; i < keys.size(); ++i) {
            EntryPtr e = MakeEntry(keys[i].data(), static_cast<uint32_t>(keys[i].size()), payloads[i].data(),
                                   static_cast<uint32_t>(payloads[i].size()));
            run.Append(e.get());
        }
        ASSERT_EQ(run.Finish(), 0);
        int32_t error = 0;
        for (EntryPtr e = run.Next(&error); e; e = run.Next(&error)) back.push_back(std::move(e));
        ASSERT_EQ(error, 0);
    }
    // Freed in an order unlike the one they were read in, after the run.
    ASSERT_EQ(back.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const Entry* e = back[i].get();
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(e->bytes()), e->keyLength), keys[i]) << i;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(e->payload()), e->payloadLength()), payloads[i]) << i;
    }
    for (size_t i = 0; i < back.size(); i += 2) back[i].reset();
    for (size_t i = back.size(); i-- > 0;) back[i].reset();
}

// Each case a sequence of entries (key, payload) against the one before:
// sharing nothing, some of it, all of it, all of itself, the same bytes with
// another key length; lengths whose numbers take one, two and three digits.
TEST(BuildRuns, EntriesSharingNoneSomeOrAllOfTheOneBeforeReadBackWhole) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    const std::string big(15000, 'k');
    const std::string most(kMaxEntryBytes, 'm');
    Entries sorted;  // a key's entries: a long common start, then the values padded with spaces
    for (int i = 0; i < 300; ++i) {
        std::string value = "sermon on the mount " + std::to_string(1000 + i * 7);
        value.resize(40, ' ');
        sorted.push_back({"\x01\x02\x03\x04\x05" + value, std::string("\0\0\x01", 3) + char(i)});
    }
    const Entries cases[] = {
        {{"", ""}, {"", ""}, {"a", ""}},
        {{"abc", "1234"}, {"abc", "1234"}},
        {{"abc", "12"}, {"abc", "1234"}},
        {{"abc", "1234"}, {"abc", "12"}, {"ab", ""}},
        {{"abcd", "ef"}, {"ab", "cdef"}, {"abcdef", ""}, {"", "abcdef"}},
        {{"x", "p"}, {"y", "p"}, {"", "q"}},
        {{"", ""}, {big + "a", "pp"}, {big + "b", "pp"}, {big + "b", "pq"}, {"", ""}},
        {{most, ""}, {most.substr(0, kMaxEntryBytes - 1) + "n", ""}, {"q", ""}, {"", most}},
        sorted,
    };
    for (const Entries& entries : cases) {
        SCOPED_TRACE(std::to_string(entries.size()) + " entries from \"" + entries[0].first.substr(0, 8) + "\"");
        test::TempDir dir;
        RunFile run;
        uint32_t name = 0;
        ASSERT_EQ(run.Create(dir.path() + "/table", &name), 0);
        size_t bytes = 0;
        for (const auto& [key, payload] : entries) {
            EntryPtr e = MakeEntry(key.data(), static_cast<uint32_t>(key.size()), payload.data(),
                                   static_cast<uint32_t>(payload.size()));
            run.Append(e.get());
            bytes += key.size() + payload.size();
        }
        ASSERT_EQ(run.Finish(), 0);
        const auto fileBytes = std::filesystem::file_size(run.path());
        int32_t error = 0;
        size_t at = 0;
        for (EntryPtr e = run.Next(&error); e; e = run.Next(&error), ++at) {
            ASSERT_LT(at, entries.size());
            ASSERT_EQ(KeyOf(e.get()), entries[at].first) << at;
            ASSERT_EQ(PayloadOf(e.get()), entries[at].second) << at;
        }
        EXPECT_EQ(error, 0);
        EXPECT_EQ(at, entries.size());
        // What entries share with the one before takes no room.
        if (&entries == &cases[std::size(cases) - 1]) {
            EXPECT_LT(fileBytes, bytes / 2);
        }
    }
}

// Fills a new run with entries that share nothing, so that it holds
// exactly `length` (at least 2) bytes: an entry of t bytes takes t and a
// head of 2 (t < 64), 3 (t < 8192) or 4.
void FillRunToLength(RunFile& run, size_t length) {
    auto head = [](size_t t) -> size_t { return t < 64 ? 2 : t < 8192 ? 3 : 4; };
    char fill = 'p';
    while (length > 0) {
        size_t t = std::min<size_t>(8000, length / 2);  // when no one entry takes the rest
        for (size_t h = 2; h <= 4; ++h)
            if (length >= h && head(length - h) == h && length - h <= kMaxEntryBytes) t = length - h;
        const std::string payload(t, fill);
        fill = fill == 'p' ? 'q' : 'p';
        EntryPtr e = MakeEntry("", 0, payload.data(), static_cast<uint32_t>(t));
        run.Append(e.get());
        length -= t + head(t);
    }
}

// Runs whose bytes were changed on disk into each way of not adding up; the
// entries before the fault are read, then the run is refused. Each run is
// exactly as long as its bytes: a head or rest that runs past them must be
// refused, not completed from the zeros that pad the file's last block
// (which would read as more entries).
TEST(BuildRuns, ARunThatDoesNotAddUpIsRefusedWithoutReadingPastIt) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t filler;  // bytes 'z' after them
        size_t whole;   // entries read before the fault
        bool damaged;
    } cases[] = {
        {"two whole entries", {0x00, 0x06, 'a', 'b', 'c', 0x02, 0x02, 'x'}, 0, 2, false},
        {"a key length kept from the entry before", {0x00, 0x07, 0x02, 'a', 'b', 'c', 0x03, 0x00}, 0, 2, false},
        {"a largest entry", {0x00, 0xEA, 0xEB, 0x01}, kMaxEntryBytes, 1, false},
        {"a head cut off by the end", {0x00, 0x06, 'a', 'b', 'c', 0x02}, 0, 1, true},
        {"a number cut off by the end", {0x00, 0x06, 'a', 'b', 'c', 0x82}, 0, 1, true},
        {"a shared count of three digits", {0x80, 0x80, 0x00, 0x02, 'a'}, 0, 0, true},
        {"a rest of four digits", {0x00, 0x82, 0x80, 0x80, 0x00, 'a'}, 0, 0, true},
        {"a key length of three digits", {0x00, 0x03, 0x81, 0x80, 0x00, 'a'}, 0, 0, true},
        {"a key length missing", {0x00, 0x01}, 0, 0, true},
        {"a first entry sharing bytes", {0x01, 0x02, 'a'}, 0, 0, true},
        {"more shared than the entry before has", {0x00, 0x06, 'a', 'b', 'c', 0x04, 0x00}, 0, 1, true},
        {"a rest past the end", {0x00, 0x0A, 'a', 'b'}, 0, 0, true},
        {"a key longer than its entry", {0x00, 0x03, 0x05, 'a'}, 0, 0, true},
        {"an entry over the largest", {0x00, 0xEC, 0xEB, 0x01}, kMaxEntryBytes + 1, 0, true},
        {"shared and rest over the largest", {0x00, 0x06, 'a', 'b', 'c', 0x03, 0xE6, 0xEB, 0x01}, kMaxEntryBytes - 2, 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        RunFile run;
        uint32_t name = 0;
        ASSERT_EQ(run.Create(dir.path() + "/table", &name), 0);
        std::string bytes(c.bytes.begin(), c.bytes.end());
        bytes.append(c.filler, 'z');
        FillRunToLength(run, bytes.size());
        ASSERT_EQ(run.Finish(), 0);
        ASSERT_EQ(std::filesystem::file_size(run.path()), (bytes.size() + 63) / 64 * 64);
        {
            std::fstream f(run.path(), std::ios::in | std::ios::out | std::ios::binary);
            f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            ASSERT_TRUE(f.good());
        }
        int32_t error = 0;
        size_t whole = 0;
        for (EntryPtr back = run.Next(&error); back; back = run.Next(&error)) ++whole;
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(error, c.damaged ? kRunDamaged : 0);
    }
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
