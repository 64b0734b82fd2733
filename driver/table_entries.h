// The glue between a table's descriptors and the entries of its data file:
// building key, name, count and data entries, reading and changing record
// counts and build-from numbers, dropping a table's entries, and the memo
// chunks of one record (add, store, drop, load).
//
// Every routine runs inside the data file's access bracket (the engine opens
// it on the first tree operation) and assumes the handle is attached to a
// file that opened without error. Entries returned by finds belong to the
// cache until the next engine call; the routines here copy what they keep.
//
// Contract
//   Job:     build and change a table's entries in its data file: keys,
//            names, counts, data, build-from numbers and memo chunks
//   Owns:    entries built here until inserted (then the tree's); finds
//            return the cache's
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock, inside the data file's access bracket
//   Codes:   0, 8 memory, or the engine's error; checks return the driver's
//            error for values that do not fit
#ifndef ZVL_TABLE_ENTRIES_H
#define ZVL_TABLE_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine.h"
#include "entry_layout.h"
#include "table_handle.h"

namespace zvl {

// A key-only search entry holding the given bytes.
EntryPtr SearchEntry(const uint8_t* key, uint32_t keyLength);

// A key-only search entry of a short key (a data or memo key) built where it
// stands, for the lookups a read makes per record: no allocation. It is
// never a tree's.
template <size_t N>
class LocalSearchKey {
public:
    explicit LocalSearchKey(const uint8_t (&key)[N]) {
        Entry* e = new (storage_) Entry{};
        e->totalLength = static_cast<uint16_t>(N);
        e->keyLength = static_cast<uint16_t>(N);
        std::memcpy(e->bytes(), key, N);
    }
    const Entry* get() const { return reinterpret_cast<const Entry*>(storage_); }

private:
    alignas(Entry) uint8_t storage_[sizeof(Entry) + N];
};

// The trailing record number of a key entry (both key forms end with it).
const uint8_t* KeyEntryRecordId(const Entry* e);

// The key entry of a record (record may be null: value left zero) with the
// record number image recordId (null: zero).
EntryPtr MakeKeyEntry(const TableHandle& h, const KeyInfo& key, const void* record,
                      const uint8_t* recordId);
// The name entry of a table, payload (the table id) zero.
EntryPtr MakeNameEntry(const char* tableName);
// The data entry of a record: stored image of record under recordId.
EntryPtr MakeDataEntry(const TableHandle& h, const void* record, const uint8_t recordId[4]);
// Search key of the data entry of recordId.
EntryPtr DataSearchEntry(const TableHandle& h, const uint8_t recordId[4]);

// FindEntry in the handle's data file starting from its leaf hints
// (table_handle.h): kDataLeaf for records by number (the two leaves found
// last: a key order often interleaves two runs of record numbers), kMemoLeaf
// for memo chunks. The hints are made on first use; without memory for them
// the find descends from the root. Same result as FindEntry either way.
constexpr int kDataLeaf = 0, kMemoLeaf = 1, kOlderDataLeaf = 2, kLeafHints = 3;
Entry* FindNearLast(TableHandle& h, const Entry* key, int which);

// Whether an entry found in the tree still belongs to the table and index
// that prefix (table id and fifth byte) names.
bool SameIndex(const Entry* e, const uint8_t* prefix);

// Record counts (index byte kTableCountIndex for the table, else a key's
// number). Read: false when the entry is missing or damaged.
bool ReadRecordCount(TableHandle& h, uint8_t indexByte, RecordCount* count);
// Adds delta to the count. False when the count entry is missing.
bool AdjustCount(TableHandle& h, uint8_t indexByte, int32_t delta);
// Records that `number` needs building in the key: the lower non-zero
// number wins. Returns the resulting build-from number (0: entry missing).
uint32_t LowerBuildFrom(TableHandle& h, uint8_t keyNumber, uint32_t number);
// Inserts a fresh count entry (zero count, no build-from); its cursor, if
// the handle has one, then stands on it.
void InsertCountEntry(TableHandle& h, uint8_t indexByte);
// Puts the data cursor and every key's cursor on their count entries.
void PlaceCountCursors(TableHandle& h);

// Deletes every entry whose key begins with the table id.
void DropTableEntries(DataFile* f, const uint8_t tableId[4]);

// Memo chunks of one record. AddMemos and StoreMemos return 0, or
// kMemoTooLarge when a value cannot be numbered in chunks; the check runs
// before anything is written (CheckMemoValues).
constexpr int32_t kMemoTooLarge = 90;
int32_t CheckMemoValues(const TableHandle& h);
void AddMemos(TableHandle& h, const uint8_t recordId[4]);
void StoreMemos(TableHandle& h, const uint8_t recordId[4]);
void DropMemos(TableHandle& h, const uint8_t recordId[4]);
void LoadMemos(TableHandle& h, const uint8_t recordId[4]);

// BLOB values of binary memos (C-heap blocks through the runtime's movable
// block service). ResizeBlob: 0, or 8 when memory cannot be had (the value
// is then left as it was).
int32_t ResizeBlob(MemoInfo& memo, uint32_t bytes);
void FreeBlob(MemoInfo& memo);

}  // namespace zvl

#endif
