// A build of several batches into a unique key, once into a key that holds
// no entry (every record appended: entries in order are compared with the
// one before) and once into a key that already holds some (the first
// records added: every entry is looked up). Duplicates within a batch,
// across batches and of a value the key held before the build: both ways
// must keep each value with its lowest-numbered record, count the same, and
// leave the key incomplete from the lowest-numbered duplicate; and both
// again with the table sorted whole in memory instead of through runs.
//
// The driver's tests size their tables by BuildBatchSize, so that a few
// thousand records make several batches and their runs: they run with the
// old batches of about a megabyte of key entries (kOldSortBudget, set for
// this whole test program below); a test of the whole-table sort sets its
// budget itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "build_key.h"
#include "driver.h"
#include "entry_layout.h"
#include "memory_budget_test_support.h"
#include "table_entries.h"
#include "table_test_support.h"

namespace zvl {
namespace {

class OldBatches : public ::testing::Environment {
public:
    void SetUp() override { SetSortBudget(test::kOldSortBudget); }
};
[[maybe_unused]] ::testing::Environment* const kOldBatches = ::testing::AddGlobalTestEnvironment(new OldBatches);

using test::File;
using test::TempDir;

constexpr uint32_t kCodeWidth = 1000;  // a batch holds BuildBatchSize(1000) = 961 records

void Declare(File& f) {
    test::FieldListBytes fl;
    fl.Text(0, "B:CODE", kCodeWidth).Scalar(kCodeWidth, "B:N", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, kCodeWidth + 4);
    f.table().AddKey("B:KEYCODE", 0, {1});
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

TEST(BuildKeyInOrder, AnEmptyKeyAndAPartlyBuiltOneEndTheSame) {
    const int batch = static_cast<int>(BuildBatchSize(kCodeWidth));
    const int records = 2 * batch + 50;
    // Record i's code; some repeat an earlier record's. The lowest-numbered
    // repeat is the one across batches, which only the merge meets.
    auto codeOf = [&](int i) {
        if (i == batch + 3) i = 10;           // across batches
        if (i == batch + 20) i = batch + 15;  // within a batch
        if (i == 2 * batch + 4) i = 1;        // of a record added before the build (below)
        return "code" + std::to_string(100000 + (i * 7919) % 100000);  // not in record order
    };
    for (const auto& [added, budget] : {std::pair{0, test::kOldSortBudget}, std::pair{20, test::kOldSortBudget},
                                        std::pair{0, kDefaultSortBudget}, std::pair{20, kDefaultSortBudget}}) {
        SCOPED_TRACE(added == 0 ? "every record appended" : "the first records added");
        SCOPED_TRACE(budget == kDefaultSortBudget ? "sorted whole in memory" : "through runs");
        test::ScopedSortBudget sort(budget);
        TempDir dir;
        File f(dir.File("B"));
        Declare(f);
        ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
        ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
        std::map<std::string, int> lowest;  // code -> first record with it
        uint32_t firstDuplicate = 0;
        ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
        for (int i = 0; i < records; ++i) {
            f.SetText(0, kCodeWidth, codeOf(i));
            f.SetLong(kCodeWidth, i);
            ASSERT_EQ(f.Run(i < added ? ZVL_OP_ADD : ZVL_OP_APPEND), 0);
            const uint32_t number = IdNumber(f.table().handle()->currentId);
            if (!lowest.emplace(codeOf(i), i).second && firstDuplicate == 0) firstDuplicate = number;
        }
        ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
        EXPECT_EQ(f.Run(ZVL_OP_BUILDKEY, f.Key(0)), 40);
        f.Run(ZVL_OP_KEYRECORDS, f.Key(0));
        EXPECT_EQ(f.result(), static_cast<intptr_t>(lowest.size()));
        RecordCount count{};
        ASSERT_TRUE(ReadRecordCount(*f.table().handle(), 0, &count));
        EXPECT_EQ(count.buildFrom, firstDuplicate);
        ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
        auto expected = lowest.begin();
        while (f.Run(ZVL_OP_NEXT) == 0) {
            ASSERT_NE(expected, lowest.end());
            EXPECT_EQ(f.Text(0, kCodeWidth), expected->first);
            EXPECT_EQ(f.Long(kCodeWidth), expected->second);
            ++expected;
        }
        EXPECT_EQ(expected, lowest.end());
        ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
        test::ExpectIntact(dir.File("B") + ".ZVL");
    }
}

// A table above the size the sort takes in one piece (32768 entries): sorted
// whole in memory, its chunks are sorted apart and merged; through runs, it
// is two batches. Both must give the same key, in the same order, with the
// same duplicates: the repeats are the records past a prime number of
// codes, each repeating a record of the first batch.
TEST(BuildKeyInMemory, ALargeTableSortedInChunksGivesTheKeyTheRunsGive) {
    constexpr uint32_t kWidth = 12;
    constexpr int kRecords = 40000, kCodes = 39989;
    std::vector<std::pair<std::string, int32_t>> keys[2];
    uint32_t buildFrom[2] = {}, firstRepeat[2] = {};
    const uint64_t budgets[2] = {test::kOldSortBudget, kDefaultSortBudget};
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "through runs" : "sorted whole in memory");
        test::ScopedSortBudget sort(budgets[way]);
        ASSERT_EQ(BuildBatchSize(kWidth) >= static_cast<uint32_t>(kRecords), way == 1);
        TempDir dir;
        File f(dir.File("N"));
        test::FieldListBytes fl;
        fl.Text(0, "N:CODE", kWidth).Scalar(kWidth, "N:N", ZVL_TYPE_LONG).End();
        f.table().SetFields(fl, kWidth + 4);
        f.table().AddKey("N:KEYCODE", 0, {1});
        f.table().raw().attributes = ZVL_DECL_CREATE;
        ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
        ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
        ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
        for (int i = 0; i < kRecords; ++i) {
            f.SetText(0, kWidth, "c" + std::to_string(1000000 + (int64_t{i} * 7919) % kCodes));
            f.SetLong(kWidth, i);
            ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
            if (i == kCodes) firstRepeat[way] = IdNumber(f.table().handle()->currentId);
        }
        ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
        EXPECT_EQ(f.Run(ZVL_OP_BUILDKEY, f.Key(0)), 40);
        RecordCount count{};
        ASSERT_TRUE(ReadRecordCount(*f.table().handle(), 0, &count));
        buildFrom[way] = count.buildFrom;
        ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
        while (f.Run(ZVL_OP_NEXT) == 0) keys[way].push_back({f.Text(0, kWidth), f.Long(kWidth)});
        ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
        test::ExpectIntact(dir.File("N") + ".ZVL");
    }
    ASSERT_EQ(keys[0].size(), static_cast<size_t>(kCodes));
    EXPECT_TRUE(std::is_sorted(keys[0].begin(), keys[0].end()));
    for (const auto& [code, n] : keys[0]) ASSERT_LT(n, kCodes) << code;  // each kept by its first record
    EXPECT_EQ(keys[1], keys[0]);
    EXPECT_EQ(buildFrom[0], firstRepeat[0]);
    EXPECT_EQ(buildFrom[1], firstRepeat[1]);
}

}  // namespace
}  // namespace zvl
