// The table lifecycle: attaching a handle to its table inside a data file
// (finding, creating or dropping it, storing and checking its definition),
// detaching it, and the operations OPEN, OPENALT, CREATE, CLOSE, REMOVE.
//
// A table lives in its data file as a name entry (the table name, carrying
// the table id), its definition chunks and its count entries; CREATE writes
// them, OPEN reads them, REMOVE deletes them and deletes the data file with
// its last table.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "build_key.h"
#include "definition.h"
#include "driver.h"
#include "entry_layout.h"
#include "heap.h"
#include "table_entries.h"
#include "table_name.h"
#include "table_ops.h"

namespace zvl {
namespace {

void WriteDefinitionChunks(TableHandle& h, const DefinitionBytes& stream) {
    for (uint32_t c = 0; c < stream.ChunkCount(); ++c) {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        stream.Chunk(c, &bytes, &length);
        EntryPtr e = NewEntry(kDefinitionKeyLength, length);
        WriteDefinitionKey(e->bytes(), h.tableId, static_cast<uint16_t>(c));
        std::memcpy(e->bytes() + kDefinitionKeyLength, bytes, length);
        InsertEntry(h.file, std::move(e));
    }
}

// Chunks are read by number (their numbers are little-endian, so key order
// is not chunk order past chunk 255) until one is missing.
int32_t CheckStoredDefinition(TableHandle& h) {
    DefinitionBytes stored;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        uint8_t key[kDefinitionKeyLength];
        WriteDefinitionKey(key, h.tableId, static_cast<uint16_t>(c));
        EntryPtr search = SearchEntry(key, kDefinitionKeyLength);
        const Entry* e = FindEntry(h.file, search.get());
        if (e == nullptr) break;
        const int32_t error = stored.AppendChunk(e->payload(), e->payloadLength());
        if (error == ZVL_ERR_NO_MEMORY) return error;
        if (error != 0) return ZVL_ERR_INVALID_DECLARATION;
    }
    const int32_t result = CheckDefinition(h, stored.data(), stored.length());
    return result == 2 ? ZVL_ERR_INVALID_DECLARATION : 0;
}

void InsertCountEntries(TableHandle& h) {
    InsertCountEntry(h, kTableCountIndex);
    for (uint32_t i = 0; i < h.keyCount; ++i) {
        if (!(h.keys[i].flags & kKeyRuntimeIndex)) {
            InsertCountEntry(h, static_cast<uint8_t>(h.keys[i].keyNumber));
        }
    }
}

// Gives the table a new id and writes its name, definition and counts.
int32_t CreateTableEntries(TableHandle& h, EntryPtr name) {
    DefinitionBytes stream;
    const int32_t error = WriteDefinition(h, &stream);
    if (error != 0) return error;
    const IdBytes id = NextId(h.file);
    std::memcpy(h.tableId, id.data(), 4);
    std::memcpy(name->bytes() + name->keyLength, h.tableId, 4);
    InsertEntry(h.file, std::move(name));
    WriteDefinitionChunks(h, stream);
    InsertCountEntries(h);
    return 0;
}

bool HasWriteAccess(uint32_t mode) { return (mode & 3) != 0; }

constexpr int32_t kSharingViolation = 32;

bool SameKey(const Entry& a, const Entry& b) {
    return a.keyLength == b.keyLength && std::memcmp(a.bytes(), b.bytes(), a.keyLength) == 0;
}

bool IsNameEntry(const Entry* e) { return e != nullptr && e->keyLength > 0 && e->bytes()[0] == kNamePrefix; }

// Whether a name entry other than own is in the file: the first one, or,
// when that is own, the one after it.
bool OtherTableNamed(TableHandle& h, const Entry& own) {
    const uint8_t prefix = kNamePrefix;
    EntryPtr search = SearchEntry(&prefix, 1);
    const Entry* first = FindNextEntry(h.file, search.get());
    if (!IsNameEntry(first)) return false;
    if (!SameKey(*first, own)) return true;
    return IsNameEntry(FindNextEntry(h.file, &own));
}

// The cursors of an attached handle: the data cursor on the table's count
// entry, one per key on the key's count entry, one per memo for appending
// chunks. A record is added through the tree rather than an insert cursor:
// another handle on the same data file may have added a record after the
// one such a cursor stands on, and an entry put into the wrong page would
// break the tree's order.
void MakeCursors(TableHandle& h) {
    h.dataCursor = new Cursor;
    InitCursor(h.dataCursor, h.file);
    for (uint32_t i = 0; i < h.keyCount; ++i) {
        if (h.keys[i].flags & kKeyRuntimeIndex) continue;
        h.keys[i].keyCursor = new Cursor;
        InitCursor(h.keys[i].keyCursor, h.file);
    }
    for (uint32_t i = 0; i < h.memoCount; ++i) {
        h.memos[i].cursor = new Cursor;
        InitCursor(h.memos[i].cursor, h.file);
    }
}

void FreeCursors(TableHandle& h) {
    delete h.dataCursor;
    h.dataCursor = nullptr;
    for (uint32_t i = 0; i < h.keyCount; ++i) {
        delete h.keys[i].keyCursor;
        h.keys[i].keyCursor = nullptr;
    }
    for (uint32_t i = 0; i < h.memoCount; ++i) {
        delete h.memos[i].cursor;
        h.memos[i].cursor = nullptr;
    }
}

}  // namespace

