// The dispatcher: the string stack on every path of every operation code,
// handle lifetime across calls, OPEN and CLOSE bookkeeping with the runtime,
// NAME, SEND "REGISTER", KEYNUMBER, NOOP and the end-of-operation flush.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "driver.h"
#include "driver_test_support.h"
#include "declaration_test_support.h"

namespace zvl {
namespace {

using test::FieldListBytes;
using test::MakeSermonTable;
using test::TestTable;

// Takes the top string off the runtime's stack and frees the temporary after copying it. The copy
// goes by length, so a NUL inside the string would survive, and a null address reads as an empty
// string.
std::string PopString() {
    TesTemp t{};
    Tes_PopTemp(&t);
    std::string s(t.address == nullptr ? "" : t.address, t.length);
    Tes_freestr(&t);
    return s;
}

// The string stack, the error code, Tes_FileError and the replaced handlers belong to the process,
// not to the fixture. SetUp therefore starts from a known state and TearDown undoes what a test
// changed, so the order of the tests does not matter.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        Tes_ClearStringStack();
        Tes_clearerror();
        Tes_FileError = nullptr;
        MakeSermonTable(table);
        table.decl();
    }
    void TearDown() override {
        // Every operation a test replaced is reset here; one left out would keep its stub for the
        // tests that follow. An operation listed twice is just reset twice.
        for (int32_t op : replaced) ReplaceHandlerForTesting(op, nullptr);
        ReplaceMessageHandlerForTesting(nullptr);
        ReplaceFlushServicesForTesting({nullptr, nullptr});
        Tes_ClearStringStack();
    }
    void Replace(int32_t op, Handler h) {
        ReplaceHandlerForTesting(op, h);
        replaced.push_back(op);
    }
    // Puts a handle in the given state as a successful OPEN would have.
    void Opened(uint32_t state) {
        // An earlier call may have discarded the handle, so it is built only when there is none.
        // No OPEN runs here: the FILE is not registered with the runtime and no data file is
        // attached.
        if (table.handle() == nullptr) {
            ASSERT_EQ(BuildHandle(table.decl()), 0);
        }
        // The whole state word is overwritten, so bits left by earlier calls do not survive.
        table.handle()->state = state;
    }
    // Runs an operation through the public entry on the fixture's table. Slot 0 is the mode for
    // OPEN and the key's address for the key operations. This name hides the driver's Call type
    // inside the tests, which is why the handler lambdas spell out zvl::Call.
    intptr_t Call(int32_t op, intptr_t slot0 = 0, intptr_t slot1 = 0) {
        args[0] = slot0;
        args[1] = slot1;
        return ZARVELIN(op, table.decl(), args);
    }
    TestTable table;
    intptr_t args[3] = {0, 0, 0};
    std::vector<int32_t> replaced;
};

// ---- The string stack -------------------------------------------------------

// How many strings each code takes and pushes, written out from the
// operation table's string columns.
int TakenBeforeCheck(int32_t op) {
    // These are literal codes rather than StringUseOf's answers, so a wrong row in the driver's
    // table shows up as a difference. Codes 60, 72 and 79 are also in the pushing set: they take
    // one string and push one.
    static const std::set<int32_t> one = {5, 9, 38, 60, 63, 64, 66, 67, 71, 72, 78, 79};
    if (op == 34) return 2;
    return one.count(op) ? 1 : 0;
}
bool Pushes(int32_t op) {
    static const std::set<int32_t> pushing = {23, 60, 61, 62, 72, 79};
    return pushing.count(op) != 0;
}

// The three points a call can reach: the handle cannot be built, the access check sees a closed
// FILE, or it sees an open one.
enum class Path { BadDeclaration, Closed, Open };

