// The registry of open data files: a list of (path, DataFile, use count),
// newest first, and the rule that joins a later open's mode to the mode the
// shared OS file has.
#include "registry.h"

#include <memory>
#include <string>

#include "access.h"
#include "data_file.h"
#include "data_file_open.h"
#include "os_file.h"

namespace zvl {

namespace {

struct RegistryItem {
    std::string path;
    std::unique_ptr<DataFile> file;
    uint32_t count = 0;
    int openResult = 0;
    std::unique_ptr<RegistryItem> next;
};

std::unique_ptr<RegistryItem> registryHead;

// An open mode word taken apart into what it does and what it refuses.
struct Claims {
    bool reads = false, writes = false;
    bool refusesReaders = false, refusesWriters = false;
    bool denyNone = false;  // 0x40 rather than compatibility (they act alike)
};

Claims ClaimsOf(uint32_t mode) {
    Claims c;
    const uint32_t access = mode & 3;
    const uint32_t sharing = mode & 0x70;
    c.reads = access != kModeWriteOnly;
    c.writes = access != kModeReadOnly;
    c.refusesReaders = sharing == kShareDenyAll || sharing == kShareDenyRead;
    c.refusesWriters = sharing == kShareDenyAll || sharing == kShareDenyWrite;
    c.denyNone = sharing == kShareDenyNone;
    return c;
}

uint32_t ModeOf(const Claims& c) {
    uint32_t mode = c.reads && c.writes ? kModeReadWrite : c.writes ? kModeWriteOnly : kModeReadOnly;
    if (c.refusesReaders && c.refusesWriters) return mode | kShareDenyAll;
    if (c.refusesReaders) return mode | kShareDenyRead;
    if (c.refusesWriters) return mode | kShareDenyWrite;
    return mode | (c.denyNone ? kShareDenyNone : kShareCompat);
}

// What the OS file of an open with this mode holds: the create path
// always reads, writes and refuses everyone else.
uint32_t HeldMode(uint32_t mode) {
    if ((mode & kModeCreate) != 0) return kModeReadWrite | kShareDenyAll;
    return mode & 0x73;
}

// What a later open asks of a file that is already open: a create on an
// open file only needs to write it, with the sharing it names.
uint32_t AskedMode(uint32_t mode) {
    if ((mode & kModeCreate) != 0) return kModeReadWrite | (mode & 0x70);
    return mode & 0x73;
}

uint32_t CombinedMode(uint32_t held, uint32_t asked) {
    Claims a = ClaimsOf(held);
    const Claims b = ClaimsOf(asked);
    a.reads |= b.reads;
    a.writes |= b.writes;
    a.refusesReaders |= b.refusesReaders;
    a.refusesWriters |= b.refusesWriters;
    a.denyNone |= b.denyNone;
    return ModeOf(a);
}

}  // namespace

int AcquireDataFile(const char* path, const char* password, uint32_t mode, DataFile** file) {
    RegistryItem* item = registryHead.get();
    while (item != nullptr && item->path != path) item = item->next.get();
    int result = 0;
    if (item == nullptr) {
        auto created = std::make_unique<RegistryItem>();
        created->path = path;
        created->file = std::make_unique<DataFile>();
        created->next = std::move(registryHead);
        registryHead = std::move(created);
        item = registryHead.get();
        item->openResult = OpenDataFile(item->file.get(), path, mode, password);
        result = item->openResult;
    } else if (item->openResult != 0) {
        result = item->openResult;
    } else {
        const uint32_t held = HeldMode(item->file->openMode);
        const uint32_t combined = CombinedMode(held, AskedMode(mode));
        if (combined != held) result = ReopenDataFile(item->file.get(), combined);
    }
    ++item->count;
    if (result == 0 && (mode & kModeReadWrite) != 0) LeaveReadMode(item->file.get());
    *file = item->file.get();
    return result;
}

void ReleaseDataFile(DataFile* file) {
    for (std::unique_ptr<RegistryItem>* link = &registryHead; *link; link = &(*link)->next) {
        RegistryItem* item = link->get();
        if (item->file.get() != file) continue;
        if (--item->count > 0) {
            EndAccess(file);
            return;
        }
        std::unique_ptr<RegistryItem> gone = std::move(*link);
        *link = std::move(gone->next);
        CloseDataFile(gone->file.get());
        return;
    }
}

uint32_t DataFileUseCount(const DataFile* file) {
    for (RegistryItem* item = registryHead.get(); item != nullptr; item = item->next.get())
        if (item->file.get() == file) return item->count;
    return 0;
}

uint32_t RegisteredFileCount() {
    uint32_t n = 0;
    for (RegistryItem* item = registryHead.get(); item != nullptr; item = item->next.get()) ++n;
    return n;
}

}  // namespace zvl
