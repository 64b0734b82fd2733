// Writers and readers of the entry bytes laid out in entry_layout.h.
#include "entry_layout.h"

#include <cstring>

#include "key_value.h"

namespace zvl {
namespace {

// Shifts fix the order as low byte first whatever the host's: 258 is stored as 02 01 00 00.
void PutU32LE(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32LE(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutTableKind(uint8_t* out, const uint8_t tableId[4], uint8_t kind) {
    std::memcpy(out, tableId, kIdLength);
    out[4] = kind;
}

}  // namespace

// High byte first, so comparing two images byte by byte gives the same order as comparing their
// numbers: 00 00 01 02 is 258 and sorts after 00 00 00 FF, 255.
uint32_t IdNumber(const uint8_t image[4]) {
    return uint32_t(image[0]) << 24 | uint32_t(image[1]) << 16 | uint32_t(image[2]) << 8 |
           uint32_t(image[3]);
}

void IdImage(uint32_t number, uint8_t image[4]) {
    for (int i = 0; i < 4; ++i) image[i] = static_cast<uint8_t>(number >> (8 * (3 - i)));
}

// The -1 lies outside the byte range, so it cannot be mistaken for a kind. The first byte is not
// looked at: for a name entry the result would be a character of the name.
int EntryKind(const uint8_t* key, uint32_t keyLength) {
    return keyLength > kIdLength ? key[4] : -1;
}

bool HasTableId(const uint8_t* key, uint32_t keyLength, const uint8_t tableId[4]) {
    return keyLength >= kIdLength && std::memcmp(key, tableId, kIdLength) == 0;
}

uint32_t NameKeyLength(const char* tableName) {
    return 1 + static_cast<uint32_t>(std::strlen(tableName));
}

// The terminator is not written; out must hold NameKeyLength bytes.
void WriteNameKey(uint8_t* out, const char* tableName) {
    out[0] = kNamePrefix;
    std::memcpy(out + 1, tableName, std::strlen(tableName));
}

void WriteDataKey(uint8_t* out, const uint8_t tableId[4], const uint8_t recordId[4]) {
    PutTableKind(out, tableId, kKindData);
    std::memcpy(out + 5, recordId, kIdLength);
}

void WriteCountKey(uint8_t* out, const uint8_t tableId[4], uint8_t indexByte) {
    PutTableKind(out, tableId, kKindCount);
    out[5] = indexByte;
}

void WriteCountPayload(uint8_t* out, RecordCount count) {
    PutU32LE(out, count.entries);
    PutU32LE(out + 4, count.buildFrom);
}

// On a wrong length count is left untouched.
bool ReadCountPayload(const uint8_t* payload, uint32_t length, RecordCount* count) {
    if (length != kCountPayloadLength) return false;
    count->entries = GetU32LE(payload);
    count->buildFrom = GetU32LE(payload + 4);
    return true;
}

// Zero means nothing is missing, so a plain minimum would lose a pending number: 0 and 7 give 7, 7
// and 0 keep 7, 7 and 5 give 5.
uint32_t MergeBuildFrom(uint32_t current, uint32_t number) {
    if (number == 0) return current;
    if (current == 0 || number < current) return number;
    return current;
}

// With duplicates the record number is part of the key, which keeps entries of equal value
// distinct. A 10-byte value gives a 19-byte key and no payload, or a 15-byte key and a 4-byte
// payload when unique.
uint32_t KeyEntryKeyLength(const KeyInfo& key) {
    const uint32_t base = 5 + KeyValueLength(key);
    return (key.flags & kKeyDuplicates) ? base + 4 : base;
}

uint32_t KeyEntryPayloadLength(const KeyInfo& key) {
    return (key.flags & kKeyDuplicates) ? 0 : 4;
}

// The same for both forms, since the record number only moves between key and payload.
uint32_t KeyEntryTotalLength(const KeyInfo& key) {
    return 9 + KeyValueLength(key);
}

// Treats key and payload as one contiguous buffer: the record number lands right after the value,
// which is the key's tail with duplicates and the payload otherwise. With a record number, out
// needs KeyEntryTotalLength bytes.
void WriteKeyEntry(uint8_t* out, const KeyInfo& key, const uint8_t tableId[4],
                   const void* record, const uint8_t* recordId) {
    // The key number serves as the kind byte, so it must stay below kKindData or the entry would
    // pass for another kind.
    PutTableKind(out, tableId, static_cast<uint8_t>(key.keyNumber));
    const uint32_t valueLength = KeyValueLength(key);
    if (record != nullptr) EncodeKeyValue(key, out + 5, record);
    if (recordId != nullptr) std::memcpy(out + 5 + valueLength, recordId, kIdLength);
}

void WriteDefinitionKey(uint8_t* out, const uint8_t tableId[4], uint16_t chunk) {
    PutTableKind(out, tableId, kKindDefinition);
    out[5] = static_cast<uint8_t>(chunk);
    out[6] = static_cast<uint8_t>(chunk >> 8);
}

void WriteMemoRecordPrefix(uint8_t* out, const uint8_t tableId[4], const uint8_t recordId[4]) {
    PutTableKind(out, tableId, kKindMemo);
    std::memcpy(out + 5, recordId, kIdLength);
}

void WriteMemoKey(uint8_t* out, const uint8_t tableId[4], const uint8_t recordId[4],
                  uint8_t memoNumber, uint16_t chunk) {
    WriteMemoRecordPrefix(out, tableId, recordId);
    // High byte first, unlike the definition's chunk number, so that chunks sort in order: 255 is
    // 00 FF and 256 is 01 00.
    out[9] = memoNumber;
    out[10] = static_cast<uint8_t>(chunk >> 8);
    out[11] = static_cast<uint8_t>(chunk);
}

bool ReadMemoKey(const uint8_t* key, uint32_t keyLength, const uint8_t tableId[4],
                 const uint8_t recordId[4], uint8_t* memoNumber, uint16_t* chunk) {
    // The length is tested first because the later tests read fixed offsets. The outputs are
    // written only when everything matches.
    if (keyLength != kMemoKeyLength || !HasTableId(key, keyLength, tableId) ||
        key[4] != kKindMemo || std::memcmp(key + 5, recordId, kIdLength) != 0) {
        return false;
    }
    *memoNumber = key[9];
    *chunk = static_cast<uint16_t>(key[10] << 8 | key[11]);
    return true;
}

bool KeyValueFits(uint32_t keyValueLength, bool duplicates) {
    return keyValueLength <= (duplicates ? kMaxDuplicateKeyValue : kMaxUniqueKeyValue);
}

int32_t CheckEntryLimits(const TableHandle& handle) {
    if (handle.recordLength > kMaxStoredRecordLength) return ZVL_ERR_INVALID_DECLARATION;
    for (uint32_t i = 0; i < handle.keyCount; ++i) {
        const KeyInfo& k = handle.keys[i];
        // Components come from fields inside the record, but overlays may
        // repeat storage, so a key can still be longer than the record.
        uint64_t length = 0;
        // Summed in 64 bits and compared with UINT32_MAX before narrowing, so a huge total cannot
        // wrap to a small length that fits. A key without components sums to 0 and passes.
        for (uint32_t c = 0; c < k.componentCount; ++c) length += k.components[c].field->size;
        if (length > UINT32_MAX ||
            !KeyValueFits(static_cast<uint32_t>(length), (k.flags & kKeyDuplicates) != 0)) {
            return ZVL_ERR_INVALID_DECLARATION;
        }
    }
    return 0;
}

}  // namespace zvl