TEST_F(Dispatch, EveryCodeKeepsTheStringStackDisciplineOnEveryPath) {
    for (Path path : {Path::BadDeclaration, Path::Closed, Path::Open}) {
        // The range runs past both ends of the operation table, so unknown codes are held to the
        // same stack rule.
        for (int32_t op = -1; op <= 81; ++op) {
            // Each call gets a new table because the call before may have discarded its handle or
            // changed its state.
            TestTable t;
            MakeSermonTable(t);
            // This record length makes BuildHandle fail, so the call goes on without a handle.
            if (path == Path::BadDeclaration) t.raw().recordLength = 64001;
            ZvlDeclaration* d = t.decl();
            if (path == Path::Open) {
                ASSERT_EQ(BuildHandle(d), 0);
                // Setting these bits together lets many operations pass the access check and reach
                // their handlers, though no data file is attached.
                t.handle()->state = kStateOpen | kStateCurrent | kStateSequence | kStateWrite |
                                    kStateExclusive;
            }
            Tes_ClearStringStack();
            // Three strings are more than any operation takes, so a string too many or too few
            // taken shows in the depth. A code that takes two and pushes none leaves 3 - 2 + 0 =
            // 1; code 72 leaves 3 - 1 + 1 = 3.
            for (const char* s : {"one", "two", "three"}) Tes_PushString(s, 3);
            intptr_t a[3] = {0, 0, 0};
            ZARVELIN(op, d, a);
            int taken = op == ZVL_OP_NOOP ? 0 : TakenBeforeCheck(op);
            // The property string of BLOBSETPROPERTY is taken only once its
            // access check passes, which needs an open FILE.
            if (op == ZVL_OP_BLOBSETPROPERTY && path == Path::Open) ++taken;
            // BLOBSET takes its string and BLOBGET pushes its bytes inside
            // their handlers, which run only on an open FILE.
            if (op == ZVL_OP_BLOBSET && path == Path::Open) ++taken;
            int pushed = Pushes(op) ? 1 : 0;
            if (op == ZVL_OP_BLOBGET && path == Path::Open) ++pushed;
            EXPECT_EQ(int(Tes_StringStackDepth()), 3 - taken + pushed)
                << "operation " << op << " path " << int(path);
        }
    }
}

TEST_F(Dispatch, StringsAreTakenFromTheTopInTheirOrder) {
    // The handlers copy into statics because a lambda used as a plain handler captures nothing,
    // and the dispatcher frees both temporaries once the handler has returned.
    static std::string first, second;
    Replace(ZVL_OP_BUILDFILTERED, [](zvl::Call& c) {
        first = c.strings[0].address;
        second = c.strings[1].address;
        return 0;
    });
    Opened(kStateOpen);
    Tes_PushString("components", 10);
    Tes_PushString("filter", 6);
    Call(ZVL_OP_BUILDFILTERED);
    EXPECT_EQ(first, "filter");
    EXPECT_EQ(second, "components");

    // Here the two strings are popped at different times: the first before the access check, the
    // second in RunOperation after it. The order seen by the handler is still top of the stack
    // first.
    Replace(ZVL_OP_BLOBSETPROPERTY, [](zvl::Call& c) {
        first = c.strings[0].address;
        second = c.strings[1].address;
        return 0;
    });
    Tes_PushString("31929", 5);
    Tes_PushString("1,024", 5);
    Call(ZVL_OP_BLOBSETPROPERTY, 1);
    EXPECT_EQ(first, "1,024");
    EXPECT_EQ(second, "31929");
    EXPECT_EQ(Tes_StringStackDepth(), 0u);
}

// The argument is popped before the check refuses the code, and the result is pushed although no
// handler set one. The depth is 1 - 1 + 1 = 1, and the string left is the empty result, not "arg".
TEST_F(Dispatch, ReservedCodeWithAStringResultPushesAnEmptyStringAndFails) {
    Tes_PushString("arg", 3);
    Call(72);
    EXPECT_EQ(Tes_ERRCODE(), 80);
    EXPECT_EQ(Tes_StringStackDepth(), 1u);
    EXPECT_EQ(PopString(), "");
}

// ---- NOOP and codes outside the table ----------------------------------------

