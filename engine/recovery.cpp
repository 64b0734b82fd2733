// The pending log: checking its shape, mapping it so that fetches read the
// new state, copying it to its homes, and marking it done.
//
// A log is a run of page images from logStart to logEnd, each in a slot of
// RoundUpToUnit(storedLength) bytes whose first field (imageOffset) is its
// home; the last image is the new header (home 0, 512 bytes). Replaying it
// twice gives the same file, so a crash during a replay only means the next
// station replays it again.
#include <string>

#include "commit.h"
#include "data_file.h"
#include "file_header.h"
#include "format.h"
#include "os_file.h"
#include "page_cache.h"
#include "page_image.h"

namespace zvl {

namespace {

constexpr uint32_t kImageHeadLength = 256;

struct LogImage {
    int64_t position;
    int64_t home;
    uint32_t slot;
};

// Walks the log; on the first fault returns its description.
std::string WalkLog(DataFile* f, const FileHeader& h, std::vector<LogImage>* images) {
    const int64_t length = OsFileLength(&f->osFile);
    if (length >= 0 && h.logEnd > length)
        return "the pending log ends at " + std::to_string(h.logEnd) + ", beyond the end of the file (" +
               std::to_string(length) + ")";
    int64_t last = -1;
    for (int64_t at = h.logStart; at < h.logEnd;) {
        std::string where = "pending-log image at " + std::to_string(at);
        if (at + kImageHeadLength > h.logEnd) return where + " is cut off by the end of the log";
        uint8_t head[kImageHeadLength];
        ReadAt(&f->osFile, at, head, kImageHeadLength);
        const int64_t home = GetI32(head + kImageOffsetAt);
        const uint32_t slot = RoundUpToUnit(Get16(head + kStoredLengthAt));
        if (slot == 0 || slot > kMaxSlotSize) return where + " has an impossible length";
        if (at + slot > h.logEnd) return where + " runs past the end of the log";
        if (home == 0) {
            if (Get16(head + kStoredLengthAt) != kHeaderSize) return where + ": a header image of the wrong length";
        } else if (home < kHeaderSize || (home - kHeaderSize) % kUnitSize != 0 || home + slot > h.logStart) {
            return where + " has the impossible home " + std::to_string(home);
        }
        if (images != nullptr) images->push_back(LogImage{at, home, slot});
        last = home;
        at += slot;
    }
    if (h.logStart != h.logEnd && last != 0) return "the pending log does not end with a header";
    return "";
}

}  // namespace

std::string CheckPendingLog(DataFile* f, const FileHeader& h) { return WalkLog(f, h, nullptr); }

bool MapPendingLog(DataFile* f) {
    std::vector<LogImage> images;
    if (!WalkLog(f, f->header, &images).empty()) return false;
    for (const LogImage& image : images) AddLogMapping(f, image.home, image.position);
    uint8_t raw[kHeaderSize];
    FileHeader logged;
    if (!ReadAt(&f->osFile, MapLogged(f, 0), raw, kHeaderSize)) {
        FreeLogMap(f);
        return false;
    }
    DecodeFileHeader(raw, &logged);
    if (!HasMagic(logged) || CheckFileHeader(logged, OsFileLength(&f->osFile)) != 0 ||
        logged.logStart != f->header.logStart || logged.logEnd != f->header.logEnd) {
        FreeLogMap(f);
        return false;
    }
    f->header = logged;
    return true;
}

void ApplyLog(DataFile* f) {
    std::vector<LogImage> images;
    if (!WalkLog(f, f->header, &images).empty()) return;  // BeginAccess has checked it; nothing unchecked is copied
    std::vector<uint8_t> buffer(kMaxSlotSize);
    for (const LogImage& image : images) {
        ReadAt(&f->osFile, image.position, buffer.data(), image.slot);
        WriteAt(&f->osFile, image.home, buffer.data(), image.slot);
    }
}

void ResetLog(DataFile* f, uint8_t* written) {
    FlushOsFile(&f->osFile);
    TraceFlush(f);
    uint8_t read[kHeaderSize];
    uint8_t* raw = written != nullptr ? written : read;
    if (written != nullptr || ReadAt(&f->osFile, 0, raw, kHeaderSize)) {
        FileHeader disk;
        DecodeFileHeader(raw, &disk);
        const uint32_t end = static_cast<uint32_t>(DataEnd(disk));
        Put32(raw + 6, end);   // logStart
        Put32(raw + 10, end);  // logEnd
        WriteAt(&f->osFile, 0, raw, kHeaderSize);
        TraceWrite(f, 0, 0, raw, kHeaderSize, false);
        FlushOsFile(&f->osFile);
        TraceFlush(f);
    }
    f->header.logStart = f->header.logEnd = static_cast<int32_t>(DataEnd(f->header));
}

}  // namespace zvl
