// Record changes: ADD, APPEND, PUT, PUTPOINTER, DELETE, the key maintenance
// that goes with each of them, and the duplicate tests DUPLICATE and
// KEYDUPLICATE.
//
// Order of work in every change: everything that can refuse the change (a
// memo value too long to store, a held record, a duplicate key value) is
// settled before the record entry or a memo chunk is written, so a refused
// change leaves the table as it was. Keys are changed first and restored on
// a duplicate. The record lock PUT and DELETE take lasts for the call; inside
// an open writing bracket of a shared file it is only tested, since no other
// station can take a hold until that bracket ends (ClaimIdForChange).
#include <cstring>
#include <vector>

#include "driver.h"
#include "entry_layout.h"
#include "key_value.h"
#include "record_image.h"
#include "table_entries.h"
#include "table_ops.h"

namespace zvl {
namespace {

bool SameKey(const Entry* a, const Entry* b) { return CompareKeys(a, b) == 0; }

// Whether the key's fields hold the same bytes in both records: a key entry
// is made from those bytes alone, so it is then the same for both.
bool SameKeyFields(const KeyInfo& key, const void* a, const void* b) {
    if (a == nullptr || b == nullptr) return false;
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    for (uint32_t c = 0; c < key.componentCount; ++c) {
        const FieldInfo& field = *key.components[c].field;
        if (std::memcmp(x + field.offset, y + field.offset, field.size) != 0) return false;
    }
    return true;
}

EntryPtr KeyEntryOf(const TableHandle& h, const KeyInfo& key, const void* record,
                    const uint8_t recordId[4]) {
    if (record == nullptr || IsBlankKey(key, record)) return nullptr;
    return MakeKeyEntry(h, key, record, recordId);
}

// The stored record of recordId decoded into out; false when there is none.
bool LoadStored(TableHandle& h, const uint8_t recordId[4], std::vector<uint8_t>& out) {
    EntryPtr search = DataSearchEntry(h, recordId);
    const Entry* e = FindEntry(h.file, search.get());
    out.assign(h.recordLength == 0 ? 1 : h.recordLength, 0);
    return e != nullptr && LoadRecordImage(h, e->payload(), e->payloadLength(), out.data());
}

// The record's entry keeps its key and length, so its payload is rewritten
// in place (the page marked changed through a cursor on it) rather than the
// entry being taken out of the tree and put back.
void ReplaceDataEntry(TableHandle& h, const uint8_t recordId[4]) {
    Cursor cursor;
    InitCursor(&cursor, h.file);
    CursorSetKey(&cursor, DataSearchEntry(h, recordId), false);
    Entry* old = CursorEntry(&cursor);
    if (old != nullptr && old->payloadLength() == h.recordLength) {
        StoreRecordImage(h, h.record, old->bytes() + old->keyLength);
        CursorTouch(&cursor);
        return;
    }
    CursorClear(&cursor);
    EntryPtr search = DataSearchEntry(h, recordId);
    DeleteEntry(h.file, FindEntry(h.file, search.get()));
    InsertEntry(h.file, MakeDataEntry(h, h.record, recordId));
}

void SaveRecord(TableHandle& h, const void* record) {
    if (h.savedRecord != nullptr && record != nullptr) std::memcpy(h.savedRecord, record, h.recordLength);
}

int32_t AddRecord(TableHandle& h, bool deferred) {
    ForgetCurrent(h);
    if (!FileUsable(h)) return ZVL_ERR_NOT_OPEN;
    LeaveReadMode(h.file);
    const int32_t memoError = CheckMemoValues(h);
    if (memoError != 0) return memoError;
    const IdBytes id = NextId(h.file);
    const int32_t error = MaintainKeys(h, h.record, nullptr, id.data(), deferred, h.keyCount);
    if (error != 0) return error;
    SaveRecord(h, h.record);
    InsertEntry(h.file, MakeDataEntry(h, h.record, id.data()));
    std::memcpy(h.currentId, id.data(), 4);
    if (!AdjustCount(h, kTableCountIndex, +1)) {
        // The table was removed meanwhile: take away what was just added
        // together with everything else it left.
        DropTableEntries(h.file, h.tableId);
        std::memset(h.currentId, 0, 4);
        return ZVL_ERR_ACCESS_DENIED;
    }
    AddMemos(h, id.data());
    return 0;
}

int32_t PutRecord(TableHandle& h) {
    if (!FileUsable(h)) return ZVL_ERR_NOT_OPEN;
    LeaveReadMode(h.file);
    uint8_t id[4];
    std::memcpy(id, h.currentId, 4);
    const uint32_t number = IdNumber(id);
    if (number == 0) return ZVL_ERR_NO_RECORD;
    const bool held = (h.openFlags & kHeld) != 0;
    bool locked = false;
    if (!held && ClaimIdForChange(h.file, number, &locked) != 0) return ZVL_ERR_ACCESS_DENIED;
    int32_t error = 0;
    std::vector<uint8_t> stored;
    const bool memosLoaded = !(h.openFlags & kMemosNotLoaded);
    if (!LoadStored(h, id, stored)) {
        error = ZVL_ERR_NO_RECORD;
    } else if ((h.openFlags & kWatched) && h.savedRecord != nullptr &&
               std::memcmp(stored.data(), h.savedRecord, h.recordLength) != 0) {
        error = ZVL_ERR_RECORD_CHANGED;
    } else if (memosLoaded) {
        error = CheckMemoValues(h);
    }
    if (error == 0 && std::memcmp(stored.data(), h.record, h.recordLength) != 0) {
        error = MaintainKeys(h, h.record, stored.data(), id, false, h.keyCount);
        if (error == 0) {
            SaveRecord(h, h.record);
            ReplaceDataEntry(h, id);
        }
    }
    if (error == 0 && memosLoaded) StoreMemos(h, id);
    if (held || locked) UnlockId(h.file, number);
    h.openFlags &= ~(kHeld | kWatched);
    return error;
}

int32_t DeleteRecord(TableHandle& h) {
    if (!FileUsable(h)) return ZVL_ERR_NOT_OPEN;
    LeaveReadMode(h.file);
    uint8_t id[4];
    std::memcpy(id, h.currentId, 4);
    const uint32_t number = IdNumber(id);
    if (number == 0) return ZVL_ERR_NO_RECORD;
    const bool held = (h.openFlags & kHeld) != 0;
    bool locked = false;
    if (!held && ClaimIdForChange(h.file, number, &locked) != 0) return ZVL_ERR_NO_RECORD;
    std::vector<uint8_t> stored;
    int32_t error = 0;
    if (!LoadStored(h, id, stored)) {
        error = ZVL_ERR_NO_RECORD;
        h.state &= ~kStateCurrent;
    } else {
        SaveRecord(h, stored.data());
        EntryPtr search = DataSearchEntry(h, id);
        DeleteEntry(h.file, FindEntry(h.file, search.get()));
        MaintainKeys(h, nullptr, stored.data(), id, false, h.keyCount);
        AdjustCount(h, kTableCountIndex, -1);
        DropMemos(h, id);
    }
    if (held || locked) UnlockId(h.file, number);
    h.openFlags &= ~(kHeld | kWatched);
    std::memset(h.currentId, 0, 4);
    return error;
}

// 1 when the record buffer's value of a unique key is held by a record
// other than the current one.
int IsDuplicate(TableHandle& h, const KeyInfo& key) {
    if ((key.flags & kKeyDuplicates) || (key.flags & kKeyRuntimeIndex) || key.keyFile == nullptr ||
        IsBlankKey(key, h.record) || !FileUsable(h)) {
        return 0;
    }
    EntryPtr search = MakeKeyEntry(h, key, h.record, nullptr);
    const Entry* found = FindEntry(key.keyFile, search.get());
    if (found == nullptr) return 0;
    if (!(h.state & kStateCurrent)) return 1;
    return std::memcmp(KeyEntryRecordId(found), h.currentId, 4) != 0 ? 1 : 0;
}

}  // namespace

// On a duplicate the changes already made by this call are reverted
// exactly (entries inserted are deleted, entries deleted are put back), not
// by running the change in reverse: a record added by APPEND may have had no
// entry to restore, and its old value may meanwhile belong to another
// record, so a reverse run could leave a stray entry blocking a unique value.
namespace {

struct KeyChange {
    uint8_t keyNumber;
    EntryPtr inserted;  // key copy of the entry inserted, or null
    EntryPtr deleted;   // copy of the entry deleted, or null
};

void RevertKeyChanges(TableHandle& h, std::vector<KeyChange>& changes) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        int32_t delta = 0;
        if (it->inserted) {
            DeleteEntry(h.file, FindEntry(h.file, it->inserted.get()));
            --delta;
        }
        if (it->deleted) {
            InsertEntry(h.file, std::move(it->deleted));
            ++delta;
        }
        AdjustCount(h, it->keyNumber, delta);
    }
}

}  // namespace

