/*
 * file_header.h — the 512-byte header at offset 0 of every data file.
 *
 * Contract
 *   Job:      the in-memory FileHeader, its encoding to and from the 512 bytes
 *             on disk, DataEnd, and CheckFileHeader, the bounds check the open
 *             code runs on every header read from disk before trusting it.
 *   Owns:     nothing beyond the struct.
 *   Threads:  pure functions.
 *   Codes:    CheckFileHeader returns 0 or the internal-error check number of
 *             the first violation (check::kHeader*); ValidateFileHeader turns
 *             that into InternalError.
 */
#ifndef ZVL_FILE_HEADER_H
#define ZVL_FILE_HEADER_H

#include <cstdint>

#include "format.h"

namespace zvl {

constexpr uint8_t kMagic[4] = {0x7A, 0x41, 0x72, 0x56};  // "zArV"

struct FileHeader {
    int32_t imageOffset = 0;     // always 0: the header travels through the log like a page
    uint16_t imageLength = kHeaderSize;
    int32_t logStart = 0;        // file offset of the first pending-log image
    int32_t logEnd = 0;          // just past the last one; equal to logStart when none
    uint8_t magic[4] = {0, 0, 0, 0};  // all zero in memory until the header has been validated
    uint8_t lastId[4] = {0, 0, 0, 0};  // big-endian id counter
    int32_t changeCount = 0;
    int32_t rootPage = 0;
    int32_t regionStart[kClassCount + 1] = {};  // [0] unused
    int32_t regionEnd[kClassCount + 1] = {};    // [0] base of region 1
};

bool HasMagic(const FileHeader& h);
void SetMagic(FileHeader& h);

void EncodeFileHeader(const FileHeader& h, uint8_t out[kHeaderSize]);
void DecodeFileHeader(const uint8_t in[kHeaderSize], FileHeader* h);

// File offset just past the highest non-empty region (512 when all are empty).
int64_t DataEnd(const FileHeader& h);

// Checks a header read from disk: framing, region table, root page and
// pending-log pointers. fileLength < 0 means the length is not known; the
// checks against it are then skipped. Returns 0 or a check number.
int CheckFileHeader(const FileHeader& h, int64_t fileLength);
void ValidateFileHeader(const FileHeader& h, int64_t fileLength);  // InternalError on failure

}  // namespace zvl

#endif
