// Key, name, count and data entries of a table, its record counts, the drop
// of all its entries, and the memo chunks of one record (see
// table_entries.h).
//
// Counts are read and changed through the cursor that stands on their entry
// (the handle's data cursor for the table's count, each key's cursor for its
// own): the payload is changed in place and the page marked changed with
// CursorTouch. A handle without cursors (none made yet) finds the entry and
// replaces it instead.
#include "table_entries.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "key_value.h"
#include "memo_chunks.h"
#include "record_image.h"
#include "tsrun_text.h"

namespace zvl {
namespace {

bool OemTable(const TableHandle& h) { return (h.flags & kFlagOem) != 0; }

EntryPtr CountSearchEntry(const TableHandle& h, uint8_t indexByte) {
    uint8_t key[kCountKeyLength];
    WriteCountKey(key, h.tableId, indexByte);
    return SearchEntry(key, kCountKeyLength);
}

Cursor* CountCursor(const TableHandle& h, uint8_t indexByte) {
    if (indexByte == kTableCountIndex) return h.dataCursor;
    return indexByte < h.keyCount ? h.keys[indexByte].keyCursor : nullptr;
}

// The count entry, through its cursor when there is one.
Entry* CountEntry(const TableHandle& h, uint8_t indexByte, Cursor** cursor) {
    *cursor = CountCursor(h, indexByte);
    if (*cursor != nullptr) return CursorEntry(*cursor);
    EntryPtr search = CountSearchEntry(h, indexByte);
    return FindEntry(h.file, search.get());
}

// Replaces the count entry with one carrying `count`.
void ReplaceCount(DataFile* f, Entry* found, RecordCount count) {
    EntryPtr copy = NewEntry(found->keyLength, kCountPayloadLength);
    std::memcpy(copy->bytes(), found->bytes(), found->keyLength);
    WriteCountPayload(copy->bytes() + found->keyLength, count);
    DeleteEntry(f, found);
    InsertEntry(f, std::move(copy));
}

MemoValue ValueOf(const TableHandle& h, const MemoInfo& m) {
    if (m.flags & kMemoBinary) return BinaryMemoValue(m.valueAddress, m.valueLength);
    return TextMemoValue(m, OemTable(h));
}

EntryPtr MemoChunkEntry(const TableHandle& h, const MemoValue& v, const uint8_t recordId[4],
                        uint8_t memo, uint32_t chunk) {
    const uint32_t length = MemoChunkPayloadLength(v, chunk);
    EntryPtr e = NewEntry(kMemoKeyLength, length);
    WriteMemoKey(e->bytes(), h.tableId, recordId, memo, static_cast<uint16_t>(chunk));
    WriteMemoChunk(v, chunk, e->bytes() + kMemoKeyLength);
    return e;
}

// The first memo chunk of a record at or after memo `memo`, chunk `chunk`,
// or null when the record has none there.
Entry* ChunkAtOrAfter(TableHandle& h, const uint8_t recordId[4], uint8_t memo,
                      uint16_t chunk, uint8_t* memoOut, uint16_t* chunkOut) {
    uint8_t key[kMemoKeyLength];
    WriteMemoKey(key, h.tableId, recordId, memo, chunk);
    const LocalSearchKey search(key);
    Entry* e = FindNearLast(h, search.get(), kMemoLeaf);
    if (e == nullptr) e = FindNextEntry(h.file, search.get());
    if (e == nullptr) return nullptr;
    if (!ReadMemoKey(e->bytes(), e->keyLength, h.tableId, recordId, memoOut, chunkOut)) return nullptr;
    return e;
}

// The chunk after `chunk`, an entry of the tree: ChunkAtOrAfter of its
// successor's number, found by a step from it (memo keys all have one
// length, so nothing lies between a chunk's key and the next number's).
Entry* ChunkAfter(TableHandle& h, const uint8_t recordId[4], const Entry* chunk, uint8_t* memoOut,
                  uint16_t* chunkOut) {
    Entry* e = FindNextEntry(h.file, chunk);
    if (e == nullptr) return nullptr;
    if (!ReadMemoKey(e->bytes(), e->keyLength, h.tableId, recordId, memoOut, chunkOut)) return nullptr;
    return e;
}

}  // namespace

EntryPtr SearchEntry(const uint8_t* key, uint32_t keyLength) {
    return MakeEntry(key, keyLength, nullptr, 0);
}

const uint8_t* KeyEntryRecordId(const Entry* e) { return e->bytes() + e->totalLength - kIdLength; }

EntryPtr MakeKeyEntry(const TableHandle& h, const KeyInfo& key, const void* record,
                      const uint8_t* recordId) {
    EntryPtr e = NewEntry(KeyEntryKeyLength(key), KeyEntryPayloadLength(key));
    std::memset(e->bytes(), 0, e->totalLength);
    static const uint8_t kZeroId[4] = {0, 0, 0, 0};
    WriteKeyEntry(e->bytes(), key, h.tableId, record, recordId != nullptr ? recordId : kZeroId);
    return e;
}

EntryPtr MakeNameEntry(const char* tableName) {
    const uint32_t keyLength = NameKeyLength(tableName);
    EntryPtr e = NewEntry(keyLength, kIdLength);
    WriteNameKey(e->bytes(), tableName);
    std::memset(e->bytes() + keyLength, 0, kIdLength);
    return e;
}

EntryPtr MakeDataEntry(const TableHandle& h, const void* record, const uint8_t recordId[4]) {
    EntryPtr e = NewEntry(kDataKeyLength, h.recordLength);
    WriteDataKey(e->bytes(), h.tableId, recordId);
    StoreRecordImage(h, record, e->bytes() + kDataKeyLength);
    return e;
}

EntryPtr DataSearchEntry(const TableHandle& h, const uint8_t recordId[4]) {
    uint8_t key[kDataKeyLength];
    WriteDataKey(key, h.tableId, recordId);
    return SearchEntry(key, kDataKeyLength);
}

Entry* FindNearLast(TableHandle& h, const Entry* key, int which) {
    if (h.leafHints == nullptr) h.leafHints = static_cast<LeafHint*>(std::calloc(kLeafHints, sizeof(LeafHint)));
    if (h.leafHints == nullptr) return FindEntry(h.file, key);
    if (which == kDataLeaf) return FindEntry(h.file, key, &h.leafHints[kDataLeaf], &h.leafHints[kOlderDataLeaf]);
    return FindEntry(h.file, key, &h.leafHints[which]);
}

bool SameIndex(const Entry* e, const uint8_t* prefix) {
    return e != nullptr && e->keyLength >= 5 && std::memcmp(e->bytes(), prefix, 5) == 0;
}

bool ReadRecordCount(TableHandle& h, uint8_t indexByte, RecordCount* count) {
    Cursor* cursor = nullptr;
    const Entry* e = CountEntry(h, indexByte, &cursor);
    return e != nullptr && ReadCountPayload(e->payload(), e->payloadLength(), count);
}

namespace {

void WriteCount(TableHandle& h, Cursor* cursor, Entry* e, RecordCount count) {
    if (cursor != nullptr) {
        WriteCountPayload(e->bytes() + e->keyLength, count);
        CursorTouch(cursor);
    } else {
        ReplaceCount(h.file, e, count);
    }
}

}  // namespace

bool AdjustCount(TableHandle& h, uint8_t indexByte, int32_t delta) {
    if (delta == 0) return true;
    Cursor* cursor = nullptr;
    Entry* e = CountEntry(h, indexByte, &cursor);
    RecordCount count{};
    if (e == nullptr || !ReadCountPayload(e->payload(), e->payloadLength(), &count)) return false;
    count.entries = static_cast<uint32_t>(static_cast<int64_t>(count.entries) + delta);
    WriteCount(h, cursor, e, count);
    return true;
}

uint32_t LowerBuildFrom(TableHandle& h, uint8_t keyNumber, uint32_t number) {
    Cursor* cursor = nullptr;
    Entry* e = CountEntry(h, keyNumber, &cursor);
    RecordCount count{};
    if (e == nullptr || !ReadCountPayload(e->payload(), e->payloadLength(), &count)) return 0;
    const uint32_t merged = MergeBuildFrom(count.buildFrom, number);
    if (merged != count.buildFrom) {
        count.buildFrom = merged;
        WriteCount(h, cursor, e, count);
    }
    return merged;
}

void InsertCountEntry(TableHandle& h, uint8_t indexByte) {
    EntryPtr e = NewEntry(kCountKeyLength, kCountPayloadLength);
    WriteCountKey(e->bytes(), h.tableId, indexByte);
    WriteCountPayload(e->bytes() + kCountKeyLength, RecordCount{0, 0});
    Cursor* cursor = CountCursor(h, indexByte);
    if (cursor != nullptr) {
        CursorSetKey(cursor, std::move(e), true);
    } else {
        InsertEntry(h.file, std::move(e));
    }
}

void PlaceCountCursors(TableHandle& h) {
    if (h.dataCursor != nullptr) CursorSetKey(h.dataCursor, CountSearchEntry(h, kTableCountIndex), false);
    for (uint32_t i = 0; i < h.keyCount; ++i) {
        if (h.keys[i].keyCursor != nullptr) {
            CursorSetKey(h.keys[i].keyCursor, CountSearchEntry(h, static_cast<uint8_t>(i)), false);
        }
    }
}

void DropTableEntries(DataFile* f, const uint8_t tableId[4]) {
    uint8_t above[4];
    IdImage(IdNumber(tableId) + 1, above);
    EntryPtr search = SearchEntry(above, 4);
    // From the table's last entry backwards, so each step is one search.
    for (;;) {
        Entry* e = FindPreviousEntry(f, search.get());
        if (e == nullptr || !HasTableId(e->bytes(), e->keyLength, tableId)) return;
        search = CopyEntryKey(e);
        DeleteEntry(f, e);
    }
}

int32_t CheckMemoValues(const TableHandle& h) {
    for (uint32_t i = 0; i < h.memoCount; ++i) {
        if (!MemoValueFits(ValueOf(h, h.memos[i]).length)) return kMemoTooLarge;
    }
    return 0;
}

// Each memo's chunks go in through its cursor, which stays on the chunk
// just inserted; nothing can sort between two chunks of one memo, so the
// next one belongs right after it. The first goes through the tree.
void AddMemos(TableHandle& h, const uint8_t recordId[4]) {
    for (uint32_t i = 0; i < h.memoCount; ++i) {
        const MemoValue v = ValueOf(h, h.memos[i]);
        const uint32_t chunks = MemoChunkCount(v);
        Cursor* cursor = h.memos[i].cursor;
        if (cursor != nullptr) CursorClear(cursor);
        for (uint32_t c = 0; c < chunks; ++c) {
            EntryPtr chunk = MemoChunkEntry(h, v, recordId, static_cast<uint8_t>(i), c);
            if (cursor != nullptr) {
                CursorInsert(cursor, std::move(chunk));
            } else {
                InsertEntry(h.file, std::move(chunk));
            }
        }
        if (cursor != nullptr) CursorClear(cursor);
    }
}

// Chunks equal to the new ones stay; others are replaced; old chunks past
// the new value's end go.
void StoreMemos(TableHandle& h, const uint8_t recordId[4]) {
    for (uint32_t i = 0; i < h.memoCount; ++i) {
        const uint8_t memo = static_cast<uint8_t>(i);
        const MemoValue v = ValueOf(h, h.memos[i]);
        const uint32_t chunks = MemoChunkCount(v);
        for (uint32_t c = 0; c < chunks; ++c) {
            uint8_t foundMemo = 0;
            uint16_t foundChunk = 0;
            Entry* old = ChunkAtOrAfter(h, recordId, memo, static_cast<uint16_t>(c), &foundMemo,
                                        &foundChunk);
            if (old != nullptr && foundMemo == memo && foundChunk == c &&
                MemoChunkEquals(v, c, old->payload(), old->payloadLength())) {
                continue;
            }
            if (old != nullptr && foundMemo == memo && foundChunk == c) DeleteEntry(h.file, old);
            InsertEntry(h.file, MemoChunkEntry(h, v, recordId, memo, c));
        }
        for (;;) {
            uint8_t foundMemo = 0;
            uint16_t foundChunk = 0;
            const uint32_t from = chunks > 0xFFFF ? 0xFFFF : chunks;
            Entry* old = ChunkAtOrAfter(h, recordId, memo, static_cast<uint16_t>(from),
                                        &foundMemo, &foundChunk);
            if (old == nullptr || foundMemo != memo) break;
            DeleteEntry(h.file, old);
        }
    }
}

void DropMemos(TableHandle& h, const uint8_t recordId[4]) {
    for (;;) {
        uint8_t memo = 0;
        uint16_t chunk = 0;
        Entry* e = ChunkAtOrAfter(h, recordId, 0, 0, &memo, &chunk);
        if (e == nullptr) return;
        DeleteEntry(h.file, e);
    }
}

// Each memo from its chunks in order. A binary memo without chunks reads as
// an empty value (so a record never shows the previous record's BLOB); a
// damaged chunk ends that memo's fill where it stands.
void LoadMemos(TableHandle& h, const uint8_t recordId[4]) {
    for (uint32_t i = 0; i < h.memoCount; ++i) {
        MemoInfo& m = h.memos[i];
        const uint8_t memo = static_cast<uint8_t>(i);
        uint8_t foundMemo = 0;
        uint16_t foundChunk = 0;
        Entry* e = ChunkAtOrAfter(h, recordId, memo, 0, &foundMemo, &foundChunk);
        if (e != nullptr && foundMemo != memo) e = nullptr;
        MemoFill fill{};
        if (m.flags & kMemoBinary) {
            uint32_t total = 0;
            if (e == nullptr || foundChunk != 0 ||
                !BinaryMemoLength(e->payload(), e->payloadLength(), &total) ||
                ResizeBlob(m, total) != 0) {
                FreeBlob(m);
                continue;
            }
            fill = BeginBinaryFill(m.valueAddress, m.valueLength);
        } else {
            fill = BeginTextFill(m, OemTable(h));
        }
        while (e != nullptr && foundMemo == memo) {
            if (!AppendMemoChunk(fill, foundChunk, e->payload(), e->payloadLength())) break;
            if (foundChunk == 0xFFFF) break;
            e = ChunkAfter(h, recordId, e, &foundMemo, &foundChunk);
        }
        if (m.flags & kMemoBinary) {
            // Bytes a damaged value lacks read as zero rather than as the old value.
            if (fill.filled < fill.capacity) {
                std::memset(fill.destination + fill.filled, 0, fill.capacity - fill.filled);
            }
        } else {
            FinishMemoFill(fill);
        }
    }
}

int32_t ResizeBlob(MemoInfo& m, uint32_t bytes) {
    if (bytes == 0) {
        FreeBlob(m);
        return 0;
    }
    if (m.globalHandle == 0) {
        TesMemHandle block = Tes_GlobalAlloc(bytes);
        if (block == 0) return ZVL_ERR_NO_MEMORY;
        m.globalHandle = block;
    } else {
        Tes_GlobalUnlock(m.globalHandle);
        TesMemHandle block = Tes_GlobalReAlloc(m.globalHandle, bytes);
        if (block == 0) {
            m.valueAddress = Tes_GlobalLock(m.globalHandle);
            return ZVL_ERR_NO_MEMORY;
        }
        m.globalHandle = block;
    }
    m.valueLength = bytes;
    m.valueAddress = Tes_GlobalLock(m.globalHandle);
    return 0;
}

void FreeBlob(MemoInfo& m) {
    if (m.globalHandle != 0) {
        Tes_GlobalUnlock(m.globalHandle);
        Tes_GlobalFree(m.globalHandle);
    }
    m.globalHandle = 0;
    m.valueAddress = nullptr;
    m.valueLength = 0;
}

}  // namespace zvl
