// Guarded deletes and updates over the nine tables kept in memory: cascades
// of a changed linking value into every child, restrict and cascade on
// delete, rollback of everything on a failure in the middle, the change
// check, and the transaction's time-out.
#include "referential_integrity.h"

#include "memory_tables_test_support.h"
#include "common/process_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace sarnovax {
namespace {

using memtables::Tables;
using Strings = std::vector<std::string>;
using enum TableId;

// Operation codes under which the in-memory tables log their calls. A test passes one to TablesOf
// to get the tables that saw that operation, in order, or to Fail to choose which call returns an
// error.
enum : int32_t { kAdd = 1, kCommit = 8, kDelete = 11, kLogout = 22, kNext = 24, kPut = 30,
                 kRollback = 40 };

// Blanks the whole field before copying, so a short value leaves no tail of a longer one: "New"
// over "mine, edited" becomes "New" and then spaces. A longer value is cut at the field's size,
// and no terminator is written.
void SetText(std::span<char> field, const std::string& value) {
    std::memset(field.data(), ' ', field.size());
    std::memcpy(field.data(), value.data(), std::min(value.size(), field.size()));
}

// Tests of a single situation use the members here. Tests that loop over cases build a new Tables
// for each case, so that rows, logged operations and planned failures of one case don't reach the
// next.
class ReferentialIntegrity : public ::testing::Test {
protected:
    // Link snapshots and record buffers live outside the fixture and outlast a test, so both are
    // emptied first. Otherwise an old linking value could pass for the one the next test loaded.
    void SetUp() override {
        ClearLinkSnapshots();
        for (const CatalogueTable& t : CatalogueTables()) ClearRecord(t.id);
    }
    // What a form does before the operation: the parent acquired, the
    // record loaded under the watch and its snapshot taken.
    void LoadForChange(TableId table, int64_t record) {
        AcquireTable(table);
        tables.Load(table, record);
        // Must follow Load and precede Rename: the snapshot keeps the old linking value, by which
        // the update sees the change and finds the children. Taken after the rename it would equal
        // the new value, and no child would follow.
        TakeLinkSnapshot(table);
    }
    void Rename(TableId table, const std::string& value) {
        SetText(LinkingField(table)->Buffer(), value);
    }

