// Writing and checking the stored table definition.
//
// Stream layout. Numbers are u16 little-endian holding the low 16 bits of
// the value unless marked u8. A string item is a non-empty string's bytes
// and a NUL, "00 00" for an empty string, "00 01" for an absent one.
//
//   width     meaning                                            on a difference
//   header
//     2       version: 2 when some memo is binary, else 1         structural
//     2       record length                                       structural
//     2       field count                                         structural
//     2       memo count                                          structural
//     2       key count                                           structural
//   per field, in field list order
//     1       type (u8)                                           structural
//     2       offset in the record                                structural
//     str     name                                                tolerated
//     2       element count                                       structural
//     2       size                                                structural
//     2       overlay flag                                        structural
//     2       index in the field list                             structural
//     1, 1    types 10, 11: decimal places, byte size (u8)        tolerated
//     2, str  types 18, 19, 20: declared length, picture          tolerated
//   per memo, in declaration order
//     str     external name                                       tolerated
//     str     label                                               tolerated
//     2       size                                                tolerated
//     2       flags                                               tolerated
//   per key, in declaration order
//     str     external name                                       tolerated
//     str     label                                               tolerated
//     1       flags (u8)                                          structural
//     2       component count                                     structural
//     per component: 2 field index, 2 descending flag             structural
//
// One serializer walks this layout in three modes: measuring, writing, and
// comparing with a stored stream. A comparison stops at the first structural
// difference, so the declaration and the stream always describe the same
// shape while they are walked together.
#include "definition.h"

#include <cstdlib>
#include <cstring>

#include "entry_layout.h"
#include "heap.h"

namespace zvl {
namespace {

enum class Mode { kMeasure, kWrite, kCompare };
enum class Difference { kStructural, kTolerated };

constexpr uint32_t kMaxDefinitionLength = 65536u * kDefinitionChunkSize;

class Serializer {
public:
    Serializer(Mode mode, uint8_t* out) : mode_(mode), out_(out) {}
    Serializer(const uint8_t* in, uint64_t length) : mode_(Mode::kCompare), in_(in), inLength_(length) {}

    bool stopped() const { return result_ == 2; }
    int32_t result() const { return result_; }
    uint64_t length() const { return position_; }

    void U8(uint32_t value, Difference d) { Number(value & 0xFF, 1, d); }
    void U16(uint32_t value, Difference d) { Number(value & 0xFFFF, 2, d); }

    void String(const char* s) {
        if (stopped()) return;
        const bool absent = s == nullptr;
        const size_t n = absent ? 0 : std::strlen(s);
        if (mode_ != Mode::kCompare) {
            if (n == 0) {
                Put(0);
                Put(absent ? 1 : 0);
            } else {
                for (size_t i = 0; i <= n; ++i) Put(static_cast<uint8_t>(s[i]));
            }
            return;
        }
        // Compare: read one item, then tell whether it is the same string.
        if (!Has(2)) return Damaged();
        const uint8_t* at = in_ + position_;
        if (at[0] == 0) {
            if (at[1] > 1) return Damaged();
            position_ += 2;
            const bool storedAbsent = at[1] == 1;
            if (storedAbsent != absent || n != 0) result_ |= 1;
            return;
        }
        const void* end = std::memchr(at, 0, inLength_ - position_);
        if (end == nullptr) return Damaged();
        const size_t storedLength = static_cast<const uint8_t*>(end) - at;
        position_ += storedLength + 1;
        if (absent || storedLength != n || std::memcmp(at, s, n) != 0) result_ |= 1;
    }

private:
    void Number(uint32_t value, uint32_t width, Difference d) {
        if (stopped()) return;
        if (mode_ != Mode::kCompare) {
            for (uint32_t i = 0; i < width; ++i) Put(static_cast<uint8_t>(value >> (8 * i)));
            return;
        }
        if (!Has(width)) return Damaged();
        uint32_t stored = 0;
        for (uint32_t i = 0; i < width; ++i) stored |= uint32_t(in_[position_ + i]) << (8 * i);
        position_ += width;
        if (stored == value) return;
        if (d == Difference::kStructural) {
            result_ = 2;
        } else {
            result_ |= 1;
        }
    }
    void Put(uint8_t b) {
        if (mode_ == Mode::kWrite) out_[position_] = b;
        ++position_;
    }
    bool Has(uint64_t n) const { return inLength_ - position_ >= n; }
    void Damaged() { result_ = 2; }

