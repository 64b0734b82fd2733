// Record changes through ZARVELIN: what a refused change leaves, APPEND and
// its build-from number, PUT of an unchanged record, the duplicate tests,
// BLOB values, values and declarations the data file cannot hold, and
// deleting every record of a table whose key gives pages of many sizes.
#include <gtest/gtest.h>

#include "os_file.h"
#include "table_entries.h"
#include "tsrun_text.h"
#include "table_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::TempDir;

// TITLE 0/10 unique; GROUP 10/4 duplicates; text memo NOTES (100) and a
// binary memo PICTURE.
void Declare(File& f) {
    test::FieldListBytes fl;
    fl.Text(0, "W:TITLE", 10).Text(10, "W:GROUP", 4).End();
    f.table().SetFields(fl, 14);
    f.table().AddKey("W:KEYTITLE", 0, {1});
    f.table().AddKey("W:KEYGROUP", ZVL_KEY_DUPLICATES, {2});
    f.table().AddMemo("W:NOTES", 0, 100);
    f.table().AddMemo("W:PICTURE", ZVL_MEMO_BINARY, 1);
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

class Write : public ::testing::Test {
protected:
    void SetUp() override {
        Declare(f);
        ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
        ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    }
    void TearDown() override {
        if (f.table().handle() != nullptr) {
            ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
            test::ExpectIntact(dir.File("W.ZVL"));
        }
    }
    void Set(const std::string& title, const std::string& group, const std::string& notes = "") {
        f.SetText(0, 10, title);
        f.SetText(10, 4, group);
        std::memset(f.MemoBuffer(0), ' ', 100);
        std::memcpy(f.MemoBuffer(0), notes.data(), notes.size());
    }
    intptr_t Count(int32_t op, intptr_t key = 0) {
        f.Run(op, key);
        return f.result();
    }
    std::vector<std::string> Titles(size_t key) {
        std::vector<std::string> out;
        EXPECT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(key)), 0);
        while (f.Run(ZVL_OP_NEXT) == 0) out.push_back(f.Text(0, 10));
        return out;
    }
    RecordCount KeyCount(uint8_t index) {
        RecordCount c{};
        EXPECT_TRUE(ReadRecordCount(*f.table().handle(), index, &c));
        return c;
    }
    int32_t SetProperty(const std::string& value, const std::string& property) {
        Tes_PushString(property.data(), static_cast<uint32_t>(property.size()));
        Tes_PushString(value.data(), static_cast<uint32_t>(value.size()));
        return f.Run(ZVL_OP_BLOBSETPROPERTY, 2);
    }
    TempDir dir;
    File f{dir.File("W")};
};

TEST_F(Write, RefusedChangesLeaveTheTableAsItWas) {
    Set("a", "g");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    const intptr_t first = Count(ZVL_OP_POINTER);
    Set("b", "g");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    // ADD of an existing unique value: 40, nothing added, one number used.
    Set("a", "h", "lost");
    EXPECT_EQ(f.Run(ZVL_OP_ADD), 40);
    EXPECT_EQ(f.Run(ZVL_OP_POINTER), 33);
    EXPECT_EQ(Count(ZVL_OP_RECORDS), 2);
    EXPECT_EQ(Count(ZVL_OP_KEYRECORDS, f.Key(1)), 2);
    Set("c", "g");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    EXPECT_EQ(Count(ZVL_OP_POINTER), first + 3);
    // PUT to a value another record holds: 40, the old entries stay.
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, first), 0);
    f.SetText(0, 10, "b");
    f.SetText(10, 4, "new");
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 40);
    EXPECT_EQ(Titles(0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Titles(1), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, first), 0);
    EXPECT_EQ(f.Text(10, 4), "g");
    // DUPLICATE: the record's own unchanged value is no duplicate.
    EXPECT_EQ(Count(ZVL_OP_DUPLICATE), 0);
    f.SetText(0, 10, "c");
    EXPECT_EQ(Count(ZVL_OP_DUPLICATE), 1);
    EXPECT_EQ(Count(ZVL_OP_KEYDUPLICATE, f.Key(1)), 0);
    ASSERT_EQ(f.Run(ZVL_OP_DELETE), 0);
    Set("b", "x");
    EXPECT_EQ(Count(ZVL_OP_DUPLICATE), 1);  // no current record
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 33);
    EXPECT_EQ(f.Run(ZVL_OP_DELETE), 33);
}

