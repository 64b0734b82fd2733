// The byte-range locks of an OsFile: the writer range, the reader byte and
// the id bytes, placed through the current FileSystem as open-file-
// description locks (see the lock layout in os_file.h).
#include "os_file.h"

#include "file_system.h"
#include "os_errors.h"
#include "os_file_last_error.h"

#include <cerrno>
#include <chrono>
#include <sched.h>
#include <thread>

namespace zvl {

namespace {

struct Range {
    int64_t start;
    int64_t length;
};

Range RangeOf(const OsFile* f, uint32_t n, bool reader) {
    if (n > 0) return {kIdLockBase + int64_t{n}, 1};
    if (reader) return {kLockBase + int64_t{f->readerSlot}, 1};
    return {kLockBase, kWriterRangeLength};
}

// Between attempts: a few yields, then sleeps growing to about 1 ms, so a
// long wait costs no core while a short one stays quick.
void PauseBeforeRetry(unsigned attempt) {
    if (attempt < 8) {
        sched_yield();
        return;
    }
    long ns = 10000L << (attempt < 15 ? attempt - 8 : 7);  // 10 us .. 1.28 ms
    if (ns > 1000000L) ns = 1000000L;
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

}  // namespace

int LockRegion(OsFile* f, uint32_t n, bool reader, bool wait) {
    SetLastOsError(0);
    if (f->handle == -1) return 0;
    if (n > 0 && reader) InternalError(2315);
    for (unsigned attempt = 0;; ++attempt) {
        const Range r = RangeOf(f, n, reader);
        int err = CurrentFileSystem().Lock(f->handle, r.start, r.length);
        if (err == 0) return 0;
        int error = err == EAGAIN ? kOsLockViolation : OsErrorFromErrno(err);
        if (reader) f->readerSlot = (f->readerSlot + 1) % kReaderSlotCount;
        // Only a lock held by another open is worth waiting for.
        if (!wait || error != kOsLockViolation) {
            SetLastOsError(error);
            return error;
        }
        PauseBeforeRetry(attempt);
    }
}

namespace {

int TestRange(OsFile* f, int64_t start, int64_t length) {
    SetLastOsError(0);
    if (f->handle == -1) return 0;
    const int err = CurrentFileSystem().TestLock(f->handle, start, length);
    if (err == 0) return 0;
    const int error = err == EAGAIN ? kOsLockViolation : OsErrorFromErrno(err);
    SetLastOsError(error);
    return error;
}

}  // namespace

int TestRegion(OsFile* f, uint32_t n) {
    const Range r = RangeOf(f, n, false);
    return TestRange(f, r.start, r.length);
}

int TestAllIds(OsFile* f) { return TestRange(f, kIdLockBase + 1, int64_t{1} << 32); }

void UnlockRegion(OsFile* f, uint32_t n, bool reader) {
    SetLastOsError(0);
    if (f->handle == -1) return;
    if (n > 0 && reader) InternalError(2339);
    const Range r = RangeOf(f, n, reader);
    if (CurrentFileSystem().Unlock(f->handle, r.start, r.length) != 0) InternalError(2348);
}

}  // namespace zvl
