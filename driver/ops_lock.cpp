// The table lock: LOCK, LOCKWAIT and UNLOCK.
//
// The table lock is the lock byte of the table id in the data file (record
// holds use record numbers, drawn from the same counter, so the two never
// share a byte). While it is held the access table lets this FILE run the
// operations that need exclusive access. Waiting releases the runtime's
// process lock between attempts (PauseBeforeRetry), so a holder on another
// thread of this program can go on and let go.
#include "driver.h"
#include "entry_layout.h"
#include "table_ops.h"

namespace zvl {
namespace {

// One attempt: 0 granted, 32 refused.
int32_t TryTableLock(TableHandle& h) {
    if (!FileUsable(h)) return ZVL_ERR_LOCK_TIMEOUT;
    return LockId(h.file, IdNumber(h.tableId), false) == 0 ? 0 : ZVL_ERR_LOCK_TIMEOUT;
}

}  // namespace

// A file that could not be opened never grants the lock; LOCK on it fails
// with 32 rather than spinning for ever.
int32_t HandleLock(Call& call) {
    TableHandle& h = *call.handle;
    if (!FileUsable(h)) return ZVL_ERR_LOCK_TIMEOUT;
    while (TryTableLock(h) != 0) PauseBeforeRetry();
    return 0;
}

int32_t HandleLockWait(Call& call) {
    TableHandle& h = *call.handle;
    const int64_t deadline = int64_t{Tes_clock()} + int64_t{NumberArgument(call, 0)} * 100;
    for (;;) {
        if (TryTableLock(h) == 0) return 0;
        if (!FileUsable(h) || int64_t{Tes_clock()} >= deadline) return ZVL_ERR_LOCK_TIMEOUT;
        PauseBeforeRetry();
    }
}

int32_t HandleUnlock(Call& call) {
    TableHandle& h = *call.handle;
    if (FileUsable(h)) UnlockId(h.file, IdNumber(h.tableId));
    return 0;
}

}  // namespace zvl
