// File statements: each reaches the declaration's driver with its operation
// code, slots and strings; the string stack keeps its depth whatever the
// driver does; results and error codes come back; LOGOUT, COMMIT and
// ROLLBACK over several FILEs, with undo and retries.
#include "tsrun_file_statements.h"

#include "fake_driver_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Gives each test an empty string stack, no error and no open transaction. The three declarations
// share one fake driver, which records the calls in order; tests tell the files apart by the
// declaration address in each call.
class FileStatements : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the rollback below, which may call the fake driver.
        fake::current = &driver;
        Tes_ClearStringStack();
        Tes_clearerror();
        Tes_FileError = nullptr;
        // A transaction left over by a failed test must not leak into the next.
        if (Tes_TransactionFileCount() >= 0) Tes_ROLLBACK();
        // That rollback may itself have been recorded, and tests count calls from zero.
        driver.calls.clear();
    }
    // The driver is a member and dies with the fixture, so the global pointer must not outlive it.
    void TearDown() override { fake::current = nullptr; }

    fake::Driver driver;
    fake::Declaration a = fake::MakeDeclaration();
    fake::Declaration b = fake::MakeDeclaration();
    fake::Declaration c = fake::MakeDeclaration();
    // Stands for a key. Only its address matters: the tests check that this pointer reaches slot
    // 0.
    char keyBlock[45] = {};
};

// One row of the forwarding table: a statement to run and the single driver call it must cause.
struct Case {
    const char* name;
    std::function<void(void* d, void* key)> run;
    // Written as a plain number in the rows, not as a kOp constant, so that a changed constant
    // makes the test fail instead of changing the expectation with it.
    int32_t operation;
    // When true, slot 0 is compared with the address of keyBlock and the row's slot0 is ignored.
    bool keyInSlot0;
    intptr_t slot0;  // when the key is not in slot 0
    intptr_t slot1;
    std::vector<std::string> strings;  // in the order the driver takes them
};

