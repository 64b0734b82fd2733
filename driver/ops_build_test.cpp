// Key builds through ZARVELIN: BUILD after APPENDs, duplicates in a unique
// key, runtime indexes from component texts and filters, builds of a closed
// FILE, EMPTY and PACK.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "build_key.h"
#include "driver.h"
#include "memory_budget_test_support.h"
#include "table_entries.h"
#include "file_system_fault.h"
#include "seeds_test_support.h"
#include "stations_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::TempDir;

// TITLE 0/12 (unique key 0), DATE 12/4 (key 1, duplicates), key 2 a runtime
// index.
void Declare(File& f) {
    test::FieldListBytes fl;
    fl.Text(0, "SER:TITLE", 12).Scalar(12, "SER:DATE", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, 16);
    f.table().AddKey("SER:KEYTITLE", 0, {1});
    f.table().AddKey("SER:KEYDATE", ZVL_KEY_DUPLICATES, {2});
    f.table().AddKey("SER:BYANY", ZVL_KEY_INDEX | ZVL_KEY_DUPLICATES, {});
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

constexpr uint32_t kDenyWrite = 0x22;

class Builds : public ::testing::Test {
protected:
    void SetUp() override {
        Declare(f);
        ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
        ASSERT_EQ(f.Run(ZVL_OP_OPEN, kDenyWrite), 0);
    }
    void TearDown() override {
        if (f.table().handle() != nullptr && (f.table().handle()->state & kStateOpen)) {
            ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
        }
        test::ExpectIntact(path + ".ZVL");
    }
    void Set(const std::string& title, int32_t date) {
        f.SetText(0, 12, title);
        f.SetLong(12, date);
    }
    // Titles in the order of key i.
    std::string Walk(size_t key) {
        std::string out;
        EXPECT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(key)), 0);
        while (f.Run(ZVL_OP_NEXT) == 0) out += f.Text(0, 12) + " ";
        return out;
    }
    intptr_t KeyRecords(size_t key) {
        f.Run(ZVL_OP_KEYRECORDS, f.Key(key));
        return f.result();
    }
    RecordCount Count(uint8_t keyNumber) {
        RecordCount c{};
        EXPECT_TRUE(ReadRecordCount(*f.table().handle(), keyNumber, &c));
        return c;
    }
    intptr_t Pointer() {
        f.Run(ZVL_OP_POINTER);
        return f.result();
    }
    int32_t BuildIndex(const std::string& components) {
        return f.RunWithString(ZVL_OP_BUILDINDEX, components, f.Key(2));
    }
    int32_t BuildFiltered(const std::string& filter, const std::string& components) {
        Tes_PushString(components.data(), static_cast<uint32_t>(components.size()));
        return f.RunWithString(ZVL_OP_BUILDFILTERED, filter, f.Key(2));
    }
    void AddSermons() {
        for (auto [t, d] : {std::pair{"c", 1}, {"a", 2}, {"b", 2}, {"d", 3}}) {
            Set(t, d);
            ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
        }
    }
    TempDir dir;
    std::string path = dir.File("SER");
    File f{path};
};

TEST_F(Builds, BuildAfterAppendsCompletesTheKeysFromTheBuildFromNumber) {
    Set("b", 5);
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    Set("d", 4);
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    uint32_t firstAppended = 0;
    for (auto [t, d] : {std::pair{"a", 9}, {"e", 1}, {"c", 5}}) {
        Set(t, d);
        ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
        if (firstAppended == 0) firstAppended = static_cast<uint32_t>(IdNumber(f.table().handle()->currentId));
    }
    EXPECT_EQ(KeyRecords(0), 2);
    EXPECT_EQ(Count(0).buildFrom, firstAppended);
    EXPECT_EQ(Walk(0), "b d ");
    ASSERT_EQ(f.Run(ZVL_OP_BUILD), 0);
    EXPECT_EQ(KeyRecords(0), 5);
    EXPECT_EQ(KeyRecords(1), 5);
    EXPECT_EQ(Count(0).buildFrom, 0u);
    EXPECT_EQ(Count(1).buildFrom, 0u);
    EXPECT_EQ(Walk(0), "a b c d e ");
    EXPECT_EQ(Walk(1), "e d b c a ");  // by date, then record number
    // A complete key is left as it is.
    ASSERT_EQ(f.Run(ZVL_OP_BUILDKEY, f.Key(0)), 0);
    EXPECT_EQ(KeyRecords(0), 5);
    // The builds need exclusive access.
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    EXPECT_EQ(f.Run(ZVL_OP_BUILD), 63);
}

