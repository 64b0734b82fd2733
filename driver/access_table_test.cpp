// The access check of every operation against the state word, and how a
// call's outcome changes the state word, the error code and the handle.
#include <gtest/gtest.h>

#include "access_table.h"
#include "driver.h"
#include "driver_test_support.h"
#include "declaration_test_support.h"

namespace zvl {
namespace {

using test::MakeSermonTable;
using test::TestTable;

// One-letter aliases let the tables below write a state word as a sum of bits: O | W | X is an
// open file with write and exclusive access, and plain 0 is a file that is not open.
constexpr uint32_t O = kStateOpen, C = kStateCurrent, L = kStateLogout, S = kStateStream,
                   K = kStateLocked, Q = kStateSequence, W = kStateWrite, X = kStateExclusive;

struct CheckCase {
    int32_t operation;
    uint32_t state;
    int32_t expected;
};

// The rows also pin the order in which the check reports. BUILD with only O lacks both exclusive
// and write and expects 63, so exclusive comes first; with O | X only write is missing and it
// expects 5. Missing bits go before refused ones: UNLOCK with O | L has no lock and a refused bit,
// and expects the silent -1, while O | K | L has the lock and expects 56.
const CheckCase kChecks[] = {
    // Not open: 37 whenever the open bit is needed.
    {ZVL_OP_CLOSE, 0, 37}, {ZVL_OP_NEXT, 0, 37}, {ZVL_OP_ADD, 0, 37}, {ZVL_OP_KEYNUMBER, 0, 37},
    {ZVL_OP_BLOBGETPROPERTY, 0, 37}, {51, 0, 37},
    // Operations that need no open bit pass on a closed file, whatever else they need.
    {ZVL_OP_BUILD, 0, 0}, {ZVL_OP_BUILDKEY, 0, 0}, {ZVL_OP_PACK, 0, 0},
    {ZVL_OP_NAME, 0, 0}, {ZVL_OP_SEND, 0, 0}, {ZVL_OP_OPEN, 0, 0}, {ZVL_OP_CREATE, 0, 0},
    {35, 0, 0}, {72, 0, 0},
    // Open, something missing: current record or sequence 33, exclusive 63, write 5.
    {ZVL_OP_NEXT, O, 33}, {ZVL_OP_EOF, O | C, 33}, {ZVL_OP_DELETE, O | W, 33},
    {ZVL_OP_POSITION, O | Q, 33}, {ZVL_OP_SKIP, O | W | X, 33},
    {ZVL_OP_BUILD, O, 63}, {ZVL_OP_BUILD, O | W, 63}, {ZVL_OP_EMPTY, O | W, 63},
    {ZVL_OP_BUILD, O | X, 5}, {ZVL_OP_ADD, O, 5}, {ZVL_OP_PUTPOINTER, O | C, 5},
    {ZVL_OP_DELETE, O | C, 5},
    // Missing bits with no code of their own: silent.
    {ZVL_OP_FLUSH, O, -1}, {ZVL_OP_UNLOCK, O, -1}, {ZVL_OP_COMMIT, O, -1},
    {ZVL_OP_UNLOCK, O | L, -1},
    // Refused bits.
    {ZVL_OP_OPEN, O, 52}, {ZVL_OP_OPENALT, O | W, 52}, {ZVL_OP_COPY, O, 52},
    {ZVL_OP_CREATE, O, 52}, {ZVL_OP_REMOVE, O, 52}, {ZVL_OP_RENAME, O, 52},
    {ZVL_OP_LOGOUT, O | L, 56}, {ZVL_OP_CLOSE, O | L, 56}, {ZVL_OP_UNLOCK, O | K | L, 56},
    {ZVL_OP_BUILD, O | W | X | L, 56}, {ZVL_OP_BUILDINDEX, O | L, 56},
    {ZVL_OP_LOCK, O | K, -1}, {ZVL_OP_LOCKWAIT, O | K | X, -1}, {ZVL_OP_STREAM, O | S, -1},
    // Everything needed and nothing refused.
    {ZVL_OP_BUILD, O | W | X, 0}, {ZVL_OP_NEXT, O | Q, 0}, {ZVL_OP_DELETE, O | C | W, 0},
    {ZVL_OP_UNLOCK, O | K, 0}, {ZVL_OP_FLUSH, O | S, 0}, {ZVL_OP_COMMIT, O | L, 0},
    {ZVL_OP_LOCK, O, 0}, {ZVL_OP_KEYNUMBER, O, 0},
    // Codes outside the table.
    {0, 0, 80}, {80, O, 80}, {-1, 0, 80}, {1000, 0, 80},
};

// EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. The operation is
// printed before std::hex takes effect and so stays decimal.
TEST(CheckAccess, EveryFailureCodeOfTheCheck) {
    for (const CheckCase& c : kChecks) {
        EXPECT_EQ(CheckAccess(c.operation, c.state), c.expected)
            << "operation " << c.operation << " state 0x" << std::hex << c.state;
    }
}

// A handler whose result the test chooses.
int32_t handlerError = 0;
// Reads handlerError when it is called, so every operation faked with it returns the value set
// last.
int32_t FixedHandler(Call&) { return handlerError; }

class Outcome : public ::testing::Test {
protected:
    void SetUp() override {
        MakeSermonTable(table);
        // A fatal failure here makes gtest skip the test body, which dereferences table.handle()
        // without a check of its own.
        ASSERT_EQ(BuildHandle(table.decl()), 0);
        Tes_clearerror();
        Tes_FileError = nullptr;
    }
    // Replacements and handlerError live outside the fixture, so they are undone here; otherwise a
    // faked operation could carry over into the next test.
    void TearDown() override {
        for (int32_t op : replaced) ReplaceHandlerForTesting(op, nullptr);
        handlerError = 0;
    }
    // Since handlerError is shared, a second Fake also changes what an operation faked earlier
    // returns: after Fake(EOF, 0) and Fake(BOF, -1), both give -1.
    void Fake(int32_t op, int32_t error) {
        ReplaceHandlerForTesting(op, FixedHandler);
        replaced.push_back(op);
        handlerError = error;
    }
    intptr_t Call(int32_t op) {
        intptr_t args[3] = {0, 0, 0};
        return ZARVELIN(op, table.decl(), args);
    }
    TestTable table;
    std::vector<int32_t> replaced;
};

struct OutcomeCase {
    const char* what;
    int32_t operation;
    uint32_t stateBefore;
    bool fake;             // run a handler that returns handlerResult
    int32_t handlerResult;
    uint32_t stateAfter;
    int32_t errorAfter;    // the runtime's error code after the call (it was 99)
    bool remembered;        // lastOperation == operation
};

// Rows with fake false must end before a handler result matters: the check refuses them or the
// code has no handler. Failure clearing applies there too: NEXT with O | C lacks the sequence, so
// it ends with 33 and loses C, leaving O.
const OutcomeCase kOutcomes[] = {
    {"ADD success sets current and clears the earlier error", ZVL_OP_ADD, O | W, true, 0, O | W | C, 0, false},
    {"NEXT success sets current and is remembered", ZVL_OP_NEXT, O | Q, true, 0, O | Q | C, 0, true},
    {"NEXT failure clears current", ZVL_OP_NEXT, O | Q | C, true, 33, O | Q, 33, false},
    {"NEXT refused for want of a sequence clears current", ZVL_OP_NEXT, O | C, false, 0, O, 33, false},
    {"SETKEY failure clears the sequence", ZVL_OP_SETKEY, O | Q | C, true, 35, O | C, 35, false},
    {"PACK failure clears current and sequence", ZVL_OP_PACK, O | W | X | Q | C, true, 40, O | W | X, 40, false},
    {"PACK success clears current and sequence", ZVL_OP_PACK, O | W | X | Q | C, true, 0, O | W | X, 0, false},
    {"LOCK success sets locked and exclusive", ZVL_OP_LOCK, O, true, 0, O | K | X, 0, false},
    {"LOCK while locked fails silently", ZVL_OP_LOCK, O | K | X, false, 0, O | K | X, 99, false},
    {"UNLOCK clears locked only", ZVL_OP_UNLOCK, O | K | X, true, 0, O | X, 0, false},
    {"UNLOCK without the lock fails silently", ZVL_OP_UNLOCK, O | L, false, 0, O | L, 99, false},
    {"UNLOCK in a transaction fails with 56", ZVL_OP_UNLOCK, O | K | L, false, 0, O | K | L, 56, false},
    {"FLUSH without stream fails silently", ZVL_OP_FLUSH, O, false, 0, O, 99, false},
    {"FLUSH ends the stream", ZVL_OP_FLUSH, O | S, true, 0, O, 0, false},
    {"STREAM twice fails silently", ZVL_OP_STREAM, O | S, false, 0, O | S, 99, false},
    {"LOGOUT enlists", ZVL_OP_LOGOUT, O, true, 0, O | L, 0, false},
    {"COMMIT leaves the transaction", ZVL_OP_COMMIT, O | L, true, 0, O, 0, false},
    {"DELETE success clears current", ZVL_OP_DELETE, O | W | C, true, 0, O | W, 0, false},
    {"SKIP failure clears current", ZVL_OP_SKIP, O | Q | C, true, 33, O | Q, 33, false},
    {"EOF success leaves the earlier error", ZVL_OP_EOF, O | Q, true, 0, O | Q, 99, false},
    {"POINTER success leaves the earlier error", ZVL_OP_POINTER, O | C, true, 0, O | C, 99, false},
    {"a reserved code without a handler answers 80", 68, O, false, 0, O, 80, false},
    {"a reserved code with an access row answers 80", 53, O | C, false, 0, O, 80, false},
};

class OutcomeTable : public Outcome, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTable, StateErrorAndRememberedOperation) {
    const OutcomeCase& c = GetParam();
    if (c.fake) Fake(c.operation, c.handlerResult);
    // The state word is written directly, so a row can start from a combination without running
    // the operations that lead to it.
    table.handle()->state = c.stateBefore;
    Tes_seterror(99);
    // Only the address matters: a value that differs from table.decl() and is never dereferenced
    // here.
    void* earlier = &replaced;
    Tes_FileError = earlier;
    Call(c.operation);
    ASSERT_NE(table.handle(), nullptr);
    EXPECT_EQ(table.handle()->state, c.stateAfter);
    EXPECT_EQ(Tes_ERRCODE(), c.errorAfter);
    // Only a failure that sets an error code may point Tes_FileError at this table. NEXT failing
    // with 33 does; ADD ending at 0 and a silent LOCK leaving 99 must keep the earlier pointer.
    EXPECT_EQ(Tes_FileError, c.errorAfter == 99 || c.errorAfter == 0 ? earlier : table.decl());
    EXPECT_EQ(table.handle()->lastOperation == uint32_t(c.operation), c.remembered);
}

// Test names may hold only letters, digits and underscores, so "NEXT failure clears current"
// becomes NEXT_failure_clears_current. Two rows must not turn into the same name. The cast keeps
// std::isalnum defined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, OutcomeTable, ::testing::ValuesIn(kOutcomes), [](const auto& tp) {
    std::string n;
    for (const char* p = tp.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST_F(Outcome, BofAndEofAnswerOneWhenTheyFail) {
    table.handle()->state = O;
    EXPECT_EQ(Call(ZVL_OP_EOF), 1);
    EXPECT_EQ(Tes_ERRCODE(), 33);
    EXPECT_EQ(Call(ZVL_OP_BOF), 1);
    Fake(ZVL_OP_EOF, 0);
    table.handle()->state = O | Q;
    EXPECT_EQ(Call(ZVL_OP_EOF), 0);
    Fake(ZVL_OP_BOF, -1);
    EXPECT_EQ(Call(ZVL_OP_BOF), 1);  // a silent failure is a failure too
    // The 33 dates from the refused calls above: neither the successful EOF nor the silent BOF
    // failure replaces it.
    EXPECT_EQ(Tes_ERRCODE(), 33);
}

TEST_F(Outcome, FailedCheckDoesNotRunTheHandler) {
    // Static, so that the lambda can count without a capture and still convert to a plain function
    // pointer. It is zeroed separately because a static keeps its value when the test is repeated
    // in one process.
    static int runs;
    runs = 0;
    // The zvl:: is needed because inside the fixture Call names the member function, not the
    // handler's parameter type.
    ReplaceHandlerForTesting(ZVL_OP_PUT, [](zvl::Call&) { ++runs; return 0; });
    // This replacement bypasses Fake, so it must be recorded by hand for TearDown to undo it.
    replaced.push_back(ZVL_OP_PUT);
    table.handle()->state = O | C;  // no write access
    Call(ZVL_OP_PUT);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Tes_ERRCODE(), 5);
    // The whole word is set again, so the second call does not depend on which bits the refused
    // one cleared.
    table.handle()->state = O | C | W;
    Call(ZVL_OP_PUT);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Tes_ERRCODE(), 0);
}

}  // namespace
}  // namespace zvl
