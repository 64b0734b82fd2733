// Reading table names, counts and stored definitions from a data file.
#include "stored_tables.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "btree.h"
#include "cli.h"
#include "data_file_open.h"
#include "engine_guard.h"
#include "data_file.h"
#include "entry.h"
#include "entry_layout.h"
#include "errors.h"
#include "file_header.h"
#include "format.h"
#include "os_file.h"
#include "tsrun_text.h"

namespace zvl::tool {

bool ResolveDataFile(const std::string& file, std::string& path, std::string& error) {
    char out[TES_NAME_BUFFER];
    if (drv_ChkName(file.c_str(), out, ".ZVL", 0) != 0) {
        error = "\"" + file + "\" is not a valid file name";
        return false;
    }
    path = out;
    return true;
}

ReadOnlyDataFile::ReadOnlyDataFile() : file_(new DataFile) {}
ReadOnlyDataFile::~ReadOnlyDataFile() {
    // Ends the reader's bracket (releasing its lock) and closes the file.
    if (file_->openedOk) {
        std::string ignored;
        RunGuarded([&] { CloseDataFile(file_); }, ignored);
    }
    delete file_;
}

int ReadOnlyDataFile::Open(const std::string& path, const std::string& password, std::string& error) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return kExitCannotStart;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return kExitCannotStart;
    }
    const char* owner = password.empty() ? nullptr : password.c_str();
    // A first look at the header, under the reader's lock, so that a file
    // that is not one of this format or has a damaged header is named as
    // such before the engine, which ends the process on a header it cannot
    // trust, is handed the file.
    {
        DataFile probe;
        const int opened = OpenOsFile(&probe.osFile, path.c_str(), kModeReadOnly | kShareDenyNone, owner);
        if (opened != 0) {
            error = DescribeError(path, "", opened);
            return kExitCannotStart;
        }
        uint8_t bytes[kHeaderSize];
        LockRegion(&probe.osFile, 0, true, true);
        const int got = ReadAt(&probe.osFile, 0, bytes, kHeaderSize);
        const int64_t length = OsFileLength(&probe.osFile);
        UnlockRegion(&probe.osFile, 0, true);
        if (got == 0) {
            if (length == 0) {
                empty_ = true;
                return kExitOk;
            }
            error = path + ": too short for a header: not a data file";
            return kExitCannotStart;
        }
        FileHeader h;
        DecodeFileHeader(bytes, &h);
        if (!HasMagic(h)) {
            // Foreign, or enciphered with another password: it cannot be opened.
            error = DescribeError(path, "", ZVL_ERR_NOT_A_DATA_FILE);
            return kExitCannotStart;
        }
        if (const int failed = CheckFileHeader(h, length)) {
            error = path + ": the header is damaged (check " + std::to_string(failed) + "; see zvl info)";
            return kExitFailed;
        }
    }
    // The reader's access bracket: shared, read mode. It waits while a
    // writer commits, keeps writers out while the command reads, and reads
    // an interrupted commit's log through its map without writing anything.
    int opened = 0;
    std::string fault;
    if (!RunGuarded([&] { opened = OpenDataFile(file_, path.c_str(), kModeReadOnly | kShareDenyNone, owner); }, fault)) {
        InitDataFile(file_);
        error = path + ": cannot be read: " + fault;
        return kExitFailed;
    }
    if (opened != 0) {
        InitDataFile(file_);
        error = DescribeError(path, "", opened == kBadDataFile ? ZVL_ERR_NOT_A_DATA_FILE : opened);
        return opened == kBadDataFile ? kExitFailed : kExitCannotStart;
    }
    return kExitOk;
}

std::vector<StoredTable> ReadStoredTables(DataFile* f) {
    std::vector<StoredTable> tables;
    // A file whose tree was never committed has no tables; in read mode its
    // empty tree cannot even be made to be searched.
    if (f->header.changeCount == 0) return tables;
    std::vector<uint8_t> probe = {kNamePrefix};
    for (;;) {
        EntryPtr key = MakeEntry(probe.data(), static_cast<uint32_t>(probe.size()), nullptr, 0);
        const Entry* e = FindNextEntry(f, key.get());
        if (e == nullptr || e->keyLength == 0 || e->bytes()[0] != kNamePrefix) break;
        StoredTable t;
        t.name.assign(reinterpret_cast<const char*>(e->bytes()) + 1, e->keyLength - 1u);
        const bool idOk = e->payloadLength() == kIdLength;
        t.hasId = idOk;
        if (idOk) std::memcpy(t.id, e->payload(), kIdLength);
        probe.assign(e->bytes(), e->bytes() + e->keyLength);
        if (!idOk) {
            tables.push_back(t);
            continue;
        }
        const uint8_t countKey[kCountKeyLength] = {t.id[0], t.id[1], t.id[2], t.id[3], kKindCount, kTableCountIndex};
        EntryPtr ck = MakeEntry(countKey, kCountKeyLength, nullptr, 0);
        if (const Entry* c = FindEntry(f, ck.get()); c != nullptr && c->payloadLength() >= 4) {
            t.hasCount = true;
            t.records = Get32(c->payload());
        }
        for (uint32_t chunk = 0; chunk <= 0xFFFF; ++chunk) {
            const uint8_t defKey[kDefinitionKeyLength] = {t.id[0], t.id[1], t.id[2], t.id[3], kKindDefinition,
                                                          static_cast<uint8_t>(chunk), static_cast<uint8_t>(chunk >> 8)};
            EntryPtr dk = MakeEntry(defKey, kDefinitionKeyLength, nullptr, 0);
            const Entry* d = FindEntry(f, dk.get());
            if (d == nullptr) break;
            t.definition.insert(t.definition.end(), d->payload(), d->payload() + d->payloadLength());
            if (d->payloadLength() < kDefinitionChunkSize) break;
        }
        tables.push_back(t);
    }
    return tables;
}

}  // namespace zvl::tool
