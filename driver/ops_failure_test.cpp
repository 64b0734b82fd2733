// Operations that change tables in several steps, with one write or one
// flush of the OS file failing (a full disk, a network drive gone): every
// call ends with an error code, never a success it did not have and never
// the end of the program, and leaves its data files sound, their counts
// matching their entries, and an operation of one commit wholly done or not
// at all. Repeating the operation without the fault then gives its result.
//
// Each case runs once under a FaultFileSystem without a plan to learn how
// many writes and flushes it makes, then again on a fresh copy of its
// fixture for every write and every flush failing in turn (a spread of them
// when there are many). Once the fault is gone, the FILEs are closed and the
// tables read back as a new program would, which then repeats the
// operation; and, on another copy, the program that met the error tries
// again at once with its FILEs still open.
//
// Also here: builds of a closed FILE leave it naming its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "driver.h"
#include "file_system_fault.h"
#include "table_entries.h"
#include "table_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::TempDir;

// T:TITLE 0/12 (key 0, unique), T:GROUP 12/4 with the title (key 1,
// duplicates), T:N 16/4 (key 2, duplicates), T:GROUP alone (key 3, an index
// key: built only on demand); text memo T:NOTES of 1000 bytes (four chunks
// when full).
constexpr uint32_t kMemoSize = 1000;
constexpr int kKeys = 4;

void Declare(File& f) {
    test::FieldListBytes fl;
    fl.Text(0, "T:TITLE", 12).Text(12, "T:GROUP", 4).Scalar(16, "T:N", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, 20);
    f.table().AddKey("T:KEYTITLE", 0, {1});
    f.table().AddKey("T:KEYGROUP", ZVL_KEY_DUPLICATES, {2, 1});
    f.table().AddKey("T:KEYN", ZVL_KEY_DUPLICATES, {3});
    f.table().AddKey("T:BYGROUP", ZVL_KEY_INDEX | ZVL_KEY_DUPLICATES, {2});
    f.table().AddMemo("T:NOTES", ZVL_MEMO_NO_CONVERSION, kMemoSize);
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

void SetRecord(File& f, const std::string& title, const std::string& group, int32_t n, size_t memoLength) {
    f.SetText(0, 12, title);
    f.SetText(12, 4, group);
    f.SetLong(16, n);
    char* memo = f.MemoBuffer(0);
    std::memset(memo, ' ', kMemoSize);
    for (size_t i = 0; i < memoLength && i < kMemoSize; ++i) memo[i] = char('a' + (i + title.size()) % 26);
}

// The name of table `table` in data file `file` of directory dir.
std::string TableName(const TempDir& dir, const std::string& file, const std::string& table) {
    return dir.File(file) + "\\!" + table;
}

// ---- reading a table back ---------------------------------------------

struct Row {
    std::string title, group, memo;
    int32_t n = 0;
    bool operator<(const Row& o) const {
        return std::tie(title, group, n, memo) < std::tie(o.title, o.group, o.n, o.memo);
    }
    bool operator==(const Row& o) const = default;
};

Row RowOf(File& f) {
    Row r;
    r.title = f.Text(0, 12);
    r.group = f.Text(12, 4);
    r.n = f.Long(16);
    r.memo = f.MemoText(0, kMemoSize);
    return r;
}

// What a key orders by, as a comparable tuple.
std::tuple<std::string, std::string, int32_t> KeyValueOf(const Row& r, int key) {
    std::string title = r.title;
    title.resize(12, ' ');
    std::string group = r.group;
    group.resize(4, ' ');
    switch (key) {
        case 0: return {title, "", 0};
        case 1: return {group, title, 0};
        case 2: return {"", "", r.n};
        default: return {group, "", 0};
    }
}

struct KeyState {
    bool complete = false;
    std::vector<Row> entries;  // in key order
    bool operator==(const KeyState&) const = default;
};

struct TableState {
    bool exists = false;
    std::vector<Row> rows;  // sorted
    KeyState keys[kKeys];
    bool operator==(const TableState&) const = default;
};

// Reads a table as a new program would, checking on the way that its count
// matches its records, each key's count its entries, and a complete key
// holds an entry of every record, in key order. The FILE is opened for
// writing, as by the next program to change the table: it completes a log
// that a failed call left pending.
TableState ReadTable(const std::string& name) {
    TableState s;
    File f(name);
    Declare(f);
    const int32_t opened = f.Run(ZVL_OP_OPEN, 0x42);
    if (opened == 2) return s;
    EXPECT_EQ(opened, 0) << name;
    if (opened != 0) return s;
    s.exists = true;
    EXPECT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    while (f.Run(ZVL_OP_NEXT) == 0) s.rows.push_back(RowOf(f));
    f.Run(ZVL_OP_RECORDS);
    EXPECT_EQ(f.result(), static_cast<intptr_t>(s.rows.size())) << name << ": RECORDS against the scan";
    std::sort(s.rows.begin(), s.rows.end());
    for (int k = 0; k < kKeys; ++k) {
        KeyState& key = s.keys[k];
        RecordCount count{};
        EXPECT_TRUE(ReadRecordCount(*f.table().handle(), static_cast<uint8_t>(k), &count)) << name;
        key.complete = count.buildFrom == 0;
        EXPECT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(k)), 0);
        while (f.Run(ZVL_OP_NEXT) == 0) key.entries.push_back(RowOf(f));
        f.Run(ZVL_OP_KEYRECORDS, f.Key(k));
        EXPECT_EQ(f.result(), static_cast<intptr_t>(key.entries.size()))
            << name << " key " << k << ": KEYRECORDS against the scan";
        for (size_t i = 1; i < key.entries.size(); ++i)
            EXPECT_LE(KeyValueOf(key.entries[i - 1], k), KeyValueOf(key.entries[i], k))
                << name << " key " << k << " out of order at " << i;
        if (key.complete) {
            std::vector<Row> sorted = key.entries;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, s.rows) << name << " key " << k << " is complete but misses records";
        }
    }
    EXPECT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    return s;
}

