// Transactions and streaming: LOGOUT, COMMIT, ROLLBACK over the process's
// transaction set, and STREAM, FLUSH (what a failed commit does to a stream
// is stream_state.cpp's). FLUSH ends the stream whatever its outcome.
//
// While a FILE is enlisted (S_LOGOUT) the end-of-operation flush leaves its
// data file alone: the changes accumulate and the writer lock of the access
// bracket stays taken until the transaction ends. The set is shared by every
// FILE of the process, so COMMIT or ROLLBACK of any enlisted FILE ends it for
// all; the others find it empty when their own COMMIT or ROLLBACK comes.
//
// COMMIT and ROLLBACK clear this FILE's S_LOGOUT themselves, whatever their
// outcome, before the end-of-operation flush runs: a failed commit has
// already rolled the whole set back, and a FILE left marked as enlisted would
// have every later change wait for a commit that never comes. The flush then
// ends the access bracket, releasing the writer lock.
#include "driver.h"
#include "table_ops.h"

namespace zvl {

int32_t HandleLogout(Call& call) {
    TableHandle& h = *call.handle;
    if (!FileUsable(h)) return 0;
    // What a stream deferred is not the transaction's: a ROLLBACK must not
    // take it away. A file enlists with nothing uncommitted.
    if (!h.file->enlisted && h.file->changed)
        if (const int32_t error = CommitDataFile(h.file)) return error;
    EnlistDataFile(ProcessTransactionSet(), h.file);
    LeaveReadMode(h.file);
    return 0;
}

int32_t HandleCommit(Call& call) {
    TableHandle& h = *call.handle;
    const int32_t error = CommitTransaction(ProcessTransactionSet());
    if (FileUsable(h)) EnterReadMode(h.file);
    h.state &= ~kStateLogout;
    return error;
}

int32_t HandleRollback(Call& call) {
    TableHandle& h = *call.handle;
    RollbackTransaction(ProcessTransactionSet());
    h.state &= ~kStateLogout;
    return 0;
}

// The access table sets S_STREAM; the end-of-operation flush reads it.
int32_t HandleStream(Call& call) {
    StartStream(*call.handle);
    return 0;
}

int32_t HandleFlush(Call& call) {
    TableHandle& h = *call.handle;
    if ((h.state & kStateLogout) || !FileUsable(h)) return 0;
    const int32_t error = CommitDataFile(h.file);
    EnterReadMode(h.file);
    return error;
}

}  // namespace zvl
