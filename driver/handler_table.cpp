// The handler of every operation code. Operation families add their
// handlers here as they are built (ops_read.cpp, ops_write.cpp, ...); a null
// entry is answered with 80 once the operation's access check passes. The
// reading operations run inside the hold wait (ReadRetrying).
#include <array>

#include "driver.h"
#include "driver_test_support.h"

namespace zvl {
namespace {

using HandlerTable = std::array<Handler, ZVL_OPERATION_COUNT + 1>;

constexpr HandlerTable MakeHandlerTable() {
    // Value initialization makes every slot null, so a code without an assignment below has no
    // handler. The array has one element more than there are codes because it is indexed by the
    // code itself, and codes start at 1.
    HandlerTable t{};
    t[ZVL_OP_NAME] = HandleName;
    t[ZVL_OP_SEND] = HandleSend;
    t[ZVL_OP_KEYNUMBER] = HandleKeyNumber;

    t[ZVL_OP_OPEN] = HandleOpen;
    // Both opening codes share one handler, yet each has its own slot, so replacing one leaves the
    // other as it was.
    t[ZVL_OP_OPENALT] = HandleOpen;
    t[ZVL_OP_CREATE] = HandleCreate;
    t[ZVL_OP_CLOSE] = HandleClose;
    t[ZVL_OP_REMOVE] = HandleRemove;
    t[ZVL_OP_COPY] = HandleCopy;
    t[ZVL_OP_RENAME] = HandleRename;

    // The wrapper takes the handler as a template argument, so the slot holds an ordinary function
    // pointer and the dispatcher needs no special case. Whatever replaces such a slot replaces the
    // retrying as well.
    t[ZVL_OP_GETBYKEY] = ReadRetrying<HandleGetByKey>;
    t[ZVL_OP_GETBYPOINTER] = ReadRetrying<HandleGetByPointer>;
    t[ZVL_OP_GETKEYPOINTER] = ReadRetrying<HandleGetKeyPointer>;
    t[ZVL_OP_REGETFILE] = ReadRetrying<HandleRegetFile>;
    t[ZVL_OP_REGETKEY] = ReadRetrying<HandleRegetKey>;
    t[ZVL_OP_POINTER] = HandlePointer;
    t[ZVL_OP_KEYPOINTER] = HandlePointer;
    t[ZVL_OP_POSITION] = HandlePosition;
    t[ZVL_OP_KEYPOSITION] = HandlePosition;
    t[ZVL_OP_RECORDS] = HandleRecords;
    t[ZVL_OP_KEYRECORDS] = HandleKeyRecords;
    t[ZVL_OP_BYTES] = HandleBytes;
    t[ZVL_OP_NOMEMO] = HandleNoMemo;

    t[ZVL_OP_SETFILE] = HandleSetFile;
    t[ZVL_OP_SETFILEKEY] = HandleSetFileKey;
    t[ZVL_OP_SETFILEPOINTER] = HandleSetFilePointer;
    t[ZVL_OP_SETKEY] = HandleSetKey;
    t[ZVL_OP_SETKEYVALUE] = HandleSetKeyValue;
    t[ZVL_OP_SETKEYPOINTER] = HandleSetKeyPointer;
    t[ZVL_OP_SETKEYVALUEPOINTER] = HandleSetKeyValuePointer;
    t[ZVL_OP_RESETFILE] = HandleResetFile;
    t[ZVL_OP_RESETKEY] = HandleResetKey;
    // Of this group only NEXT and PREVIOUS are wrapped; the calls that set a position, SKIP and
    // the end tests are entered directly.
    t[ZVL_OP_NEXT] = ReadRetrying<HandleNext>;
    t[ZVL_OP_PREVIOUS] = ReadRetrying<HandlePrevious>;
    t[ZVL_OP_SKIP] = HandleSkip;
    t[ZVL_OP_EOF] = HandleEof;
    t[ZVL_OP_BOF] = HandleBof;

    t[ZVL_OP_ADD] = HandleAdd;
    t[ZVL_OP_APPEND] = HandleAppend;
    t[ZVL_OP_PUT] = HandlePut;
    t[ZVL_OP_PUTPOINTER] = HandlePutPointer;
    t[ZVL_OP_DELETE] = HandleDelete;
    t[ZVL_OP_DUPLICATE] = HandleDuplicate;
    t[ZVL_OP_KEYDUPLICATE] = HandleKeyDuplicate;

    t[ZVL_OP_BLOBGET] = HandleBlobGet;
    t[ZVL_OP_BLOBSET] = HandleBlobSet;
    t[ZVL_OP_BLOBSIZE] = HandleBlobSize;
    t[ZVL_OP_BLOBSETPROPERTY] = HandleBlobSetProperty;
    t[ZVL_OP_BLOBGETPROPERTY] = HandleBlobGetProperty;

    t[ZVL_OP_LOCK] = HandleLock;
    t[ZVL_OP_LOCKWAIT] = HandleLockWait;
    t[ZVL_OP_UNLOCK] = HandleUnlock;
    t[ZVL_OP_HOLD] = HandleHold;
    t[ZVL_OP_HOLDWAIT] = HandleHoldWait;
    t[ZVL_OP_RELEASE] = HandleRelease;
    t[ZVL_OP_WATCH] = HandleWatch;
    t[ZVL_OP_LOGOUT] = HandleLogout;
    t[ZVL_OP_COMMIT] = HandleCommit;
    t[ZVL_OP_ROLLBACK] = HandleRollback;
    t[ZVL_OP_STREAM] = HandleStream;
    t[ZVL_OP_FLUSH] = HandleFlush;

    t[ZVL_OP_BUILD] = HandleBuild;
    t[ZVL_OP_BUILDKEY] = HandleBuildKey;
    t[ZVL_OP_BUILDINDEX] = HandleBuildIndex;
    t[ZVL_OP_BUILDFILTERED] = HandleBuildFiltered;
    t[ZVL_OP_EMPTY] = HandleEmpty;
    t[ZVL_OP_PACK] = HandlePack;
    return t;
}

// Built at compile time and never written, so it still names the driver's own handlers after a
// slot in the working copy has been changed.
constexpr HandlerTable kHandlers = MakeHandlerTable();

// Messages of SEND other than "REGISTER".
constexpr MessageHandler kMessageHandler = HandleDriverMessage;

// The handlers in use: the table above, unless a slot was replaced.
HandlerTable handlers = kHandlers;
// Kept apart from the table because a message has no operation code to index it by.
MessageHandler messageHandler = kMessageHandler;

// Code 0 is refused although the array has an element there. The upper bound is inclusive, which
// the extra element allows.
bool InRange(int32_t operation) { return operation >= 1 && operation <= ZVL_OPERATION_COUNT; }

}  // namespace

// Null means either a code out of range or one with no handler, and callers can't tell which from
// the result. The working table is read on each call, so a replaced slot counts from the next
// lookup.
Handler HandlerFor(int32_t operation) { return InRange(operation) ? handlers[operation] : nullptr; }

MessageHandler SendMessageHandler() { return messageHandler; }

// Gives the slot's address, so a write through it changes the handler for the whole process. Check
// for null before writing; a valid code gives a non-null address even when its slot is empty.
Handler* HandlerSlot(int32_t operation) { return InRange(operation) ? &handlers[operation] : nullptr; }

// Reads the constant table, so storing this result through HandlerSlot undoes a replacement.
Handler OwnHandler(int32_t operation) { return InRange(operation) ? kHandlers[operation] : nullptr; }

// Unlike HandlerSlot this can't be null, as there is no code to check.
MessageHandler* MessageHandlerSlot() { return &messageHandler; }

MessageHandler OwnMessageHandler() { return kMessageHandler; }

}  // namespace zvl
