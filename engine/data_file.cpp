// Life of a DataFile's memory: a fresh object has no file, an empty cache and
// the shared empty tree; destroying it frees every cached page and entry.
#include "data_file.h"

#include "os_file.h"

#include <cstring>

#include "commit.h"
#include "memory_budget.h"
#include "page_cache.h"
#include "page_tree.h"

namespace zvl {

DataFile::DataFile() {
    InitSentinel(&sentinel);
    InitOsFile(&osFile);
    ListDataFile(this);
}

DataFile::~DataFile() {
    ForgetPageSite(this);
    delete commitTrace;
    DropCache(this);
    FreeSparePages(this);
    UnlistDataFile(this);
    CloseOsFile(&osFile);
}

}  // namespace zvl
