/*
 * run_length.h — the run-length compression of a page's entry stream.
 *
 * Contract
 *   Job:      CompressRuns and ExpandRuns. The compressed form is a sequence
 *             of segments: literal length L, L literal bytes, repeat count R
 *             (repeat the last literal byte R more times); the last segment
 *             has no repeat count. L and R are 7-bit groups, least
 *             significant first, 0x80 added to every group but the last.
 *   Owns:     nothing.
 *   Threads:  pure functions.
 *   Codes:    ExpandRuns reports a stream that does not expand to exactly the
 *             requested length inside its source buffer as InternalError
 *             (check::kBadStream); it never reads or writes outside the
 *             buffers it is given.
 */
#ifndef ZVL_RUN_LENGTH_H
#define ZVL_RUN_LENGTH_H

#include <cstddef>
#include <cstdint>

namespace zvl {

// Compresses src[0..n) into dst, which has room for n + 10 bytes (n at most
// 65535, the longest stream a page can have). Returns the
// compressed length, or n when no run of four or more equal bytes exists (dst
// is then untouched).
size_t CompressRuns(const uint8_t* src, size_t n, uint8_t* dst);

// Expands the srcLength bytes at src into exactly n bytes at dst.
void ExpandRuns(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t n);

}  // namespace zvl

#endif
