// Reader of the runtime's field list stream: the byte description of a
// FILE's record from which the handle's FieldInfo array is built.
//
// Contract
//   Job:     read the runtime's field list stream of a FILE into the handle's
//            field descriptors
//   Owns:    the FieldInfo array it allocates, handed to the handle
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock
//   Codes:   0, 8 memory, 47 a stream that does not describe a record
#ifndef ZVL_FIELD_LIST_H
#define ZVL_FIELD_LIST_H

#include <cstdint>

#include "table_handle.h"

namespace zvl {

// Reads the stream twice, first counting its entries, then filling a freshly
// allocated FieldInfo array that it stores in the handle (fields and
// fieldCount; no array for an empty list). Returns 0, 8 (memory), 47 (a
// limit), 75 (malformed stream) or 79 (a type the driver does not store).
// On failure the handle may hold a partly filled array; DiscardHandle frees it.
int32_t ReadFieldList(const uint8_t* stream, TableHandle& handle);

}  // namespace zvl

#endif
