// The table lifecycle through ZARVELIN: tables sharing a data file, CREATE
// over an existing table, the definition check at OPEN, REMOVE deleting the
// file with its last table, COPY and RENAME at table and file level.
#include <gtest/gtest.h>

#include "entry_layout.h"
#include "table_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::TempDir;

// NUMBER (long, unique key), NAME (20, duplicates key), one text memo.
void Declare(File& f, const char* numberName = "T:NUMBER") {
    // The record is 4 bytes of NUMBER at offset 0 and 20 of NAME at offset 4, which gives the
    // length 24. The keys name their fields by position counted from 1, so {1} is NUMBER and {2}
    // is NAME.
    test::FieldListBytes fl;
    fl.Scalar(0, numberName, ZVL_TYPE_LONG).Text(4, "T:NAME", 20).End();
    f.table().SetFields(fl, 24);
    f.table().AddKey("T:KEYNUMBER", 0, {1});
    f.table().AddKey("T:KEYNAME", ZVL_KEY_DUPLICATES, {2});
    f.table().AddMemo("T:NOTES", 0, 300);
    // CREATE needs this attribute; with 0 in its place it answers 54, as the definition test
    // checks.
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

// Adds records numbered first to first + count - 1. Names repeat with i % 3, so records 1 and 4
// both get "name1" and the duplicates key is really exercised. The last record added stays
// current, and callers rely on that when they ask for POINTER next. A failed ASSERT leaves just
// this helper; the calling test runs on.
void AddRecords(File& f, int first, int count) {
    for (int i = first; i < first + count; ++i) {
        f.SetLong(0, i);
        f.SetText(4, 20, "name" + std::to_string(i % 3));
        // The memo buffer is reused from record to record, so it is blanked first; otherwise the
        // end of a longer earlier note would stay behind a shorter one.
        std::memset(f.MemoBuffer(0), ' ', 300);
        std::string note = "note of " + std::to_string(i);
        std::memcpy(f.MemoBuffer(0), note.data(), note.size());
        ASSERT_EQ(f.Run(ZVL_OP_ADD), 0) << i;
    }
}

// Numbers of the records in key order of the number key, and their record numbers.
std::vector<std::pair<int32_t, intptr_t>> Scan(File& f) {
    // The file must be open. SETKEY starts the walk before the first entry of the number key, and
    // POINTER leaves the current record's number in result(). The loop stops at the first nonzero
    // answer, so an error in NEXT looks like the end of the table; callers compare the size or the
    // pairs to notice it.
    std::vector<std::pair<int32_t, intptr_t>> out;
    EXPECT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
    while (f.Run(ZVL_OP_NEXT) == 0) {
        f.Run(ZVL_OP_POINTER);
        out.emplace_back(f.Long(0), f.result());
    }
    return out;
}

// Each test gets a fresh fixture and so its own directory, which lets them all use the name DATA
// without meeting each other's files.
class Lifecycle : public ::testing::Test {
protected:
    // Without a table name this is the bare path, which stands for the file's unnamed table;
    // Name("LOG") appends \!LOG to select a named one. The .ZVL extension is left off here, though
    // the file on disk has it.
    std::string Name(const std::string& table = "") {
        return dir.File("DATA") + (table.empty() ? "" : "\\!" + table);
    }
    TempDir dir;
};

TEST_F(Lifecycle, TwoTablesShareAFileWhichGoesWithTheLastOne) {
    File unnamed(Name()), log(Name("LOG"));
    Declare(unnamed);
    Declare(log);
    ASSERT_EQ(unnamed.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(log.Run(ZVL_OP_CREATE), 0);
    ASSERT_TRUE(dir.Exists("DATA.ZVL"));
    // CREATE detaches the table again, so OPEN has to follow it. In 0x42 the low two bits are 2,
    // which HasWriteAccess takes as write access.
    ASSERT_EQ(unnamed.Run(ZVL_OP_OPEN, 0x42), 0);
    ASSERT_EQ(log.Run(ZVL_OP_OPEN, 0x42), 0);
    AddRecords(unnamed, 1, 5);
    AddRecords(log, 100, 3);
    unnamed.Run(ZVL_OP_RECORDS);
    EXPECT_EQ(unnamed.result(), 5);
    log.Run(ZVL_OP_RECORDS);
    EXPECT_EQ(log.result(), 3);
    EXPECT_EQ(unnamed.Run(ZVL_OP_NAME), 0);
    // Attaching replaced the handle's name by the normalised path, hence the extension here that
    // Name() does not give.
    EXPECT_EQ(File::PopResult(), dir.File("DATA.ZVL"));
    ASSERT_EQ(unnamed.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(log.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(dir.File("DATA.ZVL"));

    // The unnamed table's name entry is still there, so OtherTableNamed answers true and REMOVE
    // deletes LOG's entries but not the file.
    EXPECT_EQ(log.Run(ZVL_OP_REMOVE), 0);
    EXPECT_TRUE(dir.Exists("DATA.ZVL"));
    // The data file opens but holds no name entry for LOG, which gives the same 2 as a file that
    // does not exist.
    EXPECT_EQ(log.Run(ZVL_OP_OPEN, 0x42), 2);
    ASSERT_EQ(unnamed.Run(ZVL_OP_OPEN, 0x42), 0);
    EXPECT_EQ(Scan(unnamed).size(), 5u);
    ASSERT_EQ(unnamed.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(dir.File("DATA.ZVL"));
    // Now no other name entry is left and the whole file goes. Both handles must be closed by this
    // point: a second user of the data file would make REMOVE answer 32.
    EXPECT_EQ(unnamed.Run(ZVL_OP_REMOVE), 0);
    EXPECT_FALSE(dir.Exists("DATA.ZVL"));
}

TEST_F(Lifecycle, CreateOverATableEmptiesItWithANewIdAndKeepsTheOthers) {
    File a(Name("A")), b(Name("B"));
    Declare(a);
    Declare(b);
    ASSERT_EQ(a.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(b.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(a.Run(ZVL_OP_OPEN, 0x42), 0);
    ASSERT_EQ(b.Run(ZVL_OP_OPEN, 0x42), 0);
    AddRecords(a, 1, 4);
    AddRecords(b, 1, 3);
    uint8_t oldId[4];
    // The bytes are copied out because the second CREATE draws a new id and writes it into the
    // handle.
    std::memcpy(oldId, a.table().handle()->tableId, 4);
    const auto before = Scan(b);
    ASSERT_EQ(a.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(b.Run(ZVL_OP_CLOSE), 0);

    // This CREATE finds the name entry, deletes it, drops what is stored under the old id and
    // writes the table again under an id from NextId. B's entries carry B's id and are not
    // touched.
    ASSERT_EQ(a.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(a.Run(ZVL_OP_OPEN, 0x42), 0);
    a.Run(ZVL_OP_RECORDS);
    EXPECT_EQ(a.result(), 0);
    EXPECT_TRUE(Scan(a).empty());
    EXPECT_NE(std::memcmp(oldId, a.table().handle()->tableId, 4), 0);
    ASSERT_EQ(b.Run(ZVL_OP_OPEN, 0x42), 0);
    // The pairs include record numbers, so this also shows that B's records were not renumbered.
    EXPECT_EQ(Scan(b), before);
    b.Run(ZVL_OP_KEYRECORDS, b.Key(1));
    EXPECT_EQ(b.result(), 3);
}

TEST_F(Lifecycle, DefinitionCheckRefusesStructureAndToleratesNames) {
    {
        File f(Name("T"));
        Declare(f);
        ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
    }
    {
        File renamed(Name("T"));
        Declare(renamed, "T:OTHERNAME");
        EXPECT_EQ(renamed.Run(ZVL_OP_OPEN, 0x42), 0);
    }
    {
        File moreKeys(Name("T"));
        Declare(moreKeys);
        moreKeys.table().AddKey("T:KEYBOTH", 0, {2, 1});
        EXPECT_EQ(moreKeys.Run(ZVL_OP_OPEN, 0x42), 47);
        // A failed OPEN must leave nothing attached: HandleOpen detaches after an error, and the
        // use count is back at 0.
        EXPECT_EQ(moreKeys.table().handle(), nullptr);
        EXPECT_EQ(Tes_ActiveFileCount(moreKeys.decl()), 0);
    }
    {
        File otherType(Name("T"));
        test::FieldListBytes fl;
        // ULONG takes the place of LONG at the same offset and the record length stays 24, so the
        // field type alone has to cause the refusal.
        fl.Scalar(0, "T:NUMBER", ZVL_TYPE_ULONG).Text(4, "T:NAME", 20).End();
        otherType.table().SetFields(fl, 24);
        otherType.table().AddKey("T:KEYNUMBER", 0, {1});
        otherType.table().AddKey("T:KEYNAME", ZVL_KEY_DUPLICATES, {2});
        otherType.table().AddMemo("T:NOTES", 0, 300);
        EXPECT_EQ(otherType.Run(ZVL_OP_OPEN, 0x42), 47);
    }
    File missing(Name("NOPE"));
    Declare(missing);
    EXPECT_EQ(missing.Run(ZVL_OP_OPEN, 0x42), 2);
    File noFile(dir.File("ABSENT"));
    Declare(noFile);
    EXPECT_EQ(noFile.Run(ZVL_OP_OPEN, 0x42), 2);
    // OPEN must not make the file it fails to find; HandleOpen clears the create bit from the mode
    // for this reason.
    EXPECT_FALSE(dir.Exists("ABSENT.ZVL"));
    File noPermission(Name("Q"));
    Declare(noPermission);
    noPermission.table().raw().attributes = 0;
    EXPECT_EQ(noPermission.Run(ZVL_OP_CREATE), 54);
}

TEST_F(Lifecycle, CopyIntoAnotherFileRenumbersFromTheDestinationCounter) {
    File source(Name("S"));
    Declare(source);
    ASSERT_EQ(source.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(source.Run(ZVL_OP_OPEN, 0x42), 0);
    AddRecords(source, 1, 6);
    const auto sourceScan = Scan(source);
    ASSERT_EQ(source.Run(ZVL_OP_CLOSE), 0);

    // The destination already gave out numbers to a table of its own.
    const std::string other = dir.File("OTHER");
    File resident(other + "\\!R");
    Declare(resident);
    ASSERT_EQ(resident.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(resident.Run(ZVL_OP_OPEN, 0x42), 0);
    AddRecords(resident, 1, 10);
    // The last ADD left its record current, so this is the highest number the resident table was
    // given.
    resident.Run(ZVL_OP_POINTER);
    const intptr_t residentLast = resident.result();
    ASSERT_EQ(resident.Run(ZVL_OP_CLOSE), 0);

    ASSERT_EQ(source.RunWithString(ZVL_OP_COPY, other + "\\!COPIED"), 0);
    File copied(other + "\\!COPIED");
    Declare(copied);
    ASSERT_EQ(copied.Run(ZVL_OP_OPEN, 0x42), 0);
    const auto copiedScan = Scan(copied);
    // An ASSERT, because the loop below indexes sourceScan by the size of copiedScan.
    ASSERT_EQ(copiedScan.size(), sourceScan.size());
    intptr_t highest = 0;
    for (size_t i = 0; i < copiedScan.size(); ++i) {
        EXPECT_EQ(copiedScan[i].first, sourceScan[i].first);
        // Table ids and record numbers come from one counter per data file. If residentLast were
        // 11, the copy's table id would be 12 and the offset 13, so its records must lie above 13.
        EXPECT_GT(copiedScan[i].second, residentLast + 2);  // above the id and the offset drawn
        // All records move by the same amount, so the gaps between their numbers survive the copy.
        EXPECT_EQ(copiedScan[i].second - sourceScan[i].second, copiedScan[0].second - sourceScan[0].second);
        highest = std::max(highest, copiedScan[i].second);
        // Memos follow their records.
        ASSERT_EQ(copied.Run(ZVL_OP_GETBYPOINTER, copiedScan[i].second), 0);
        const std::string note = "note of " + std::to_string(copiedScan[i].first);
        // One character more than the note is compared, so that "note of 10" could not pass for
        // "note of 1".
        EXPECT_EQ(std::string(copied.MemoBuffer(0), note.size() + 1), note + " ");
    }
    copied.Run(ZVL_OP_KEYRECORDS, copied.Key(1));
    EXPECT_EQ(copied.result(), 6);
    // The counter ends at the highest new number: the next record follows it.
    AddRecords(copied, 50, 1);
    copied.Run(ZVL_OP_POINTER);
    EXPECT_EQ(copied.result(), highest + 1);
    ASSERT_EQ(copied.Run(ZVL_OP_CLOSE), 0);
    // The source is unchanged.
    ASSERT_EQ(source.Run(ZVL_OP_OPEN, 0x42), 0);
    EXPECT_EQ(Scan(source), sourceScan);
    ASSERT_EQ(source.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(dir.File("OTHER.ZVL"));
    test::ExpectIntact(dir.File("DATA.ZVL"));
}

TEST_F(Lifecycle, CopyOfAnEmptyTableLeavesTheCounterAboveBothNumbersDrawn) {
    File empty(Name("E"));
    Declare(empty);
    ASSERT_EQ(empty.Run(ZVL_OP_CREATE), 0);
    const std::string other = dir.File("OTHER");
    ASSERT_EQ(empty.RunWithString(ZVL_OP_COPY, other + "\\!E2"), 0);
    File copy(other + "\\!E2");
    Declare(copy);
    ASSERT_EQ(copy.Run(ZVL_OP_OPEN, 0x42), 0);
    copy.Run(ZVL_OP_RECORDS);
    EXPECT_EQ(copy.result(), 0);
    const uint32_t id = IdNumber(copy.table().handle()->tableId);
    AddRecords(copy, 1, 1);
    copy.Run(ZVL_OP_POINTER);
    // With a table id of 1, the offset takes 2 and the first record gets 3.
    EXPECT_EQ(copy.result(), id + 2);  // the table id, then the offset, then this record
}

TEST_F(Lifecycle, RemoveAcceptsADeclarationThatNoLongerMatches) {
    File t(Name("T")), keep(Name("KEEP"));
    Declare(t);
    Declare(keep);
    ASSERT_EQ(t.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(keep.Run(ZVL_OP_CREATE), 0);
    File changed(Name("T"));
    Declare(changed);
    changed.table().AddKey("T:EXTRA", 0, {2, 1});
    EXPECT_EQ(changed.Run(ZVL_OP_OPEN, 0x42), 47);
    // Attach reads the table id before it checks the definition, so REMOVE can ignore the mismatch
    // and still knows which entries to drop. KEEP's name entry keeps the file.
    EXPECT_EQ(changed.Run(ZVL_OP_REMOVE), 0);
    EXPECT_EQ(t.Run(ZVL_OP_OPEN, 0x42), 2);
    EXPECT_EQ(keep.Run(ZVL_OP_OPEN, 0x42), 0);
    ASSERT_EQ(keep.Run(ZVL_OP_CLOSE), 0);
    EXPECT_EQ(changed.Run(ZVL_OP_REMOVE), 2);  // gone already
    test::ExpectIntact(dir.File("DATA.ZVL"));
}

TEST_F(Lifecycle, RenameWithinAFileKeepsIdAndNumbers) {
    File t1(Name("T1"));
    Declare(t1);
    ASSERT_EQ(t1.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(t1.Run(ZVL_OP_OPEN, 0x42), 0);
    AddRecords(t1, 1, 5);
    const auto before = Scan(t1);
    uint8_t id[4];
    std::memcpy(id, t1.table().handle()->tableId, 4);
    ASSERT_EQ(t1.Run(ZVL_OP_CLOSE), 0);

    ASSERT_EQ(t1.RunWithString(ZVL_OP_RENAME, Name("T2")), 0);
    EXPECT_EQ(t1.Run(ZVL_OP_OPEN, 0x42), 2);
    File t2(Name("T2"));
    Declare(t2);
    ASSERT_EQ(t2.Run(ZVL_OP_OPEN, 0x42), 0);
    EXPECT_EQ(std::memcmp(id, t2.table().handle()->tableId, 4), 0);
    // Equal pairs mean equal record numbers: RENAME leaves the records where they are, unlike
    // COPY.
    EXPECT_EQ(Scan(t2), before);
    ASSERT_EQ(t2.Run(ZVL_OP_CLOSE), 0);

    // RENAME never replaces a table; COPY does, but not with itself.
    File t3(Name("T3"));
    Declare(t3);
    ASSERT_EQ(t3.Run(ZVL_OP_CREATE), 0);
    EXPECT_EQ(t2.RunWithString(ZVL_OP_RENAME, Name("T3")), 5);
    EXPECT_EQ(t2.RunWithString(ZVL_OP_COPY, Name("T2")), 5);
    ASSERT_EQ(t2.RunWithString(ZVL_OP_COPY, Name("T3")), 0);
    ASSERT_EQ(t3.Run(ZVL_OP_OPEN, 0x42), 0);
    // Just the sizes are compared, since a copy gets new record numbers.
    EXPECT_EQ(Scan(t3).size(), before.size());
    ASSERT_EQ(t3.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(t2.Run(ZVL_OP_OPEN, 0x42), 0);
    EXPECT_EQ(Scan(t2), before);
    ASSERT_EQ(t2.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(dir.File("DATA.ZVL"));
}

TEST_F(Lifecycle, WholeFileCopyAndRename) {
    File f(dir.File("WHOLE"));
    Declare(f);
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    AddRecords(f, 1, 3);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    // Neither name has a table part, so COPY and RENAME act on the data file itself: TWIN appears
    // beside WHOLE, and then WHOLE disappears in favour of MOVED.
    ASSERT_EQ(f.RunWithString(ZVL_OP_COPY, dir.File("TWIN")), 0);
    EXPECT_TRUE(dir.Exists("TWIN.ZVL"));
    ASSERT_EQ(f.RunWithString(ZVL_OP_RENAME, dir.File("MOVED")), 0);
    EXPECT_FALSE(dir.Exists("WHOLE.ZVL"));
    File moved(dir.File("MOVED"));
    Declare(moved);
    ASSERT_EQ(moved.Run(ZVL_OP_OPEN, 0x42), 0);
    EXPECT_EQ(Scan(moved).size(), 3u);
}

// A data file that holds no tree yet (a zero-length file, or zeros where
// the header would be, as a first commit that never happened leaves) has no
// tables: OPEN answers 2 instead of ending the program, and a read-only OPEN
// leaves the file as it was.
TEST_F(Lifecycle, OpenOfAFileWithNoTreeYetFindsNoTable) {
    test::FatalThrows fatal;
    for (size_t length : {size_t{0}, size_t{512}}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        {
            File writer(Name());
            Declare(writer);
            ASSERT_EQ(writer.Run(ZVL_OP_CREATE), 0);
        }
        // Zeros where the header would be: a first commit that never reached it.
        std::filesystem::resize_file(dir.File("DATA.ZVL"), 0);
        // The file was cut to 0 first because growing it fills with zeros; resizing straight to
        // 512 would keep the first 512 bytes of the old contents.
        std::filesystem::resize_file(dir.File("DATA.ZVL"), length);
        auto open = [&](intptr_t mode) {
            File reader(Name());
            Declare(reader);
            reader.table().raw().attributes = 0;
            return reader.Run(ZVL_OP_OPEN, mode);
        };
        // The read-only OPEN has to come first, as the read/write one below writes to the file and
        // the size check would no longer hold.
        EXPECT_EQ(open(0x40), ZVL_ERR_FILE_NOT_FOUND);  // read only: nothing written
        EXPECT_EQ(std::filesystem::file_size(dir.File("DATA.ZVL")), length);
        EXPECT_EQ(open(0x42), ZVL_ERR_FILE_NOT_FOUND);  // read/write: the file gets its empty tree
        test::ExpectIntact(dir.File("DATA.ZVL"));
    }
}

}  // namespace
}  // namespace zvl
