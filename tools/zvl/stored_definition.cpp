// Decoding a stored table definition stream into a TableSchema.
//
// Stream (numbers u16 little-endian unless u8; a string is its bytes and a
// NUL, "00 00" when empty, "00 01" when absent):
//   version, record length, field count, memo count, key count
//   per field:  type u8, offset, name, element count, size, overlay, index,
//               then decimals u8 and byte size u8 (types 10, 11) or
//               declared length and picture (types 18, 19, 20)
//   per memo:   name, label, size, flags
//   per key:    name, label, flags u8, component count,
//               per component: field index, descending flag
#include "stored_definition.h"

#include <cstring>

#include "table_handle.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

class Reader {
public:
    Reader(const uint8_t* p, uint32_t n) : p_(p), n_(n) {}

    bool U8(uint32_t& v) {
        if (n_ - at_ < 1) return Short();
        v = p_[at_++];
        return true;
    }
    bool U16(uint32_t& v) {
        if (n_ - at_ < 2) return Short();
        v = uint32_t(p_[at_]) | uint32_t(p_[at_ + 1]) << 8;
        at_ += 2;
        return true;
    }
    bool String(std::string& s) {
        if (n_ - at_ < 2) return Short();
        if (p_[at_] == 0) {
            if (p_[at_ + 1] > 1) return Bad("a string item is malformed");
            at_ += 2;
            s.clear();
            return true;
        }
        const void* end = std::memchr(p_ + at_, 0, n_ - at_);
        if (end == nullptr) return Short();
        const uint32_t len = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (p_ + at_));
        s.assign(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len + 1;
        return true;
    }
    bool Bad(const std::string& what) {
        if (error_.empty()) error_ = "the stored definition is damaged: " + what;
        return false;
    }
    const std::string& error() const { return error_; }

private:
    bool Short() { return Bad("it ends early"); }

    const uint8_t* p_;
    uint32_t n_;
    uint32_t at_ = 0;
    std::string error_;
};

bool IsText(uint32_t t) { return t == ZVL_TYPE_STRING || t == ZVL_TYPE_CSTRING || t == ZVL_TYPE_PSTRING; }

}  // namespace

