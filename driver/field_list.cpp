// The field list stream and how it becomes FieldInfo descriptors.
//
// Stream layout (all numbers little-endian u32):
//
//   stream := 0x16 list
//   list   := entry* 0x00
//   entry  := 0x18 offset:u32 name:NUL-terminated (0x17 dimension:u32)* type data
//   data   := (types 1-9, 13, 14) nothing
//           | (types 10, 11)      byteSize:u8 decimalPlaces:u8
//           | (types 18, 19, 20)  length:u32 picture:NUL-terminated
//           | (type 22, a group)  list   -- member offsets relative to the group
//
// An entry overlays earlier storage when its offset is not above the largest
// offset seen in its list while that list already has a non-zero size; the
// size of a list counts only entries that do not overlay within it. Every
// member of an overlaying group is an overlay too. Types the driver does not store and the
// size limits are tolerated in overlays, since nothing is stored through them.
//
// The stream is the program's static data and carries no length of its own;
// the reader trusts its terminators but checks every number it reads.
#include "field_list.h"

#include <cstring>

#include "heap.h"

namespace zvl {
namespace {

struct Reader {
    const uint8_t* at;
    FieldInfo* out;      // null while counting
    uint32_t capacity;   // entries in out
    uint32_t next;       // index of the next entry
};

uint32_t ReadU32(Reader& r) {
    uint32_t v;
    std::memcpy(&v, r.at, 4);
    r.at += 4;
    return v;
}

const char* ReadCString(Reader& r) {
    const char* s = reinterpret_cast<const char*>(r.at);
    r.at += std::strlen(s) + 1;
    return s;
}

// Element size of a scalar type; 0 for a type code the stream cannot hold.
uint32_t ScalarSize(uint8_t type) {
    switch (type) {
        case 1: return 1;
        case 2: case 3: return 2;
        case 4: case 5: case 6: case 7: case 8: case 13: return 4;
        case 9: case 14: return 8;
        default: return 0;
    }
}

bool IsUnstored(uint8_t type) {
    return type == 4 || type == 5 || type == 11 || type == 13 || type == 14;
}

int32_t ReadList(Reader& r, uint64_t base, bool inheritedOverlay, uint64_t* listSize);

// Reads one entry (the 0x18 already consumed) and adds it to the list's
// running size and largest offset.
int32_t ReadEntry(Reader& r, uint64_t base, bool inheritedOverlay,
                  uint64_t* running, uint64_t* largest) {
    const uint64_t offset = base + ReadU32(r);
    if (offset > UINT32_MAX) return ZVL_ERR_FIELD_LIST;
    const char* name = ReadCString(r);
    uint32_t dimensions = 0;
    uint64_t count = 1;
    while (*r.at == ZVL_FL_DIMENSION) {
        ++r.at;
        uint64_t d = ReadU32(r);
        ++dimensions;
        count *= d;
        if (count > UINT32_MAX) count = uint64_t(UINT32_MAX) + 1;  // caught below
    }
    const uint8_t type = *r.at++;
    // Within its own list an entry overlays by its offset; a member of an
    // overlaying group overlays as well, but still counts towards its group's
    // size, which is what the group's storage would be.
    const bool ownOverlay = offset <= *largest && *running != 0;
    const bool overlay = inheritedOverlay || ownOverlay;
    const uint32_t index = r.next++;

    uint8_t decimalPlaces = 0, byteSize = 0;
    uint32_t declaredLength = 0;
    const char* picture = nullptr;
    uint64_t elementSize = 0;
    int32_t error = 0;
    if (type == 10 || type == 11) {
        uint8_t size = *r.at++;
        uint8_t places = *r.at++;
        elementSize = size;
        if (type == 10) { byteSize = size; decimalPlaces = places; }
    } else if (type == 18 || type == 19 || type == 20) {
        declaredLength = ReadU32(r);
        picture = ReadCString(r);
        elementSize = declaredLength;
        if (declaredLength > kMaxTextLength && !overlay) error = ZVL_ERR_INVALID_DECLARATION;
    } else if (type == ZVL_TYPE_GROUP) {
        error = ReadList(r, offset, overlay, &elementSize);
    } else {
        elementSize = ScalarSize(type);
        if (elementSize == 0) return ZVL_ERR_UNSUPPORTED_TYPE;
    }
    if (error == 0 && IsUnstored(type) && !overlay) error = ZVL_ERR_UNSUPPORTED_TYPE;
    if (error == 0 && dimensions > kMaxDimensions && !overlay) error = ZVL_ERR_INVALID_DECLARATION;
    const uint64_t size = elementSize * count;
    if (error == 0 && size > UINT32_MAX) error = ZVL_ERR_INVALID_DECLARATION;

    if (r.out != nullptr && index < r.capacity) {
        FieldInfo& f = r.out[index];
        f.type = type;
        f.offset = static_cast<uint32_t>(offset);
        f.elementCount = static_cast<uint32_t>(count);
        f.size = static_cast<uint32_t>(size);
        f.overlay = overlay ? 1 : 0;
        f.index = index;
        f.decimalPlaces = decimalPlaces;
        f.byteSize = byteSize;
        f.declaredLength = declaredLength;
        f.name = CopyCountedString(name, static_cast<uint32_t>(std::strlen(name)));
        if (f.name == nullptr && error == 0) error = ZVL_ERR_NO_MEMORY;
        if (picture != nullptr) {
            f.picture = CopyCountedString(picture, static_cast<uint32_t>(std::strlen(picture)));
            if (f.picture == nullptr && error == 0) error = ZVL_ERR_NO_MEMORY;
        }
    }
    if (!ownOverlay) *running += size;
    if (offset > *largest) *largest = offset;
    return error;
}

int32_t ReadList(Reader& r, uint64_t base, bool inheritedOverlay, uint64_t* listSize) {
    uint64_t running = 0, largest = 0;
    for (;;) {
        const uint8_t b = *r.at++;
        if (b == ZVL_FL_END) break;
        if (b != ZVL_FL_ENTRY) return ZVL_ERR_FIELD_LIST;
        int32_t error = ReadEntry(r, base, inheritedOverlay, &running, &largest);
        if (error != 0) return error;
    }
    *listSize = running;
    return 0;
}

int32_t ReadStream(const uint8_t* stream, Reader& r) {
    if (stream == nullptr || stream[0] != ZVL_FL_GROUP_START) return ZVL_ERR_FIELD_LIST;
    r.at = stream + 1;
    uint64_t size = 0;
    return ReadList(r, 0, false, &size);
}

}  // namespace

int32_t ReadFieldList(const uint8_t* stream, TableHandle& handle) {
    Reader counting{nullptr, nullptr, 0, 0};
    int32_t error = ReadStream(stream, counting);
    if (error != 0) return error;
    if (counting.next == 0) return 0;
    handle.fields = static_cast<FieldInfo*>(AllocZeroed(counting.next, sizeof(FieldInfo)));
    if (handle.fields == nullptr) return ZVL_ERR_NO_MEMORY;
    handle.fieldCount = counting.next;
    Reader filling{nullptr, handle.fields, handle.fieldCount, 0};
    return ReadStream(stream, filling);
}

}  // namespace zvl
