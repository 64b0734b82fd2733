// Sorted runs: the sorts by leading key bytes against stable comparison
// sorts; a run written and read back with entries of every size, which
// must outlive the run they were read from; entries sharing none, some or
// all of the one before; and runs whose bytes do not add up, refused
// without reading past them.
#include "run_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "os_file_test_support.h"

namespace zvl {
namespace {

std::string KeyOf(const Entry* e) { return std::string(reinterpret_cast<const char*>(e->bytes()), e->keyLength); }
std::string PayloadOf(const Entry* e) {
    return std::string(reinterpret_cast<const char*>(e->payload()), e->payloadLength());
}

TEST(RunFile, SortByBytesIsAStableSortByBytes) {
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

TEST(RunFile, EntriesReadBackOutliveTheirRun) {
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
TEST(RunFile, EntriesSharingNoneSomeOrAllOfTheOneBeforeReadBackWhole) {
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
TEST(RunFile, ARunThatDoesNotAddUpIsRefusedWithoutReadingPastIt) {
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

// Keys from a small alphabet behind a common start, so that many tie in
// their eight bytes after it and many are equal; shorter keys than the
// shared start plus eight bytes too; the shared bytes the sort is told are
// at most those the keys share. The payload numbers the entries, so that
// the order of equal keys shows.
TEST(RunFile, SortEntriesByKeyIsAStableSortByKey) {
    std::mt19937 rng(23);
    struct Case {
        size_t count;
        std::string start;  // every key begins with it
        int letters;        // values of each byte after it
        int longest;        // bytes after the start, at most
        size_t shared;      // what the sort is told the keys share
    } cases[] = {
        {0, "", 4, 3, 0},          {1, "ab", 4, 3, 2},         {2, "", 2, 1, 0},
        {3000, "", 256, 12, 0},    {3000, "\x01\x02\x03\x04\x05", 3, 14, 5},
        {3000, "sermon ", 2, 10, 7}, {3000, "sermon ", 26, 20, 3}, {3000, "x", 1, 9, 1},
        // Larger than the processor's cache, so that the sort splits by
        // bytes: many values a byte, few (a byte all share is passed over),
        // keys that end where others go on, and runs of one letter of
        // growing lengths, which split off a few at every byte.
        {60000, "", 256, 12, 0},   {60000, "\x01\x02\x03\x04\x05", 3, 14, 5}, {60000, "sermon ", 10, 6, 0},
        {60000, "x", 1, 40, 0},    {60000, "ab", 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " keys after \"" + c.start + "\"");
        std::vector<EntryPtr> entries;
        std::vector<std::pair<std::string, std::string>> expected;
        for (size_t i = 0; i < c.count; ++i) {
            std::string key = c.start;
            const int n = static_cast<int>(rng() % static_cast<unsigned>(c.longest + 1));
            for (int k = 0; k < n; ++k) key += static_cast<char>('a' + rng() % static_cast<unsigned>(c.letters));
            const std::string payload = std::to_string(i);
            entries.push_back(MakeEntry(key.data(), static_cast<uint32_t>(key.size()), payload.data(),
                                        static_cast<uint32_t>(payload.size())));
            expected.push_back({key, payload});
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        SortEntriesByKey(entries, c.shared);
        ASSERT_EQ(entries.size(), expected.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(KeyOf(entries[i].get()), expected[i].first) << i;
            ASSERT_EQ(PayloadOf(entries[i].get()), expected[i].second) << i;
        }
    }
}

}  // namespace
}  // namespace zvl
