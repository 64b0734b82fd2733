// The registry of open data files: a list of (path, DataFile, use count),
// newest first.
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
    }
    result = item->openResult;
    ++item->count;
    if ((mode & kModeReadWrite) != 0) LeaveReadMode(item->file.get());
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

uint32_t RegisteredFileCount() {
    uint32_t n = 0;
    for (RegistryItem* item = registryHead.get(); item != nullptr; item = item->next.get()) ++n;
    return n;
}

}  // namespace zvl