TEST_F(Dispatch, NoopTouchesNothing) {
    // An error code set beforehand would show if NOOP cleared or replaced it.
    Tes_seterror(33);
    Tes_PushString("x", 1);
    EXPECT_EQ(Call(ZVL_OP_NOOP), 0);
    EXPECT_EQ(test::Copy(table.raw().driverObject), nullptr);
    EXPECT_EQ(Tes_ERRCODE(), 33);
    EXPECT_EQ(Tes_StringStackDepth(), 1u);
}

TEST_F(Dispatch, CodesOutsideTheTableFailWithEighty) {
    for (int32_t op : {0, 80, -7, 255}) {
        // The previous round left exactly the values expected below, so without this reset a call
        // that reported nothing would pass.
        Tes_clearerror();
        Tes_FileError = nullptr;
        EXPECT_EQ(Call(op), 0);
        EXPECT_EQ(Tes_ERRCODE(), 80) << op;
        EXPECT_EQ(Tes_FileError, table.decl());
    }
}

// The string is popped before the declaration is looked at, so the stack stays balanced. With no
// handle, the access check, the handler and ApplyOutcome are all skipped, and only the error and
// the empty result remain.
TEST_F(Dispatch, NullDeclarationIsRefusedWithoutACrash) {
    Tes_PushString("REGISTER", 8);
    EXPECT_EQ(ZARVELIN(ZVL_OP_SEND, nullptr, nullptr), 0);
    EXPECT_EQ(Tes_ERRCODE(), 47);
    EXPECT_EQ(PopString(), "");
}

// ---- Handle lifetime ---------------------------------------------------------

TEST_F(Dispatch, NameOnAClosedFileGivesTheDeclaredNameAndKeepsTheHandle) {
    // NAME must succeed without clearing an earlier error, so 35 has to be there afterwards.
    Tes_seterror(35);
    EXPECT_EQ(Call(ZVL_OP_NAME), 0);
    EXPECT_EQ(PopString(), "sermon.dat");
    EXPECT_EQ(Tes_ERRCODE(), 35);
    EXPECT_NE(table.handle(), nullptr);
}

TEST_F(Dispatch, NameOnAnOpenFileGivesTheDataFilePath) {
    Opened(kStateOpen);
    // The handle's name is a C-heap string, so its replacement must come from malloc too. The path
    // needs 16 characters and a NUL, which fits in 20 bytes.
    std::free(table.handle()->name);
    table.handle()->name = static_cast<char*>(std::malloc(20));
    std::strcpy(table.handle()->name, "/data/sermon.dat");
    Call(ZVL_OP_NAME);
    EXPECT_EQ(PopString(), "/data/sermon.dat");
}

// The call builds a handle first, fails the access check with 37, and ApplyOutcome then discards
// what was just built, including the key's part of it.
TEST_F(Dispatch, CloseOnAClosedFileSetsThirtySevenAndDiscards) {
    Call(ZVL_OP_CLOSE);
    EXPECT_EQ(Tes_ERRCODE(), 37);
    EXPECT_EQ(Tes_FileError, table.decl());
    EXPECT_EQ(test::Copy(table.raw().driverObject), nullptr);
    EXPECT_EQ(test::Copy(table.key(0).keyInfo), nullptr);
}

TEST_F(Dispatch, AnyThirtySevenOnAClosedFileDiscards) {
    // The discard follows from error 37 itself, whatever post-actions the operation's own row
    // carries, so unrelated operations are tried.
    for (int32_t op : std::initializer_list<int32_t>{ZVL_OP_NEXT, ZVL_OP_KEYNUMBER, ZVL_OP_BLOBGETPROPERTY, 51}) {
        Call(op);
        EXPECT_EQ(Tes_ERRCODE(), 37) << op;
        EXPECT_EQ(test::Copy(table.raw().driverObject), nullptr) << op;
        Tes_ClearStringStack();
    }
}

