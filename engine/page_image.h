/*
 * page_image.h — the bytes of one tree page as stored in its slot.
 *
 * Contract
 *   Job:      SerializePage turns a cached page into its PageImage (entry
 *             stream with prefix sharing, run-length compressed when that
 *             saves a unit, padded to the slot); ParsePage turns an image back
 *             into entries, level and child numbers.
 *   Owns:     nothing; the returned buffers and entries belong to the caller.
 *   Threads:  pure functions.
 *   Codes:    a page that encodes longer than its size estimate is
 *             InternalError(check::kOverEstimate), one whose slot would exceed
 *             15104 bytes check::kSlotTooLarge. ParsePage trusts no byte: an
 *             image whose stored length lies beyond the buffer is
 *             check::kSlotMismatch, any other image that does not decode to
 *             exactly its unpacked length in ascending key order is
 *             check::kBadStream. It never reads or writes outside its buffers.
 */
#ifndef ZVL_PAGE_IMAGE_H
#define ZVL_PAGE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "entry.h"

namespace zvl {

struct CachedPage;
struct DataFile;

struct ParsedPage {
    std::vector<EntryPtr> entries;  // key order; interior entries carry their child number
    uint8_t level = 0;
    uint32_t storedEstimate = 0;    // the size estimate recorded in the image
    void* block = nullptr;          // the EntryBlock every entry was carved from (EntryBlock::base)
    uint32_t blockBytes = 0;        // its size
};

// Field offsets of a PageImage.
constexpr uint32_t kImageOffsetAt = 0, kStoredLengthAt = 4, kUnpackedLengthAt = 6;
constexpr uint32_t kSizeEstimateAt = 8, kEntryCountAt = 10, kLevelAt = 12;

// The image of entries (ascending key order) at a level with a size
// estimate; the child array holds the entries' current child numbers.
std::vector<uint8_t> SerializeEntries(const Entry* const* entries, size_t n, uint8_t level, uint32_t sizeEstimate);
std::vector<uint8_t> SerializePage(const DataFile* f, const CachedPage* page);

// Length of the uncompressed image of these entries (header, child array and
// entry stream): what the size estimate bounds.
uint32_t UnpackedImageLength(const Entry* const* entries, size_t n, uint8_t level);

// Writes the entries' child numbers into an interior page's image.
void FillChildArray(std::vector<uint8_t>& image, const DataFile* f, const CachedPage* page);

ParsedPage ParsePage(const uint8_t* image, size_t length);

// 13 + the sum of the entries' sizes: the estimate a page of these entries has.
uint32_t EntrySize(const Entry* e, uint8_t level);

}  // namespace zvl

#endif