// ---- the cases ----------------------------------------------------------

// The FILEs one run of a case uses, in the run's directory.
struct Run {
    explicit Run(const TempDir& d) : dir(d) {}
    File& Open(const std::string& file, const std::string& table) {
        files.push_back(std::make_unique<File>(TableName(dir, file, table)));
        Declare(*files.back());
        return *files.back();
    }
    void CloseAll() {
        for (auto& f : files)
            if (f->table().handle() != nullptr && (f->table().handle()->state & kStateOpen)) f->Run(ZVL_OP_CLOSE);
        files.clear();
    }
    const TempDir& dir;
    std::vector<std::unique_ptr<File>> files;
};

struct Case {
    const char* name;
    // Adds what the case needs to the common fixture (no fault).
    std::function<void(const TempDir&)> prepare;
    // Opens and positions FILEs (no fault, nothing written).
    std::function<void(Run&)> setup;
    // The operation under the fault; its error code.
    std::function<int32_t(Run&)> act;
    // The tables the case reads back: (data file, table).
    std::vector<std::pair<std::string, std::string>> tables;
    // One commit: the tables are all as before or all as after. Otherwise
    // each table's records and each key are as before or as after.
    bool oneCommit;
    // The operation may be repeated on its own result (else it is repeated
    // by a new program only where it left everything as before).
    bool repeatable;
    // The program trying again in the same run once the fault is gone: its
    // error code (act again when empty), and the code it answers when the
    // failed call had in fact done its change (0: none).
    std::function<int32_t(Run&)> retry = {};
    int32_t alreadyDone = 0;
};

