// The pieces of a build's runs: the sort of a batch by its leading key bytes
// against a stable comparison sort, and a run written and read back with
// entries of every size, which must outlive the run they were read from.
#include "build_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "table_test_support.h"

namespace zvl {
namespace {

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

}  // namespace
}  // namespace zvl
