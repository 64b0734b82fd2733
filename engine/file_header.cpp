// The data file's header: its byte layout, the data end it implies, and the
// check that a header read from disk describes a file we can safely walk.
//
// Header layout (512 bytes at file offset 0; little-endian except lastId):
//
//   offset  width     field           meaning
//   0       i32       imageOffset     always 0 (the header is a page image whose home is 0)
//   4       u16       imageLength     always 512
//   6       i32       logStart        file offset of the first image of the pending log
//   10      i32       logEnd          just past the last image; = logStart when no log
//   14      4 bytes   magic           "zArV" (7A 41 72 56)
//   18      2 bytes   reserved        0
//   20      4 bytes   lastId          id counter, big-endian (byte 20 most significant)
//   24      i32       changeCount     0 never committed; raised by every commit
//   28      i32       rootPage        page number of the tree's root
//   32      i32       reserved        0 (regionStart[0], never used)
//   36      i32 x 59  regionStart     first page of the region of class 1..59
//   272     i32       regionEnd[0]    base of the regions (0)
//   276     i32 x 59  regionEnd       page just past the region of class 1..59
//   512     -         end
#include "file_header.h"

#include <cstring>

#include "os_file.h"

namespace zvl {

namespace {
constexpr int kLogStartAt = 6, kLogEndAt = 10, kMagicAt = 14, kLastIdAt = 20;
constexpr int kChangeCountAt = 24, kRootAt = 28, kRegionStartAt = 32, kRegionEndAt = 272;
// Highest page number whose slot still ends below 2 GB, so that every offset
// the header implies fits its 32-bit log pointers and stays below the locks.
constexpr int64_t kMaxPageNumber = (int64_t{0x7FFFFFFF} - kHeaderSize) / kUnitSize;
}  // namespace

bool HasMagic(const FileHeader& h) { return std::memcmp(h.magic, kMagic, 4) == 0; }
void SetMagic(FileHeader& h) { std::memcpy(h.magic, kMagic, 4); }

void EncodeFileHeader(const FileHeader& h, uint8_t out[kHeaderSize]) {
    std::memset(out, 0, kHeaderSize);
    Put32(out + 0, static_cast<uint32_t>(h.imageOffset));
    Put16(out + 4, h.imageLength);
    Put32(out + kLogStartAt, static_cast<uint32_t>(h.logStart));
    Put32(out + kLogEndAt, static_cast<uint32_t>(h.logEnd));
    std::memcpy(out + kMagicAt, h.magic, 4);
    std::memcpy(out + kLastIdAt, h.lastId, 4);
    Put32(out + kChangeCountAt, static_cast<uint32_t>(h.changeCount));
    Put32(out + kRootAt, static_cast<uint32_t>(h.rootPage));
    for (int c = 1; c <= kClassCount; ++c) Put32(out + kRegionStartAt + 4 * c, static_cast<uint32_t>(h.regionStart[c]));
    for (int c = 0; c <= kClassCount; ++c) Put32(out + kRegionEndAt + 4 * c, static_cast<uint32_t>(h.regionEnd[c]));
}

void DecodeFileHeader(const uint8_t in[kHeaderSize], FileHeader* h) {
    h->imageOffset = GetI32(in + 0);
    h->imageLength = Get16(in + 4);
    h->logStart = GetI32(in + kLogStartAt);
    h->logEnd = GetI32(in + kLogEndAt);
    std::memcpy(h->magic, in + kMagicAt, 4);
    std::memcpy(h->lastId, in + kLastIdAt, 4);
    h->changeCount = GetI32(in + kChangeCountAt);
    h->rootPage = GetI32(in + kRootAt);
    h->regionStart[0] = 0;
    for (int c = 1; c <= kClassCount; ++c) h->regionStart[c] = GetI32(in + kRegionStartAt + 4 * c);
    for (int c = 0; c <= kClassCount; ++c) h->regionEnd[c] = GetI32(in + kRegionEndAt + 4 * c);
}

int64_t DataEnd(const FileHeader& h) {
    for (int k = kClassCount; k >= 1; --k)
        if (h.regionEnd[k] != h.regionStart[k]) return PageOffset(h.regionEnd[k]);
    return PageOffset(h.regionEnd[0]);
}

int CheckFileHeader(const FileHeader& h, int64_t fileLength) {
    if (h.imageOffset != 0 || h.imageLength != kHeaderSize) return check::kHeaderFraming;

    // Regions lie in class order from the base, each a whole number of its
    // pages, and nothing lies beyond the largest page number an offset allows.
    if (h.regionEnd[0] < 0 || h.regionEnd[0] > kMaxPageNumber) return check::kHeaderRegions;
    int64_t below = h.regionEnd[0];
    for (int c = 1; c <= kClassCount; ++c) {
        int64_t start = h.regionStart[c], end = h.regionEnd[c];
        if (start < below || end < start || end > kMaxPageNumber || (end - start) % c != 0)
            return check::kHeaderRegions;
        below = end;
    }

    // A file that has been committed has its root in a region. The one
    // exception is the state before the first commit's pages are in place:
    // no region holds anything yet and the root is the temporary page -1.
    if (h.changeCount != 0) {
        bool inRegion = false;
        for (int c = 1; c <= kClassCount && !inRegion; ++c)
            inRegion = h.regionStart[c] <= h.rootPage && h.rootPage < h.regionEnd[c] &&
                       (h.rootPage - h.regionStart[c]) % c == 0;
        bool neverPlaced = h.rootPage == -1 && DataEnd(h) == PageOffset(h.regionEnd[0]);
        if (!inRegion && !neverPlaced) return check::kHeaderRoot;
    }

    // The pending log lies on unit boundaries past the data it will update.
    int64_t dataEnd = DataEnd(h);
    if (h.logStart < dataEnd || h.logEnd < h.logStart || (h.logStart - kHeaderSize) % kUnitSize != 0 ||
        (h.logEnd - kHeaderSize) % kUnitSize != 0)
        return check::kHeaderLog;
    if (fileLength >= 0) {
        if (dataEnd > fileLength && dataEnd != PageOffset(h.regionEnd[0])) return check::kHeaderRegions;
        if (h.logEnd > fileLength) return check::kHeaderLog;
    }
    return 0;
}

void ValidateFileHeader(const FileHeader& h, int64_t fileLength) {
    if (int failed = CheckFileHeader(h, fileLength)) InternalError(failed);
}

}  // namespace zvl