void AddRecords(const std::string& name, int from, int count, bool append) {
    File f(name);
    Declare(f);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    for (int i = from; i < from + count; ++i) {
        char title[16];
        std::snprintf(title, sizeof title, "t%03d", i);
        SetRecord(f, title, "g" + std::to_string(i % 3), 100 - i % 7, i % 4 == 0 ? 900 : 30);
        ASSERT_EQ(f.Run(append ? ZVL_OP_APPEND : ZVL_OP_ADD), 0);
    }
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
}

void CreateTable(const std::string& name) {
    File f(name);
    Declare(f);
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
}

// A.ZVL holds T (20 records) and U (3); B.ZVL and C.ZVL hold T (3 each).
void MakeFixture(const TempDir& dir) {
    for (const auto& [file, table, records] :
         std::vector<std::tuple<std::string, std::string, int>>{{"A", "T", 20}, {"A", "U", 3}, {"B", "T", 3}, {"C", "T", 3}}) {
        ASSERT_NO_FATAL_FAILURE(CreateTable(TableName(dir, file, table)));
        ASSERT_NO_FATAL_FAILURE(AddRecords(TableName(dir, file, table), 1, records, false));
    }
}

// Makes record "t<n>" current by its title; the read's error code.
int32_t ToRecord(File& f, int n) {
    char title[16];
    std::snprintf(title, sizeof title, "t%03d", n);
    f.SetText(0, 12, title);
    return f.Run(ZVL_OP_GETBYKEY, f.Key(0));
}

int32_t PutChanged(File& f) {
    SetRecord(f, "changed", "g7", -3, 990);
    return f.Run(ZVL_OP_PUT);
}

// LOGOUT on each FILE, a record added to each, COMMIT on each (the first
// one commits the set); a failed LOGOUT or ADD rolls the set back.
int32_t ThreeFileTransaction(Run& r) {
    auto rollBack = [&](int32_t e) {
        for (auto& f : r.files) f->Run(ZVL_OP_ROLLBACK);
        return e;
    };
    for (auto& f : r.files)
        if (int32_t e = f->Run(ZVL_OP_LOGOUT)) return rollBack(e);
    for (size_t i = 0; i < r.files.size(); ++i) {
        SetRecord(*r.files[i], "tx" + std::to_string(i), "g5", 5, 600);
        if (int32_t e = r.files[i]->Run(ZVL_OP_ADD)) return rollBack(e);
    }
    int32_t first = 0;
    for (auto& f : r.files) {
        const int32_t e = f->Run(ZVL_OP_COMMIT);
        if (first == 0) first = e;
    }
    return first;
}

const std::vector<std::pair<std::string, std::string>> kTableA{{"A", "T"}, {"A", "U"}};

