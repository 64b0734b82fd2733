// Key values: the bytes a record contributes to one key's entries.
//
// A key value is the concatenation of the key's components in declaration
// order, each exactly its field's size in bytes, encoded so that comparing
// two values as unsigned bytes (a shorter one first) gives the order of the
// field values: integers and floats as big-endian images with their sign
// arranged to sort, packed decimals with their sign folded in, text folded
// for case-insensitive keys and mapped to collation weights, descending
// components complemented. Encoding never fails and reads nothing outside
// the component fields, which BuildHandle has checked lie inside the record.
//
// Contract
//   Job:     encode a record's key components into the byte-ordered key value
//   Owns:    nothing: values are written into the caller's buffer
//   Threads: pure functions, any thread
//   Codes:   none: encoding never fails
#ifndef ZVL_KEY_VALUE_H
#define ZVL_KEY_VALUE_H

#include <cstdint>

#include "table_handle.h"

namespace zvl {

// Sum of the component sizes (0 for a key without components).
uint32_t KeyValueLength(const KeyInfo& key);

// How one component is encoded.
struct ComponentCoding {
    bool descending;  // complement the component's bytes
    bool noCase;      // fold text to lower case first
    bool oem;         // the table stores OEM text: code page 437 collation
};

// Encodes field's bytes at source (field.size bytes) into destination
// (field.size bytes).
void EncodeComponent(const FieldInfo& field, ComponentCoding coding,
                     const uint8_t* source, uint8_t* destination);

// Writes the key value of the record image into destination, which holds
// KeyValueLength(key) bytes. The OEM choice comes from the key's handle.
void EncodeKeyValue(const KeyInfo& key, uint8_t* destination, const void* record);

// 1 when the key leaves this record out: the key excludes blank entries and
// every component is blank (text and groups all spaces; NUL-terminated and
// length-prefixed text empty; anything else all zero bytes). Otherwise 0.
int IsBlankKey(const KeyInfo& key, const void* record);

}  // namespace zvl

#endif
