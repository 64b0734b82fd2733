// The bytes of the entries a table keeps in its data file's tree.
//
// Every entry but a name entry starts with the 4-byte table id; the fifth
// byte tells the kind. Record numbers and table ids are 4-byte big-endian
// images drawn from the data file's id counter and kept as images; a
// program sees them as numbers (IdNumber / IdImage).
//
//   entry            key bytes                                       payload
//   name             FE, table name (upper case, no NUL)             table id
//   data             id, F3, record number                          record image
//   record count     id, F6, index byte (F3 table, else key number)  count u32 LE,
//                                                                    build-from u32 LE
//   key, unique      id, key number (0-239), key value               record number
//   key, duplicates  id, key number, key value, record number        none
//   definition       id, FA, chunk number u16 LE                     <= 512 bytes
//   memo chunk       id, FC, record number, memo number (u8),        <= 256 bytes, the first
//                    chunk number u16 BE                             binary chunk 4 + 256
//
// So a table's entries are contiguous: its key entries by key number, value
// and record number, then its records by number, then counts, definition
// and memo chunks (a record's chunks by memo, then chunk); name entries sort
// after every table, since no table id starts with FE or above.
//
// The writers fill caller buffers of the stated lengths, which is how the
// engine's entries are filled after NewEntry(keyLength, payloadLength).
//
// Contract
//   Job:     the byte layout of every entry kind the driver writes (ids,
//            names, counts, data, keys, memo chunks, definitions) and its
//            limits
//   Owns:    nothing: encoders write into the caller's buffers
//   Threads: pure functions, any thread
//   Codes:   CheckEntryLimits: 0 or the error of a key or record too long;
//            readers return false for damaged bytes
#ifndef ZVL_ENTRY_LAYOUT_H
#define ZVL_ENTRY_LAYOUT_H

#include <cstdint>

#include "table_handle.h"

namespace zvl {

constexpr uint8_t kKindData = 0xF3;
constexpr uint8_t kKindCount = 0xF6;
constexpr uint8_t kKindDefinition = 0xFA;
constexpr uint8_t kKindMemo = 0xFC;
constexpr uint8_t kNamePrefix = 0xFE;
constexpr uint8_t kTableCountIndex = kKindData;  // index byte of the table's own count

constexpr uint32_t kIdLength = 4;
constexpr uint32_t kDataKeyLength = 9;
constexpr uint32_t kCountKeyLength = 6;
constexpr uint32_t kCountPayloadLength = 8;
constexpr uint32_t kDefinitionKeyLength = 7;
constexpr uint32_t kDefinitionChunkSize = 512;
constexpr uint32_t kMemoKeyLength = 12;
constexpr uint32_t kMemoRecordPrefixLength = 9;  // id, FC, record number
constexpr uint32_t kMemoChunkSize = 256;

// The tree refuses an entry (key plus payload) of kEntryTotalLimit bytes or
// more, and a leaf holding a single entry above kLeafEntryLimit can never be
// split. Any key may also become a separator (a copy of the key alone) in
// the root, whose first separator is the empty key: the two must fit one
// page (13 + 9 + 9 + key <= 15094), else the root splits for ever, which
// the tree refuses as an internal error. Every entry the driver writes keeps
// to kLeafEntryLimit and every key to kSeparatorKeyLimit.
constexpr uint32_t kEntryTotalLimit = 15094;
constexpr uint32_t kLeafEntryLimit = 15076;
constexpr uint32_t kSeparatorKeyLimit = 15063;
// So: a record of at most 15067 bytes (its key is short); a unique key value
// of at most 15058 bytes (its key is 5 + value, its payload the record id),
// one that allows duplicates at most 15054 (its key is 9 + value).
constexpr uint32_t kMaxStoredRecordLength = kLeafEntryLimit - kDataKeyLength;
constexpr uint32_t kMaxUniqueKeyValue = kSeparatorKeyLimit - 5;
constexpr uint32_t kMaxDuplicateKeyValue = kSeparatorKeyLimit - 9;
static_assert(kMaxUniqueKeyValue + 9 <= kLeafEntryLimit, "a unique key's entry fits a leaf");
// A table name whose name entry fits.
constexpr uint32_t kMaxTableNameLength = kSeparatorKeyLimit - 1;

// Record numbers and table ids between their stored image and the number a
// program sees.
uint32_t IdNumber(const uint8_t image[4]);
void IdImage(uint32_t number, uint8_t image[4]);

// Entry kind of a table entry's key (its fifth byte), or -1 when the key is
// too short to have one.
int EntryKind(const uint8_t* key, uint32_t keyLength);
bool HasTableId(const uint8_t* key, uint32_t keyLength, const uint8_t tableId[4]);

// Name entry: key 1 + name length, payload the table id.
uint32_t NameKeyLength(const char* tableName);
void WriteNameKey(uint8_t* out, const char* tableName);

// Data entry key (9 bytes).
void WriteDataKey(uint8_t* out, const uint8_t tableId[4], const uint8_t recordId[4]);

// Record-count entry key (6 bytes) and payload (8 bytes).
void WriteCountKey(uint8_t* out, const uint8_t tableId[4], uint8_t indexByte);
struct RecordCount {
    uint32_t entries;
    uint32_t buildFrom;  // the lowest record number whose key entries are missing, 0 none
};
void WriteCountPayload(uint8_t* out, RecordCount count);
// False when the payload is not 8 bytes (a damaged entry).
bool ReadCountPayload(const uint8_t* payload, uint32_t length, RecordCount* count);
// The build-from number after recording that `number` needs building: the
// smaller non-zero number wins.
uint32_t MergeBuildFrom(uint32_t current, uint32_t number);

// Key entry of a key: the lengths, and the bytes. With a record the key
// value is encoded from it, without one it is left as it was; with a record
// number the trailing 4 bytes (payload or last key bytes) receive it.
uint32_t KeyEntryKeyLength(const KeyInfo& key);
uint32_t KeyEntryPayloadLength(const KeyInfo& key);
uint32_t KeyEntryTotalLength(const KeyInfo& key);
void WriteKeyEntry(uint8_t* out, const KeyInfo& key, const uint8_t tableId[4],
                   const void* record, const uint8_t* recordId);

// Definition chunk key (7 bytes).
void WriteDefinitionKey(uint8_t* out, const uint8_t tableId[4], uint16_t chunk);

// Memo chunk key (12 bytes) and the 9-byte prefix all chunks of a record
// share, from which they are found in order.
void WriteMemoKey(uint8_t* out, const uint8_t tableId[4], const uint8_t recordId[4],
                  uint8_t memoNumber, uint16_t chunk);
void WriteMemoRecordPrefix(uint8_t* out, const uint8_t tableId[4], const uint8_t recordId[4]);
// True when key is a memo chunk key of that record; gives its memo and chunk.
bool ReadMemoKey(const uint8_t* key, uint32_t keyLength, const uint8_t tableId[4],
                 const uint8_t recordId[4], uint8_t* memoNumber, uint16_t* chunk);

// Whether the handle's records and key entries can be stored at all:
// 0, or 47 when the data entry (9 + record length) or some key entry is
// beyond the limits above. Keys without components (runtime indexes) are
// checked when their components are given (KeyValueFits).
int32_t CheckEntryLimits(const TableHandle& handle);
bool KeyValueFits(uint32_t keyValueLength, bool duplicates);

}  // namespace zvl

#endif
