// Life of a DataFile's memory: a fresh object has no file, an empty cache and
// the shared empty tree; destroying it frees every cached page and entry.
// BeginAccess here opens a bracket for a single station.
#include "data_file.h"

#include <cstring>

#include "page_tree.h"

namespace zvl {

DataFile::DataFile() {
    InitSentinel(&sentinel);
    InitOsFile(&osFile);
}

DataFile::~DataFile() {
    DropCache(this);
    CloseOsFile(&osFile);
}

int BeginAccess(DataFile* f) {
    if (f->accessOpen) return 0;
    f->accessOpen = 1;
    if (HasMagic(f->header)) return 0;
    uint8_t raw[kHeaderSize];
    if (!ReadAt(&f->osFile, 0, raw, kHeaderSize)) {
        SetMagic(f->header);  // a new, empty file
        return 0;
    }
    FileHeader disk;
    DecodeFileHeader(raw, &disk);
    if (!HasMagic(disk)) return 1;
    ValidateFileHeader(disk, -1);
    f->header = disk;
    return 0;
}

}  // namespace zvl
