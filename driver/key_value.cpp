// Encoding record fields into key bytes, and the blank-record test.
//
// Little-endian numbers become big-endian images. Signed integers then have
// their sign bit flipped, so negatives (sign set) fall below positives.
// Floats are sign-magnitude: a positive one gets its sign bit set, a
// negative one is complemented whole (which also clears its sign bit), so
// larger magnitudes of negatives come first. A packed decimal keeps its sign
// in the high half of its first byte; the half is cleared, the top bit set,
// and a negative value complemented like a float. Text is copied as the
// field's declared width, folded and mapped to collation weights by the
// runtime's tables, so that the key follows the runtime's text order.
#include "key_value.h"

#include <cstring>

#include "tsrun_text.h"

namespace zvl {
namespace {

void CopyReversed(const uint8_t* source, uint8_t* destination, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) destination[i] = source[n - 1 - i];
}

void FoldAndConvert(uint8_t* bytes, uint32_t n, ComponentCoding coding) {
    if (n == 0) return;
    if (coding.noCase) Tes_isflower(bytes, n);
    if (coding.oem) {
        Tes_isfoemconvert(bytes, n);
    } else {
        Tes_isfconvert(bytes, n);
    }
}

bool AllBytes(const uint8_t* p, uint32_t n, uint8_t value) {
    for (uint32_t i = 0; i < n; ++i) {
        if (p[i] != value) return false;
    }
    return true;
}

bool IsBlankComponent(const FieldInfo& field, const uint8_t* source) {
    const uint32_t n = field.size;
    switch (field.type) {
        case ZVL_TYPE_STRING:
        case ZVL_TYPE_GROUP:
            return AllBytes(source, n, ' ');
        case ZVL_TYPE_CSTRING:
        case ZVL_TYPE_PSTRING:
            return n == 0 || source[0] == 0;
        default:
            return AllBytes(source, n, 0);
    }
}

}  // namespace

uint32_t KeyValueLength(const KeyInfo& key) {
    uint32_t length = 0;
    for (uint32_t i = 0; i < key.componentCount; ++i) length += key.components[i].field->size;
    return length;
}

void EncodeComponent(const FieldInfo& field, ComponentCoding coding,
                     const uint8_t* source, uint8_t* destination) {
    const uint32_t n = field.size;
    if (n == 0) return;
    bool invert = coding.descending;
    switch (field.type) {
        case ZVL_TYPE_STRING:
            std::memcpy(destination, source, n);
            FoldAndConvert(destination, n, coding);
            break;
        case ZVL_TYPE_CSTRING: {
            // Everything after the first NUL reads as NUL, whatever the
            // buffer held there.
            uint32_t i = 0;
            for (; i < n && source[i] != 0; ++i) destination[i] = source[i];
            std::memset(destination + i, 0, n - i);
            FoldAndConvert(destination, n, coding);
            break;
        }
        case ZVL_TYPE_PSTRING: {
            // The length byte is not part of the key. A count beyond the
            // field (a damaged buffer) is cut to the field's text bytes.
            uint32_t count = source[0];
            if (count > n - 1) count = n - 1;
            std::memcpy(destination, source + 1, count);
            std::memset(destination + count, 0, n - count);
            FoldAndConvert(destination, n, coding);
            break;
        }
        case ZVL_TYPE_USHORT:
        case ZVL_TYPE_ULONG:
            CopyReversed(source, destination, n);
            break;
        case ZVL_TYPE_SHORT:
        case ZVL_TYPE_LONG:
            CopyReversed(source, destination, n);
            destination[0] ^= 0x80;
            break;
        case ZVL_TYPE_SREAL:
        case ZVL_TYPE_REAL:
            CopyReversed(source, destination, n);
            if (destination[0] & 0x80) {
                invert = !invert;
            } else {
                destination[0] |= 0x80;
            }
            break;
        case ZVL_TYPE_DECIMAL:
            std::memcpy(destination, source, n);
            if (destination[0] & 0xF0) {
                destination[0] &= 0x0F;
                invert = !invert;
            }
            destination[0] ^= 0x80;
            break;
        default:  // bytes, groups and the types stored only as overlays
            std::memcpy(destination, source, n);
            break;
    }
    if (invert) {
        for (uint32_t i = 0; i < n; ++i) destination[i] = static_cast<uint8_t>(255 - destination[i]);
    }
}

void EncodeKeyValue(const KeyInfo& key, uint8_t* destination, const void* record) {
    const auto* image = static_cast<const uint8_t*>(record);
    const bool oem = key.handle != nullptr && (key.handle->flags & kFlagOem) != 0;
    const bool noCase = (key.flags & kKeyNoCase) != 0;
    for (uint32_t i = 0; i < key.componentCount; ++i) {
        const KeyComponent& c = key.components[i];
        EncodeComponent(*c.field, {c.descending != 0, noCase, oem}, image + c.field->offset,
                        destination);
        destination += c.field->size;
    }
}

int IsBlankKey(const KeyInfo& key, const void* record) {
    if ((key.flags & kKeyExcludeBlank) == 0) return 0;
    const auto* image = static_cast<const uint8_t*>(record);
    for (uint32_t i = 0; i < key.componentCount; ++i) {
        const FieldInfo& f = *key.components[i].field;
        if (!IsBlankComponent(f, image + f.offset)) return 0;
    }
    return 1;
}

}  // namespace zvl
