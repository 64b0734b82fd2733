// ZARVELIN: the single entry point, and the procedure every call runs.
//
//   1. NOOP returns at once.
//   2. OPEN, OPENALT and SEND set up the runtime's per-thread view of the
//      FILE; the operation's string arguments are taken from the stack.
//   3. The declaration's handle is built on first use; a failed build is the
//      call's error and the call goes on at step 7 with no handle.
//   4. The access check against the state word (post-actions cleared first),
//      then the refusal of a broken stream (stream_state.cpp).
//   5. The handler runs (SET and RESET operations first record their key).
//   6. The end-of-operation flush, after every handler; a stream's account
//      of its deferred changes follows what it and any other commit did.
//   7. The string temporaries are freed.
//   8. Operations with a string result push it (empty when none).
//   9. The state word and post-actions follow the access row's outcome; the
//      post-actions clear the error code, remember the operation, discard
//      the handle.
//  10. A code other than 0 and -1 goes to Tes_seterror and Tes_FileError.
//  11. BOF and EOF answer 1 when they fail.
//
// The string-stack discipline holds on every path: a call takes exactly the
// strings its operation takes and pushes exactly the string it pushes,
// whether it succeeds, fails its check, or cannot build its handle.
#include "access_table.h"
#include "driver.h"

namespace zvl {
namespace {

bool IsOpenOperation(int32_t op) { return op == ZVL_OP_OPEN || op == ZVL_OP_OPENALT; }

// The key a SET or RESET operation records for KEYNUMBER.
void RecordSetKey(Call& call) {
    switch (call.operation) {
        case ZVL_OP_SETFILE: case ZVL_OP_SETFILEKEY: case ZVL_OP_SETFILEPOINTER:
        case ZVL_OP_RESETFILE:
            call.handle->setKey = nullptr;
            break;
        case ZVL_OP_SETKEY: case ZVL_OP_SETKEYVALUE: case ZVL_OP_SETKEYPOINTER:
        case ZVL_OP_SETKEYVALUEPOINTER: case ZVL_OP_RESETKEY:
            call.handle->setKey = KeyArgument(call, 0);
            break;
        default:
            break;
    }
}

bool HasEmptyName(const TableHandle& h) { return h.name == nullptr || h.name[0] == '\0'; }

// Runs the operation once its access check has passed: the handler and the
// bookkeeping of OPEN and CLOSE with the runtime.
int32_t RunOperation(Call& call) {
    TableHandle& h = *call.handle;
    const int32_t op = call.operation;
    if (StringUseOf(op).takenAfterCheck > 0) Tes_PopTemp(&call.strings[1]);
    RecordSetKey(call);

    int32_t error;
    if (IsOpenOperation(op) && HasEmptyName(h)) {
        error = ZVL_ERR_EMPTY_NAME;
    } else {
        Handler handler = HandlerFor(op);
        error = handler != nullptr ? handler(call) : ZVL_ERR_NOT_SUPPORTED;
    }

    if (IsOpenOperation(op)) {
        if (error == 0) {
            const uint32_t mode = static_cast<uint32_t>(NumberArgument(call, 0));
            h.openMode = mode;
            h.state = (mode & 0x30) ? (h.state | kStateExclusive) : (h.state & ~kStateExclusive);
            h.state = (mode % 4 != 0) ? (h.state | kStateWrite) : (h.state & ~kStateWrite);
            Tes_activate_drv(call.declaration, static_cast<int32_t>(mode), 1, 1, 1, 1, 1);
        } else {
            h.postActions |= kPostDiscard;
        }
    } else if (op == ZVL_OP_CLOSE && error == 0) {
        Tes_ThreadedFileClose(call.declaration);
        Tes_deactivate_drv(call.declaration);
    }

    const int32_t flushError = EndOfOperationFlush(h);
    if (error == 0) error = flushError;
    return StreamOutcome(call, error);
}

// Step 9: the state word and the post-actions after the call.
void ApplyOutcome(Call& call, int32_t error) {
    TableHandle& h = *call.handle;
    const AccessRow& row = AccessRowOf(call.operation);
    if (error == 0) {
        h.state = (h.state | row.set) & ~row.clear;
        h.postActions |= row.post;
    } else {
        // A CLOSE refused inside a transaction leaves the FILE open and
        // enlisted: its handle must stay, or the data file would be left
        // attached, locked and in the transaction set with no FILE to end it.
        if (error == ZVL_ERR_NOT_OPEN ||
            ((row.post & kPostDiscard) && error != ZVL_ERR_ALREADY_OPEN &&
             error != ZVL_ERR_TRANSACTION_ACTIVE)) {
            h.postActions |= kPostDiscard;
        }
        h.state &= ~row.failClear;
    }
    const uint32_t post = h.postActions;
    if (post & kPostClearError) Tes_clearerror();
    if (post & kPostRemember) h.lastOperation = static_cast<uint32_t>(call.operation);
    if (post & kPostDiscard) DiscardHandle(call.declaration);
}

}  // namespace

}  // namespace zvl

extern "C" ZVL_API intptr_t ZARVELIN(int32_t operation, ZvlDeclaration* declaration,
                                     intptr_t* arguments) {
    using namespace zvl;
    if (operation == ZVL_OP_NOOP) return 0;

    Call call{};
    call.operation = operation;
    call.declaration = declaration;
    call.arguments = arguments;

    if (declaration != nullptr &&
        (IsOpenOperation(operation) || operation == ZVL_OP_SEND)) {
        Tes_ThreadedFileOpen(declaration);
    }
    const StringUse strings = StringUseOf(operation);
    for (int i = 0; i < strings.takenBeforeCheck; ++i) Tes_PopTemp(&call.strings[i]);

    int32_t error = 0;
    if (declaration == nullptr) {
        error = ZVL_ERR_INVALID_DECLARATION;
    } else if (HandleOf(declaration) == nullptr) {
        error = BuildHandle(declaration);
    }
    if (error == 0) {
        call.handle = HandleOf(declaration);
        call.handle->postActions = 0;
        error = CheckAccess(operation, call.handle->state);
        if (error == 0) error = StreamRefusal(call);
        if (error == 0) error = RunOperation(call);
    }

    Tes_freestr(&call.strings[0]);
    Tes_freestr(&call.strings[1]);
    if (strings.pushesResult) Tes_PushString(call.resultString, call.resultLength);

    if (call.handle != nullptr) ApplyOutcome(call, error);
    if (error != 0 && error != -1) {
        Tes_seterror(error);
        Tes_FileError = declaration;
    }
    if (error != 0 && (operation == ZVL_OP_BOF || operation == ZVL_OP_EOF)) call.result = 1;
    return call.result;
}