TEST_F(Dispatch, AFailedOpenLeavesNoHandle) {
    // A failed OPEN adds the discard itself in RunOperation and never reaches Tes_activate_drv, so
    // the active count stays 0.
    Call(ZVL_OP_OPEN, 0x42);  // the data file does not exist
    EXPECT_EQ(Tes_ERRCODE(), 2);
    EXPECT_EQ(test::Copy(table.raw().driverObject), nullptr);
    EXPECT_EQ(Tes_ActiveFileCount(table.decl()), 0);
}

TEST_F(Dispatch, OpenOfAnEmptyNameFailsWithFortyFiveBeforeItsHandler) {
    static int runs;
    runs = 0;
    // The stubs would succeed, so error 45 can only come from the name check that runs ahead of
    // the handler.
    Replace(ZVL_OP_OPEN, [](zvl::Call&) { ++runs; return 0; });
    Replace(ZVL_OP_OPENALT, [](zvl::Call&) { ++runs; return 0; });
    static const char nulFirst[] = {'\0', 'x'};
    const ZvlString names[] = {{nullptr, 0}, {"", 0}, {nulFirst, 2}};
    for (const ZvlString& name : names) {
        // Each failed open discards its handle, so the next call builds a new one and picks up the
        // name set here. The third name has length 2 but starts with a NUL, and counts as empty
        // because only the first character is tested.
        table.raw().name = name;
        for (int32_t op : {ZVL_OP_OPEN, ZVL_OP_OPENALT}) {
            Call(op, 0x42);
            EXPECT_EQ(Tes_ERRCODE(), 45);
            EXPECT_EQ(test::Copy(table.raw().driverObject), nullptr);
        }
    }
    EXPECT_EQ(runs, 0);
}

// The access check refuses the call, so RunOperation and its discard after a failed open are not
// reached, and ApplyOutcome makes an exception for 52. Discarding here would take the handle from
// a FILE that is still open.
TEST_F(Dispatch, OpenOnAnOpenFileFailsWithFiftyTwoAndKeepsTheHandle) {
    Opened(kStateOpen);
    TableHandle* before = table.handle();
    Call(ZVL_OP_OPEN, 0x42);
    EXPECT_EQ(Tes_ERRCODE(), 52);
    EXPECT_EQ(table.handle(), before);
    EXPECT_EQ(table.handle()->state, kStateOpen);
}

TEST_F(Dispatch, OperationsCarryingDiscardBuildAndDiscardOnAClosedFile) {
    for (int32_t op : {ZVL_OP_COPY, ZVL_OP_CREATE, ZVL_OP_REMOVE, ZVL_OP_RENAME}) {
        // The string serves the operations that take one; whatever remains on the stack is dropped
        // in TearDown.
        Tes_PushString("new.dat", 7);
        Call(op);
        EXPECT_NE(Tes_ERRCODE(), 0) << op;  // no such table, or no create permission
        EXPECT_EQ(test::Copy(table.raw().driverObject), nullptr) << op;
    }
    // With success too.
    Replace(ZVL_OP_CREATE, [](zvl::Call&) { return 0; });
    // A successful call never sets the error code to 0 by itself; the row's clear-error
    // post-action has to remove this 33.
    Tes_seterror(33);
    Call(ZVL_OP_CREATE);
    EXPECT_EQ(Tes_ERRCODE(), 0);
    EXPECT_EQ(test::Copy(table.raw().driverObject), nullptr);
    // On an open FILE they fail with 52 and the handle stays.
    Opened(kStateOpen);
    // The stub from above would return 0, so the 52 comes from the access check.
    Call(ZVL_OP_CREATE);
    EXPECT_EQ(Tes_ERRCODE(), 52);
    EXPECT_NE(table.handle(), nullptr);
}

// ---- OPEN and CLOSE bookkeeping ------------------------------------------------

struct OpenModeCase {
    uint32_t mode;
    uint32_t state;
};

