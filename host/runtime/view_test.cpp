// Views over a small in-memory table behind a fake driver: order by key or
// record order, the filter skipping records both ways, the start at the
// record buffer's key value, position round trips, closed views and bad
// filters.
#include "tsrun_expr.h"
#include "tsrun_file_statements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the view routines against a five-row table, with TableDriver standing in for a file driver.
// A test calls a Tes_VIEW routine, the call arrives in TableDriver as an operation number, and the
// driver moves its places, fills the record buffer and logs the number. Filters see the same data
// because T:NAME and T:N are bound to that buffer. Driver and helpers reach the fixture's table
// through a global pointer, so it must be set before a view is used. Positions travel over the
// runtime's string stack, which has to be empty again when a test ends.
struct Record {
    char name[8];
    int32_t n;
};

// A declaration whose driver is a table of records kept in memory: record
// order is the order of the vector, the key orders by name.
struct TableDeclaration {
    // TableDriver ignores the declaration it is handed and works on the table global instead.
    TesDriverEntry entry;
    char rest[88];
};

struct Table {
    std::vector<Record> rows;
    // The field bindings hold addresses inside this member, so reads assign to it in place and
    // never replace it.
    Record buffer{};
    std::vector<int> byKey;   // record indexes in key order
    bool keyOrder = false;
    // Two places are kept because a read at place p leaves p + 1 and p - 1, while a reset sets
    // both to p so that the record itself comes next in either direction.
    int next = 0, prev = -1;  // places in the current order
    std::vector<int32_t> operations;
    int reads = 0;

