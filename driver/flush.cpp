// The end-of-operation flush: what makes every operation durable on its own
// unless a transaction or a stream defers the commit.
//
// While STREAM is on, dirty pages stay in memory and the access bracket stays
// open between calls until they reach the stream budget (memory_budget.h);
// a transaction commits at COMMIT only.
//
// The flush asks the engine directly. Only a test puts its own pair in the
// flush slot (handler_slots.h); an empty member means the engine's own.
#include "driver.h"
#include "handler_slots.h"
#include "table_ops.h"

namespace zvl {
namespace {

FlushServices replaced{nullptr, nullptr};

bool CommitDue(TableHandle& h) {
    if (replaced.streamCommitDue != nullptr) return replaced.streamCommitDue(h);
    return h.file != nullptr && StreamCommitDue(h.file);
}

int32_t CommitAndEnterReadMode(TableHandle& h) {
    if (replaced.commitAndEnterReadMode != nullptr) return replaced.commitAndEnterReadMode(h);
    if (!FileUsable(h)) return 0;
    const int32_t error = CommitDataFile(h.file);
    EnterReadMode(h.file);
    return error;
}

}  // namespace

FlushServices* FlushServicesSlot() { return &replaced; }

int32_t EndOfOperationFlush(TableHandle& h) {
    if (!(h.openFlags & kAttached)) return 0;
    if (h.state & kStateLogout) return 0;
    if ((h.state & kStateStream) && !CommitDue(h)) return 0;
    return CommitAndEnterReadMode(h);
}

}  // namespace zvl