std::vector<Case> Cases() {
    auto none = [](const TempDir&) {};
    auto openAT = [](Run& r) { ASSERT_EQ(r.Open("A", "T").Run(ZVL_OP_OPEN, 0x42), 0); };
    // EMPTY and the builds of an open FILE need it opened exclusively.
    auto openATDenyWrite = [](Run& r) { ASSERT_EQ(r.Open("A", "T").Run(ZVL_OP_OPEN, 0x22), 0); };
    auto closedAT = [](Run& r) { r.Open("A", "T"); };
    auto appendFive = [](const TempDir& dir) { AddRecords(TableName(dir, "A", "T"), 21, 5, true); };
    return {
        {"ADD of a record with a memo", none, openAT,
         [](Run& r) {
             File& f = *r.files[0];
             SetRecord(f, "new", "g9", 7, 950);
             return f.Run(ZVL_OP_ADD);
         },
         kTableA, true, false, {}, ZVL_ERR_DUPLICATE_KEY},
        {"PUT with a longer memo", none,
         [](Run& r) {
             File& f = r.Open("A", "T");
             ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
             ASSERT_EQ(ToRecord(f, 6), 0);
         },
         [](Run& r) { return PutChanged(*r.files[0]); }, kTableA, true, false,
         [](Run& r) {
             File& f = *r.files[0];
             const int32_t e = ToRecord(f, 6);
             return e != 0 ? e : PutChanged(f);
         },
         ZVL_ERR_RECORD_NOT_FOUND},
        {"DELETE of a record with a memo", none,
         [](Run& r) {
             File& f = r.Open("A", "T");
             ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
             ASSERT_EQ(ToRecord(f, 8), 0);
         },
         [](Run& r) { return r.files[0]->Run(ZVL_OP_DELETE); }, kTableA, true, false,
         [](Run& r) {
             File& f = *r.files[0];
             const int32_t e = ToRecord(f, 8);
             return e != 0 ? e : f.Run(ZVL_OP_DELETE);
         },
         ZVL_ERR_RECORD_NOT_FOUND},
        {"EMPTY", none, openATDenyWrite, [](Run& r) { return r.files[0]->Run(ZVL_OP_EMPTY); }, kTableA, true, true},
        {"BUILD after APPENDs", appendFive, openATDenyWrite, [](Run& r) { return r.files[0]->Run(ZVL_OP_BUILD); },
         kTableA, false, true},
        {"BUILDKEY of an index key", none, openATDenyWrite,
         [](Run& r) { return r.files[0]->Run(ZVL_OP_BUILDKEY, r.files[0]->Key(3)); }, kTableA, false, true},
        {"PACK of a closed FILE after APPENDs", appendFive, closedAT,
         [](Run& r) { return r.files[0]->Run(ZVL_OP_PACK); }, kTableA, false, true},
        {"COPY into another data file", none, closedAT,
         [](Run& r) { return r.files[0]->RunWithString(ZVL_OP_COPY, TableName(r.dir, "B", "T2")); },
         {{"A", "T"}, {"B", "T"}, {"B", "T2"}}, true, true},
        {"COPY over a table of another data file", none, closedAT,
         [](Run& r) { return r.files[0]->RunWithString(ZVL_OP_COPY, TableName(r.dir, "B", "T")); },
         {{"A", "T"}, {"B", "T"}}, true, true},
        {"COPY into a new data file", none, closedAT,
         [](Run& r) { return r.files[0]->RunWithString(ZVL_OP_COPY, TableName(r.dir, "D", "T")); },
         {{"A", "T"}, {"D", "T"}}, true, true},
        {"RENAME within the data file", none, closedAT,
         [](Run& r) { return r.files[0]->RunWithString(ZVL_OP_RENAME, TableName(r.dir, "A", "T2")); },
         {{"A", "T"}, {"A", "T2"}, {"A", "U"}}, true, false, {}, ZVL_ERR_FILE_NOT_FOUND},
        // Two commits, the destination's first: a failure of the source's
        // leaves the table in both files, never in neither. A second RENAME
        // is then refused (the destination exists), and the program ends
        // the move by removing the source.
        {"RENAME into another data file", none, closedAT,
         [](Run& r) { return r.files[0]->RunWithString(ZVL_OP_RENAME, TableName(r.dir, "B", "T2")); },
         {{"A", "T"}, {"A", "U"}, {"B", "T"}, {"B", "T2"}}, false, false,
         [](Run& r) {
             File& f = *r.files[0];
             const int32_t e = f.RunWithString(ZVL_OP_RENAME, TableName(r.dir, "B", "T2"));
             return e == ZVL_ERR_ACCESS_DENIED ? f.Run(ZVL_OP_REMOVE) : e;
         },
         ZVL_ERR_FILE_NOT_FOUND},
        {"CREATE over a table beside another", none, closedAT,
         [](Run& r) { return r.files[0]->Run(ZVL_OP_CREATE); }, kTableA, true, true},
        {"REMOVE of a table beside another", none, closedAT,
         [](Run& r) { return r.files[0]->Run(ZVL_OP_REMOVE); }, kTableA, true, false, {},
         ZVL_ERR_FILE_NOT_FOUND},
        {"COMMIT of a transaction over three data files", none,
         [](Run& r) {
             const std::string files[] = {"A", "B", "C"};
             for (const std::string& file : files) {
                 File& f = r.Open(file, "T");
                 if (file == "A") {
                     ASSERT_EQ(f.RunWithString(ZVL_OP_SEND, "TCF=" + r.dir.File("zarvelin.tcf")), 0);
                     File::PopResult();
                 }
                 ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
             }
         },
         ThreeFileTransaction, {{"A", "T"}, {"B", "T"}, {"C", "T"}}, true, false, {}, ZVL_ERR_DUPLICATE_KEY},
    };
}