    // Builds a fresh vector on each call, so callers keep their own copy. In record order the five
    // rows give 0 to 4.
    const std::vector<int> Order() const {
        if (keyOrder) return byKey;
        std::vector<int> all(rows.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        return all;
    }
};

Table* table = nullptr;
// Never filled here; its address is what the tests pass as the order and what SETKEY expects back.
char key[45];

// The length is given because the name is blank-padded and has no terminator.
std::string Name(const Record& r) { return std::string(r.name, sizeof r.name); }

// Makes a token of three zero bytes and the record index, plus the 8-byte name in key order. B is
// at key place 1 and is record 3, so its token is 0 0 0 3 and "B" with seven blanks, 12 bytes. The
// index must fit in one byte.
void PushPosition(int place) {
    const std::vector<int> order = table->Order();
    unsigned char token[4] = {0, 0, 0, static_cast<unsigned char>(order[place])};
    std::string s(reinterpret_cast<char*>(token), 4);
    if (table->keyOrder) s += Name(table->rows[order[place]]);
    Tes_PushString(s.data(), static_cast<uint32_t>(s.size()));
}

// Turns a token back into a place in the current order, so keyOrder must be right before the call.
// Record 3 is place 1 by key but place 3 in record order. An index not found gives the table size,
// which the next read reports as the end.
int PlaceOf(const std::string& token) {
    const std::vector<int> order = table->Order();
    int record = static_cast<unsigned char>(token[3]);
    return static_cast<int>(std::find(order.begin(), order.end(), record) - order.begin());
}

// Set by successful reads only, so a test must read a record before it asks for a position.
int last = -1;  // place of the current record

intptr_t TableDriver(int32_t operation, void*, intptr_t* args) {
    Table& t = *table;
    t.operations.push_back(operation);
    // The outcome travels in the error state, not in the return value, so it is cleared first and
    // a case that sets nothing counts as success.
    Tes_clearerror();
    const int size = static_cast<int>(t.rows.size());
    // Pops the token the runtime pushed and copies it before freeing the temporary, which also
    // keeps the stack balanced.
    auto take = [] {
        TesTemp temp;
        Tes_PopTemp(&temp);
        std::string s(temp.address == nullptr ? "" : temp.address, temp.length);
        Tes_freestr(&temp);
        return s;
    };
    switch (operation) {
        case 41:  // SETFILE
            t.keyOrder = false;
            t.next = 0;
            t.prev = size - 1;
            break;
        case 44:  // SETKEY
            EXPECT_EQ(args[0], reinterpret_cast<intptr_t>(key));
            t.keyOrder = true;
            t.next = 0;
            t.prev = size - 1;
            break;
        // Finds the first place whose name is not below the buffer's. For C that is 2, so NEXT
        // gives C and PREVIOUS gives B. For Z it is 5, past the end, and PREVIOUS gives E.
        case 45: {  // SETKEYVALUE
            t.keyOrder = true;
            const std::vector<int> order = t.Order();
            int k = 0;
            while (k < size && Name(t.rows[order[k]]) < Name(t.buffer)) ++k;
            t.next = k;
            t.prev = k - 1;
            break;
        }
        case 24:    // NEXT
        case 31: {  // PREVIOUS
            int place = operation == 24 ? t.next : t.prev;
            // Running off either end leaves the places and the buffer untouched, so the opposite
            // direction still works afterwards.
            if (place < 0 || place >= size) {
                Tes_seterror(33);
                break;
            }
            ++t.reads;
            t.buffer = t.rows[t.Order()[place]];
            last = place;
            t.next = place + 1;
            t.prev = place - 1;
            break;
        }
        case 61:  // POSITION
        case 62:  // KEYPOSITION
            PushPosition(last);
            break;
        case 63:    // RESETFILE
        case 64: {  // RESETKEY
            // Must come before PlaceOf, which looks the record up in the order chosen here.
            t.keyOrder = operation == 64;
            int place = PlaceOf(take());
            t.next = t.prev = place;
            break;
        }
        // Loads the record by its index without touching next or prev, so sequential reading goes
        // on from where it was.
        case 66:    // REGETFILE
        case 67: {  // REGETKEY
            std::string token = take();
            t.buffer = t.rows[static_cast<unsigned char>(token[3])];
            break;
        }
        case 58:  // WATCH
            break;
        // An operation the table does not model fails, so a view that starts using one is noticed.
        default:
            Tes_seterror(80);
    }
    return 0;
}

// Names may have at most 8 characters; the copy leaves out the terminator and the rest stays
// blank.
Record Make(const char* name, int32_t n) {
    Record r;
    std::memset(r.name, ' ', sizeof r.name);
    std::memcpy(r.name, name, std::strlen(name));
    r.n = n;
    return r;
}

class Views : public ::testing::Test {
protected:
    void SetUp() override {
        table = &t;
        // Record order: D C A B E; key order: A B C D E.
        t.rows = {Make("D", 4), Make("C", 3), Make("A", 1), Make("B", 2), Make("E", 5)};
        // Kept in step with rows by hand, since the driver never sorts: row 2 is A, 3 is B, 1 is
        // C, 0 is D and 4 is E.
        t.byKey = {2, 3, 1, 0, 4};
        declaration.entry = &TableDriver;
        TesBinding fields[] = {
            {"T:NAME", TES_VAR_STRING, 8, 0, t.buffer.name},
            {"T:N", TES_VAR_LONG, 4, 0, &t.buffer.n},
        };
        ASSERT_EQ(Tes_BindExprFields(fields, 2, TES_BIND_THREAD), 0);
        view = Tes_VIEW_New(&declaration);
        ASSERT_NE(view, nullptr);
        // Starts from an empty stack so that the depth check in TearDown counts this test's
        // strings alone.
        Tes_ClearStringStack();
    }
    void TearDown() override {
        Tes_VIEW_Free(view);
        Tes_UnbindAllExpr(TES_BIND_THREAD);
        EXPECT_EQ(Tes_StringStackDepth(), 0u);
        table = nullptr;
    }

    // Reads to the end and insists on code 33, so a read that stops for another reason fails the
    // test.
    std::vector<std::string> ReadAll(int32_t (*read)(TesView*)) {
        std::vector<std::string> names;
        int32_t code;
        while ((code = read(view)) == 0) names.push_back(std::string(t.buffer.name, 1));
        EXPECT_EQ(code, 33);
        return names;
    }

