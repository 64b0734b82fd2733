// Record images between the record buffer and the data entry's payload.
#include "record_image.h"

#include <cstring>

#include "tsrun_text.h"

namespace zvl {

// Copies the whole record first and then converts text fields in place in the destination, so the
// source keeps its own character set. Conversion needs both the OEM flag and a declaration block
// to supply the field list.
void StoreRecordImage(const TableHandle& handle, const void* record, uint8_t* payload) {
    if (handle.recordLength == 0) return;
    std::memcpy(payload, record, handle.recordLength);
    if ((handle.flags & kFlagOem) && handle.block != nullptr) {
        Tes_ANSITOOEMdesc(payload, handle.recordLength, handle.block->fieldList);
    }
}

bool LoadRecordImage(const TableHandle& handle, const uint8_t* payload, uint32_t length,
                     void* record) {
    if (length != handle.recordLength) return false;
    // Succeeds before either pointer is used.
    if (length == 0) return true;
    std::memcpy(record, payload, length);
    if ((handle.flags & kFlagOem) && handle.block != nullptr) {
        Tes_OEMTOANSIdesc(record, handle.recordLength, handle.block->fieldList);
    }
    return true;
}

}  // namespace zvl