// OPEN derives two state bits from the mode: exclusive when mode & 0x30 is not zero, write when
// mode % 4 is not zero. For 0x22 these are 0x20 and 2, so both are set; for 0x41 they are 0 and 1,
// so only write is set.
TEST_F(Dispatch, OpenSetsWriteAndExclusiveFromTheModeAndRegistersTheFile) {
    Replace(ZVL_OP_OPEN, [](zvl::Call&) { return 0; });
    Replace(ZVL_OP_OPENALT, [](zvl::Call&) { return 0; });
    Replace(ZVL_OP_CLOSE, [](zvl::Call&) { return 0; });
    const OpenModeCase cases[] = {
        {0x22, kStateOpen | kStateWrite | kStateExclusive},
        {0x40, kStateOpen},
        {0x42, kStateOpen | kStateWrite},
        {0x12, kStateOpen | kStateWrite | kStateExclusive},
        {0x10, kStateOpen | kStateExclusive},
        {0x41, kStateOpen | kStateWrite},
        {0x00, kStateOpen},
    };
    for (int32_t op : {ZVL_OP_OPEN, ZVL_OP_OPENALT}) {
        for (const OpenModeCase& c : cases) {
            Tes_seterror(2);
            Call(op, c.mode);
            ASSERT_NE(table.handle(), nullptr);
            EXPECT_EQ(Tes_ERRCODE(), 0);
            // The comparison covers the whole word, so a stray bit fails as well as a missing one.
            EXPECT_EQ(table.handle()->state, c.state) << std::hex << c.mode;
            EXPECT_EQ(table.handle()->openMode, c.mode);
            EXPECT_EQ(Tes_ActiveFileCount(table.decl()), 1);
            // Closing discards the handle and takes the FILE off the runtime's list, so the next
            // mode starts from nothing and the count is 1 again, not 2.
            Call(ZVL_OP_CLOSE);
            EXPECT_EQ(Tes_ERRCODE(), 0);
            EXPECT_EQ(test::Copy(table.raw().driverObject), nullptr);
            EXPECT_EQ(Tes_ActiveFileCount(table.decl()), 0);
        }
    }
}

// The two halves of closing have different conditions: Tes_deactivate_drv runs only after a
// handler success, while the discard also follows a failure other than 52 or an active
// transaction.
TEST_F(Dispatch, AFailedCloseStillDiscardsButStaysRegistered) {
    Replace(ZVL_OP_OPEN, [](zvl::Call&) { return 0; });
    Replace(ZVL_OP_CLOSE, [](zvl::Call&) { return 5; });
    Call(ZVL_OP_OPEN, 0x42);
    Call(ZVL_OP_CLOSE);
    EXPECT_EQ(Tes_ERRCODE(), 5);
    EXPECT_EQ(test::Copy(table.raw().driverObject), nullptr);
    EXPECT_EQ(Tes_ActiveFileCount(table.decl()), 1);
    // The failed CLOSE left the registration behind, so it is removed by hand before the next
    // test.
    Tes_deactivate_drv(table.decl());
}

// ---- SEND "REGISTER" ---------------------------------------------------------

TEST_F(Dispatch, SendRegisterAnswersTheRegistrationAddress) {
    // The closed state comes first, while the table has no handle; Opened then builds one for the
    // second round.
    for (uint32_t state : {0u, kStateOpen}) {
        if (state != 0) Opened(state);
        Tes_seterror(33);
        Tes_PushString("REGISTER", 8);
        intptr_t r = Call(ZVL_OP_SEND);
        EXPECT_EQ(r, reinterpret_cast<intptr_t>(&ZVL_DrvReg));
        // The address is returned twice, as the call's number and as decimal text on the string
        // stack.
        EXPECT_EQ(PopString(), std::to_string(reinterpret_cast<uintptr_t>(&ZVL_DrvReg)));
        EXPECT_EQ(Tes_ERRCODE(), 0);
        // A closed FILE keeps no handle after SEND; an open one does.
        EXPECT_EQ(table.handle() != nullptr, state != 0);
    }
}