TEST_F(Write, AppendLeavesKeysForARebuild) {
    Set("a", "g");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    uint32_t numbers[3];
    for (int i = 0; i < 3; ++i) {
        Set(i == 0 ? "a" : "x" + std::to_string(i), "g");  // APPEND does not test uniqueness
        ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
        numbers[i] = IdNumber(f.table().handle()->currentId);
    }
    // APPEND leaves the current-record bit as the ADD set it, on the new number.
    EXPECT_EQ(f.Run(ZVL_OP_POINTER), 0);
    EXPECT_EQ(f.result(), static_cast<intptr_t>(numbers[2]));
    EXPECT_EQ(Count(ZVL_OP_RECORDS), 4);
    EXPECT_EQ(Count(ZVL_OP_KEYRECORDS, f.Key(0)), 1);
    EXPECT_EQ(KeyCount(0).buildFrom, numbers[0]);
    EXPECT_EQ(KeyCount(1).buildFrom, numbers[0]);
    EXPECT_EQ(Titles(0), (std::vector<std::string>{"a"}));
    ASSERT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    int seen = 0;
    while (f.Run(ZVL_OP_NEXT) == 0) ++seen;
    EXPECT_EQ(seen, 4);
}

// Two unique keys, TITLE then TAG. A record added by APPEND with a title
// another record holds has no entries; a change of it refused by the second
// key must not leave an entry of its new title in the first.
TEST(WriteRevert, ARefusedChangeOfAnAppendedRecordLeavesNoStrayEntry) {
    TempDir dir;
    File f(dir.File("REVERT"));
    test::FieldListBytes fl;
    fl.Text(0, "R:TITLE", 6).Text(6, "R:TAG", 4).End();
    f.table().SetFields(fl, 10);
    f.table().AddKey("R:KEYTITLE", 0, {1});
    f.table().AddKey("R:KEYTAG", 0, {2});
    f.table().raw().attributes = ZVL_DECL_CREATE;
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    f.SetText(0, 6, "a");
    f.SetText(6, 4, "t");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    f.SetText(6, 4, "u");
    ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);  // title "a" again: APPEND tests nothing
    const uint32_t appended = IdNumber(f.table().handle()->currentId);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, appended), 0);
    f.SetText(0, 6, "m");
    f.SetText(6, 4, "t");
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 40);
    f.Run(ZVL_OP_KEYRECORDS, f.Key(0));
    EXPECT_EQ(f.result(), 1);
    f.SetText(0, 6, "m");
    f.SetText(6, 4, "v");
    EXPECT_EQ(f.Run(ZVL_OP_ADD), 0);  // "m" is free
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(dir.File("REVERT.ZVL"));
}

