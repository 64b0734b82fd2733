/*
 * varint.h — unsigned numbers of variable length: 7-bit groups, least
 * significant first, 0x80 added to every group but the last.
 *
 * Contract
 *   Job:      PutVarint and GetVarint, for the run-length segments of page
 *             streams and the entry heads of key-build runs.
 *   Owns:     nothing.
 *   Threads:  pure functions.
 *   Codes:    GetVarint answers false for a number that runs off its buffer
 *             or has more than the groups the caller allows.
 */
#ifndef ZVL_VARINT_H
#define ZVL_VARINT_H

#include <cstddef>
#include <cstdint>

namespace zvl {

// Writes v at out; the caller guarantees room (at most 10 bytes). Returns
// the byte after it.
inline uint8_t* PutVarint(uint8_t* out, uint64_t v) {
    while (v >= 0x80) {
        *out++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<uint8_t>(v);
    return out;
}

// Reads a number of at most maxGroups groups from [*p, end) and moves *p
// past it; false when it runs off the end or is longer.
inline bool GetVarint(const uint8_t** p, const uint8_t* end, size_t maxGroups, uint64_t* v) {
    uint64_t value = 0;
    for (size_t i = 0; i < maxGroups; ++i) {
        if (*p == end) return false;
        const uint8_t b = *(*p)++;
        value |= uint64_t{b & 0x7Fu} << (7 * i);
        if ((b & 0x80) == 0) {
            *v = value;
            return true;
        }
    }
    return false;
}

}  // namespace zvl

#endif
