// Run-length compression of entry streams. Only runs of four or more equal
// bytes are worth a segment: a shorter run stays in the pending literal,
// because a segment costs at least a length and a count.
#include "run_length.h"

#include <bit>
#include <cstring>

#include "format.h"
#include "os_file.h"
#include "varint.h"

namespace zvl {

namespace {

// A segment's numbers have at most five groups (no page stream comes near
// 32 bits).
constexpr size_t kSegmentGroups = 5;

// Eight bytes in memory order, the first in the least significant byte
// (the positions found below count from the low end).
uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

}  // namespace

size_t CompressRuns(const uint8_t* src, size_t n, uint8_t* dst) {
    // A segment's varints cost at most one byte more than the three or more
    // repeated bytes it saves, and only when its literal is 16384 bytes or
    // longer; with the final length that keeps a stream of up to 65535 bytes
    // within n + 10. Output starts only once a run has been found, so dst is
    // untouched when nothing compresses.
    //
    // Scanning a maximal run of equal bytes at a time, a run of four or more
    // becomes a segment and a shorter one stays literal. The first such run
    // from a run boundary p on starts at the least k >= p with src[k..k+3]
    // all equal (an earlier start would be a k of its own), so the search
    // looks for that k directly, six positions per step, and a short run on
    // the way costs nothing.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    size_t litStart = 0;
    uint8_t* out = dst;
    size_t p = 0;
    for (;;) {
        size_t k = n;  // none found
        while (p + 9 <= n) {
            // Byte m of x is 0 where src[p + m] == src[p + m + 1]; same marks
            // exactly those bytes (the high bit), and four equal bytes from
            // p + m need three such pairs in a row.
            const uint64_t x = Load64(src + p) ^ Load64(src + p + 1);
            const uint64_t same = ~(((x & kLow7) + kLow7) | x) & kHigh;
            const uint64_t four = same & (same >> 8) & (same >> 16);
            if (four != 0) {
                k = p + static_cast<size_t>(__builtin_ctzll(four)) / 8;
                break;
            }
            p += 6;
        }
        if (k == n) {
            for (k = p; k + 3 < n; ++k)
                if (src[k] == src[k + 1] && src[k] == src[k + 2] && src[k] == src[k + 3]) break;
            if (k + 3 >= n) break;
        }
        // The run of src[k] from k on, compared eight bytes at a time.
        const uint64_t repeated = 0x0101010101010101ull * src[k];
        size_t j = k + 4;
        for (;;) {
            if (j + 8 > n) {
                while (j < n && src[j] == src[k]) ++j;
                break;
            }
            const uint64_t d = Load64(src + j) ^ repeated;
            if (d != 0) {
                j += static_cast<size_t>(__builtin_ctzll(d)) / 8;
                break;
            }
            j += 8;
        }
        size_t literal = k + 1 - litStart;
        out = PutVarint(out, literal);
        std::memcpy(out, src + litStart, literal);
        out += literal;
        out = PutVarint(out, j - k - 1);
        litStart = j;
        p = j;
    }
    if (litStart == 0) return n;
    size_t literal = n - litStart;
    out = PutVarint(out, literal);
    if (literal != 0) std::memcpy(out, src + litStart, literal);
    out += literal;
    return static_cast<size_t>(out - dst);
}

void ExpandRuns(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t n) {
    const uint8_t* p = src;
    const uint8_t* end = src + srcLength;
    size_t done = 0;
    while (done < n) {
        uint64_t literal;
        if (!GetVarint(&p, end, kSegmentGroups, &literal)) InternalError(check::kBadStream);
        if (literal > n - done || literal > static_cast<size_t>(end - p)) InternalError(check::kBadStream);
        if (literal != 0) std::memcpy(dst + done, p, literal);
        p += literal;
        done += literal;
        if (done == n) break;
        uint64_t repeat;
        if (!GetVarint(&p, end, kSegmentGroups, &repeat)) InternalError(check::kBadStream);
        if (repeat > n - done) InternalError(check::kBadStream);
        if (repeat != 0) {
            // The byte repeated is the last one produced; there must be one.
            if (done == 0) InternalError(check::kBadStream);
            std::memset(dst + done, dst[done - 1], repeat);
            done += repeat;
        }
    }
}

}  // namespace zvl