TEST_F(Builds, DuplicatesInAUniqueKeyGive40AndKeepTheLowestNumberedRecord) {
    std::vector<intptr_t> numbers;
    for (auto [t, d] : {std::pair{"b", 1}, {"a", 2}, {"a", 3}, {"a", 4}}) {
        Set(t, d);
        ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
        numbers.push_back(static_cast<intptr_t>(IdNumber(f.table().handle()->currentId)));
    }
    EXPECT_EQ(f.Run(ZVL_OP_BUILD), 40);
    EXPECT_EQ(KeyRecords(0), 2);
    EXPECT_EQ(KeyRecords(1), 4);  // the other keys are still built
    Set("a", 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYKEY, f.Key(0)), 0);
    EXPECT_EQ(Pointer(), numbers[1]);
    EXPECT_EQ(f.Long(12), 2);
    // The key stays incomplete from the first duplicate, so the next build
    // meets it again.
    EXPECT_EQ(Count(0).buildFrom, static_cast<uint32_t>(numbers[2]));
    EXPECT_EQ(f.Run(ZVL_OP_BUILDKEY, f.Key(0)), 40);
    EXPECT_EQ(KeyRecords(0), 2);
    // With the duplicate gone the build completes the key.
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, numbers[2]), 0);
    ASSERT_EQ(f.Run(ZVL_OP_DELETE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, numbers[3]), 0);
    ASSERT_EQ(f.Run(ZVL_OP_DELETE), 0);
    EXPECT_EQ(f.Run(ZVL_OP_BUILDKEY, f.Key(0)), 0);
    EXPECT_EQ(Count(0).buildFrom, 0u);
    EXPECT_EQ(Walk(0), "a b ");
}

TEST_F(Builds, BuildIndexOrdersByItsComponentsAndAnUnknownFieldKeepsTheOldOrder) {
    AddSermons();
    EXPECT_EQ(Walk(2), "");  // a runtime index is empty until built
    ASSERT_EQ(BuildIndex("-SER:DATE,SER:TITLE"), 0);
    EXPECT_EQ(Walk(2), "d a b c ");
    EXPECT_EQ(KeyRecords(2), 4);
    EXPECT_EQ(BuildIndex("SER:TITLE,SER:NOPE"), 76);
    EXPECT_EQ(BuildIndex("SER:TITLE ,SER:DATE"), 76);  // the space belongs to the name
    EXPECT_EQ(Walk(2), "d a b c ");
    ASSERT_EQ(BuildIndex("  +ser:title"), 0);  // letter case does not matter
    EXPECT_EQ(Walk(2), "a b c d ");
    // The index follows no record change until it is built again.
    Set("aa", 7);
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    EXPECT_EQ(Walk(2), "a b c d ");
    ASSERT_EQ(f.Run(ZVL_OP_BUILDKEY, f.Key(2)), 0);
    EXPECT_EQ(Walk(2), "a aa b c d ");
    // A stored key keeps its components.
    EXPECT_EQ(f.RunWithString(ZVL_OP_BUILDINDEX, "SER:DATE", f.Key(0)), 47);
    EXPECT_EQ(Walk(0), "a aa b c d ");
}