    Table t;
    TableDeclaration declaration{};
    TesView* view = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(Views, OrderByKeyOrRecordOrderBothWays) {
    Tes_VIEW_SetOrder(view, key);
    ASSERT_EQ(Tes_VIEW_OPEN(view), 0);
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT), (Names{"A", "B", "C", "D", "E"}));
    // After the last NEXT the previous place is 3, so without this call PREVIOUS would begin at D
    // and miss E.
    ASSERT_EQ(Tes_VIEW_SET(view), 0);  // open view: applies at once
    EXPECT_EQ(ReadAll(Tes_VIEW_PREVIOUS), (Names{"E", "D", "C", "B", "A"}));

    Tes_VIEW_CLOSE(view);
    Tes_VIEW_SetOrder(view, nullptr);
    t.operations.clear();
    ASSERT_EQ(Tes_VIEW_OPEN(view), 0);
    EXPECT_EQ(t.operations, (std::vector<int32_t>{41}));
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT), (Names{"D", "C", "A", "B", "E"}));
}

TEST_F(Views, TheFilterSkipsRecordsInBothDirections) {
    Tes_VIEW_SetOrder(view, key);
    // The first condition keeps A, C and E (1, 3, 5) and the second drops E. The blank-padded
    // field is expected to equal the one-letter literal.
    ASSERT_EQ(Tes_VIEW_SetFilter(view, "T:N % 2 = 1 AND T:NAME <> 'E'"), 0);
    ASSERT_EQ(Tes_VIEW_OPEN(view), 0);
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT), (Names{"A", "C"}));
    Tes_VIEW_SET(view);
    EXPECT_EQ(ReadAll(Tes_VIEW_PREVIOUS), (Names{"C", "A"}));

    // A new filter on an open view is seen by the next read; blank removes it.
    ASSERT_EQ(Tes_VIEW_SetFilter(view, "UPPER(T:NAME) >= 'D'"), 0);
    Tes_VIEW_SET(view);
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT), (Names{"D", "E"}));
    ASSERT_EQ(Tes_VIEW_SetFilter(view, "  "), 0);
    Tes_VIEW_SET(view);
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT).size(), 5u);
}

TEST_F(Views, AFilterOverAProgramVariableReadsItsValueAtEachRead) {
    char wanted[8];
    std::memset(wanted, ' ', sizeof wanted);
    wanted[0] = 'B';
    TesBinding variable{"Wanted", TES_VAR_STRING, 8, 0, wanted};
    ASSERT_EQ(Tes_BindExpr(&variable, TES_BIND_THREAD), 0);
    Tes_VIEW_SetOrder(view, key);
    ASSERT_EQ(Tes_VIEW_SetFilter(view, "T:NAME = Wanted"), 0);
    ASSERT_EQ(Tes_VIEW_OPEN(view), 0);
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT), (Names{"B"}));
    // Changes only the bound storage: no new filter, binding or open is needed for the next reads
    // to look for E.
    wanted[0] = 'E';
    Tes_VIEW_SET(view);
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT), (Names{"E"}));
}

TEST_F(Views, StartAtTheKeyValueTakesTheBufferAsItIsWhenTheViewOpens) {
    Tes_VIEW_SetOrder(view, key);
    t.buffer = Make("A", 0);
    ASSERT_EQ(Tes_VIEW_SETkeyvalue(view), 0);  // closed: remembered
    EXPECT_TRUE(t.operations.empty());
    // The buffer changes between the request and the open; starting at C, not A, shows that the
    // value is taken at the open.
    t.buffer = Make("C", 0);
    ASSERT_EQ(Tes_VIEW_OPEN(view), 0);
    EXPECT_EQ(t.operations, (std::vector<int32_t>{45}));
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT), (Names{"C", "D", "E"}));

    // Closing forgets the start: the next open starts at the beginning.
    Tes_VIEW_CLOSE(view);
    ASSERT_EQ(Tes_VIEW_OPEN(view), 0);
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT).size(), 5u);

    // A value beyond the last key: nothing follows, the last record precedes.
    t.buffer = Make("Z", 0);
    Tes_VIEW_SETkeyvalue(view);
    // The failed NEXT leaves the previous place at 4, which is why E can still be read next.
    EXPECT_EQ(Tes_VIEW_NEXT(view), 33);
    EXPECT_EQ(Tes_VIEW_PREVIOUS(view), 0);
    EXPECT_EQ(t.buffer.name[0], 'E');
}