int32_t MaintainKeys(TableHandle& h, const void* newRecord, const void* oldRecord,
                     const uint8_t recordId[4], bool deferred, uint32_t n) {
    const uint32_t number = IdNumber(recordId);
    std::vector<KeyChange> changes;
    for (uint32_t i = 0; i < n; ++i) {
        KeyInfo& key = h.keys[i];
        if (key.flags & kKeyRuntimeIndex) continue;
        const uint8_t keyNumber = static_cast<uint8_t>(key.keyNumber);
        const bool lazy = (key.flags & kKeyIndex) || deferred;
        if (!lazy && SameKeyFields(key, newRecord, oldRecord)) continue;  // nothing to change
        if (lazy) {
            RecordCount count{};
            if (ReadRecordCount(h, keyNumber, &count) && count.buildFrom != 0 &&
                count.buildFrom <= number) {
                continue;  // the pending build already covers this record
            }
        }
        EntryPtr newEntry = KeyEntryOf(h, key, newRecord, recordId);
        EntryPtr oldEntry = KeyEntryOf(h, key, oldRecord, recordId);
        if (newEntry && oldEntry && SameKey(newEntry.get(), oldEntry.get())) continue;
        if (lazy) {
            LowerBuildFrom(h, keyNumber, number);
            continue;
        }
        KeyChange change{keyNumber, nullptr, nullptr};
        int32_t delta = 0;
        if (newEntry) {
            if (!(key.flags & kKeyDuplicates) && FindEntry(h.file, newEntry.get()) != nullptr) {
                RevertKeyChanges(h, changes);
                return ZVL_ERR_DUPLICATE_KEY;
            }
            change.inserted = CopyEntryKey(newEntry.get());
            InsertEntry(h.file, std::move(newEntry));
            ++delta;
        }
        if (oldEntry) {
            Entry* found = FindEntry(h.file, oldEntry.get());
            if (found != nullptr && std::memcmp(KeyEntryRecordId(found), recordId, 4) == 0) {
                change.deleted = CopyEntry(found);
                DeleteEntry(h.file, found);
                --delta;
            }
        }
        AdjustCount(h, keyNumber, delta);
        changes.push_back(std::move(change));
    }
    return 0;
}