    Mode mode_;
    uint8_t* out_ = nullptr;
    const uint8_t* in_ = nullptr;
    uint64_t inLength_ = 0;
    uint64_t position_ = 0;
    int32_t result_ = 0;
};

uint32_t Version(const TableHandle& h) {
    for (uint32_t i = 0; i < h.memoCount; ++i) {
        if (h.memos[i].flags & kMemoBinary) return 2;
    }
    return 1;
}

void Walk(const TableHandle& h, Serializer& s) {
    constexpr auto kS = Difference::kStructural;
    constexpr auto kT = Difference::kTolerated;
    s.U16(Version(h), kS);
    s.U16(h.recordLength, kS);
    s.U16(h.fieldCount, kS);
    s.U16(h.memoCount, kS);
    s.U16(h.keyCount, kS);
    for (uint32_t i = 0; i < h.fieldCount && !s.stopped(); ++i) {
        const FieldInfo& f = h.fields[i];
        s.U8(f.type, kS);
        s.U16(f.offset, kS);
        s.String(f.name);
        s.U16(f.elementCount, kS);
        s.U16(f.size, kS);
        s.U16(f.overlay, kS);
        s.U16(f.index, kS);
        if (f.type == 10 || f.type == 11) {
            s.U8(f.decimalPlaces, kT);
            s.U8(f.byteSize, kT);
        } else if (f.type == 18 || f.type == 19 || f.type == 20) {
            s.U16(f.declaredLength, kT);
            s.String(f.picture);
        }
    }
    for (uint32_t i = 0; i < h.memoCount && !s.stopped(); ++i) {
        const MemoInfo& m = h.memos[i];
        s.String(m.name);
        s.String(m.label);
        s.U16(m.size, kT);
        s.U16(m.flags, kT);
    }
    for (uint32_t i = 0; i < h.keyCount && !s.stopped(); ++i) {
        const KeyInfo& k = h.keys[i];
        s.String(k.name);
        s.String(k.label);
        s.U8(k.flags, kS);
        s.U16(k.componentCount, kS);
        for (uint32_t c = 0; c < k.componentCount && !s.stopped(); ++c) {
            s.U16(k.components[c].field->index, kS);
            s.U16(k.components[c].descending, kS);
        }
    }
}

}  // namespace

DefinitionBytes::~DefinitionBytes() { std::free(bytes_); }

uint32_t DefinitionBytes::ChunkCount() const {
    return (length_ + kDefinitionChunkSize - 1) / kDefinitionChunkSize;
}

void DefinitionBytes::Chunk(uint32_t chunk, const uint8_t** bytes, uint32_t* length) const {
    const uint64_t start = uint64_t(chunk) * kDefinitionChunkSize;
    if (start >= length_) {
        *bytes = nullptr;
        *length = 0;
        return;
    }
    const uint64_t rest = length_ - start;
    *bytes = bytes_ + start;
    *length = rest < kDefinitionChunkSize ? static_cast<uint32_t>(rest) : kDefinitionChunkSize;
}

int32_t DefinitionBytes::AppendChunk(const uint8_t* bytes, uint32_t length) {
    if (length > kDefinitionChunkSize || (shortChunkSeen_ && length > 0) ||
        uint64_t(length_) + length > kMaxDefinitionLength) {
        return ZVL_ERR_INVALID_DECLARATION;
    }
    if (length < kDefinitionChunkSize) shortChunkSeen_ = true;
    if (length == 0) return 0;
    auto* grown = static_cast<uint8_t*>(std::realloc(bytes_, length_ + length));
    if (grown == nullptr) return ZVL_ERR_NO_MEMORY;
    bytes_ = grown;
    std::memcpy(bytes_ + length_, bytes, length);
    length_ += length;
    return 0;
}

int32_t WriteDefinition(const TableHandle& handle, DefinitionBytes* out) {
    if (handle.fieldCount > 0xFFFF) return ZVL_ERR_INVALID_DECLARATION;
    Serializer measure(Mode::kMeasure, nullptr);
    Walk(handle, measure);
    if (measure.length() > kMaxDefinitionLength) return ZVL_ERR_INVALID_DECLARATION;
    const auto length = static_cast<uint32_t>(measure.length());
    auto* bytes = static_cast<uint8_t*>(AllocZeroed(length, 1));
    if (bytes == nullptr) return ZVL_ERR_NO_MEMORY;
    Serializer write(Mode::kWrite, bytes);
    Walk(handle, write);
    std::free(out->bytes_);
    out->bytes_ = bytes;
    out->length_ = length;
    out->shortChunkSeen_ = length % kDefinitionChunkSize != 0;
    return 0;
}

int32_t CheckDefinition(const TableHandle& handle, const uint8_t* stored, uint32_t length) {
    Serializer compare(stored, stored == nullptr ? 0 : length);
    Walk(handle, compare);
    return compare.result();
}

}  // namespace zvl
