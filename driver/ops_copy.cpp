// COPY and RENAME of a table (the FILE closed).
//
// When neither name names a table inside a data file ("\!"), the whole data
// file is copied or moved by the runtime. Otherwise the table is copied
// entry by entry into the destination data file under a new table id, its
// record numbers moved up by a number drawn from the destination's counter
// so that they never meet numbers already given out there; RENAME within
// one data file only replaces the name entry, keeping id and numbers.
//
//   entry kind          what changes in the copy
//   data (F3)           table id; record number (key bytes 5-8) + offset
//   key (0-239)         table id; record number (last 4 bytes) + offset
//   memo chunk (FC)     table id; record number (key bytes 5-8) + offset
//   count (F6)          table id; build-from (payload bytes 4-7 LE) + offset if non-zero
//   definition (FA)     table id
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "entry_layout.h"
#include "table_entries.h"
#include "table_name.h"
#include "table_ops.h"
#include "tsrun_text.h"

namespace zvl {
namespace {

bool HasTableMark(const char* text) { return std::strstr(text, "\\!") != nullptr; }

// The declared name has no "\!" other than one at its very start.
bool DeclaredNamesWholeFile(const ZvlString& name) {
    if (name.address == nullptr) return false;
    std::string s(name.address, name.length);
    const size_t at = s.find("\\!", 1);
    return at == std::string::npos;
}

int32_t WholeFileCopy(Call& call, const char* newName, bool move) {
    const ZvlString declared = call.declaration->name;
    if (HasTableMark(newName) || !DeclaredNamesWholeFile(declared)) return -1;
    std::string source(declared.address, declared.length);
    char sourcePath[kPathBufferSize];
    char destinationPath[kPathBufferSize];
    if (drv_ChkName(source.c_str(), sourcePath, ".ZVL", 0) != 0) return -1;
    if (drv_PathIsDirectory(newName)) {
        if (std::strlen(newName) >= kPathBufferSize) return -1;
        std::strcpy(destinationPath, newName);
    } else if (drv_ChkName(newName, destinationPath, ".ZVL", 0) != 0) {
        return -1;
    }
    return drv_CopyOrRenameFile(sourcePath, destinationPath, move ? 1 : 0) == 0 ? 0 : -1;
}

void AddToId(uint8_t* image, uint32_t offset, uint32_t* highest) {
    const uint32_t n = IdNumber(image) + offset;
    IdImage(n, image);
    if (n > *highest) *highest = n;
}

// The copy of one source entry for the destination table.
EntryPtr CopiedEntry(const Entry* e, const uint8_t newId[4], uint32_t offset, uint32_t* highest) {
    EntryPtr c = CopyEntry(e);
    uint8_t* b = c->bytes();
    std::memcpy(b, newId, 4);
    const int kind = EntryKind(b, c->keyLength);
    if (kind == kKindData || kind == kKindMemo) {
        if (c->keyLength >= 9) AddToId(b + 5, offset, highest);
    } else if (kind == kKindCount) {
        RecordCount count{};
        if (ReadCountPayload(c->payload(), c->payloadLength(), &count) && count.buildFrom != 0) {
            count.buildFrom += offset;
            WriteCountPayload(b + c->keyLength, count);
        }
    } else if (kind >= 0 && kind < 240 && c->totalLength >= 9) {
        AddToId(b + c->totalLength - 4, offset, highest);
    }
    return c;
}

// The table the handle's name designates (pointing into `storage`), its data
// file in path; null when the name does not split.
const char* SourceTable(const TableHandle& h, char path[kPathBufferSize], std::vector<char>& storage) {
    if (h.name == nullptr) return nullptr;
    storage.assign(h.name, h.name + std::strlen(h.name) + 1);
    const char* table = nullptr;
    return NormaliseName(storage.data(), path, &table) == 0 ? table : nullptr;
}

int32_t CopyTable(Call& call, bool move) {
    TableHandle& h = *call.handle;
    const TesTemp& newNameText = call.strings[0];
    if (newNameText.address == nullptr) return 0;  // nothing to copy to
    std::string newName(newNameText.address, newNameText.length);
    if (WholeFileCopy(call, newName.c_str(), move) == 0) return 0;

    std::vector<char> destination(newName.begin(), newName.end());
    destination.push_back('\0');
    // Only the table part is upper-cased (by NormaliseName): file names on
    // this system are case-sensitive, so the path is kept as given.
    char destinationPath[kPathBufferSize];
    const char* destinationTable = nullptr;
    int32_t error = NormaliseName(destination.data(), destinationPath, &destinationTable);
    if (error != 0) return error;

    // The source must exist before anything is made at the destination.
    char sourcePath[kPathBufferSize];
    std::vector<char> sourceName;
    const char* sourceTable = SourceTable(h, sourcePath, sourceName);
    error = AttachTable(h, kOpenReadWriteShared, false);
    if (error != 0) {
        DetachTable(h);
        return error;
    }
    DataFile* target = nullptr;
    error = AcquireDataFile(destinationPath, h.owner, kOpenCreateReadWriteShared, &target);
    if (error != 0) {
        ReleaseDataFile(target);
        DetachTable(h);
        return error;
    }
    LeaveReadMode(h.file);
    EntryPtr name = MakeNameEntry(destinationTable);
    Entry* existing = FindEntry(target, name.get());
    if (existing != nullptr) {
        // RENAME never replaces a table; nor does a COPY of a table onto itself.
        const bool itself = sourceTable != nullptr && std::strcmp(sourcePath, destinationPath) == 0 &&
                            std::strcmp(sourceTable, destinationTable) == 0;
        if (move || itself) {
            ReleaseDataFile(target);
            DetachTable(h);
            return ZVL_ERR_ACCESS_DENIED;
        }
        uint8_t oldId[4] = {0, 0, 0, 0};
        if (existing->payloadLength() == 4) std::memcpy(oldId, existing->payload(), 4);
        DeleteEntry(target, existing);
        DropTableEntries(target, oldId);
    }
    if (move && sourceTable != nullptr) {
        EntryPtr sourceNameEntry = MakeNameEntry(sourceTable);
        DeleteEntry(h.file, FindEntry(h.file, sourceNameEntry.get()));
    }
    LeaveReadMode(target);
    if (h.file == target && move) {
        std::memcpy(name->bytes() + name->keyLength, h.tableId, 4);
        InsertEntry(target, std::move(name));
    } else {
        const IdBytes newId = NextId(target);
        const uint32_t offset = IdNumber(NextId(target).data());
        uint32_t highest = 0;
        EntryPtr from = SearchEntry(h.tableId, 4);
        for (;;) {
            Entry* e = FindNextEntry(h.file, from.get());
            if (e == nullptr || !HasTableId(e->bytes(), e->keyLength, h.tableId)) break;
            from = CopyEntryKey(e);
            EntryPtr copy = CopiedEntry(e, newId.data(), offset, &highest);
            if (move) DeleteEntry(h.file, e);
            InsertEntry(target, std::move(copy));
        }
        if (highest != 0) {
            uint8_t last[4];
            IdImage(highest, last);
            SetLastId(target, IdBytes{last[0], last[1], last[2], last[3]});
        }
        std::memcpy(name->bytes() + name->keyLength, newId.data(), 4);
        InsertEntry(target, std::move(name));
    }
    error = CommitDataFile(target);
    if (error != 0 && h.file != target) AbandonChanges(h.file);
    const int32_t detached = DetachTable(h);
    ReleaseDataFile(target);
    return error != 0 ? error : detached;
}

}  // namespace

int32_t HandleCopy(Call& call) { return CopyTable(call, false); }
int32_t HandleRename(Call& call) { return CopyTable(call, true); }

}  // namespace zvl
