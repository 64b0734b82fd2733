// Reading records directly: by key value, by record number, by position
// string; and the read-only queries of the current record and the table
// (POINTER, POSITION, KEYPOSITION, RECORDS, KEYRECORDS, BYTES, NOMEMO).
//
// Every read goes through ReadEntry, which forgets the previous current
// record first, so a failed read leaves none (currentId 0).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "build_key.h"
#include "driver.h"
#include "entry_layout.h"
#include "key_value.h"
#include "position_string.h"
#include "record_image.h"
#include "table_entries.h"
#include "table_ops.h"

namespace zvl {
namespace {

// ReadEntry takes data entries and key entries alike, and this test decides where the record
// number is read from. Length, kind and table id must all match; anything else is treated as a key
// entry.
bool IsDataEntry(const TableHandle& h, const Entry* e) {
    return e->keyLength == kDataKeyLength && EntryKind(e->bytes(), e->keyLength) == kKindData &&
           HasTableId(e->bytes(), e->keyLength, h.tableId);
}

// The search entry only carries the record number. ReadEntry looks up the stored record from it,
// so a number without a record ends as record not found.
int32_t ReadByNumber(TableHandle& h, const uint8_t recordId[4]) {
    EntryPtr search = DataSearchEntry(h, recordId);
    return ReadEntry(h, search.get());
}

// The slot is the argument that holds the record number. Zero and negative numbers are refused
// before the conversion to unsigned, where -1 would turn into record 4294967295.
int32_t PointerRead(Call& call, int slot) {
    TableHandle& h = *call.handle;
    const int32_t pointer = NumberArgument(call, slot);
    if (pointer <= 0) {
        ForgetCurrent(h);
        ClearReadRequests(h);
        return ZVL_ERR_RECORD_NOT_FOUND;
    }
    uint8_t id[4];
    IdImage(static_cast<uint32_t>(pointer), id);
    return ReadByNumber(h, id);
}

// Ends a failed read: no record stays current, and a hold, watch or no-memo request made for this
// read does not carry over to the next one. The error is handed back so that callers can return it
// directly.
int32_t FailRead(TableHandle& h, int32_t error) {
    ForgetCurrent(h);
    ClearReadRequests(h);
    return error;
}

}  // namespace

void ClearReadRequests(TableHandle& h) {
    h.openFlags &= ~(kHoldRequested | kWatchRequested | kNoMemoNextRead);
}

// The lock is released before currentId is zeroed, because the id names the byte to unlock. The
// request flags stay untouched, so ReadEntry can call this first and still see what was asked for.
void ForgetCurrent(TableHandle& h) {
    if ((h.openFlags & kHeld) && FileUsable(h)) UnlockId(h.file, IdNumber(h.currentId));
    h.openFlags &= ~(kHeld | kWatched | kMemosNotLoaded);
    std::memset(h.currentId, 0, 4);
    h.state &= ~kStateCurrent;
}

int32_t ReadEntry(TableHandle& h, const Entry* entry) { return ReadEntry(h, entry, nullptr); }

// A non-null known is used as the record's data entry without a search. Nothing here compares it
// with entry, so the caller must pass the data entry of the same record.
int32_t ReadEntry(TableHandle& h, const Entry* entry, const Entry* known) {
    ForgetCurrent(h);
    if (entry == nullptr || !FileUsable(h)) return FailRead(h, ZVL_ERR_RECORD_NOT_FOUND);
    uint8_t recordId[4];
    if (IsDataEntry(h, entry)) {
        std::memcpy(recordId, entry->bytes() + 5, 4);
    } else {
        std::memcpy(recordId, KeyEntryRecordId(entry), 4);
    }
    const Entry* data = known;
    if (data == nullptr) {
        uint8_t key[kDataKeyLength];
        WriteDataKey(key, h.tableId, recordId);
        data = FindNearLast(h, LocalSearchKey(key).get(), kDataLeaf);
    }
    if (data == nullptr) return FailRead(h, ZVL_ERR_RECORD_NOT_FOUND);
    // The hold is tried before the image is loaded, so a refusal leaves the record buffer as it
    // was. The previous current record is already forgotten by then.
    if (h.openFlags & kHoldRequested) {
        // Another program holds the record: end this operation's bracket now
        // so that its lock does not keep the holder waiting, and keep the
        // request for the retry (ReadWhileHeld).
        if (LockId(h.file, IdNumber(recordId), false) != 0) {
            EndOfOperationFlush(h);
            return ZVL_ERR_RECORD_HELD;
        }
        h.openFlags |= kHeld;
    }
    if (!LoadRecordImage(h, data->payload(), data->payloadLength(), h.record)) {
        return FailRead(h, ZVL_ERR_INVALID_DECLARATION);
    }
    // Keeps the record as it was read, apart from the buffer the program may change;
    // HandlePosition takes its key values from this copy when there is one.
    if (h.savedRecord != nullptr) std::memcpy(h.savedRecord, h.record, h.recordLength);
    std::memcpy(h.currentId, recordId, 4);
    if (h.openFlags & kWatchRequested) h.openFlags |= kWatched;
    // The flag records that the memos in memory do not belong to this record. The requests are
    // cleared only after these tests, which still need them.
    if (h.openFlags & kNoMemoNextRead) {
        h.openFlags |= kMemosNotLoaded;
    } else {
        LoadMemos(h, recordId);
    }
    ClearReadRequests(h);
    return 0;
}

// A key with duplicates is searched from record number 0 and the first
// entry after it accepted when its value matches; a unique key exactly.
int32_t HandleGetByKey(Call& call) {
    TableHandle& h = *call.handle;
    KeyInfo* key = KeyArgument(call, 0);
    if (key == nullptr || key->keyFile == nullptr || !FileUsable(h)) {
        return FailRead(h, ZVL_ERR_RECORD_NOT_FOUND);
    }
    // The key value comes from the program's record buffer, so the search entry has to be built
    // before ReadEntry overwrites that buffer.
    EntryPtr search = MakeKeyEntry(h, *key, h.record, nullptr);
    const Entry* found = nullptr;
    if (key->flags & kKeyDuplicates) {
        // The next entry may hold a higher value, so it is compared without its trailing record
        // number. The lengths are compared first, which keeps memcmp within the found entry.
        found = FindNextEntry(key->keyFile, search.get());
        const uint32_t valueBytes = search->keyLength - kIdLength;
        if (found != nullptr &&
            (found->keyLength != search->keyLength ||
             std::memcmp(found->bytes(), search->bytes(), valueBytes) != 0)) {
            found = nullptr;
        }
    } else {
        found = FindEntry(key->keyFile, search.get());
    }
    if (found == nullptr) return FailRead(h, ZVL_ERR_RECORD_NOT_FOUND);
    // ReadEntry gets a copy, so it does not depend on the pointer into the key file staying valid
    // while it searches the data file.
    EntryPtr copy = CopyEntry(found);
    return ReadEntry(h, copy.get());
}

int32_t HandleGetByPointer(Call& call) { return PointerRead(call, 0); }
// Here the record number is the second argument; the first one is not looked at.
int32_t HandleGetKeyPointer(Call& call) { return PointerRead(call, 1); }

// The null key asks ReadPosition for a position without a key value, so only the record number
// counts.
int32_t HandleRegetFile(Call& call) {
    TableHandle& h = *call.handle;
    ParsedPosition p{};
    const int32_t error = ReadPosition(call.strings[0].address, call.strings[0].length, nullptr, &p);
    if (error != 0) return FailRead(h, error);
    return ReadByNumber(h, p.recordId);
}

int32_t HandleRegetKey(Call& call) {
    TableHandle& h = *call.handle;
    KeyInfo* key = KeyArgument(call, 0);
    if (key == nullptr || key->keyFile == nullptr || !FileUsable(h)) {
        return FailRead(h, ZVL_ERR_RECORD_NOT_FOUND);
    }
    ParsedPosition p{};
    const int32_t error = ReadPosition(call.strings[0].address, call.strings[0].length, key, &p);
    if (error != 0) return FailRead(h, error);
    // No record is passed because the value comes from the position string, not from the program's
    // buffer; the copy below puts it at byte 5, where the key value starts.
    EntryPtr search = MakeKeyEntry(h, *key, nullptr, p.recordId);
    std::memcpy(search->bytes() + 5, p.keyValue, p.keyValueLength);
    const Entry* found = FindEntry(key->keyFile, search.get());
    // The value alone is not enough: if the string names record 7 but the entry found now belongs
    // to record 9, the read fails instead of returning record 9.
    if (found == nullptr || std::memcmp(KeyEntryRecordId(found), p.recordId, 4) != 0) {
        return FailRead(h, ZVL_ERR_RECORD_NOT_FOUND);
    }
    EntryPtr copy = CopyEntry(found);
    return ReadEntry(h, copy.get());
}

int32_t HandlePointer(Call& call) {
    call.result = static_cast<intptr_t>(IdNumber(call.handle->currentId));
    return 0;
}

// POSITION and KEYPOSITION build their string in the handle's buffer,
// which the next one replaces.
int32_t HandlePosition(Call& call) {
    TableHandle& h = *call.handle;
    const KeyInfo* key = call.operation == ZVL_OP_KEYPOSITION ? KeyArgument(call, 0) : nullptr;
    // This must be caught here, since a null key further down means a plain POSITION.
    if (call.operation == ZVL_OP_KEYPOSITION && key == nullptr) return ZVL_ERR_NO_RECORD;
    const uint32_t length = PositionLength(key);
    // The old buffer goes first, so after a failed allocation the handle holds null and no stale
    // pointer.
    std::free(h.positionBuffer);
    h.positionBuffer = static_cast<char*>(std::malloc(length));
    if (h.positionBuffer == nullptr) return ZVL_ERR_NO_MEMORY;
    WritePosition(reinterpret_cast<uint8_t*>(h.positionBuffer), h.currentId, key,
                  h.savedRecord != nullptr ? static_cast<const void*>(h.savedRecord) : h.record);
    SetResultString(call, h.positionBuffer, length);
    return 0;
}

// If the file is unusable or the count cannot be read, call.result is left as it came in and no
// error is returned.
int32_t HandleRecords(Call& call) {
    TableHandle& h = *call.handle;
    RecordCount count{};
    if (FileUsable(h) && ReadRecordCount(h, kTableCountIndex, &count)) {
        call.result = static_cast<intptr_t>(count.entries);
    }
    return 0;
}

int32_t HandleKeyRecords(Call& call) {
    TableHandle& h = *call.handle;
    KeyInfo* key = KeyArgument(call, 0);
    RecordCount count{};
    if (key != nullptr && ReadKeyCount(h, *key, &count)) call.result = static_cast<intptr_t>(count.entries);
    return 0;
}

// With a current record the answer is the length of one record; without one it is that length
// times the number of records. Memo bytes are not counted.
int32_t HandleBytes(Call& call) {
    TableHandle& h = *call.handle;
    if (h.state & kStateCurrent) {
        call.result = static_cast<intptr_t>(h.recordLength);
        return 0;
    }
    RecordCount count{};
    if (FileUsable(h) && ReadRecordCount(h, kTableCountIndex, &count)) {
        // Widened before multiplying: 50,000,000 records of 100 bytes make 5,000,000,000, which
        // does not fit in 32 bits.
        call.result = static_cast<intptr_t>(uint64_t{count.entries} * h.recordLength);
    }
    return 0;
}

// Only leaves a request. The next ReadEntry acts on it and clears it, and a read that ends in
// FailRead drops it too.
int32_t HandleNoMemo(Call& call) {
    call.handle->openFlags |= kNoMemoNextRead;
    return 0;
}

}  // namespace zvl