TEST_F(Write, PutOfAnUnchangedRecordStillStoresItsMemos) {
    Set("a", "g", "first text");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    const intptr_t r = Count(ZVL_OP_POINTER);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    std::memcpy(f.MemoBuffer(0), "second", 6);
    ASSERT_EQ(f.Run(ZVL_OP_PUT), 0);
    std::memset(f.MemoBuffer(0), 'x', 100);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    EXPECT_EQ(std::string(f.MemoBuffer(0), 12), "secondtext  ");
    // With NOMEMO the read loads no memo and the PUT leaves them alone.
    ASSERT_EQ(f.Run(ZVL_OP_NOMEMO), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    std::memset(f.MemoBuffer(0), ' ', 100);
    ASSERT_EQ(f.Run(ZVL_OP_PUT), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    EXPECT_EQ(std::string(f.MemoBuffer(0), 11), "secondtext ");
    // A memo of spaces only reads back as spaces.
    std::memset(f.MemoBuffer(0), ' ', 100);
    ASSERT_EQ(f.Run(ZVL_OP_PUT), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    EXPECT_EQ(std::string(f.MemoBuffer(0), 100), std::string(100, ' '));
}

TEST_F(Write, BlobValues) {
    Tes_PushString("hello", 5);
    ASSERT_EQ(f.Run(ZVL_OP_BLOBSET, 2, 0, 4), 0);
    EXPECT_EQ(Count(ZVL_OP_BLOBSIZE, 2), 5);
    ASSERT_EQ(f.Run(ZVL_OP_BLOBGET, 2, 0, 9), 0);
    EXPECT_EQ(File::PopResult(), "hello");
    ASSERT_EQ(f.Run(ZVL_OP_BLOBGET, 2, 7, 9), 0);
    EXPECT_EQ(File::PopResult(), "");
    ASSERT_EQ(f.Run(ZVL_OP_BLOBGET, 2, 1, 2), 0);
    EXPECT_EQ(File::PopResult(), "el");
    const uint32_t depth = Tes_StringStackDepth();
    Tes_PushString("zz", 2);
    ASSERT_EQ(f.Run(ZVL_OP_BLOBSET, 2, 0, -1), 0);  // no byte, the string still taken
    EXPECT_EQ(Tes_StringStackDepth(), depth);
    EXPECT_EQ(Count(ZVL_OP_BLOBSIZE, 2), 5);
    Tes_PushString("!", 1);
    ASSERT_EQ(f.Run(ZVL_OP_BLOBSET, 2, 7, 7), 0);  // grows the value
    EXPECT_EQ(Count(ZVL_OP_BLOBSIZE, 2), 8);
    Tes_PushString("31929", 5);
    ASSERT_EQ(f.Run(ZVL_OP_BLOBGETPROPERTY, 2), 0);
    EXPECT_EQ(File::PopResult(), "8");
    // Loading the value from a block of the program's, which keeps it.
    TesMemHandle mine = Tes_GlobalAlloc(3);
    std::memcpy(Tes_GlobalLock(mine), "abc", 3);
    Tes_GlobalUnlock(mine);
    ASSERT_EQ(SetProperty(std::to_string(mine), "31894"), 0);
    ASSERT_EQ(f.Run(ZVL_OP_BLOBGET, 2, 0, 99), 0);
    EXPECT_EQ(File::PopResult(), "abc");
    EXPECT_EQ(Tes_GlobalFree(mine), 0u);
    // Stored and read back with the record.
    Set("a", "g");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    const intptr_t r = Count(ZVL_OP_POINTER);
    ASSERT_EQ(SetProperty("0", "31894"), 0);
    EXPECT_EQ(Count(ZVL_OP_BLOBSIZE, 2), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    ASSERT_EQ(f.Run(ZVL_OP_BLOBGET, 2, 0, 99), 0);
    EXPECT_EQ(File::PopResult(), "abc");
    // A number that names no binary memo.
    EXPECT_EQ(f.Run(ZVL_OP_BLOBSIZE, 1), 80);
    EXPECT_EQ(f.Run(ZVL_OP_BLOBSIZE, 3), 80);
    // The value is read from its digits only; the property as atoi reads it.
    for (const auto& [value, property, size] : std::vector<std::tuple<std::string, std::string, intptr_t>>{
             {"1,0", "31929", 10}, {" 2x5 ", "31929", 25}, {"7", "31929abc", 7}, {"", "31929", 0}, {"9", "3192", 0}}) {
        SCOPED_TRACE(value + " / " + property);
        ASSERT_EQ(SetProperty("0", "31894"), 0);
        ASSERT_EQ(SetProperty(value, property), 0);
        EXPECT_EQ(Count(ZVL_OP_BLOBSIZE, 2), size);
    }
}

// PUTPOINTER that succeeds, like APPEND, leaves the current-record bit as it
// was: after a read, POINTER, POSITION and PUT still work, on the record
// the operation made current by number (PUTPOINTER's pointer, APPEND's new
// record).
TEST_F(Write, PutPointerAndAppendKeepTheCurrentRecord) {
    Set("a", "g");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    const intptr_t first = Count(ZVL_OP_POINTER);
    Set("b", "g");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, first), 0);
    Set("b2", "h");
    EXPECT_EQ(f.Run(ZVL_OP_PUTPOINTER, first + 1), 0);
    EXPECT_EQ(f.Run(ZVL_OP_POINTER), 0);
    EXPECT_EQ(f.result(), first + 1);
    EXPECT_EQ(f.Run(ZVL_OP_POSITION), 0);
    File::PopResult();
    Set("a2", "g");
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 0);  // record first + 1 again
    Set("c", "g");
    ASSERT_EQ(f.Run(ZVL_OP_APPEND), 0);
    EXPECT_EQ(f.Run(ZVL_OP_POINTER), 0);
    EXPECT_EQ(f.Run(ZVL_OP_POSITION), 0);
    File::PopResult();
    // A PUTPOINTER that fails leaves no current record.
    EXPECT_EQ(f.Run(ZVL_OP_PUTPOINTER, 999), ZVL_ERR_NO_RECORD);
    EXPECT_EQ(f.Run(ZVL_OP_POINTER), ZVL_ERR_NO_RECORD);
    EXPECT_EQ(Titles(0), (std::vector<std::string>{"a", "a2"}));
}

TEST_F(Write, AMemoValueTooLongToStoreIsRefusedBeforeAnythingIsWritten) {
    Set("a", "g");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    const intptr_t r = Count(ZVL_OP_POINTER);
    ASSERT_EQ(SetProperty(std::to_string(16u * 1024 * 1024 + 1), "31929"), 0);
    Set("b", "h");
    EXPECT_EQ(f.Run(ZVL_OP_ADD), 90);
    EXPECT_EQ(Count(ZVL_OP_RECORDS), 1);
    EXPECT_EQ(Count(ZVL_OP_KEYRECORDS, f.Key(0)), 1);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    ASSERT_EQ(SetProperty(std::to_string(16u * 1024 * 1024 + 1), "31929"), 0);
    f.SetText(0, 10, "changed");
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 90);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    EXPECT_EQ(f.Text(0, 10), "a");
    EXPECT_EQ(Count(ZVL_OP_BLOBSIZE, 2), 0);
    // The largest value that can be numbered in chunks is stored.
    ASSERT_EQ(SetProperty(std::to_string(16u * 1024 * 1024), "31929"), 0);
    ASSERT_EQ(f.Run(ZVL_OP_PUT), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    EXPECT_EQ(Count(ZVL_OP_BLOBSIZE, 2), 16 * 1024 * 1024);
    EXPECT_EQ(SetProperty(std::to_string(65u * 1024 * 1024), "31929"), 8);
}

// Every change is committed by the end of its operation: a private open of
// the file sees it at once, and the file is sound after each one.
TEST_F(Write, EachOperationIsCommittedOnItsOwn) {
    const std::string path = dir.File("W.ZVL");
    uint64_t before = CheckDataFileAt(path.c_str(), nullptr).entries;
    Set("a", "g", "memo text");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    IntegrityReport afterAdd = CheckDataFileAt(path.c_str(), nullptr);
    EXPECT_TRUE(afterAdd.ok());
    EXPECT_EQ(afterAdd.entries, before + 4);  // record, two key entries, one memo chunk
    ASSERT_EQ(f.Run(ZVL_OP_DELETE), 0);
    IntegrityReport afterDelete = CheckDataFileAt(path.c_str(), nullptr);
    EXPECT_TRUE(afterDelete.ok());
    EXPECT_EQ(afterDelete.entries, before);
}

// PUT and DELETE take the record's lock for the call: a record another
// station holds is neither rewritten (5) nor deleted (33).
TEST_F(Write, ARecordLockedByAnotherStationIsNeitherPutNorDeleted) {
    Set("a", "g");
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    const intptr_t r = Count(ZVL_OP_POINTER);
    OsFile station;
    InitOsFile(&station);
    ASSERT_EQ(OpenOsFile(&station, dir.File("W.ZVL").c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
    ASSERT_EQ(LockRegion(&station, static_cast<uint32_t>(r), false, false), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    f.SetText(0, 10, "b");
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 5);
    EXPECT_EQ(f.Run(ZVL_OP_DELETE), 33);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    EXPECT_EQ(f.Text(0, 10), "a");
    UnlockRegion(&station, static_cast<uint32_t>(r), false);
    f.SetText(0, 10, "b");
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 0);
    // The lock was the call's only: the other station can take it again.
    EXPECT_EQ(LockRegion(&station, static_cast<uint32_t>(r), false, false), 0);
    UnlockRegion(&station, static_cast<uint32_t>(r), false);
    CloseOsFile(&station);
}

// An OEM table stores its text in the OEM set and hands back the program's.
TEST(WriteOem, TextRoundTripsThroughTheOemSet) {
    TempDir dir;
    File f(dir.File("OEM"));
    test::FieldListBytes fl;
    fl.Text(0, "O:TITLE", 8).End();
    f.table().SetFields(fl, 8);
    f.table().AddKey("O:KEYTITLE", 0, {1});
    f.table().AddMemo("O:NOTES", 0, 10);
    f.table().raw().attributes = ZVL_DECL_CREATE | ZVL_DECL_OEM;
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    const std::string title = "caf\xe9 \xc4";  // é and Ä exist in both sets
    f.SetText(0, 8, title);
    std::memset(f.MemoBuffer(0), ' ', 10);
    std::memcpy(f.MemoBuffer(0), "\xfc" "ber", 4);
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    const intptr_t r = (f.Run(ZVL_OP_POINTER), f.result());
    f.SetText(0, 8, "");
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
    EXPECT_EQ(f.Text(0, 8), title);
    EXPECT_EQ(std::string(f.MemoBuffer(0), 4), "\xfc" "ber");
    f.SetText(0, 8, title);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYKEY, f.Key(0)), 0);
    EXPECT_EQ(f.Run(ZVL_OP_CLOSE), 0);
}

