// A record as it is stored: the payload of its data entry.
//
// The payload is the record buffer's recordLength bytes; an OEM table
// keeps its text fields in the OEM set, converted on the way in and out as
// the field list describes them. Reading checks the payload's length, since
// it comes from the file.
//
// Contract
//   Job:     a record buffer as the payload of its data entry, with OEM text
//            fields converted
//   Owns:    nothing: the caller's buffers
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock
//   Codes:   LoadRecordImage false for a payload of the wrong length
#ifndef ZVL_RECORD_IMAGE_H
#define ZVL_RECORD_IMAGE_H

#include <cstdint>

#include "table_handle.h"

namespace zvl {

// Writes the stored form of the record at `record` (recordLength bytes)
// into payload (recordLength bytes).
void StoreRecordImage(const TableHandle& handle, const void* record, uint8_t* payload);

// Fills `record` (recordLength bytes) from a stored payload. False, and the
// record untouched, when the payload is not recordLength bytes long.
bool LoadRecordImage(const TableHandle& handle, const uint8_t* payload, uint32_t length,
                     void* record);

}  // namespace zvl

#endif