TEST_F(FileStatements, EachStatementForwardsItsOperationSlotsAndStrings) {
    // Strings with zero bytes are built with an explicit length, since std::string made from a
    // bare literal would stop at the first zero and expect an empty text. The literal "\x01" "AB"
    // is split because A and B are hex digits and would otherwise be read as part of the escape.
    const std::vector<Case> cases = {
        {"OPEN", [](void* d, void*) { Tes_FILE_OPEN(d, 66); }, 25, false, 66, 0, {}},
        {"CREATE", [](void* d, void*) { Tes_FILE_CREATE(d); }, 10, false, 0, 0, {}},
        {"CLOSE", [](void* d, void*) { Tes_FILE_CLOSE(d); }, 7, false, 0, 0, {}},
        {"REMOVE", [](void* d, void*) { Tes_FILE_REMOVE(d); }, 37, false, 0, 0, {}},
        {"COPY", [](void* d, void*) { Tes_FILE_COPY(d, "new.dat", 7); }, 9, false, 0, 0, {"new.dat"}},
        {"RENAME", [](void* d, void*) { Tes_FILE_RENAME(d, "x.dat", 5); }, 38, false, 0, 0, {"x.dat"}},
        {"BUILD", [](void* d, void*) { Tes_FILE_BUILDf(d); }, 3, false, 0, 0, {}},
        {"BUILDKEY", [](void* d, void* k) { Tes_FILE_BUILDkey(d, k); }, 6, true, 0, 0, {}},
        {"BUILDINDEX", [](void* d, void* k) { Tes_FILE_BUILDindex(d, k, "+T:N", 4); }, 5, true, 0, 0,
         {"+T:N"}},
        {"BUILDFILTERED",
         [](void* d, void* k) { Tes_FILE_BUILDfiltered(d, k, "+T:N", 4, "T:N > 2", 7); }, 34, true,
         0, 0, {"T:N > 2", "+T:N"}},
        {"EMPTY", [](void* d, void*) { Tes_FILE_EMPTY(d); }, 13, false, 0, 0, {}},
        {"PACK", [](void* d, void*) { Tes_FILE_PACK(d); }, 26, false, 0, 0, {}},
        {"SETFILE", [](void* d, void*) { Tes_FILE_SETfile(d); }, 41, false, 0, 0, {}},
        {"SETFILEKEY", [](void* d, void* k) { Tes_FILE_SETfilekey(d, k); }, 42, true, 0, 0, {}},
        {"SETFILEPOINTER", [](void* d, void*) { Tes_FILE_SETfilepointer(d, 17); }, 43, false, 17, 0, {}},
        {"SETKEY", [](void* d, void* k) { Tes_FILE_SETkey(d, k); }, 44, true, 0, 0, {}},
        {"SETKEYVALUE", [](void* d, void* k) { Tes_FILE_SETkeyvalue(d, k); }, 45, true, 0, 0, {}},
        {"SETKEYPOINTER", [](void* d, void* k) { Tes_FILE_SETkeypointer(d, k, 9); }, 46, true, 0, 9, {}},
        {"SETKEYVALUEPOINTER", [](void* d, void* k) { Tes_FILE_SETkeyvaluepointer(d, k, -3); }, 47,
         true, 0, -3, {}},
        {"NEXT", [](void* d, void*) { Tes_FILE_NEXT(d); }, 24, false, 0, 0, {}},
        {"PREVIOUS", [](void* d, void*) { Tes_FILE_PREVIOUS(d); }, 31, false, 0, 0, {}},
        {"SKIP", [](void* d, void*) { Tes_FILE_SKIP(d, -5); }, 49, false, -5, 0, {}},
        {"GETBYKEY", [](void* d, void* k) { Tes_FILE_GETkey(d, k); }, 15, true, 0, 0, {}},
        {"GETBYPOINTER", [](void* d, void*) { Tes_FILE_GETpointer(d, 0); }, 16, false, 0, 0, {}},
        {"GETKEYPOINTER", [](void* d, void* k) { Tes_FILE_GETkeypointer(d, k, 4); }, 17, true, 0, 4, {}},
        {"EOF", [](void* d, void*) { Tes_FILE_EOF(d); }, 14, false, 0, 0, {}},
        {"BOF", [](void* d, void*) { Tes_FILE_BOF(d); }, 2, false, 0, 0, {}},
        {"RESETFILE", [](void* d, void*) { Tes_FILE_RESETf(d, "\0\0\0\x07", 4); }, 63, false, 0, 0,
         {std::string("\0\0\0\x07", 4)}},
        {"RESETKEY", [](void* d, void* k) { Tes_FILE_RESETkey(d, k, "\0\0\0\x01" "AB", 6); }, 64,
         true, 0, 0, {std::string("\0\0\0\x01" "AB", 6)}},
        {"REGETFILE", [](void* d, void*) { Tes_FILE_REGETf(d, "pos1", 4); }, 66, false, 0, 0, {"pos1"}},
        {"REGETKEY", [](void* d, void* k) { Tes_FILE_REGETkey(d, k, "pos22", 5); }, 67, true, 0, 0,
         {"pos22"}},
        {"ADD", [](void* d, void*) { Tes_FILE_ADDf(d); }, 1, false, 0, 0, {}},
        {"APPEND", [](void* d, void*) { Tes_FILE_APPEND(d); }, 4, false, 0, 0, {}},
        {"PUT", [](void* d, void*) { Tes_FILE_PUTf(d); }, 30, false, 0, 0, {}},
        {"PUTPOINTER", [](void* d, void*) { Tes_FILE_PUTpointer(d, 12); }, 54, false, 12, 0, {}},
        {"DELETE", [](void* d, void*) { Tes_FILE_DELETE(d); }, 11, false, 0, 0, {}},
        {"DUPLICATE", [](void* d, void*) { Tes_FILE_DUPLICATE(d); }, 12, false, 0, 0, {}},
        {"KEYDUPLICATE", [](void* d, void* k) { Tes_FILE_DUPLICATEkey(d, k); }, 57, true, 0, 0, {}},
        {"HOLD", [](void* d, void*) { Tes_FILE_HOLD(d); }, 18, false, 0, 0, {}},
        {"HOLDWAIT", [](void* d, void*) { Tes_FILE_HOLDwait(d, 2); }, 19, false, 2, 0, {}},
        {"RELEASE", [](void* d, void*) { Tes_FILE_RELEASE(d); }, 36, false, 0, 0, {}},
        {"LOCK", [](void* d, void*) { Tes_FILE_LOCK(d); }, 20, false, 0, 0, {}},
        {"LOCKWAIT", [](void* d, void*) { Tes_FILE_LOCKwait(d, 3); }, 21, false, 3, 0, {}},
        {"UNLOCK", [](void* d, void*) { Tes_FILE_UNLOCK(d); }, 50, false, 0, 0, {}},
        {"WATCH", [](void* d, void*) { Tes_FILE_WATCH(d); }, 58, false, 0, 0, {}},
        {"NOMEMO", [](void* d, void*) { Tes_FILE_NOMEMO(d); }, 65, false, 0, 0, {}},
        {"STREAM", [](void* d, void*) { Tes_FILE_STREAM(d); }, 56, false, 0, 0, {}},
        {"FLUSH", [](void* d, void*) { Tes_FILE_FLUSH(d); }, 29, false, 0, 0, {}},
        {"RECORDS", [](void* d, void*) { Tes_FILE_RECORDS(d); }, 32, false, 0, 0, {}},
        {"KEYRECORDS", [](void* d, void* k) { Tes_FILE_KEYRECORDS(d, k); }, 33, true, 0, 0, {}},
        {"POINTER", [](void* d, void*) { Tes_FILE_POINTER(d); }, 27, false, 0, 0, {}},
        {"BYTES", [](void* d, void*) { Tes_FILE_BYTES(d); }, 52, false, 0, 0, {}},
        {"KEYNUMBER", [](void* d, void*) { Tes_FILE_KEYNUMBER(d); }, 73, false, 0, 0, {}},
        {"POSITION", [](void* d, void*) { char p[8]; Tes_FILE_POSITIONf(d, p, 8, nullptr); }, 61,
         false, 0, 0, {}},
        {"KEYPOSITION",
         [](void* d, void* k) { char p[8]; Tes_FILE_POSITIONkey(d, k, p, 8, nullptr); }, 62, true, 0,
         0, {}},
        {"NAME", [](void* d, void*) { char n[8]; Tes_FILE_NAME(d, n, 8); }, 23, false, 0, 0, {}},
        {"SEND", [](void* d, void*) { Tes_FILE_SEND(d, "TCF=x", 5, nullptr, 0, nullptr); }, 60,
         false, 0, 0, {"TCF=x"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Each row must see only its own call.
        driver.calls.clear();
        Tes_PushString("below", 5);  // a caller's string that must survive
        t.run(&a, keyBlock);
        // Fatal, because the next line indexes the first call.
        ASSERT_EQ(driver.calls.size(), 1u);
        const fake::Call& call = driver.calls[0];
        EXPECT_EQ(call.operation, t.operation);
        EXPECT_EQ(call.declaration, &a);
        EXPECT_EQ(call.slots[0], t.keyInSlot0 ? reinterpret_cast<intptr_t>(keyBlock) : t.slot0);
        EXPECT_EQ(call.slots[1], t.slot1);
        // No statement in the table uses slot 2, so it must arrive as zero rather than as leftover
        // memory.
        EXPECT_EQ(call.slots[2], 0);
        EXPECT_EQ(call.strings, t.strings);
        // The stack was empty before "below" was pushed, so 1 means the statement removed what it
        // pushed and nothing more.
        ASSERT_EQ(Tes_StringStackDepth(), 1u);
        char top[5];
        // Also empties the stack again, which the depth check of the next row relies on.
        Tes_PopString(top, 5);
        EXPECT_EQ(std::string(top, 5), "below");
    }
}

TEST_F(FileStatements, StringStackKeepsItsDepthWhateverTheDriverTakesOrLeaves) {
    Tes_PushString("mine", 4);
    // The driver takes none of the two strings it was given.
    driver.On(&a, 34).take = 0;
    // Filter and components stay on the stack above "mine", making the depth 3 when the driver
    // returns; Forward drops two and is back at 1.
    Tes_FILE_BUILDfiltered(&a, keyBlock, "c", 1, "f", 1);
    EXPECT_EQ(Tes_StringStackDepth(), 1u);
    // The driver leaves a string where no result is expected.
    driver.On(&a, 24).push = "stray";
    Tes_FILE_NEXT(&a);
    EXPECT_EQ(Tes_StringStackDepth(), 1u);
    // Two strings where one result is expected: the top one is the result.
    driver.On(&a, 61).push = "first";
    // This one lands above "first". Forward takes the top string as the result and drops the other
    // as surplus.
    driver.On(&a, 61).pushExtra = "last";
    char position[8];
    uint32_t length = 0;
    Tes_FILE_POSITIONf(&a, position, sizeof position, &length);
    EXPECT_EQ(std::string(position, length), "last");
    EXPECT_EQ(Tes_StringStackDepth(), 1u);
    // No result pushed although one is expected: an empty result.
    driver.On(&a, 62).push.reset();
    // With nothing above the starting depth, Forward must not pop, or it would take the caller's
    // "mine" as the position. It reports length 0 and fills all 8 bytes with blanks.
    Tes_FILE_POSITIONkey(&a, keyBlock, position, sizeof position, &length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(std::string(position, sizeof position), std::string(8, ' '));
    EXPECT_EQ(Tes_StringStackDepth(), 1u);
    char top[4];
    // The depth alone would not show a swapped string, so the content is checked too.
    Tes_PopString(top, 4);
    EXPECT_EQ(std::string(top, 4), "mine");
}

TEST_F(FileStatements, StringResultsAreCopiedPaddedAndMeasured) {
    // Four bytes of binary number and seven letters make 11. The leading zeros show that the
    // length, not a terminator, decides how much is copied.
    const std::string token("\0\0\0\x05" "GENESIS", 11);
    driver.On(&a, 62).push = token;
    char position[512];
    uint32_t length = 0;
    EXPECT_EQ(Tes_FILE_POSITIONkey(&a, keyBlock, position, sizeof position, &length), 0);
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(std::string(position, 11), token);
    // The rest of the buffer, 512 - 11 = 501 bytes, must be blanks.
    EXPECT_EQ(std::string(position + 11, 501), std::string(501, ' '));

    // A buffer too small gets the first bytes; the full length is reported.
    char small[3];
    // Cutting the string is not an error: the code stays 0, and only a length above the buffer
    // size shows that bytes are missing.
    EXPECT_EQ(Tes_FILE_POSITIONkey(&a, keyBlock, small, sizeof small, &length), 0);
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(std::string(small, 3), token.substr(0, 3));

    driver.On(&a, 23).push = "sermon.dat";
    char name[12];
    // Ten characters in a buffer of 12 leave two blanks, and the returned length does not count
    // them.
    EXPECT_EQ(Tes_FILE_NAME(&a, name, sizeof name), 10u);
    EXPECT_EQ(std::string(name, 12), "sermon.dat  ");

    driver.On(&a, 60).push = "SEND arg not recognised";
    // A nonzero result without an error, to show that SEND hands back the driver's result and not
    // the error code.
    driver.On(&a, 60).result = 7;
    char reply[40];
    uint32_t replyLength = 0;
    EXPECT_EQ(Tes_FILE_SEND(&a, "hello", 5, reply, sizeof reply, &replyLength), 7);
    EXPECT_EQ(std::string(reply, replyLength), "SEND arg not recognised");
    EXPECT_EQ(Tes_StringStackDepth(), 0u);
}

TEST_F(FileStatements, ErrorCodesAndResultsComeBackFromTheDriver) {
    driver.On(&a, 24).error = 33;
    EXPECT_EQ(Tes_FILE_NEXT(&a), 33);
    EXPECT_EQ(Tes_ERRCODE(), 33);
    // Forward sets Tes_FileError itself only when there is no driver, so this value was set during
    // the driver's call.
    EXPECT_EQ(Tes_FileError, &a);

    // Queries return the driver's result, not the error code.
    driver.On(&a, 32).result = 42;
    EXPECT_EQ(Tes_FILE_RECORDS(&a), 42);
    driver.On(&a, 14).result = 1;
    EXPECT_EQ(Tes_FILE_EOF(&a), 1);
    // No result was set for this operation (2), so the fake answers 0; the 1 set for EOF must not
    // show up here.
    EXPECT_EQ(Tes_FILE_BOF(&a), 0);
    driver.On(&a, 57).result = 1;
    EXPECT_EQ(Tes_FILE_DUPLICATEkey(&a, keyBlock), 1);

    driver.On(&a, 30).error = 89;
    EXPECT_EQ(Tes_FILE_PUTf(&a), 89);
    driver.On(&a, 30).error = 0;
    // Forward does not clear the error before the call, so the 89 from the previous PUT goes away
    // only because the driver reports 0 this time.
    EXPECT_EQ(Tes_FILE_PUTf(&a), 0);
    EXPECT_EQ(Tes_ERRCODE(), 0);
}

TEST_F(FileStatements, ADeclarationWithoutDriverAnswers80) {
    fake::Declaration none = fake::MakeDeclaration();
    // The entry point is the first thing in the declaration, and a null there means no driver.
    none.entry = nullptr;
    Tes_PushString("mine", 4);
    EXPECT_EQ(Tes_FILE_OPEN(&none, 66), 80);
    EXPECT_EQ(Tes_FileError, &none);
    // Forward returns before pushing strings when there is no driver, so "x" never reaches the
    // stack.
    EXPECT_EQ(Tes_FILE_COPY(&none, "x", 1), 80);
    char p[4];
    // Starts at a value that cannot be the answer, so the 0 checked below must have been written
    // by the statement.
    uint32_t length = 9;
    EXPECT_EQ(Tes_FILE_POSITIONf(&none, p, 4, &length), 80);
    EXPECT_EQ(length, 0u);
    // A null declaration is treated like one without a driver instead of being read. Tes_FileError
    // then becomes null, replacing the address of none left by the statements before.
    EXPECT_EQ(Tes_FILE_NEXT(nullptr), 80);
    EXPECT_EQ(Tes_FileError, nullptr);
    EXPECT_EQ(Tes_StringStackDepth(), 1u);
    EXPECT_TRUE(driver.calls.empty());
}

// --- transactions ---

TEST_F(FileStatements, LogoutEnlistsEveryFileAndCommitReachesEachInOrder) {
    // The array's order is the order of enlisting, which the commit below follows as well.
    void* files[] = {&a, &b, &c};
    EXPECT_EQ(Tes_LOGOUT(2, files, 3), 0);
    // Counts the files of the open transaction; -1 means that none is open, which is why SetUp
    // tests for 0 or more.
    EXPECT_EQ(Tes_TransactionFileCount(), 3);
    // Operation 22 enlists a file, 8 commits it and 40 rolls it back; the transaction tests read
    // the recorded calls by these numbers.
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{22, 22, 22}));
    EXPECT_EQ(driver.calls[0].declaration, &a);
    EXPECT_EQ(driver.calls[2].declaration, &c);
    driver.calls.clear();

    EXPECT_EQ(Tes_COMMIT(), 0);
    ASSERT_EQ(driver.Operations(), (std::vector<int32_t>{8, 8, 8}));
    EXPECT_EQ(driver.calls[0].declaration, &a);
    EXPECT_EQ(driver.calls[1].declaration, &b);
    EXPECT_EQ(driver.calls[2].declaration, &c);
    EXPECT_EQ(Tes_TransactionFileCount(), -1);

    // Nothing left to commit or roll back.
    driver.calls.clear();
    // Both answer 91 from the runtime alone, without a driver call.
    EXPECT_EQ(Tes_COMMIT(), 91);
    EXPECT_EQ(Tes_ROLLBACK(), 91);
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(FileStatements, AFileThatCannotBeEnlistedUndoesTheOthers) {
    driver.On(&c, 22).error = 37;
    void* files[] = {&a, &b, &c};
    // The 37 from c must survive the rollbacks of b and a that follow it, and so must
    // Tes_FileError, which names the file that failed.
    EXPECT_EQ(Tes_LOGOUT(2, files, 3), 37);
    EXPECT_EQ(Tes_ERRCODE(), 37);
    EXPECT_EQ(Tes_FileError, &c);
    EXPECT_EQ(Tes_TransactionFileCount(), -1);
    // Three attempts to enlist but only two rollbacks: c never joined, so it is not undone.
    ASSERT_EQ(driver.Operations(), (std::vector<int32_t>{22, 22, 22, 40, 40}));
    EXPECT_EQ(driver.calls[3].declaration, &b);  // last enlisted first
    EXPECT_EQ(driver.calls[4].declaration, &a);

    // The first file failing leaves nothing to undo.
    driver.calls.clear();
    // Here the 56 comes from the driver, and LOGOUT passes it on like any other code. The error
    // still set for c plays no part, as the loop stops at a.
    driver.On(&a, 22).error = 56;
    EXPECT_EQ(Tes_LOGOUT(0, files, 3), 56);
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{22}));
}