    Tables tables;
    memtables::Messages messages;
};

// One parent with the name of its linking field, and every child field that has to follow when
// that value changes.
struct CascadeCase {
    TableId parent;
    const char* parentField;
    std::vector<std::pair<TableId, const char*>> children;  // table, linking field
};

TEST_F(ReferentialIntegrity, ARenamedParentIsCarriedIntoEveryChildThatHeldTheOldValue) {
    const std::vector<CascadeCase> cases = {
        {Sermon, "SER:TITLE",
         {{Comments, "COM:TITLE"}, {UsedBooks, "USE:TITLE"}, {VerseNewTest, "VNT:TITLE"},
          {VerseOldTest, "VOT:TITLE"}}},
        {OldTest, "OLD:OLDTESTBOOK", {{VerseOldTest, "VOT:BOOK"}}},
        {NewTest, "NEW:NEWTESTBOOK", {{VerseNewTest, "VNT:BOOK"}}},
        {MiscBook, "MIS:MISCBOOK", {{UsedBooks, "USE:BOOK"}}},
        {Occassion, "OCC:OCCASSION", {{Sermon, "SER:OCCASION"}}},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(Table(c.parent).label);
        Tables t;
        memtables::Messages m;
        // Children of "Old" sort around those of other values; one carries
        // "Old" in the other case and is a different value to the rule.
        for (const auto& [child, field] : c.children) {
            // Values gives the rows in the order they were added, so the expected list shows which
            // rows changed: the second and fifth become "New", while "Alpha", "OLD" and "Zulu"
            // keep their places.
            t.Add(child, {{field, "Alpha"}});
            t.Add(child, {{field, "Old"}});
            t.Add(child, {{field, "OLD"}});
            t.Add(child, {{field, "Zulu"}});
            t.Add(child, {{field, "Old"}});
        }
        // A second parent record with another value shows that the update writes the loaded record
        // and not its neighbour.
        t.Add(c.parent, {{c.parentField, "Alpha"}});
        const int64_t parent = t.Add(c.parent, {{c.parentField, "Old"}});
        AcquireTable(c.parent);
        t.Load(c.parent, parent);
        // Taken while the buffer still holds "Old"; the rename on the next line makes the two
        // differ, which sets off the cascade.
        TakeLinkSnapshot(c.parent);
        Rename(c.parent, "New");

        EXPECT_EQ(GuardedUpdate(c.parent), 0);
        EXPECT_TRUE(m.shown.empty());
        EXPECT_EQ(t.Values(c.parent, c.parentField), (Strings{"Alpha", "New"}));
        for (const auto& [child, field] : c.children)
            EXPECT_EQ(t.Values(child, field), (Strings{"Alpha", "New", "OLD", "Zulu", "New"}))
                << Table(child).label;
        // One transaction over the update list, committed, nothing left open
        // but the parent.
        EXPECT_EQ(t.TablesOf(kCommit), t.TablesOf(kLogout));
        EXPECT_EQ(t.TablesOf(kLogout).front(), c.parent);
        // A count of -1 means that no transaction is open, as opposed to an open one without
        // files.
        EXPECT_EQ(Tes_TransactionFileCount(), -1);
        for (const CatalogueTable& other : CatalogueTables())
            EXPECT_EQ(TableUseCount(other.id), other.id == c.parent ? 1 : 0) << other.label;
    }
}

TEST_F(ReferentialIntegrity, TheTransactionListsFollowTheParent) {
    // The list is compared as a vector, so the order of the tables counts as much as which tables
    // are in it.
    struct ListCase {
        TableId parent;
        bool update;
        std::vector<TableId> list;
    };
    // An occasion shows the widest difference between the two operations: its delete holds the
    // parent alone, while its update also holds the sermons and the sermons' own four children.
    // Verses and comments have no children and are framed alone.
    const std::vector<ListCase> cases = {
        {Sermon, false, {Sermon, Comments, UsedBooks, VerseNewTest, VerseOldTest}},
        {Sermon, true, {Sermon, Comments, UsedBooks, VerseNewTest, VerseOldTest}},
        {Occassion, false, {Occassion}},
        {Occassion, true, {Occassion, Comments, UsedBooks, VerseNewTest, VerseOldTest, Sermon}},
        {MiscBook, true, {MiscBook, UsedBooks}},
        {VerseOldTest, false, {VerseOldTest}},
        {Comments, true, {Comments}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(Table(c.parent).label) + (c.update ? " update" : " delete"));
        Tables t;
        // The record is added without values and nothing is renamed, so no child is restricted or
        // changed. The full list is expected all the same: the tables enlisted depend on the
        // parent and the operation, not on the children found.
        const int64_t id = t.Add(c.parent, {});
        AcquireTable(c.parent);
        t.Load(c.parent, id);
        EXPECT_EQ(c.update ? GuardedUpdate(c.parent) : GuardedDelete(c.parent), 0);
        EXPECT_EQ(t.TablesOf(kLogout), c.list);
        EXPECT_EQ(t.TablesOf(kCommit), c.list);
    }
}

TEST_F(ReferentialIntegrity, ChildrenRestrictOrCascadeADelete) {
    // The row lists leave out the extra "GONE" child, which is in every case and must survive each
    // time; it is added to the expected children before they are compared.
    struct DeleteCase {
        const char* name;
        TableId parent;
        const char* parentField;
        TableId child;
        const char* childField;
        int32_t result;
        std::vector<int> messages;
        std::string namedChild;       // in message 13
        Strings parentsAfter, childrenAfter;
    };
    // The three outcomes of a delete. Restrict returns 1 with message 13 and keeps all rows;
    // cascade returns 0 and removes both "Gone" children with the parent; the occasion is deleted
    // while its sermons keep "Gone" as their value.
    const std::vector<DeleteCase> cases = {
        {"sermon with a comment", Sermon, "SER:TITLE", Comments, "COM:TITLE", 1, {13},
         "Comments", {"Other", "Gone"}, {"Gone", "Other", "Gone"}},
        {"sermon with a reference", Sermon, "SER:TITLE", VerseOldTest, "VOT:TITLE", 1, {13},
         "VerseOldTest", {"Other", "Gone"}, {"Gone", "Other", "Gone"}},
        {"Old Testament book in use", OldTest, "OLD:OLDTESTBOOK", VerseOldTest, "VOT:BOOK", 1,
         {13}, "VerseOldTest", {"Other", "Gone"}, {"Gone", "Other", "Gone"}},
        {"New Testament book", NewTest, "NEW:NEWTESTBOOK", VerseNewTest, "VNT:BOOK", 0, {}, "",
         {"Other"}, {"Other"}},
        {"resource", MiscBook, "MIS:MISCBOOK", UsedBooks, "USE:BOOK", 0, {}, "", {"Other"},
         {"Other"}},
        {"occasion in use", Occassion, "OCC:OCCASSION", Sermon, "SER:OCCASION", 0, {}, "",
         {"Other"}, {"Other", "Gone", "Gone"}},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tables t;
        memtables::Messages m;
        // A value in other letters sorts first among the parent's children
        // and belongs to none of them.
        if (c.child != Sermon) t.Add(c.child, {{c.childField, "GONE"}});
        else t.Add(c.child, {{c.childField, "GONE"}, {"SER:TITLE", "fourth"}});
        t.Add(c.child, {{c.childField, "Gone"}});
        t.Add(c.child, {{c.childField, "Other"}});
        if (c.child != Sermon) t.Add(c.child, {{c.childField, "Gone"}});
        else t.Add(c.child, {{c.childField, "Gone"}, {"SER:TITLE", "third"}});
        t.Add(c.parent, {{c.parentField, "Other"}});
        const int64_t parent = t.Add(c.parent, {{c.parentField, "Gone"}});
        AcquireTable(c.parent);
        // No snapshot is taken here: a delete finds its children by the value in the loaded
        // record, so only the load has to come first.
        t.Load(c.parent, parent);

        EXPECT_EQ(GuardedDelete(c.parent), c.result);
        EXPECT_EQ(m.Ids(), c.messages);
        // Only a restricted delete names a child. The check for an empty list keeps a missing
        // message a plain test failure instead of an access beyond the end of the vector.
        if (!c.namedChild.empty() && !m.shown.empty()) {
            EXPECT_EQ(m.shown[0].caption, "Referential Integrity Delete Error");
            EXPECT_NE(m.shown[0].text.find("from the file " + c.namedChild + "."),
                      std::string::npos)
                << m.shown[0].text;
        }
        EXPECT_EQ(t.Values(c.parent, c.parentField), c.parentsAfter);
        Strings children = t.Values(c.child, c.childField);
        // Both lists are sorted because "GONE" is stored first but appended last to the expected
        // values. For a cascade, {"Other"} plus "GONE" has to equal the remaining rows {"GONE",
        // "Other"}.
        std::sort(children.begin(), children.end());
        Strings expected = c.childrenAfter;
        expected.push_back("GONE");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(children, expected);
        EXPECT_EQ(Tes_TransactionFileCount(), -1);
    }
}

// A key that leaves blank values out has no entry for a record whose value
// is blank, so such a record is found again by its place in the table.
TEST_F(ReferentialIntegrity, ARecordWithABlankFirstKeyCanBeDeleted) {
    struct BlankCase {
        TableId table;
        const char* field;
    } cases[] = {{Sermon, "SER:TITLE"}, {VerseOldTest, "VOT:TITLE"}, {Occassion, "OCC:OCCASSION"}};
    for (const BlankCase& c : cases) {
        SCOPED_TRACE(Table(c.table).label);
        Tables t;
        memtables::Messages m;
        // The neighbour that must remain: a delete that fell back on the wrong position would
        // remove this record instead of the blank one.
        t.Add(c.table, {{c.field, "Kept"}});
        const int64_t blank = t.Add(c.table, {{c.field, ""}});
        AcquireTable(c.table);
        t.Load(c.table, blank);
        EXPECT_EQ(GuardedDelete(c.table), 0);
        EXPECT_TRUE(m.Ids().empty());
        EXPECT_EQ(t.Values(c.table, c.field), Strings{"Kept"});
    }
}

TEST_F(ReferentialIntegrity, AFailureInTheMiddleLeavesEverythingAsItWas) {
    tables.Add(Comments, {{"COM:TITLE", "Old"}});
    tables.Add(Comments, {{"COM:TITLE", "Old"}});
    tables.Add(UsedBooks, {{"USE:TITLE", "Old"}});
    tables.Add(UsedBooks, {{"USE:TITLE", "Old"}});
    tables.Add(VerseNewTest, {{"VNT:TITLE", "Old"}});
    const int64_t sermon = tables.Add(Sermon, {{"SER:TITLE", "Old"}});
    LoadForChange(Sermon, sermon);
    Rename(Sermon, "New");
    // The codes are used up one per call: the first write to UsedBooks returns 0 and the second 5.
    // By then the comments and one resource already hold "New", so the rollback has real changes
    // to undo.
    tables.Fail(UsedBooks, kPut, {0, 5});  // the second resource cannot be written

    EXPECT_EQ(GuardedUpdate(Sermon), 1);
    ASSERT_EQ(messages.Ids(), (std::vector<int>{15}));
    EXPECT_NE(messages.shown[0].text.find("Probable Cause: UsedBooks."), std::string::npos)
        << messages.shown[0].text;
    EXPECT_EQ(tables.Values(Sermon, "SER:TITLE"), (Strings{"Old"}));
    EXPECT_EQ(tables.Values(Comments, "COM:TITLE"), (Strings{"Old", "Old"}));
    EXPECT_EQ(tables.Values(UsedBooks, "USE:TITLE"), (Strings{"Old", "Old"}));
    EXPECT_EQ(tables.Values(VerseNewTest, "VNT:TITLE"), (Strings{"Old"}));
    // Every table that was enlisted is rolled back, in the same order, including VerseNewTest,
    // whose turn in the cascade comes after the failing table.
    EXPECT_EQ(tables.TablesOf(kRollback), tables.TablesOf(kLogout));
    EXPECT_TRUE(tables.TablesOf(kCommit).empty());
    EXPECT_EQ(Tes_TransactionFileCount(), -1);
    // The tables acquired for the operation are released on the failure path too; a count left
    // above zero would keep them open.
    EXPECT_EQ(TableUseCount(UsedBooks), 0);
    // The buffer keeps the user's new title for another try.
    EXPECT_EQ(Tables::Trim(std::string(sermonRecord.title, 50)), "New");
}

// Each case breaks the cascade from a New Testament book to its two references at another point.
// The message number tells a failed read (35) from a failed delete or commit (17), and the text
// names the table that failed.
TEST_F(ReferentialIntegrity, AFailedCascadeDeleteOrReadRollsBack) {
    struct FailCase {
        const char* name;
        TableId failing;
        int32_t operation;
        std::deque<int32_t> codes;
        int message;
        const char* namedTable;
    };
    // The codes {0, 5} let the first call through and fail the second, so the work is already
    // under way. A lone 5 fails the first call of that operation on the table.
    const std::vector<FailCase> cases = {
        {"second child delete", VerseNewTest, kDelete, {0, 5}, 17, "from the file VerseNewTest."},
        {"child read", VerseNewTest, kNext, {0, 5}, 35, "from the VerseNewTest file."},
        {"parent delete", NewTest, kDelete, {5}, 17, "from the file NewTest."},
        {"commit", NewTest, kCommit, {5}, 17, "from the file NewTest."},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tables t;
        memtables::Messages m;
        t.Add(VerseNewTest, {{"VNT:BOOK", "Mark"}});
        t.Add(VerseNewTest, {{"VNT:BOOK", "Mark"}});
        const int64_t book = t.Add(NewTest, {{"NEW:NEWTESTBOOK", "Mark"}});
        AcquireTable(NewTest);
        t.Load(NewTest, book);
        // Set only after the rows are added and the book is loaded, so that the preparation can't
        // use up the codes meant for the delete.
        t.Fail(c.failing, c.operation, c.codes);

        EXPECT_EQ(GuardedDelete(NewTest), 1);
        ASSERT_EQ(m.Ids(), (std::vector<int>{c.message}));
        EXPECT_NE(m.shown[0].text.find(c.namedTable), std::string::npos) << m.shown[0].text;
        // After a failed commit only the result, the message and the closed transaction are
        // checked; what the rows hold is left open.
        if (c.operation != kCommit) {
            EXPECT_EQ(t.Values(NewTest, "NEW:NEWTESTBOOK"), (Strings{"Mark"}));
            EXPECT_EQ(t.Values(VerseNewTest, "VNT:BOOK"), (Strings{"Mark", "Mark"}));
        }
        EXPECT_EQ(Tes_TransactionFileCount(), -1);
    }
}

TEST_F(ReferentialIntegrity, ARecordAnotherStationChangedIsNotWritten) {
    tables.Add(Comments, {{"COM:TITLE", "Old"}});
    const int64_t sermon = tables.Add(Sermon, {{"SER:TITLE", "Old"}});
    LoadForChange(Sermon, sermon);
    // The stored row changes after the load, so it no longer matches what the buffer was read
    // from. The update has to notice this before it writes the title or any comment.
    tables.ChangeBehind(Sermon, sermon);
    Rename(Sermon, "New");

    EXPECT_EQ(GuardedUpdate(Sermon), 1);
    ASSERT_EQ(messages.Ids(), (std::vector<int>{15}));
    EXPECT_EQ(messages.shown[0].caption, "Update Operation Error");
    EXPECT_EQ(messages.shown[0].text, "This record was changed by another station.");
    EXPECT_EQ(tables.Values(Sermon, "SER:TITLE"), (Strings{"Old"}));
    EXPECT_EQ(tables.Values(Comments, "COM:TITLE"), (Strings{"Old"}));
    // Five tables are the sermon and its four children: the change is found with the transaction
    // already open, so all of them are rolled back.
    EXPECT_EQ(tables.TablesOf(kRollback).size(), 5u);
}

TEST_F(ReferentialIntegrity, ValuesLongerThanTheChildFieldAreNeverCarried) {
    // The child stores only the first 40 of the 45 letters. Compared with the parent's full value
    // the two are different, so neither the rename nor the delete may treat this row as a child.
    const std::string longTitle(45, 'R');  // USE:BOOK holds 40
    tables.Add(UsedBooks, {{"USE:BOOK", longTitle}});
    const int64_t resource = tables.Add(MiscBook, {{"MIS:MISCBOOK", longTitle}});
    LoadForChange(MiscBook, resource);
    Rename(MiscBook, "Short");
    EXPECT_EQ(GuardedUpdate(MiscBook), 0);
    EXPECT_EQ(tables.Values(UsedBooks, "USE:BOOK"), (Strings{longTitle.substr(0, 40)}));

    // Reads the record again after the update; it now holds "Short", a value no child has, so the
    // cascading delete removes no row of UsedBooks.
    tables.Load(MiscBook, resource);
    EXPECT_EQ(GuardedDelete(MiscBook), 0);
    EXPECT_EQ(tables.Values(UsedBooks, "USE:BOOK"), (Strings{longTitle.substr(0, 40)}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ReferentialIntegrity, ACascadeLeavesTheChildBufferAndCurrentRecordAsTheyWere) {
    // A resource form is changing record "mine" when its lookup browse
    // renames the resource it refers to.
    tables.Add(UsedBooks, {{"USE:TITLE", "first"}, {"USE:BOOK", "Old Book"}});
    const int64_t mine = tables.Add(UsedBooks, {{"USE:TITLE", "mine"}, {"USE:BOOK", "Other"}});
    tables.Add(UsedBooks, {{"USE:TITLE", "last"}, {"USE:BOOK", "Old Book"}});
    AcquireTable(UsedBooks);
    tables.Load(UsedBooks, mine);
    SetText(std::span<char>(usedBooksRecord.title), "mine, edited");
    // A copy of the whole buffer with the unsaved edit in it, compared byte for byte after the
    // cascade has gone through the same table.
    const UsedBooksRecord typed = usedBooksRecord;

    const int64_t resource = tables.Add(MiscBook, {{"MIS:MISCBOOK", "Old Book"}});
    LoadForChange(MiscBook, resource);
    Rename(MiscBook, "New Book");
    EXPECT_EQ(GuardedUpdate(MiscBook), 0);
    EXPECT_EQ(tables.Values(UsedBooks, "USE:BOOK"), (Strings{"New Book", "Other", "New Book"}));

    EXPECT_EQ(std::memcmp(&usedBooksRecord, &typed, sizeof typed), 0) << "the user's input stays";
    // The form's write goes to its own record.
    ASSERT_EQ(Tes_FILE_PUTf(&usedBooksFile), 0);
    // The cascade rewrote "first" and "last", so the table's position moved. If it were not put
    // back on "mine", this write would land on one of those rows.
    EXPECT_EQ(tables.Values(UsedBooks, "USE:TITLE"), (Strings{"first", "mine, edited", "last"}));
}

TEST_F(ReferentialIntegrity, AnUnchangedLinkingValueTouchesNoChild) {
    tables.Add(Comments, {{"COM:TITLE", "Same"}});
    const int64_t sermon = tables.Add(Sermon, {{"SER:TITLE", "Same"}});
    LoadForChange(Sermon, sermon);
    // Changes a field that no child refers to, so the sermon is written while its linking value
    // equals the snapshot.
    SetText(std::span<char>(sermonRecord.theme), "grace");
    EXPECT_EQ(GuardedUpdate(Sermon), 0);
    EXPECT_EQ(tables.Values(Sermon, "SER:THEME"), (Strings{"grace"}));
    // Comments may still be enlisted and committed with the sermon, but its rows are neither read
    // in sequence nor written.
    for (int32_t op : tables.State(Comments).operations)
        EXPECT_TRUE(op != kNext && op != kPut) << op;
    EXPECT_EQ(tables.State(Comments).rows[0].version, 0u);
}

TEST_F(ReferentialIntegrity, TheTransactionWaitsTwoSecondsForABusyTable) {
    const int64_t sermon = tables.Add(Sermon, {{"SER:TITLE", "Old"}});
    LoadForChange(Sermon, sermon);

    // Busy for a moment: the operation waits and goes through.
    tables.State(VerseOldTest).busyLogouts = 3;
    EXPECT_EQ(GuardedUpdate(Sermon), 0);
    EXPECT_TRUE(messages.shown.empty());

    // Busy throughout: framing fails after the wait, nothing is written and
    // the tables acquired for the operation are released.
    tables.Load(Sermon, sermon);
    Rename(Sermon, "New");
    // A negative count keeps the table busy on every attempt, where the 3 above ran out after
    // three.
    tables.State(VerseOldTest).busyLogouts = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GuardedUpdate(Sermon), 1);
    // The limit lies 100 ms below the two seconds, which leaves room for the coarseness of the
    // wait. Only the lower bound is checked.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    ASSERT_EQ(messages.Ids(), (std::vector<int>{34}));
    EXPECT_EQ(messages.shown[0].caption, "Transaction Framing Error");
    EXPECT_NE(messages.shown[0].text.find("frame the update transaction on sermon.  Update"),
              std::string::npos)
        << messages.shown[0].text;
    EXPECT_EQ(tables.Values(Sermon, "SER:TITLE"), (Strings{"Old"}));
    EXPECT_EQ(Tes_TransactionFileCount(), -1);
    for (TableId child : {Comments, UsedBooks, VerseNewTest, VerseOldTest})
        EXPECT_EQ(TableUseCount(child), 0);

    // A table that refuses outright fails at once.
    messages.shown.clear();
    // The table is no longer busy, so the refusal planned for UsedBooks is the only reason left
    // for the framing to fail.
    tables.State(VerseOldTest).busyLogouts = 0;
    tables.Fail(UsedBooks, kLogout, {5});
    EXPECT_EQ(GuardedDelete(Sermon), 1);
    ASSERT_EQ(messages.Ids(), (std::vector<int>{34}));
    EXPECT_NE(messages.shown[0].text.find("frame the delete transaction on sermon.  Delete"),
              std::string::npos);
    EXPECT_EQ(tables.Values(Sermon, "SER:TITLE"), (Strings{"Old"}));
}

}  // namespace
}  // namespace sarnovax
