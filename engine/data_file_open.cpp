// Opening and closing a data file, and its id counter.
#include "data_file_open.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "access.h"
#include "commit.h"
#include "data_file.h"
#include "file_header.h"
#include "file_system.h"
#include "os_errors.h"
#include "os_file.h"
#include "page_cache.h"
#include "page_tree.h"

namespace zvl {

namespace {

bool OpenedForWriting(const DataFile* f) {
    return (f->openMode & kModeCreate) != 0 || (f->openMode & 3) != kModeReadOnly;
}

// The lock rules of an open mode.
void SetModeFlags(DataFile* f, uint32_t mode) {
    f->openMode = mode;
    const uint32_t sharing = mode & 0x70;
    f->shared = (sharing & 0x30) == 0;
    f->denyWrite = sharing == kShareDenyWrite;
}

}  // namespace

bool DataFileWritable(const DataFile* f) { return OpenedForWriting(f); }

void InitDataFile(DataFile* f) {
    DropCache(f);
    CloseOsFile(&f->osFile);
    InitOsFile(&f->osFile);
    InitSentinel(&f->sentinel);
    f->path.clear();
    f->headerAccepted = 0;
    f->shared = f->denyWrite = f->readMode = 0;
    f->openedOk = f->changed = f->accessOpen = 0;
    f->oldDataEnd = 0;
    f->nextTempPage = 0;
    f->header = FileHeader{};
    f->accessTick = 0;
    f->openMode = 0;
    f->nextInSet = nullptr;
    f->enlisted = 0;
    f->heldIds.clear();
}

int OpenDataFile(DataFile* f, const char* path, uint32_t mode, const char* password) {
    f->path = path;
    f->headerAccepted = 0;
    SetModeFlags(f, mode);
    f->readMode = (mode & 3) == kModeReadOnly;
    int result = OpenOsFile(&f->osFile, path, mode, password);
    if (result == 0 && BeginAccess(f) != 0) {
        // Not a file of this format: nothing this object does may touch it.
        if (f->accessOpen && f->shared) UnlockRegion(&f->osFile, 0, f->readMode != 0);
        f->accessOpen = 0;
        CloseOsFile(&f->osFile);
        InitOsFile(&f->osFile);
        result = kBadDataFile;
    }
    f->openedOk = result == 0;
    return result;
}

void CloseDataFile(DataFile* f) {
    if (f->openedOk && OpenedForWriting(f)) {
        // Cut off the log area and stale bytes; inside a writer's bracket, so
        // no other station is writing a log there.
        LeaveReadMode(f);
        TruncateDataFile(f);
    }
    EndAccess(f);
    CommitDataFile(f);
    DropCache(f);
    CloseOsFile(&f->osFile);
    f->heldIds.clear();
    f->headerAccepted = 0;
    f->openedOk = 0;
}

int ReopenDataFile(DataFile* f, uint32_t mode) {
    if (f->changed || f->dirtyHead != nullptr || !f->logMap.empty() || f->enlisted || !f->heldIds.empty() ||
        IsTransactionPending(f))
        return kOsSharingViolation;
    EndAccess(f);  // nothing to commit: only its lock goes
    OsFile fresh;
    InitOsFile(&fresh);
    // The old OS file still claims its own access and sharing here, so the
    // new one is granted exactly when it would be granted beside it.
    const int result = OpenOsFile(&fresh, f->path.c_str(), mode & ~kModeCreate, nullptr);
    if (result != 0) return result;
    fresh.cipherKey = f->osFile.cipherKey;
    f->osFile.cipherKey = nullptr;
    fresh.readerSlot = f->osFile.readerSlot;
    CloseOsFile(&f->osFile);
    f->osFile = fresh;
    const bool wasShared = f->shared != 0;
    SetModeFlags(f, mode & ~kModeCreate);
    f->readMode = (mode & 3) == kModeReadOnly ? 1 : f->readMode;
    // An unshared file trusts its cache without looking at the disk; the
    // cache of a shared one may be older than another station's commit.
    if (wasShared && !f->shared) std::memset(f->header.magic, 0, sizeof f->header.magic);
    return 0;
}

int DeleteDataFile(DataFile* f) {
    f->changed = 0;
    DropCache(f);
    f->accessOpen = 0;  // closing the handle drops its locks
    f->openedOk = 0;
    CloseOsFile(&f->osFile);
    f->heldIds.clear();
    // Under a deny-all open no other open can have the file or get it
    // before the name is gone.
    OsFile sole;
    InitOsFile(&sole);
    const int result = OpenOsFile(&sole, f->path.c_str(), kModeReadWrite | kShareDenyAll, nullptr);
    if (result != 0) return result;
    const int err = CurrentFileSystem().Unlink(f->path.c_str());
    CloseOsFile(&sole);
    return OsErrorFromErrno(err);
}

void TruncateDataFile(DataFile* f) {
    if (BeginAccess(f) != 0) InternalError(check::kTruncateBadFile);
    // A reader's bracket does not keep writers out, and a log that could not
    // be completed still holds the newest state: neither may be cut.
    if (f->readMode || f->changed || !f->logMap.empty() || f->header.logStart != f->header.logEnd) return;
    TruncateOsFile(&f->osFile, DataEnd(f->header));
}

IdBytes NextId(DataFile* f) {
    if (f->readMode) InternalError(check::kIdInReadMode);
    if (BeginAccess(f) != 0) InternalError(check::kIdBadFile);
    f->changed = 1;
    uint8_t* id = f->header.lastId;
    for (int i = 3; i >= 0; --i)
        if (++id[i] != 0) break;
    if (id[0] >= 0xFE) InternalError(check::kIdOverflow);
    return IdBytes{id[0], id[1], id[2], id[3]};
}

void SetLastId(DataFile* f, const IdBytes& id) {
    for (int i = 0; i < 4; ++i) f->header.lastId[i] = id[static_cast<size_t>(i)];
}

int LockId(DataFile* f, uint32_t n, bool wait) {
    // Held through another FILE of this program: refused even when asked to
    // wait, since this engine call would wait for itself; the callers' retry
    // loops let the other FILE's thread run and let go.
    if (std::find(f->heldIds.begin(), f->heldIds.end(), n) != f->heldIds.end()) return kOsLockViolation;
    const int result = LockRegion(&f->osFile, n, false, wait);
    if (result == 0) f->heldIds.push_back(n);
    return result;
}

int ClaimIdForChange(DataFile* f, uint32_t n, bool* locked) {
    *locked = false;
    if (f->shared && f->accessOpen && !f->readMode && HasMagic(f->header)) {
        if (std::find(f->heldIds.begin(), f->heldIds.end(), n) != f->heldIds.end()) return kOsLockViolation;
        // Ids free at one moment of the bracket stay free until it ends, so
        // one test of all of them serves every change in it; only while
        // some id is held elsewhere is each one tested.
        if (f->idsFreeInBracket) return 0;
        if (TestAllIds(&f->osFile) == 0) {
            f->idsFreeInBracket = 1;
            return 0;
        }
        return TestRegion(&f->osFile, n);
    }
    const int result = LockId(f, n, false);
    *locked = result == 0;
    return result;
}

void UnlockId(DataFile* f, uint32_t n) {
    UnlockRegion(&f->osFile, n, false);
    // One unlock frees the byte however often this OS file locked it.
    std::erase(f->heldIds, n);
}

}  // namespace zvl