bool FileUsable(const TableHandle& h) { return h.file != nullptr && h.file->openedOk; }

int32_t RewriteTableContents(TableHandle& h) {
    // The stored definition describes the declaration: runtime indexes
    // without the components a build gave them.
    struct DeclaredComponents {
        TableHandle& h;
        std::vector<uint32_t> counts;
        explicit DeclaredComponents(TableHandle& handle) : h(handle) {
            for (uint32_t i = 0; i < h.keyCount; ++i) {
                counts.push_back(h.keys[i].componentCount);
                if (h.keys[i].flags & kKeyRuntimeIndex) h.keys[i].componentCount = 0;
            }
        }
        ~DeclaredComponents() {
            for (uint32_t i = 0; i < h.keyCount; ++i) h.keys[i].componentCount = counts[i];
        }
    };
    DefinitionBytes stream;
    int32_t error;
    {
        DeclaredComponents declared(h);
        error = WriteDefinition(h, &stream);
    }
    if (error != 0) return error;
    WriteDefinitionChunks(h, stream);
    InsertCountEntries(h);
    return 0;
}

namespace {

// nameThePath: replace the handle's name by the data file's path once
// attached (what NAME reports of an open FILE).
int32_t Attach(TableHandle& h, uint32_t mode, bool dropName, bool nameThePath) {
    std::vector<char> name(h.name == nullptr ? 1 : std::strlen(h.name) + 1, '\0');
    if (h.name != nullptr) std::memcpy(name.data(), h.name, name.size());
    char path[kPathBufferSize];
    const char* tableName = nullptr;
    int32_t error = NormaliseName(name.data(), path, &tableName);
    if (error != 0) return error;

    h.openFlags |= kAttached;
    h.openMode = mode;
    const int acquired = AcquireDataFile(path, h.owner, mode, &h.file);
    if (h.recordLength > 0 && h.savedRecord == nullptr) {
        h.savedRecord = static_cast<uint8_t*>(AllocZeroed(h.recordLength, 1));
        if (h.savedRecord == nullptr && acquired == 0) return ZVL_ERR_NO_MEMORY;
    }
    for (uint32_t i = 0; i < h.keyCount; ++i) {
        KeyInfo& k = h.keys[i];
        k.keyNumber = i;
        // A runtime index keeps its entries in a private file made by its
        // build; until then it has none.
        k.keyFile = (k.flags & kKeyRuntimeIndex) ? nullptr : h.file;
    }
    if (acquired != 0) return acquired;
    MakeCursors(h);

    EntryPtr nameEntry = MakeNameEntry(tableName);
    Entry* found = FindEntry(h.file, nameEntry.get());
    const bool exists = found != nullptr && found->payloadLength() == kIdLength;
    if (exists) std::memcpy(h.tableId, found->payload(), kIdLength);
    if (found != nullptr && dropName) DeleteEntry(h.file, found);

    if (mode & kOpenCreate) {
        if (exists) DropTableEntries(h.file, h.tableId);
        error = CreateTableEntries(h, std::move(nameEntry));
    } else if (!exists) {
        error = found != nullptr ? ZVL_ERR_INVALID_DECLARATION : ZVL_ERR_FILE_NOT_FOUND;
    } else {
        PlaceCountCursors(h);
        error = CheckStoredDefinition(h);
    }
    if (error != 0 || !nameThePath) return error;

    char* pathCopy = CopyCountedString(path, static_cast<uint32_t>(std::strlen(path)));
    if (pathCopy == nullptr) return ZVL_ERR_NO_MEMORY;
    std::free(h.name);
    h.name = pathCopy;
    return 0;
}

}  // namespace

int32_t AttachTable(TableHandle& h, uint32_t mode, bool dropName) { return Attach(h, mode, dropName, true); }

int32_t AttachForCall(TableHandle& h, uint32_t mode) { return Attach(h, mode, false, false); }