int32_t HandleAdd(Call& call) {
    TableHandle& h = *call.handle;
    const int32_t error = AddRecord(h, false);
    if (error != 0) h.state &= ~kStateCurrent;
    return error;
}

// APPEND adds without key entries. Like ADD it makes the new record's
// number the current one and ends a hold, but it leaves the state's
// current-record bit as it was.
int32_t HandleAppend(Call& call) {
    TableHandle& h = *call.handle;
    const uint32_t current = h.state & kStateCurrent;
    const int32_t error = AddRecord(h, true);
    h.state = (h.state & ~kStateCurrent) | current;
    return error;
}

int32_t HandlePut(Call& call) { return PutRecord(*call.handle); }

int32_t HandlePutPointer(Call& call) {
    TableHandle& h = *call.handle;
    const int32_t pointer = NumberArgument(call, 0);
    const uint32_t keepMemoFlag = h.openFlags & kMemosNotLoaded;
    const uint32_t current = h.state & kStateCurrent;
    ForgetCurrent(h);
    h.openFlags |= keepMemoFlag;
    if (pointer <= 0) return ZVL_ERR_NO_RECORD;
    IdImage(static_cast<uint32_t>(pointer), h.currentId);
    const int32_t error = PutRecord(h);
    // A successful PUTPOINTER leaves the current-record bit as it was (a
    // failed one clears it, by its access row).
    if (error == 0) h.state = (h.state & ~kStateCurrent) | current;
    return error;
}

int32_t HandleDelete(Call& call) { return DeleteRecord(*call.handle); }

int32_t HandleDuplicate(Call& call) {
    TableHandle& h = *call.handle;
    call.result = 0;
    for (uint32_t i = 0; i < h.keyCount && call.result == 0; ++i) call.result = IsDuplicate(h, h.keys[i]);
    return 0;
}

int32_t HandleKeyDuplicate(Call& call) {
    KeyInfo* key = KeyArgument(call, 0);
    call.result = key == nullptr ? 0 : IsDuplicate(*call.handle, *key);
    return 0;
}

}  // namespace zvl