TEST_F(Views, PositionResetAndRegetUseTheViewsOrder) {
    Tes_VIEW_SetOrder(view, key);
    ASSERT_EQ(Tes_VIEW_OPEN(view), 0);
    Tes_VIEW_NEXT(view);
    Tes_VIEW_NEXT(view);  // B
    char token[512];
    uint32_t length = 0;
    t.operations.clear();
    ASSERT_EQ(Tes_VIEW_POSITION(view, token, sizeof token, &length), 0);
    EXPECT_EQ(length, 12u);  // record number image and key value
    EXPECT_EQ(t.operations, (std::vector<int32_t>{62}));
    Tes_VIEW_NEXT(view);
    Tes_VIEW_NEXT(view);
    t.operations.clear();
    ASSERT_EQ(Tes_VIEW_RESET(view, token, sizeof token), 0);
    EXPECT_EQ(ReadAll(Tes_VIEW_NEXT), (Names{"B", "C", "D", "E"}));
    ASSERT_EQ(Tes_VIEW_WATCH(view), 0);
    ASSERT_EQ(Tes_VIEW_REGET(view, token, length), 0);
    EXPECT_EQ(t.buffer.name[0], 'B');
    // The log should hold 64, five NEXTs (four records and the end), then 58 and 67.
    EXPECT_EQ(t.operations[0], 64);
    EXPECT_EQ(t.operations.back(), 67);
    EXPECT_EQ(t.operations[t.operations.size() - 2], 58);

    // Record order: record-number positions.
    Tes_VIEW_CLOSE(view);
    Tes_VIEW_SetOrder(view, nullptr);
    ASSERT_EQ(Tes_VIEW_OPEN(view), 0);
    Tes_VIEW_NEXT(view);  // D
    t.operations.clear();
    ASSERT_EQ(Tes_VIEW_POSITION(view, token, sizeof token, &length), 0);
    EXPECT_EQ(length, 4u);
    ASSERT_EQ(Tes_VIEW_RESET(view, token, length), 0);
    ASSERT_EQ(Tes_VIEW_REGET(view, token, length), 0);
    EXPECT_EQ(t.operations, (std::vector<int32_t>{61, 63, 66}));
}

TEST_F(Views, AClosedViewDoesNotRead) {
    EXPECT_EQ(Tes_VIEW_NEXT(view), 37);
    EXPECT_EQ(Tes_ERRCODE(), 37);
    EXPECT_EQ(Tes_FileError, &declaration);
    EXPECT_EQ(Tes_VIEW_PREVIOUS(view), 37);
    // The length is passed because the token consists of zero bytes.
    EXPECT_EQ(Tes_VIEW_RESET(view, "\0\0\0\0", 4), 37);
    EXPECT_EQ(t.reads, 0);
    EXPECT_EQ(Tes_VIEW_IsOpen(view), 0);
    EXPECT_EQ(Tes_VIEW_NEXT(nullptr), 37);
}

TEST_F(Views, BadFiltersAreReportedAndLeaveTheViewClosed) {
    EXPECT_EQ(Tes_VIEW_SetFilter(view, "T:N >"), TES_EXPR_SYNTAX);
    EXPECT_EQ(Tes_ERRCODE(), TES_EXPR_SYNTAX);
    // The bad text was dropped: the view opens without a filter.
    ASSERT_EQ(Tes_VIEW_OPEN(view), 0);
    Tes_VIEW_CLOSE(view);

    // Parsing accepts an unknown name; it is looked up when the view opens, so the error appears
    // there and the view stays closed.
    ASSERT_EQ(Tes_VIEW_SetFilter(view, "T:MISSING = 1"), 0);
    EXPECT_EQ(Tes_VIEW_OPEN(view), TES_EXPR_UNKNOWN);
    EXPECT_EQ(Tes_FileError, &declaration);
    EXPECT_EQ(Tes_VIEW_IsOpen(view), 0);
    EXPECT_EQ(Tes_VIEW_NEXT(view), 37);
}

}  // namespace