bool SchemaFromDefinition(const uint8_t* stream, uint32_t length, TableSchema& out, std::string& error) {
    Reader r(stream, length);
    TableSchema s;
    uint32_t version = 0, recordLength = 0, fieldCount = 0, memoCount = 0, keyCount = 0;
    auto fail = [&] {
        error = r.error();
        return false;
    };
    if (!r.U16(version) || !r.U16(recordLength) || !r.U16(fieldCount) || !r.U16(memoCount) || !r.U16(keyCount))
        return fail();
    if (version != 1 && version != 2) return r.Bad("unknown version " + std::to_string(version)), fail();
    if (keyCount > kMaxKeys) return r.Bad("it lists " + std::to_string(keyCount) + " keys"), fail();
    s.recordLength = recordLength;

    // Groups whose first element may still take the fields that follow: a
    // group takes a field that lies inside its first element until its
    // members fill it; an overlay after that is read as the enclosing
    // list's own, which is the same field to the driver.
    struct OpenGroup {
        int field;
        uint64_t running;
        uint64_t largest;
    };
    std::vector<OpenGroup> open;
    for (uint32_t i = 0; i < fieldCount; ++i) {
        FieldSchema f;
        uint32_t type = 0, offset = 0, elements = 0, size = 0, overlay = 0, index = 0;
        if (!r.U8(type) || !r.U16(offset) || !r.String(f.name) || !r.U16(elements) || !r.U16(size) ||
            !r.U16(overlay) || !r.U16(index))
            return fail();
        if (index != i) return r.Bad("field " + std::to_string(i + 1) + " has index " + std::to_string(index)), fail();
        if (elements == 0) return r.Bad("field \"" + f.name + "\" has no elements"), fail();
        if (overlay > 1) return r.Bad("field \"" + f.name + "\" has overlay flag " + std::to_string(overlay)), fail();
        f.type = static_cast<uint8_t>(type);
        f.offset = offset;
        f.elements = elements;
        f.size = size;
        f.overlay = overlay == 1;
        if (type == 10 || type == 11) {
            uint32_t decimals = 0, byteSize = 0;
            if (!r.U8(decimals) || !r.U8(byteSize)) return fail();
            f.decimals = static_cast<uint8_t>(decimals);
        } else if (IsText(type)) {
            uint32_t declared = 0;
            if (!r.U16(declared) || !r.String(f.picture)) return fail();
        }
        const uint32_t fixed = ScalarTypeSize(f.type);
        const bool known = fixed != 0 || type == 10 || type == 11 || IsText(type) || type == ZVL_TYPE_GROUP;
        if (!known) return r.Bad("field \"" + f.name + "\" has type " + std::to_string(type)), fail();
        if (fixed != 0 && size != fixed * elements)
            return r.Bad("field \"" + f.name + "\" has size " + std::to_string(size)), fail();
        if (type != ZVL_TYPE_GROUP && (size == 0 || size % elements != 0))
            return r.Bad("field \"" + f.name + "\" has size " + std::to_string(size)), fail();
        while (!open.empty()) {
            const OpenGroup& og = open.back();
            const FieldSchema& g = s.fields[og.field];
            const bool inside = f.offset >= g.offset && uint64_t(f.offset) < uint64_t(g.offset) + g.elementSize();
            if (inside && og.running < g.elementSize()) break;
            open.pop_back();
        }
        f.parent = open.empty() ? -1 : open.back().field;
        if (!open.empty()) {
            OpenGroup& og = open.back();
            const bool ownOverlay = f.offset <= og.largest && og.running != 0;
            if (!ownOverlay) og.running += f.size;
            if (f.offset > og.largest) og.largest = f.offset;
        }
        s.fields.push_back(f);
        if (type == ZVL_TYPE_GROUP) open.push_back({static_cast<int>(i), 0, 0});
    }
    // The reading of the groups must give back every stored size and flag.
    TableSchema laid = s;
    LayOutFields(laid);
    for (size_t i = 0; i < s.fields.size(); ++i) {
        if (laid.fields[i].size != s.fields[i].size || laid.fields[i].overlay != s.fields[i].overlay)
            return r.Bad("the layout of field \"" + s.fields[i].name + "\" does not add up"), fail();
    }
    // A field that overlays others may reach past the record: the driver
    // stores such a declaration (it only reinterprets the bytes), and the
    // tool's record buffer covers the furthest field (declaration.h).
    for (const FieldSchema& f : s.fields) {
        if (!f.overlay && uint64_t(f.offset) + f.size > s.recordLength)
            return r.Bad("field \"" + f.name + "\" reaches past the record"), fail();
    }
    for (uint32_t i = 0; i < memoCount; ++i) {
        MemoSchema m;
        uint32_t size = 0, flags = 0;
        if (!r.String(m.name) || !r.String(m.label) || !r.U16(size) || !r.U16(flags)) return fail();
        m.size = size;
        m.binary = (flags & kMemoBinary) != 0;
        m.noConversion = (flags & kMemoNoConversion) != 0;
        s.memos.push_back(m);
    }
    for (uint32_t i = 0; i < keyCount; ++i) {
        KeySchema k;
        uint32_t flags = 0, count = 0;
        if (!r.String(k.name) || !r.String(k.label) || !r.U8(flags) || !r.U16(count)) return fail();
        k.duplicates = (flags & kKeyDuplicates) != 0;
        k.omitBlank = (flags & kKeyExcludeBlank) != 0;
        k.caseInsensitive = (flags & kKeyNoCase) != 0;
        k.index = (flags & kKeyIndex) != 0;
        for (uint32_t c = 0; c < count; ++c) {
            uint32_t field = 0, descending = 0;
            if (!r.U16(field) || !r.U16(descending)) return fail();
            if (field >= s.fields.size() || descending > 1)
                return r.Bad("key \"" + k.name + "\" has a component that names no field"), fail();
            k.components.push_back({static_cast<int>(field), descending == 1});
        }
        if (((flags & kKeyRuntimeIndex) != 0) != k.runtimeIndex())
            return r.Bad("key \"" + k.name + "\" has flags that do not agree with its components"), fail();
        s.keys.push_back(k);
    }
    out = std::move(s);
    return true;
}

}  // namespace zvl::tool
