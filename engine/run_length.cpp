// Run-length compression of entry streams. Only runs of four or more equal
// bytes are worth a segment: a shorter run stays in the pending literal,
// because a segment costs at least a length and a count.
#include "run_length.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The least k >= p with src[k..k+3] all equal, or n when there is none.
// Every start is looked at, but many per step: four equal bytes from k mean
// three equal neighbouring pairs from k on.
size_t FindFourEqual(const uint8_t* src, size_t p, size_t n) {
#if defined(__SSE2__)
    // Sixteen pairs at a time (SSE2 is part of every x86-64 processor): bit
    // m of `same` is set where src[p + m] == src[p + m + 1], so fourteen
    // starts are decided per step.
    for (; p + 17 <= n; p += 14) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p + 1));
        const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
        const uint32_t four = same & (same >> 1) & (same >> 2) & 0x3FFF;
        if (four != 0) return p + static_cast<size_t>(__builtin_ctz(four));
    }
#endif
    // Eight pairs in a word, six starts per step: byte m of x is 0 where
    // src[p + m] == src[p + m + 1], and `same` marks exactly those bytes
    // (the high bit).
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    for (; p + 9 <= n; p += 6) {
        const uint64_t x = Load64(src + p) ^ Load64(src + p + 1);
        const uint64_t same = ~(((x & kLow7) + kLow7) | x) & kHigh;
        const uint64_t four = same & (same >> 8) & (same >> 16);
        if (four != 0) return p + static_cast<size_t>(__builtin_ctzll(four)) / 8;
    }
    for (; p + 3 < n; ++p)
        if (src[p] == src[p + 1] && src[p] == src[p + 2] && src[p] == src[p + 3]) return p;
    return n;
}

// The end of the run of src[k] that continues at j.
size_t RunEnd(const uint8_t* src, size_t k, size_t j, size_t n) {
#if defined(__SSE2__)
    const __m128i run = _mm_set1_epi8(static_cast<char>(src[k]));
    for (; j + 16 <= n; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        const uint32_t equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, run)));
        if (equal != 0xFFFF) return j + static_cast<size_t>(__builtin_ctz(~equal));
    }
#endif
    const uint64_t repeated = 0x0101010101010101ull * src[k];
    for (; j + 8 <= n; j += 8) {
        const uint64_t d = Load64(src + j) ^ repeated;
        if (d != 0) return j + static_cast<size_t>(__builtin_ctzll(d)) / 8;
    }
    while (j < n && src[j] == src[k]) ++j;
    return j;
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
    // looks for that k directly, and a short run on the way costs nothing.
    size_t litStart = 0;
    uint8_t* out = dst;
    for (size_t p = 0;;) {
        const size_t k = FindFourEqual(src, p, n);
        if (k == n) break;
        const size_t j = RunEnd(src, k, k + 4, n);
        const size_t literal = k + 1 - litStart;
        out = PutVarint(out, literal);
        std::memcpy(out, src + litStart, literal);
        out += literal;
        out = PutVarint(out, j - k - 1);
        litStart = j;
        p = j;
    }
    if (litStart == 0) return n;
    const size_t literal = n - litStart;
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
