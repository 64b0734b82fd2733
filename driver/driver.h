/*
 * driver.h — the driver layer's internal contract.
 *
 * Contract
 *   Job:      ZARVELIN (dispatch.cpp) runs every call through one procedure:
 *             take the operation's strings, build the declaration's table
 *             handle on first use, check the operation against the handle's
 *             state word (access_table.h), run the operation's handler, end
 *             the operation with a commit of the data file unless a stream or
 *             a transaction defers it, push the string result, update the
 *             state word, act on the post-actions and report the error.
 *             Handlers are plain functions found in one table indexed by
 *             operation code (handler_table.cpp); a null entry means the
 *             driver does not perform the operation (80).
 *   Owns:     the table handles (table_handle.h), one per declaration block,
 *             and every descriptor and string they point to.
 *   Threads:  none; the runtime hands the driver one call at a time. The
 *             string stack and error code are the calling thread's.
 *   Codes:    a handler returns 0 for success, a positive driver or OS error
 *             code (zarvelin.h), or -1 for a failure that sets no code. It
 *             never calls Tes_seterror itself: the dispatcher reports the
 *             code and points Tes_FileError at the declaration. A handler
 *             produces its result value in Call::result and, for operations
 *             with a string result, its string through SetResultString.
 *   Handlers: may add post-actions to handle->postActions (SEND adds the
 *             discard on a closed FILE). A handle is discarded after CLOSE
 *             whatever its outcome, after a failed OPEN and after error 37,
 *             and discarding never closes anything: CLOSE and OPEN must leave
 *             the handle detached (kAttached clear) whenever they fail.
 *   Tables:   the bytes a table keeps in its data file are built by pure
 *             functions over descriptors and buffers, which the record and
 *             lifecycle operations glue to the engine's entries:
 *             entry_layout.h (entry keys and payloads, entry-size limits),
 *             key_value.h (key values, blank keys), record_image.h (stored
 *             record, OEM text), memo_chunks.h (memo values in chunks),
 *             position_string.h, table_name.h (data file / table split),
 *             definition.h (stored definition and its open-time check).
 *             table_entries.h ties them to the engine (key, name, count and
 *             data entries, counts, dropping a table, memo chunks of a
 *             record); table_ops.h holds the steps the operation families
 *             share (attach, detach, read an entry, maintain keys);
 *             build_key.h the batched key build, runtime-index components
 *             and their private in-memory files.
 *   Waiting:  LOCK, LOCKWAIT and the hold wait of the reading operations
 *             retry on the calling thread; between attempts they release the
 *             runtime's process lock (PauseBeforeRetry), so that other
 *             procedure threads, among them perhaps the holder, go on, and
 *             the thread's window events are seen.
 *   Limits:   a declaration whose record or keys the tree cannot hold is
 *             refused with 47 when its handle is built (entry_layout.h); a
 *             memo value longer than 16 MiB (65536 chunks) makes ADD and PUT
 *             fail with 90 before anything is written; a BLOB value is not
 *             grown beyond 64 MiB (8).
 *   Choices:  OPEN never creates (its create bit is not passed on); COPY and
 *             RENAME upper-case only the table part of the new name (paths
 *             are case-sensitive here) and refuse (5) to copy a table onto
 *             itself; a refused key change is reverted exactly, entry by
 *             entry; reading a record without chunks for a binary memo
 *             empties that BLOB value; BLOB operations on a memo number that
 *             names no binary memo fail with 80; a key argument that is not
 *             one of the table's keys fails a SET with 33 and a read with 35.
 *   Budgets:  a stream, a key build and PACK commit when their file's dirty
 *             pages reach the stream budget (32 MiB, 4 KiB a page; it used
 *             to be 40 pages), and the clean pages of all open files share
 *             the cache budget (64 MiB, at least 100 pages a file; it used
 *             to be 99 pages a file): a deliberate change of counts sized
 *             for machines of a few megabytes, which no stored file and no
 *             other station relies on. SEND "STREAMBUDGET=163840" and
 *             "CACHE=0" (or ZVL_STREAMBUDGET / ZVL_CACHE) restore the old
 *             counts (engine/memory_budget.h). A key build sorts up to the
 *             sort budget of key entries in memory at once (256 MiB; it
 *             used to be about a megabyte, restored by "SORTBUDGET=1000000"
 *             or ZVL_SORTBUDGET). EMPTY still commits once, at
 *             its end: a commit inside it would leave a half-emptied table
 *             to a crash, with nothing to complete it.
 */
#ifndef ZVL_DRIVER_H
#define ZVL_DRIVER_H

#include <cstdint>

#include "table_handle.h"
#include "tsrun_driver.h"
#include "zarvelin.h"

