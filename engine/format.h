/*
 * format.h — the fixed sizes of a data file and the byte helpers every layer
 * above the OS file uses to read and write them.
 *
 * Contract
 *   Job:      the unit of addressing (256 bytes), the header and slot sizes,
 *             page-number to file-offset arithmetic, little-endian access to
 *             buffers, and the numbers of the internal-error checks of the
 *             format, the page cache and the tree.
 *   Owns:     nothing.
 *   Threads:  pure functions.
 *   Codes:    none; the check numbers below are what InternalError reports.
 *
 * Page number n denotes file offset 512 + 256 x n: the data area begins right
 * after the 512-byte header. A slot is a whole number of units; its size class
 * is its length in units (1..59).
 */
#ifndef ZVL_FORMAT_H
#define ZVL_FORMAT_H

#include <cstddef>
#include <cstdint>

namespace zvl {

constexpr uint32_t kUnitSize = 256;
constexpr uint32_t kHeaderSize = 512;
constexpr int kClassCount = 59;                              // size classes 1..59
constexpr uint32_t kMaxSlotSize = kClassCount * kUnitSize;   // 15104
constexpr uint32_t kPageHeaderSize = 13;                     // fixed part of a page image

// Internal-error check numbers of the format, the cache and the tree.
namespace check {
constexpr int kHeaderFraming = 1010;    // header image offset / length not 0 / 512
constexpr int kHeaderRegions = 1011;    // region table not ordered, not whole pages, or too large
constexpr int kHeaderRoot = 1012;       // root page outside every region
constexpr int kHeaderLog = 1013;        // pending-log pointers outside the file or below the data
constexpr int kBadAccess = 1001;        // tree operation on a file whose header failed
constexpr int kInsertReadMode = 1184;
constexpr int kDeleteReadMode = 1193;
constexpr int kDuplicateKey = 695;
constexpr int kEntryNotInPage = 769;
constexpr int kEntryTooLong = 813;
constexpr int kUnsplittable = 1354;
constexpr int kSlotMismatch = 1467;     // image does not fill the slot of its class
constexpr int kNoSeparator = 1474;      // interior page without a separator at most the key
constexpr int kChildLevel = 1475;       // child page not exactly one level below its parent
constexpr int kBadStream = 1592;        // entry stream does not decode to its unpacked length
constexpr int kOverEstimate = 1649;
constexpr int kSlotTooLarge = 1668;
constexpr int kMoveEmptyPage = 1881;
constexpr int kPointerNotFound = 1884;
}  // namespace check

// Smallest multiple of 256 that is at least x (0 stays 0).
constexpr uint32_t RoundUpToUnit(uint32_t x) { return (x + kUnitSize - 1) / kUnitSize * kUnitSize; }

// Home file offset of page n (computed in 64 bits: no page number overflows).
constexpr int64_t PageOffset(int32_t page) { return int64_t{kHeaderSize} + int64_t{kUnitSize} * page; }

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }
inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace zvl

#endif
