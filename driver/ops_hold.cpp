// Record holds and watches: HOLD, HOLDWAIT, RELEASE, WATCH, and the retry
// that every reading operation runs while the record it reads is held by
// another program.
//
// A hold request applies to the next read only. The read takes the record's
// lock byte (ReadEntry); when another program has it, the read ends the
// operation's access bracket at once, so that this program's writer lock does
// not keep the holder from finishing, and answers 43 with the request still
// standing. The reading operation then tries again until the lock is granted
// or the HOLDWAIT time has passed. Between attempts the runtime's process
// lock is released, so other procedure threads of this program run on (one
// of them may be the holder) and the waiting thread's window events are seen.
#include <atomic>
#include <cstring>

#include "driver.h"
#include "entry_layout.h"
#include "table_ops.h"
#include "tsrun_threads.h"

namespace zvl {

void StartHoldClock(TableHandle& h) {
    if ((h.openFlags & kHoldRequested) && h.holdSeconds != -1) h.holdStart = Tes_clock();
}

bool HoldTimedOut(TableHandle& h) {
    if (h.holdSeconds == -1) return false;
    const int64_t waited = int64_t{Tes_clock()} - h.holdStart;
    if (waited <= int64_t{h.holdSeconds} * 100) return false;
    ClearReadRequests(h);
    return true;
}

namespace {
std::atomic<uint32_t> pauses{0};
}  // namespace

uint32_t WaitPauseCount() { return pauses.load(); }

void PauseBeforeRetry() {
    pauses.fetch_add(1);
    Tes_PeekMessage();
    Tes_Sleep(1);
}

int32_t ReadWhileHeld(Call& call, Handler read) {
    TableHandle& h = *call.handle;
    StartHoldClock(h);
    for (;;) {
        const int32_t error = read(call);
        if (error != ZVL_ERR_RECORD_HELD) return error;
        if (HoldTimedOut(h)) return error;
        PauseBeforeRetry();
    }
}

int32_t HandleHold(Call& call) {
    TableHandle& h = *call.handle;
    h.openFlags |= kHoldRequested;
    h.holdSeconds = -1;
    return 0;
}

// A time of -1 waits without limit, as HOLD does.
int32_t HandleHoldWait(Call& call) {
    TableHandle& h = *call.handle;
    h.openFlags |= kHoldRequested;
    h.holdSeconds = NumberArgument(call, 0);
    return 0;
}

int32_t HandleRelease(Call& call) {
    TableHandle& h = *call.handle;
    if ((h.openFlags & kHeld) && FileUsable(h)) UnlockId(h.file, IdNumber(h.currentId));
    h.openFlags &= ~kHeld;
    return 0;
}

int32_t HandleWatch(Call& call) {
    call.handle->openFlags |= kWatchRequested;
    return 0;
}

}  // namespace zvl