TEST_F(Builds, BuildFilteredLeavesOutTheRecordsItsFilterRejects) {
    AddSermons();
    // Evaluation answers 1 (left out) for every record: the index is empty.
    ASSERT_EQ(BuildFiltered("SER:DATE = 99", "SER:TITLE"), 0);
    EXPECT_EQ(Walk(2), "");
    EXPECT_EQ(KeyRecords(2), 0);
    ASSERT_EQ(BuildFiltered("SER:DATE = 2 OR UPPER(SER:Title) = 'D'", "-SER:TITLE"), 0);
    EXPECT_EQ(Walk(2), "d b a ");
    // A filter that does not parse, or names nothing known, changes nothing.
    for (const char* bad : {"SER:DATE = = 2", "SER:NOPE = 1", "(SER:DATE", "SER:DATE + 'x' = 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(BuildFiltered(bad, "SER:DATE"), kFilterInvalid);
        EXPECT_EQ(Walk(2), "d b a ");
    }
}

TEST_F(Builds, BuildOfAClosedFileOpensItForTheBuild) {
    Set("b", 1);
    ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
    Set("a", 1);
    ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_BUILD), 0);
    EXPECT_EQ(f.table().handle()->file, nullptr);  // detached again
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, kDenyWrite), 0);
    EXPECT_EQ(Walk(0), "a b ");
    EXPECT_EQ(Count(0).buildFrom, 0u);
}

TEST_F(Builds, EmptyRemovesEveryRecordAndKeepsTheTable) {
    AddSermons();
    ASSERT_EQ(BuildIndex("SER:TITLE"), 0);
    const intptr_t last = Pointer();
    ASSERT_EQ(f.Run(ZVL_OP_EMPTY), 0);
    f.Run(ZVL_OP_RECORDS);
    EXPECT_EQ(f.result(), 0);
    EXPECT_EQ(Walk(0), "");
    EXPECT_EQ(Walk(1), "");
    EXPECT_EQ(Walk(2), "");
    EXPECT_EQ(KeyRecords(0), 0);
    Set("z", 1);
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    EXPECT_GT(Pointer(), last);  // numbers are not reused
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, kDenyWrite), 0);  // the definition is still there
    EXPECT_EQ(Walk(0), "z ");
}

TEST_F(Builds, PackBuildsTheKeysAndShrinksTheDataFile) {
    for (int i = 0; i < 400; ++i) {
        Set("t" + std::to_string(1000 + i), i);
        ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    }
    ASSERT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(f.Run(ZVL_OP_NEXT), 0);
        if (i % 10 != 0) {
            ASSERT_EQ(f.Run(ZVL_OP_DELETE), 0);
        }
    }
    Set("late", 5);
    ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
    const auto before = std::filesystem::file_size(path + ".ZVL");
    ASSERT_EQ(f.Run(ZVL_OP_PACK), 0);
    EXPECT_LT(std::filesystem::file_size(path + ".ZVL"), before);
    EXPECT_EQ(KeyRecords(0), 41);
    EXPECT_EQ(Count(0).buildFrom, 0u);
}

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

// Wide keys: a batch holds BuildBatchSize(1000) = 961 records, so 2500
// records take three batches, and moving one batch dirties well over 40
// pages. A build stopped by a crash anywhere leaves a file that the next
// build completes, with every record's entry exactly once.
void DeclareWide(File& f) {
    test::FieldListBytes fl;
    fl.Text(0, "W:CODE", 1000).Scalar(1000, "W:N", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, 1004);
    f.table().AddKey("W:KEYCODE", 0, {1});
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

constexpr int kWideRecords = 2500;

void MakeWide(const std::string& path) {
    File f(path);
    DeclareWide(f);
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
    ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
    for (int i = 0; i < kWideRecords; ++i) {
        // Record order and key order differ: codes run backwards.
        f.SetText(0, 1000, "code" + std::to_string(100000 + kWideRecords - i));
        f.SetLong(1000, i);
        ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
    }
    ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
}

void ExpectCompleteWideKey(const std::string& path) {
    File f(path);
    DeclareWide(f);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
    f.Run(ZVL_OP_KEYRECORDS, f.Key(0));
    EXPECT_EQ(f.result(), kWideRecords);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
    int n = 0;
    while (f.Run(ZVL_OP_NEXT) == 0) {
        ASSERT_EQ(f.Long(1000), kWideRecords - 1 - n);
        ++n;
    }
    EXPECT_EQ(n, kWideRecords);
    RecordCount c{};
    ASSERT_TRUE(ReadRecordCount(*f.table().handle(), 0, &c));
    EXPECT_EQ(c.buildFrom, 0u);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path + ".ZVL");
}