namespace zvl {

// One call of ZARVELIN as its handler sees it.
struct Call {
    int32_t operation;
    ZvlDeclaration* declaration;
    intptr_t* arguments;        // may be null when the operation takes none
    TableHandle* handle;        // never null inside a handler
    // Strings taken from the string stack in the order taken: BUILDFILTERED
    // has the filter in [0] and the component list in [1]; BLOBSETPROPERTY
    // the value in [0] and the property in [1]. Freed by the dispatcher.
    TesTemp strings[2];
    intptr_t result;            // the call's result value, 0 unless defined
    // String result of NAME, SEND, POSITION, KEYPOSITION, BLOBGETPROPERTY:
    // pushed by the dispatcher after the strings are freed, so it must point
    // at memory that outlives the call (the handle, static data, or
    // resultBuffer below).
    const char* resultString;
    uint32_t resultLength;
    char resultBuffer[32];
    bool streamed;              // runs inside a stream, outside any transaction

    // The dispatcher frees the strings before it pushes the result; this is
    // the safety net for a call left by unwinding (a test's fatal hook).
    ~Call() {
        Tes_freestr(&strings[0]);
        Tes_freestr(&strings[1]);
    }
};

inline void SetResultString(Call& call, const char* address, uint32_t length) {
    call.resultString = address;
    call.resultLength = length;
}

// Argument block slots. A missing block reads as zeros.
inline intptr_t ArgumentSlot(const Call& call, int slot) {
    return call.arguments == nullptr ? 0 : call.arguments[slot];
}
// A pointer, count, open mode or wait time: a 32-bit signed number.
inline int32_t NumberArgument(const Call& call, int slot) {
    return static_cast<int32_t>(ArgumentSlot(call, slot));
}
// A memo number, 1-based, in the low 16 bits of slot 0.
inline uint16_t MemoNumberArgument(const Call& call) {
    return static_cast<uint16_t>(ArgumentSlot(call, 0) & 0xFFFF);
}
// The KeyInfo of the KeyBlock in a slot, or null when the slot is empty or
// the block is not one of this handle's keys.
KeyInfo* KeyArgument(const Call& call, int slot);
// The MemoInfo named by slot 0, or null when the number names no memo.
MemoInfo* MemoArgument(const Call& call);

using Handler = int32_t (*)(Call& call);

// The handler of an operation code, or null (the driver answers 80).
Handler HandlerFor(int32_t operation);

// SEND messages other than "REGISTER" (answered by the dispatcher) go here;
// message is a NUL-terminated copy of the string argument.
using MessageHandler = int32_t (*)(Call& call, const char* message);
MessageHandler SendMessageHandler();

// End-of-operation flush (flush.cpp). After every handler, an attached
// handle whose file is in no transaction, and not streaming short of the
// stream budget (StreamCommitDue, memory_budget.h: 32 MiB of dirty pages by
// default, 40 pages before), has its data file committed and put back into
// read mode. Returns 0 or the commit's OS error.
int32_t EndOfOperationFlush(TableHandle& handle);

// Streams after a failed commit (stream_state.cpp). A commit that fails
// inside a stream gives up every change the stream deferred, and breaks the
// stream: from then on every operation of the FILE fails with that commit's
// error and writes nothing, but SEND and NAME, which answer as always, CLOSE,
// which closes and reports the error, and FLUSH, which reports it and ends
// the stream. SEND "STREAMLOST" answers how many changes answered 0 the
// failed commit gave up ("0" when none), until the FILE's next STREAM;
// empty while no commit of the stream has failed.
// Streamed work that commits on its way (a key build's batches, PACK) stops
// at the first commit that fails.
//   StartStream     STREAM: a fresh account
//   StreamRefusal   after the access check: 0, or the broken stream's error
//   StreamOutcome   after the end-of-operation flush: the call's error
void StartStream(TableHandle& handle);
int32_t StreamRefusal(Call& call);
int32_t StreamOutcome(Call& call, int32_t error);
const char* StreamLostText(const TableHandle& handle);

// Handlers. An operation family declares its handlers here, defines them in
// its own file (ops_read.cpp, ops_write.cpp, ...) and enters them in
// handler_table.cpp under their operation codes.
//
// The built-in handlers of the dispatcher.
int32_t HandleName(Call& call);        // 23
int32_t HandleSend(Call& call);        // 60
int32_t HandleKeyNumber(Call& call);   // 73

// Table lifecycle (ops_lifecycle.cpp, ops_copy.cpp).
int32_t HandleOpen(Call& call);        // 25, 48
int32_t HandleCreate(Call& call);      // 10
int32_t HandleClose(Call& call);       // 7
int32_t HandleRemove(Call& call);      // 37
int32_t HandleCopy(Call& call);        // 9
int32_t HandleRename(Call& call);      // 38

// Direct reads and queries (ops_read.cpp).
int32_t HandleGetByKey(Call& call);       // 15
int32_t HandleGetByPointer(Call& call);   // 16
int32_t HandleGetKeyPointer(Call& call);  // 17
int32_t HandleRegetFile(Call& call);      // 66
int32_t HandleRegetKey(Call& call);       // 67
int32_t HandlePointer(Call& call);        // 27, 28
int32_t HandlePosition(Call& call);       // 61, 62
int32_t HandleRecords(Call& call);        // 32
int32_t HandleKeyRecords(Call& call);     // 33
int32_t HandleBytes(Call& call);          // 52
int32_t HandleNoMemo(Call& call);         // 65

// Sequences (ops_sequence.cpp).
int32_t HandleSetFile(Call& call);             // 41
int32_t HandleSetFileKey(Call& call);          // 42
int32_t HandleSetFilePointer(Call& call);      // 43
int32_t HandleSetKey(Call& call);              // 44
int32_t HandleSetKeyValue(Call& call);         // 45
int32_t HandleSetKeyPointer(Call& call);       // 46
int32_t HandleSetKeyValuePointer(Call& call);  // 47
int32_t HandleResetFile(Call& call);           // 63
int32_t HandleResetKey(Call& call);            // 64
int32_t HandleNext(Call& call);                // 24
int32_t HandlePrevious(Call& call);            // 31
int32_t HandleSkip(Call& call);                // 49
int32_t HandleEof(Call& call);                 // 14
int32_t HandleBof(Call& call);                 // 2

// Record changes (ops_write.cpp).
int32_t HandleAdd(Call& call);           // 1
int32_t HandleAppend(Call& call);        // 4
int32_t HandlePut(Call& call);           // 30
int32_t HandlePutPointer(Call& call);    // 54
int32_t HandleDelete(Call& call);        // 11
int32_t HandleDuplicate(Call& call);     // 12
int32_t HandleKeyDuplicate(Call& call);  // 57

// BLOB values (ops_memo.cpp).
int32_t HandleBlobGet(Call& call);          // 75
int32_t HandleBlobSet(Call& call);          // 76
int32_t HandleBlobSize(Call& call);         // 77
int32_t HandleBlobSetProperty(Call& call);  // 78
int32_t HandleBlobGetProperty(Call& call);  // 79

// Locks, holds, watches, transactions, streaming (ops_lock.cpp,
// ops_hold.cpp, ops_transaction.cpp).
int32_t HandleLock(Call& call);        // 20
int32_t HandleLockWait(Call& call);    // 21
int32_t HandleUnlock(Call& call);      // 50
int32_t HandleHold(Call& call);        // 18
int32_t HandleHoldWait(Call& call);    // 19
int32_t HandleRelease(Call& call);     // 36
int32_t HandleWatch(Call& call);       // 58
int32_t HandleLogout(Call& call);      // 22
int32_t HandleCommit(Call& call);      // 8
int32_t HandleRollback(Call& call);    // 40
int32_t HandleStream(Call& call);      // 56
int32_t HandleFlush(Call& call);       // 29

// SEND messages "TCF=", "PNM=" and the reply to any other (ops_send.cpp).
int32_t HandleDriverMessage(Call& call, const char* message);

// The hold wait of the reading operations. StartHoldClock starts the clock
// of a HOLDWAIT request; HoldTimedOut is true once more than its seconds
// have passed (never for HOLD), and then also clears the one-shot read
// requests. ReadWhileHeld runs a reading handler again while it answers 43
// and the wait is not over; ReadRetrying<read> is that wrapper as a handler.
// PauseBeforeRetry is the pause of every waiting loop: the runtime's process
// lock is released for a moment and the thread's window events are seen.
void StartHoldClock(TableHandle& h);
bool HoldTimedOut(TableHandle& h);
void PauseBeforeRetry();
// Pauses made by waiting loops so far in this process (tests and
// diagnostics: a waiting thread is seen to wait).
uint32_t WaitPauseCount();
int32_t ReadWhileHeld(Call& call, Handler read);
template <Handler read>
int32_t ReadRetrying(Call& call) {
    return ReadWhileHeld(call, read);
}

// Key builds, runtime indexes, EMPTY and PACK (ops_build.cpp, ops_empty.cpp,
// ops_pack.cpp; the build itself in build_key.cpp).
int32_t HandleBuild(Call& call);          // 3
int32_t HandleBuildKey(Call& call);       // 6
int32_t HandleBuildIndex(Call& call);     // 5
int32_t HandleBuildFiltered(Call& call);  // 34
int32_t HandleEmpty(Call& call);          // 13
int32_t HandlePack(Call& call);           // 26

}  // namespace zvl

#endif
