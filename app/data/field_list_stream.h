// The field list stream of a record, built at compile time from its field
// layouts, so that the stream is static data like the rest of a declaration.
//
//   bytes                         meaning
//   0x16                          start of the top-level list
//   per field:
//     0x18                        entry
//     u32 little-endian           offset within the record
//     name, NUL                   label with prefix
//     type byte                   ZVL_TYPE_*
//     type 10: u8 size, u8 places packed decimal (no decimal places here)
//     type 18: u32 length, picture NUL
//   0x00                          end of the list
//
// Only the types the catalogue declares are written: long, packed decimal,
// and fixed-length text.
//
// Contract
//   Job:     a record's field list stream, built at compile time from its
//            field layouts
//   Owns:    nothing: static data
//   Threads: constant data, any thread
//   Codes:   none
#ifndef SARNOVAX_FIELD_LIST_STREAM_H
#define SARNOVAX_FIELD_LIST_STREAM_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "catalogue_tables.h"

namespace sarnovax::detail {

constexpr size_t Length(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

template <size_t N>
constexpr size_t StreamSize(const std::array<FieldLayout, N>& fields) {
    size_t size = 2;  // group start and end
    for (const FieldLayout& f : fields) {
        size += 1 + 4 + Length(f.name) + 1 + 1;
        if (f.type == ZVL_TYPE_DECIMAL) size += 2;
        if (f.type == ZVL_TYPE_STRING) size += 4 + Length(f.picture) + 1;
    }
    return size;
}

template <const auto& Fields>
constexpr auto FieldListStream() {
    std::array<uint8_t, StreamSize(Fields)> out{};
    size_t at = 0;
    auto put = [&](uint8_t b) { out[at++] = b; };
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) put(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto text = [&](const char* s) {
        for (size_t i = 0; s[i] != '\0'; ++i) put(static_cast<uint8_t>(s[i]));
        put(0);
    };
    put(ZVL_FL_GROUP_START);
    for (const FieldLayout& f : Fields) {
        put(ZVL_FL_ENTRY);
        put32(f.offset);
        text(f.name);
        put(f.type);
        if (f.type == ZVL_TYPE_DECIMAL) {
            put(static_cast<uint8_t>(f.size));
            put(0);
        } else if (f.type == ZVL_TYPE_STRING) {
            put32(f.size);
            text(f.picture);
        }
    }
    put(ZVL_FL_END);
    return out;
}

}  // namespace sarnovax::detail

#endif