// Once in batches through runs and once sorted whole in memory (the key's
// leaves straight from the sort): a crash anywhere leaves a build to
// complete either way.
TEST(WideBuilds, ABuildInSeveralBatchesAndOneStoppedByACrashBothComplete) {
    ASSERT_GT(kWideRecords, 2 * static_cast<int>(BuildBatchSize(1000)));
    for (const uint64_t budget : {test::kOldSortBudget, kDefaultSortBudget}) {
        SCOPED_TRACE(budget == kDefaultSortBudget ? "sorted whole in memory" : "in batches through runs");
        test::ScopedSortBudget sort(budget);
        TempDir dir;
        const std::string path = dir.File("WIDE");
        ASSERT_NO_FATAL_FAILURE(MakeWide(path));
        const std::string pristine = path + ".pristine";
        std::filesystem::copy_file(path + ".ZVL", pristine);
        int64_t total = 0;
        {
            test::Station counting([&](const test::Channel& c) {
                File f(path);
                DeclareWide(f);
                FaultFileSystem fs;
                SetCurrentFileSystem(&fs);
                const int32_t e = f.Run(ZVL_OP_BUILD);
                SetCurrentFileSystem(nullptr);
                c.Send(e);
                c.Send(static_cast<int32_t>(fs.writes()));
                _exit(0);
            });
            EXPECT_EQ(counting.Receive(), 0);
            total = counting.Receive();
        }
        ASSERT_NO_FATAL_FAILURE(ExpectCompleteWideKey(path));
        ASSERT_GT(total, 6);  // the build's commits, each a few writes
        // The first and last writes and some between (whole leaves being
        // linked, the commits of the merge, the final count); ZVL_TEST_SEEDS
        // set: after every write of the build.
        std::vector<int64_t> points = {1, 2, total - 1, total};
        for (int64_t i = 1; i < 12; ++i) points.push_back(total * i / 12);
        if (test::TestSeeds() > 0) {
            points.clear();
            for (int64_t k = 1; k <= total; ++k) points.push_back(k);
        }
        for (int64_t k : points) {
            SCOPED_TRACE("crash after write " + std::to_string(k) + " of " + std::to_string(total));
            std::filesystem::copy_file(pristine, path + ".ZVL", std::filesystem::copy_options::overwrite_existing);
            test::Station crashing([&](const test::Channel&) {
                File f(path);
                DeclareWide(f);
                FaultPlan plan;
                plan.crashAfterWrite = k;
                FaultFileSystem fs(plan);
                SetCurrentFileSystem(&fs);
                f.Run(ZVL_OP_BUILD);
                _exit(0);
            });
            ASSERT_EQ(crashing.Join(), 0);
            test::ExpectIntact(path + ".ZVL");
            {
                File f(path);
                DeclareWide(f);
                ASSERT_EQ(f.Run(ZVL_OP_BUILD), 0);
            }
            ASSERT_NO_FATAL_FAILURE(ExpectCompleteWideKey(path));
        }
    }
}

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

// Across batches too, a unique value stays with its lowest-numbered record.
TEST(WideBuilds, ADuplicateInALaterBatchLeavesTheValueWithTheEarlierRecord) {
    TempDir dir;
    const std::string path = dir.File("WIDE");
    File f(path);
    DeclareWide(f);
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x22), 0);
    const int records = 2 * static_cast<int>(BuildBatchSize(1000)) + 10;
    ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);  // commits at the stream budget, not one per record
    for (int i = 0; i < records; ++i) {
        const int code = i == records - 1 ? 5 : i;  // the last one repeats record 5's code
        f.SetText(0, 1000, "code" + std::to_string(100000 + code));
        f.SetLong(1000, i);
        ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
    }
    ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
    EXPECT_EQ(f.Run(ZVL_OP_BUILD), 40);
    f.Run(ZVL_OP_KEYRECORDS, f.Key(0));
    EXPECT_EQ(f.result(), records - 1);
    f.SetText(0, 1000, "code100005");
    ASSERT_EQ(f.Run(ZVL_OP_GETBYKEY, f.Key(0)), 0);
    EXPECT_EQ(f.Long(1000), 5);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path + ".ZVL");
    EXPECT_FALSE(std::filesystem::exists(path + ".ZVL.zvr0"));  // the runs are gone
}

}  // namespace
}  // namespace zvl