int32_t DetachTable(TableHandle& h) {
    if (!(h.openFlags & kAttached)) return 0;
    // A held record is let go with its handle: the lock belongs to the
    // shared OS file and would otherwise outlive the handle.
    if ((h.openFlags & kHeld) && FileUsable(h)) UnlockId(h.file, IdNumber(h.currentId));
    h.openFlags &= ~(kAttached | kHeld | kWatched | kHoldRequested | kWatchRequested);
    SetPosition(h, nullptr);
    std::free(h.savedRecord);
    h.savedRecord = nullptr;
    std::free(h.positionBuffer);
    h.positionBuffer = nullptr;
    std::memset(h.currentId, 0, 4);
    int32_t error = 0;
    if (FileUsable(h)) {
        error = CommitDataFile(h.file);
        if (error == 0 && HasWriteAccess(h.openMode) && DataFileWritable(h.file)) {
            LeaveReadMode(h.file);
            TruncateDataFile(h.file);
        }
    }
    // The table lock goes with its FILE too, for the same reason: another
    // FILE of this program may keep the OS file open long after this one
    // closes, and other stations could not LOCK the table meanwhile. It is
    // let go only after the commit, so the next holder sees this FILE's
    // last changes.
    if ((h.state & kStateLocked) && FileUsable(h)) UnlockId(h.file, IdNumber(h.tableId));
    h.state &= ~kStateLocked;
    FreeRuntimeIndexes(h);
    for (uint32_t i = 0; i < h.keyCount; ++i) h.keys[i].keyFile = nullptr;
    for (uint32_t i = 0; i < h.memoCount; ++i) FreeBlob(h.memos[i]);
    FreeCursors(h);  // before the file and its pages go
    if (h.leafHints != nullptr) std::memset(h.leafHints, 0, kLeafHints * sizeof(LeafHint));
    if (h.file != nullptr) ReleaseDataFile(h.file);
    h.file = nullptr;
    return error;
}

void SetPosition(TableHandle& h, EntryPtr position) {
    FreeEntry(h.position);
    h.position = position.release();
    // No position, no step to start from (the file may be let go next).
    if (h.position == nullptr && h.stepHint != nullptr) std::memset(h.stepHint, 0, sizeof(StepHint));
}

// OPEN and OPENALT: the open mode is in slot 0. Its create bit is not
// passed on: creating is CREATE's job, and an OPEN that created would empty
// an existing table of that name.
int32_t HandleOpen(Call& call) {
    TableHandle& h = *call.handle;
    const uint32_t mode = static_cast<uint32_t>(NumberArgument(call, 0)) & ~kOpenCreate;
    int32_t error = AttachTable(h, mode, false);
    if (error != 0) DetachTable(h);
    return error;
}

int32_t HandleCreate(Call& call) {
    TableHandle& h = *call.handle;
    if (!(h.flags & kFlagCreate)) return ZVL_ERR_NO_CREATE;
    int32_t error = AttachTable(h, kOpenCreateReadWriteShared, true);
    const int32_t detached = DetachTable(h);
    return error != 0 ? error : detached;
}

int32_t HandleClose(Call& call) { return DetachTable(*call.handle); }

// The data file goes with its last table: when no other table's name entry
// is left, the whole file is deleted. A file is only deleted when nothing
// else has it: another handle of this process on the same data file, or
// any other open (another station), makes REMOVE fail with 32 and change
// nothing. Removing one table of several works while the file is open.
int32_t HandleRemove(Call& call) {
    TableHandle& h = *call.handle;
    std::vector<char> name(h.name == nullptr ? 1 : std::strlen(h.name) + 1, '\0');
    if (h.name != nullptr) std::memcpy(name.data(), h.name, name.size());
    char path[kPathBufferSize];
    const char* tableName = nullptr;
    if (NormaliseName(name.data(), path, &tableName) != 0) tableName = nullptr;

    int32_t error = AttachTable(h, kOpenReadWriteShared, false);
    // A table whose declaration no longer matches can still be removed.
    if (error == ZVL_ERR_INVALID_DECLARATION && FileUsable(h)) error = 0;
    if (error == 0 && tableName != nullptr) {
        EntryPtr own = MakeNameEntry(tableName);
        const bool othersLeft = OtherTableNamed(h, *own);
        if (!othersLeft) {
            error = DataFileUseCount(h.file) > 1 ? kSharingViolation : DeleteDataFile(h.file);
        } else {
            DeleteEntry(h.file, FindEntry(h.file, own.get()));
            DropTableEntries(h.file, h.tableId);
        }
    }
    const int32_t detached = DetachTable(h);
    return error != 0 ? error : detached;
}

}  // namespace zvl