TEST_F(FileStatements, LogoutInsideATransactionIsRefused) {
    void* files[] = {&a};
    ASSERT_EQ(Tes_LOGOUT(1, files, 1), 0);
    driver.calls.clear();
    void* more[] = {&b};
    // Refused before any file is touched: b's driver is not called, and the files already enlisted
    // stay as they are.
    EXPECT_EQ(Tes_LOGOUT(1, more, 1), 56);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(Tes_TransactionFileCount(), 1);  // the first transaction stands
    EXPECT_EQ(Tes_ROLLBACK(), 0);
    // One rollback, for a alone; b was never added by the refused LOGOUT.
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{40}));
    EXPECT_EQ(driver.calls[0].declaration, &a);
}

TEST_F(FileStatements, ABusyFileIsTriedAgainUntilTheTimeIsUp) {
    void* files[] = {&a, &b};
    // The driver answers busy three times for b and then accepts. That gives one call for a, three
    // busy ones and one success for b: five in all, with a not enlisted again between the tries.
    driver.On(&b, 22).busyTimes = 3;
    EXPECT_EQ(Tes_LOGOUT(5, files, 2), 0);
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{22, 22, 22, 22, 22}));
    ASSERT_EQ(Tes_ROLLBACK(), 0);

    // Without time: one attempt.
    driver.calls.clear();
    driver.On(&b, 22).busyTimes = 1;
    // A time of 0 still allows the first attempt. It fails with 32, and a, already enlisted, is
    // rolled back.
    EXPECT_EQ(Tes_LOGOUT(0, files, 2), 32);
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{22, 22, 40}));

    // Busy for good: the statement gives up once its second has passed.
    driver.calls.clear();
    // More refusals than could be used up in one second, so only the time limit can end the
    // retries.
    driver.On(&b, 22).busyTimes = 1 << 30;
    const int32_t start = Tes_clock();
    EXPECT_EQ(Tes_LOGOUT(1, files, 2), 32);
    // Tes_clock counts hundredths of a second, so the second given to LOGOUT is at least 100.
    // There is no upper bound, as a loaded machine may take longer.
    EXPECT_GE(Tes_clock() - start, 100);
    EXPECT_EQ(Tes_FileError, &b);
    // Giving up after retries undoes a just as an immediate failure does.
    EXPECT_EQ(driver.calls.back().operation, 40);
    EXPECT_EQ(Tes_TransactionFileCount(), -1);
}