// Declarations whose records or keys the tree cannot hold are refused when
// the handle is built, before any file is touched.
TEST(WriteLimits, RecordsAndKeysTheTreeCannotHoldGetFortySeven) {
    TempDir dir;
    struct Case {
        uint32_t recordLength, keyLength;
        uint32_t keyAttributes;
        int32_t expected;
    } cases[] = {
        {15067, 10, 0, 2},  // fits; the table does not exist: 2
        {15068, 10, 0, 47},
        {15067, 15058, 0, 2},
        {15067, 15059, 0, 47},
        {15067, 15054, ZVL_KEY_DUPLICATES, 2},
        {15067, 15055, ZVL_KEY_DUPLICATES, 47},
    };
    for (const Case& c : cases) {
        File f(dir.File("LIMITS"));
        test::FieldListBytes fl;
        fl.Text(0, "L:TEXT", c.keyLength).End();
        f.table().SetFields(fl, c.recordLength);
        f.table().AddKey("L:KEY", c.keyAttributes, {1});
        EXPECT_EQ(f.Run(ZVL_OP_OPEN, 0x42), c.expected) << c.recordLength << " " << c.keyLength;
        EXPECT_FALSE(dir.Exists("LIMITS.ZVL"));
    }
}

// The largest keys accepted are stored: with several records their copies
// become separators beside the empty one in the root, which splits.
TEST(WriteLimits, TheLargestKeysAcceptedAreStored) {
    test::FatalThrows fatal;
    for (auto [keyLength, attributes] : {std::pair{15058u, 0u}, std::pair{15054u, uint32_t{ZVL_KEY_DUPLICATES}}}) {
        SCOPED_TRACE(keyLength);
        TempDir dir;
        File f(dir.File("LARGEST"));
        test::FieldListBytes fl;
        fl.Text(0, "L:TEXT", keyLength).End();
        f.table().SetFields(fl, keyLength);
        f.table().AddKey("L:KEY", attributes, {1});
        f.table().raw().attributes = ZVL_DECL_CREATE;
        ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
        ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
        const std::vector<std::string> values = {"delta", "alpha", "echo", "charlie", "bravo"};
        for (const std::string& v : values) {
            f.SetText(0, keyLength, v + std::string(keyLength - v.size() - 1, 'x') + "z");
            ASSERT_EQ(f.Run(ZVL_OP_ADD), 0) << v;
        }
        ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
        std::vector<std::string> seen;
        while (f.Run(ZVL_OP_NEXT) == 0) seen.push_back(f.Text(0, keyLength).substr(0, 5));
        EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "bravo", "charl", "delta", "echox"}));
        ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
        test::ExpectIntact(dir.File("LARGEST.ZVL"));
    }
}