TEST_F(Dispatch, OtherMessagesGoToTheMessageHandler) {
    static std::string seen;
    seen.clear();
    // The match with "REGISTER" is exact: lower case here, and a trailing blank below, both make
    // it an ordinary message.
    Tes_PushString("register", 8);
    EXPECT_EQ(Call(ZVL_OP_SEND), 0);
    EXPECT_EQ(Tes_ERRCODE(), 0);  // the driver's own handler: SEND sets no error
    EXPECT_EQ(PopString(), "SEND arg not recognised");
    ReplaceMessageHandlerForTesting([](zvl::Call& c, const char* m) {
        seen = m;
        // The reply is static because the dispatcher pushes the result only after the handler has
        // returned.
        static const char reply[] = "SEND arg not recognised";
        SetResultString(c, reply, sizeof reply - 1);
        return 0;
    });
    for (const char* m : {"register", "REGISTER ", "TCF=x"}) {
        Tes_PushString(m, static_cast<uint32_t>(std::strlen(m)));
        EXPECT_EQ(Call(ZVL_OP_SEND), 0);
        EXPECT_EQ(seen, m);
        EXPECT_EQ(PopString(), "SEND arg not recognised");
    }
}

// ---- KEYNUMBER -----------------------------------------------------------------

TEST_F(Dispatch, KeyNumberIsThePositionOfTheKeyOfTheLastSet) {
    Opened(kStateOpen);
    // table.key counts from 0 and KEYNUMBER from 1, so key(1) is answered as 2; 0 means that no
    // key is recorded.
    const intptr_t key2 = reinterpret_cast<intptr_t>(&table.key(1));
    const intptr_t key3 = reinterpret_cast<intptr_t>(&table.key(2));
    EXPECT_EQ(Call(ZVL_OP_KEYNUMBER), 0);
    // The key is recorded after the access check but before the handler runs, so the answer does
    // not depend on how the handler ends.
    Call(ZVL_OP_SETKEY, key2);
    EXPECT_EQ(Call(ZVL_OP_KEYNUMBER), 2);
    Call(ZVL_OP_SETFILE);
    EXPECT_EQ(Call(ZVL_OP_KEYNUMBER), 0);
    Call(ZVL_OP_SETKEYVALUEPOINTER, key3, 5);
    EXPECT_EQ(Call(ZVL_OP_KEYNUMBER), 3);
    Call(ZVL_OP_SETFILEKEY, key2);  // takes a key but records none
    EXPECT_EQ(Call(ZVL_OP_KEYNUMBER), 0);
    Tes_PushString("pos", 3);
    Call(ZVL_OP_RESETKEY, reinterpret_cast<intptr_t>(&table.key(0)));
    EXPECT_EQ(Call(ZVL_OP_KEYNUMBER), 1);
    Tes_PushString("pos", 3);
    Call(ZVL_OP_RESETFILE);
    EXPECT_EQ(Call(ZVL_OP_KEYNUMBER), 0);
    Call(ZVL_OP_SETKEY, key3);
    Tes_seterror(33);
    Call(ZVL_OP_NEXT);  // no SET operation: the recorded key stays
    EXPECT_EQ(Call(ZVL_OP_KEYNUMBER), 3);
    EXPECT_EQ(Tes_ERRCODE(), 33) << "KEYNUMBER leaves the error code alone";
}

// Both tables are declared alike, so name and position cannot tell the keys apart, only the
// address can. Taking the foreign key by position would answer 2.
TEST_F(Dispatch, KeyNumberIgnoresAKeyOfAnotherDeclaration) {
    TestTable other;
    MakeSermonTable(other);
    ASSERT_EQ(BuildHandle(other.decl()), 0);
    Opened(kStateOpen);
    Call(ZVL_OP_SETKEY, reinterpret_cast<intptr_t>(&other.key(1)));
    EXPECT_EQ(Call(ZVL_OP_KEYNUMBER), 0);
}

// ---- End-of-operation flush ----------------------------------------------------

int commits;
// The stub services read these variables, and the test sets them before each call.
bool due;
int32_t commitError;

