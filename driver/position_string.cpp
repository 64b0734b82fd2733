// Building and reading position strings (layout in position_string.h).
#include "position_string.h"

#include <cstring>

#include "key_value.h"

namespace zvl {

// A position is four record-number bytes, followed by the encoded key value when there is a key. A
// 12-byte key value therefore gives 16, and ReadPosition takes its minimum length from this same
// sum.
uint32_t PositionLength(const KeyInfo* key) {
    return 4 + (key == nullptr ? 0 : KeyValueLength(*key));
}

void WritePosition(uint8_t* out, const uint8_t recordId[4], const KeyInfo* key,
                   const void* savedRecord) {
    std::memcpy(out, recordId, 4);
    if (key != nullptr) EncodeKeyValue(*key, out + 4, savedRecord);
}

int32_t ReadPosition(const void* text, uint32_t length, const KeyInfo* key,
                     ParsedPosition* out) {
    const uint32_t needed = PositionLength(key);
    if (text == nullptr || length < needed) return ZVL_ERR_RECORD_NOT_FOUND;
    const auto* bytes = static_cast<const uint8_t*>(text);
    std::memcpy(out->recordId, bytes, 4);
    // Points into the caller's text without copying, so it is usable only while that text lives.
    out->keyValue = key == nullptr ? nullptr : bytes + 4;
    out->keyValueLength = needed - 4;
    return 0;
}

}  // namespace zvl