// A duplicates key of 1000-byte values gives pages of several size
// classes at every level; deleting every record in key order empties leaves
// and then their parents, whose slots move other pages about. The table
// ends empty and sound.
TEST(WriteWideKeys, DeletingEveryRecordInKeyOrderEmptiesTheTable) {
    test::FatalThrows fatal;
    TempDir dir;
    File f(dir.File("WIDE"));
    test::FieldListBytes fl;
    fl.Text(0, "R:CODE", 1000).Scalar(1000, "R:N", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, 1004);
    f.table().AddKey("R:BYCODE", ZVL_KEY_DUPLICATES, {1});
    f.table().raw().attributes = ZVL_DECL_CREATE;
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    constexpr int kRecords = 300;
    // A stream, which commits at the stream budget, keeps the test quick.
    ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
    for (int i = 0; i < kRecords; ++i) {
        f.SetText(0, 1000, "code" + std::to_string(100000 + (i * 7919) % 100003));
        f.SetLong(1000, i);
        ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    }
    ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
    ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
    int deleted = 0;
    while (f.Run(ZVL_OP_NEXT) == 0) {
        ASSERT_EQ(f.Run(ZVL_OP_DELETE), 0) << deleted;
        ++deleted;
    }
    ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
    EXPECT_EQ(deleted, kRecords);
    f.Run(ZVL_OP_RECORDS);
    EXPECT_EQ(f.result(), 0);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(dir.File("WIDE.ZVL"));
}

}  // namespace
}  // namespace zvl