TEST_F(FileStatements, CommitAndRollbackReachEveryFileAndReportTheFirstFailure) {
    void* files[] = {&a, &b, &c};
    ASSERT_EQ(Tes_LOGOUT(1, files, 3), 0);
    driver.calls.clear();
    driver.On(&b, 8).error = 112;  // disk full while committing
    EXPECT_EQ(Tes_COMMIT(), 112);
    EXPECT_EQ(Tes_ERRCODE(), 112);
    EXPECT_EQ(Tes_FileError, &b);
    // c is still committed after b has failed; stopping at b would leave c in a transaction that
    // the runtime already regards as closed.
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{8, 8, 8}));
    // A failed commit ends the transaction too, which is what lets the next LOGOUT succeed instead
    // of answering 56.
    EXPECT_EQ(Tes_TransactionFileCount(), -1);

    ASSERT_EQ(Tes_LOGOUT(1, files, 3), 0);
    driver.calls.clear();
    driver.On(&a, 40).error = 37;
    EXPECT_EQ(Tes_ROLLBACK(), 37);
    EXPECT_EQ(Tes_FileError, &a);
    // A failure on the first file does not keep the other two from being rolled back, and their
    // success does not replace the 37.
    EXPECT_EQ(driver.Operations(), (std::vector<int32_t>{40, 40, 40}));
}

}  // namespace