// ---- running them -------------------------------------------------------

void CopyFiles(const TempDir& from, const TempDir& to) {
    for (const auto& entry : std::filesystem::directory_iterator(from.path()))
        std::filesystem::copy_file(entry.path(), to.File(entry.path().filename().string()));
}

using State = std::vector<TableState>;

State ReadState(const Case& c, const TempDir& dir) {
    State s;
    for (const auto& [file, table] : c.tables) s.push_back(ReadTable(TableName(dir, file, table)));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".ZVL") test::ExpectIntact(entry.path().string());
    return s;
}

struct Outcome {
    int32_t error = 0;
    int32_t retryError = 0;
    int64_t writes = 0, flushes = 0;
};

// One run of the case in dir under plan: setup, the operation, then with the
// fault gone, when retry is set, the program's second try, and the FILEs
// closed.
Outcome RunCase(const Case& c, const TempDir& dir, const FaultPlan& plan, bool retry = false) {
    Outcome o;
    Run run(dir);
    test::FatalThrows fatal;
    try {
        c.setup(run);
        if (::testing::Test::HasFatalFailure()) return o;
        FaultFileSystem fs(plan);
        {
            ScopedFileSystem scoped(fs);
            o.error = c.act(run);
        }
        o.writes = fs.writes();
        o.flushes = fs.flushes();
        if (retry) o.retryError = c.retry ? c.retry(run) : c.act(run);
        run.CloseAll();
    } catch (const test::FatalError& e) {
        ADD_FAILURE() << "the program was ended: " << e.what();
        o.error = -2;
    }
    return o;
}

// The numbers of the writes (or flushes) to fail: all of them, or a spread
// that keeps the first and last twenty.
std::vector<int64_t> FailurePoints(int64_t total) {
    std::vector<int64_t> ks;
    constexpr int64_t kAll = 60;
    for (int64_t k = 1; k <= total; ++k)
        if (total <= kAll || k <= 20 || k > total - 20 || k % std::max<int64_t>(1, total / 20) == 0) ks.push_back(k);
    return ks;
}

bool TableAsBeforeOrAfter(const TableState& now, const TableState& before, const TableState& after) {
    if (now.exists != before.exists && now.exists != after.exists) return false;
    if (now.rows != before.rows && now.rows != after.rows) return false;
    for (int k = 0; k < kKeys; ++k)
        if (!(now.keys[k] == before.keys[k]) && !(now.keys[k] == after.keys[k])) return false;
    return true;
}

class OperationFailure : public ::testing::TestWithParam<int> {};