// One state at the end of an operation, with the stream budget's answer and the handler's result,
// and whether a commit must follow.
struct FlushCase {
    uint32_t state;
    bool streamCommitDue;  // what the engine's stream budget says
    int32_t handlerError;
    bool committed;
    int32_t callError;
};

// A plain open FILE commits after each operation, a stream only when its budget says a commit is
// due, and a transaction not at all, even with the budget spent.
TEST_F(Dispatch, TheFlushCommitsUnlessAStreamOrATransactionDefersIt) {
    ReplaceFlushServicesForTesting({[](TableHandle&) { return due; },
                                    [](TableHandle&) { ++commits; return commitError; }});
    static int32_t handlerError;
    Replace(ZVL_OP_HOLD, [](zvl::Call&) { return handlerError; });
    const FlushCase cases[] = {
        {kStateOpen, false, 0, true, 0},
        {kStateOpen | kStateStream, false, 0, false, 0},
        {kStateOpen | kStateStream, true, 0, true, 0},
        {kStateOpen | kStateLogout, true, 0, false, 0},
        {kStateOpen | kStateLogout | kStateStream, true, 0, false, 0},
        {kStateOpen, false, 33, true, 33},  // after a failed handler too
    };
    // Every row runs with a commit that succeeds and one that fails with 112. In the first row 112
    // becomes the call's error; in the last row the handler's 33 stays.
    for (int32_t err : {0, 112}) {
        for (const FlushCase& c : cases) {
            Opened(c.state);
            table.handle()->openFlags = kAttached;
            commits = 0;
            due = c.streamCommitDue;
            commitError = err;
            handlerError = c.handlerError;
            // A code left by the previous row must not pass for this row's result.
            Tes_clearerror();
            Call(ZVL_OP_HOLD);
            EXPECT_EQ(commits, c.committed ? 1 : 0) << std::hex << c.state << " " << c.streamCommitDue;
            // A commit error becomes the call's error only after a success.
            const int32_t expected = c.handlerError != 0 ? c.handlerError
                                                         : (c.committed ? err : 0);
            EXPECT_EQ(Tes_ERRCODE(), expected);
        }
    }
    // Not attached: nothing to commit.
    table.handle()->openFlags = 0;
    // The last row left a plain open state, which would commit if the handle were attached, so a
    // count of 0 is due to the cleared flag alone.
    commits = 0;
    handlerError = 0;
    Call(ZVL_OP_HOLD);
    EXPECT_EQ(commits, 0);
}

// The flush belongs to RunOperation, which a call refused by the access check never enters.
TEST_F(Dispatch, AFailedCheckDoesNotFlush) {
    ReplaceFlushServicesForTesting({nullptr, [](TableHandle&) { ++commits; return 0; }});
    Opened(kStateOpen);
    table.handle()->openFlags = kAttached;
    commits = 0;
    Call(ZVL_OP_NEXT);  // no sequence: 33 from the check
    EXPECT_EQ(commits, 0);
    // The attached flag was set by hand with no data file behind it, so it is taken back before
    // the table is destroyed.
    table.handle()->openFlags = 0;
}

// ---- Malformed declarations through the entry ------------------------------------

TEST_F(Dispatch, AMalformedDeclarationReportsItsCodeAndLeavesNoHandle) {
    // The entry is called directly because the fixture's Call always uses its own table. NAME
    // would succeed on a closed FILE, so the 79 comes from building the handle, and the empty
    // result is still pushed.
    TestTable bad;
    bad.SetFields(FieldListBytes().Scalar(0, "A", 4).End(), 4);
    ZvlDeclaration* d = bad.decl();
    intptr_t a[3] = {};
    ZARVELIN(ZVL_OP_NAME, d, a);
    EXPECT_EQ(Tes_ERRCODE(), 79);
    EXPECT_EQ(Tes_FileError, d);
    EXPECT_EQ(test::Copy(d->driverObject), nullptr);
    EXPECT_EQ(PopString(), "");
}

}  // namespace
}  // namespace zvl
