// Access brackets. The header at offset 0 is the only thing another station
// has to read to know whether its cache is still good: its change count
// grows with every commit, and its log pointers show a commit that was
// published but not yet completed.
#include "access.h"

#include <algorithm>
#include <cstring>

#include "commit.h"
#include "control_file.h"
#include "data_file.h"
#include "file_header.h"
#include "os_file.h"
#include "page_cache.h"

namespace zvl {

namespace {

// The control file answers unless a test installs its own check.
TransactionPendingCheck transactionPendingCheck = &TransactionRegistered;

// A file whose first commit never reached its header holds only zeros at
// offset 0 (or nothing at all): it is a new, empty file.
//
// Where the file system gives a shared mapping of the file's first page,
// the header accepted last is recognised there without a read: the mapping
// shows the disk's bytes as they are now (enciphered, for an enciphered
// file), so equal bytes mean the same accepted header. Anything else is
// read and checked as without a mapping.
bool ReadDiskHeader(DataFile* f, FileHeader* disk) {
    const uint8_t* view = HeadView(&f->osFile);
    if (view != nullptr && f->headerAccepted && f->headViewAccepted &&
        std::memcmp(view, f->acceptedHeadView, kHeaderSize) == 0) {
        DecodeFileHeader(f->acceptedHeader, disk);
        return true;
    }
    // Copied before the read: should the header change in between, the copy
    // is older than what is accepted and the next bracket reads again.
    f->headViewAccepted = 0;
    if (view != nullptr) std::memcpy(f->acceptedHeadView, view, kHeaderSize);
    uint8_t raw[kHeaderSize];
    bool read = ReadAt(&f->osFile, 0, raw, kHeaderSize) != 0;
    if (!read || std::all_of(raw, raw + kHeaderSize, [](uint8_t b) { return b == 0; })) {
        *disk = FileHeader{};
        SetMagic(*disk);
        return true;
    }
    DecodeFileHeader(raw, disk);
    static_assert(sizeof f->acceptedHeader == kHeaderSize);
    if (f->headerAccepted && std::memcmp(raw, f->acceptedHeader, kHeaderSize) == 0) {
        f->headViewAccepted = view != nullptr;
        return true;
    }
    if (!HasMagic(*disk) || CheckFileHeader(*disk, OsFileLength(&f->osFile)) != 0) return false;
    std::memcpy(f->acceptedHeader, raw, kHeaderSize);
    f->headerAccepted = 1;
    f->headViewAccepted = view != nullptr;
    return true;
}

}  // namespace

void AcceptWrittenHeader(DataFile* f, const uint8_t* raw) {
    std::memcpy(f->acceptedHeader, raw, kHeaderSize);
    f->headerAccepted = 1;
    const uint8_t* view = HeadView(&f->osFile);
    f->headViewAccepted = 0;
    if (view == nullptr) return;
    std::memcpy(f->acceptedHeadView, view, kHeaderSize);
    f->headViewAccepted = StoredAs(&f->osFile, raw, f->acceptedHeadView, kHeaderSize) ? 1 : 0;
}

namespace {

int Reject(DataFile* f) {
    std::memset(f->header.magic, 0, sizeof f->header.magic);
    return 1;
}

// Completes the pending log named by the in-memory header. When its writes
// fail the station goes on reading the new state through the log map, and
// the next commit tries again before it writes anything.
void CompleteLog(DataFile* f) {
    if (f->denyWrite) LockRegion(&f->osFile, 0, false, true);
    f->osFile.writeError = 0;
    ApplyLog(f);
    ResetLog(f);
    if (f->denyWrite) UnlockRegion(&f->osFile, 0, false);
}

// Drops the cache and takes the disk's state: the header, and when a log is
// pending, the log's new state (completed by a writer, mapped for a reader)
// or the old one (when its transaction never reached its commit point).
int Reload(DataFile* f, const FileHeader& disk) {
    DropCache(f);
    f->header = disk;
    if (disk.logStart == disk.logEnd) return 0;

    if (!MapPendingLog(f)) return Reject(f);
    if (IsTransactionPending(f)) {
        // Its transaction never reached its commit point: the old state holds.
        DropCache(f);
        f->header = disk;
        if (!f->readMode) {
            if (f->denyWrite) LockRegion(&f->osFile, 0, false, true);
            f->osFile.writeError = 0;
            ResetLog(f);
            if (f->denyWrite) UnlockRegion(&f->osFile, 0, false);
        }
        return 0;
    }
    if (f->readMode) return 0;  // readers work on the new state through the map

    DropCache(f);
    CompleteLog(f);
    if (f->osFile.writeError != 0) {
        f->header = disk;
        if (!MapPendingLog(f)) return Reject(f);
    }
    return 0;
}

}  // namespace

TransactionPendingCheck SetTransactionPendingCheck(TransactionPendingCheck check) {
    TransactionPendingCheck previous = transactionPendingCheck;
    transactionPendingCheck = check;
    return previous;
}

bool IsTransactionPending(DataFile* f) { return transactionPendingCheck != nullptr && transactionPendingCheck(f); }

int BeginAccess(DataFile* f) {
    // An open bracket trusts its cache unless a failed write or an abandoned
    // commit cleared the header's magic, which asks for a fresh read.
    if (f->accessOpen && HasMagic(f->header)) return 0;
    if (!f->accessOpen) {
        if (f->shared) LockRegion(&f->osFile, 0, f->readMode != 0, true);
        f->accessOpen = 1;
        f->idsFreeInBracket = 0;
        if (!f->shared && HasMagic(f->header)) return 0;  // no other station can have written
    }

    FileHeader disk;
    if (!ReadDiskHeader(f, &disk)) return Reject(f);
    const bool logOnDisk = disk.logStart != disk.logEnd;
    // The cache stays when no commit happened since it was filled. A log on
    // disk that this station has not yet dealt with counts as a change even
    // at an equal count: the header carrying it keeps the old count. So does
    // a log this station reads through that another one has since completed:
    // its area may already be cut off or reused.
    const bool sameLog = logOnDisk ? disk.logStart == f->header.logStart && disk.logEnd == f->header.logEnd
                                   : f->logMap.empty();
    if (HasMagic(f->header) && disk.changeCount <= f->header.changeCount && sameLog) {
        if (!f->readMode && !f->logMap.empty()) {
            CompleteLog(f);
            if (f->osFile.writeError == 0) {
                FreeLogMap(f);
                f->committedHeader.logStart = f->committedHeader.logEnd = f->header.logStart;
            }
        }
        return 0;
    }

    int result = Reload(f, disk);
    if (result == 0) f->committedHeader = f->header;
    return result;
}

int EndAccess(DataFile* f) {
    int r = CommitDataFile(f);
    if (f->accessOpen) {
        f->accessOpen = 0;
        if (f->shared) UnlockRegion(&f->osFile, 0, f->readMode != 0);
    }
    return r;
}

void EnterReadMode(DataFile* f) {
    EndAccess(f);
    f->readMode = 1;
}

void LeaveReadMode(DataFile* f) {
    if (f->readMode) EndAccess(f);
    f->readMode = 0;
}

}  // namespace zvl