TEST_P(OperationFailure, AFailedWriteOrFlushEndsTheCallWithAnErrorAndLeavesTheTablesConsistent) {
    const Case c = Cases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    test::FatalThrows fatal;  // reading the tables back must not end the program either
    TempDir fixture;
    ASSERT_NO_FATAL_FAILURE(MakeFixture(fixture));
    ASSERT_NO_FATAL_FAILURE(c.prepare(fixture));

    State before, after;
    Outcome clean;
    {
        TempDir dir;
        CopyFiles(fixture, dir);
        before = ReadState(c, dir);
        clean = RunCase(c, dir, FaultPlan{});
        ASSERT_EQ(clean.error, 0);
        after = ReadState(c, dir);
    }
    ASSERT_NE(before, after) << "the operation changes nothing";
    ASSERT_GT(clean.writes, 0);
    ASSERT_GT(clean.flushes, 0);

    for (const bool flush : {false, true}) {
        for (int64_t k : FailurePoints(flush ? clean.flushes : clean.writes)) {
            SCOPED_TRACE(std::string(flush ? "flush " : "write ") + std::to_string(k) + " of " +
                         std::to_string(flush ? clean.flushes : clean.writes) + " fails");
            TempDir dir;
            CopyFiles(fixture, dir);
            FaultPlan plan;
            (flush ? plan.failFlushAt : plan.failWriteAt) = k;
            const Outcome o = RunCase(c, dir, plan);
            ASSERT_NE(o.error, -2);
            const State now = ReadState(c, dir);
            if (::testing::Test::HasFailure()) return;
            const bool asBefore = now == before, asAfter = now == after;
            // After the commit point the change stands, and what fails later
            // (completing the log) is not the caller's failure.
            if (o.error == 0) {
                EXPECT_TRUE(asAfter) << "a success that did not change the tables wholly";
            }
            if (c.oneCommit) {
                EXPECT_TRUE(asBefore || asAfter) << "the operation was left half done";
                // A write fails either before the commit point, which leaves
                // the old state, or after it, where the caller is not told.
                // Only a flush that fails after the commit point's write
                // cannot tell whether that write is on the disk: an error
                // beside the new state.
                if (!flush && o.error != 0) {
                    EXPECT_TRUE(asBefore) << "an error, yet the change stands";
                }
            } else {
                for (size_t t = 0; t < now.size(); ++t)
                    EXPECT_TRUE(TableAsBeforeOrAfter(now[t], before[t], after[t])) << "table " << t;
            }
            if (c.repeatable || asBefore) {
                const Outcome again = RunCase(c, dir, FaultPlan{});
                EXPECT_EQ(again.error, 0) << "the repeat";
                EXPECT_EQ(ReadState(c, dir), after) << "the repeat";
            }
            if (::testing::Test::HasFailure()) return;

            // The program that met the error tries again at once, its FILEs
            // still open: whatever the failed call left in memory, the
            // second try gives the operation's result.
            TempDir again;
            CopyFiles(fixture, again);
            const Outcome retried = RunCase(c, again, plan, true);
            ASSERT_NE(retried.error, -2);
            if (retried.retryError != 0) {
                EXPECT_EQ(retried.retryError, c.alreadyDone) << "the second try";
            }
            EXPECT_EQ(ReadState(c, again), after) << "after the second try";
            if (::testing::Test::HasFailure()) return;
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<int>& info) {
    std::string name = Cases()[static_cast<size_t>(info.param)].name;
    std::string out;
    bool upper = true;
    for (char ch : name) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            out += upper ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
            upper = false;
        } else {
            upper = true;
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Operations, OperationFailure,
                         ::testing::Range(0, static_cast<int>(Cases().size())), CaseName);

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

// The builds of a closed FILE attach it only for the call: afterwards the
// FILE names its table as declared, so the next call on it finds the table.
TEST(ClosedFileBuilds, LeaveTheFileNamingItsTable) {
    for (const int32_t op : {ZVL_OP_BUILD, ZVL_OP_PACK, ZVL_OP_BUILDKEY}) {
        SCOPED_TRACE(op);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeFixture(dir));
        File f(TableName(dir, "A", "T"));
        Declare(f);
        ASSERT_EQ(f.Run(op, f.Key(0)), 0);
        ASSERT_EQ(f.Run(op, f.Key(0)), 0);
        ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
        f.Run(ZVL_OP_RECORDS);
        EXPECT_EQ(f.result(), 20);
    }
}

}  // namespace
}  // namespace zvl
