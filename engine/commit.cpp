// The two-phase commit of one data file.
//
// Phase 1 gives every changed page a slot of its class, writes pages whose
// slots lie beyond the old data end straight to their homes (no committed
// data lives there), appends copies of all the others and of the new header
// to a log beyond both data ends, flushes, and then publishes the log with
// one 512-byte write of the old header carrying the log pointers: the
// commit point. Phase 2 copies the logged pages home, writes the new header
// and resets the log. The numbered invariants this keeps are in commit.h.
#include "commit.h"

#include <algorithm>
#include <cstring>

#include "access.h"
#include "allocation.h"
#include "btree.h"
#include "data_file.h"
#include "file_header.h"
#include "format.h"
#include "os_errors.h"
#include "os_file.h"
#include "page_cache.h"
#include "page_image.h"
#include "regions.h"

namespace zvl {

namespace {

std::vector<CachedPage*> DirtyPages(const DataFile* f) {
    std::vector<CachedPage*> pages;
    pages.reserve(f->dirtyPageCount);
    if (CachedPage* p = f->dirtyHead) {
        do {
            pages.push_back(p);
            p = p->next;
        } while (p != f->dirtyHead);
    }
    return pages;
}

void Write(DataFile* f, int64_t offset, int64_t home, uint8_t* bytes, uint32_t length, bool log) {
    WriteAt(&f->osFile, offset, bytes, length);
    TraceWrite(f, offset, home, bytes, length, log);
}

// Phase 2 writes homes in file order, so that neighbours join one write.
std::vector<CachedPage*> DirtyPagesByHome(const DataFile* f) {
    std::vector<CachedPage*> pages = DirtyPages(f);
    std::sort(pages.begin(), pages.end(),
              [](const CachedPage* a, const CachedPage* b) { return a->pageNumber < b->pageNumber; });
    return pages;
}

void Flush(DataFile* f) {
    FlushOsFile(&f->osFile);
    TraceFlush(f);
}

// A log left pending by a failed replay is completed before anything new is
// written; its images are what the cache already shows.
int FinishMappedLog(DataFile* f) {
    if (f->denyWrite) LockRegion(&f->osFile, 0, false, true);
    f->osFile.writeError = 0;
    ApplyLog(f);
    ResetLog(f);
    if (f->denyWrite) UnlockRegion(&f->osFile, 0, false);
    if (f->osFile.writeError != 0) return static_cast<int>(f->osFile.writeError);
    FreeLogMap(f);
    return 0;
}

int FailPhaseOne(DataFile* f) {
    int error = static_cast<int>(f->osFile.writeError);
    if (error == 0) error = kOsAccessDenied;
    AbandonChanges(f, error);
    EndTrace(f);
    return error;
}

}  // namespace

void WriteBatch::Add(int64_t offset, int64_t home, uint8_t* bytes, uint32_t length, bool log, CachedPage* written) {
    if (!items_.empty()) {
        const Item& last = items_.back();
        if (last.offset + last.length != offset || runBytes_ + length > kBatchBytes) Flush();
    }
    items_.push_back(Item{offset, home, bytes, length, log, written});
    runBytes_ += length;
}

void WriteBatch::Flush() {
    if (items_.empty()) return;
    if (items_.size() == 1) {
        WriteAt(&f_->osFile, items_[0].offset, items_[0].bytes, items_[0].length);
    } else {
        run_.resize(runBytes_);
        uint8_t* at = run_.data();
        for (const Item& item : items_) {
            std::memcpy(at, item.bytes, item.length);
            at += item.length;
        }
        WriteAt(&f_->osFile, items_[0].offset, run_.data(), runBytes_);
    }
    for (const Item& item : items_) {
        TraceWrite(f_, item.offset, item.home, item.bytes, item.length, item.log);
        if (item.written != nullptr) MarkWritten(f_, item.written);
    }
    items_.clear();
    runBytes_ = 0;
}

void WritePage(DataFile* f, CachedPage* page, WriteMode mode, WriteBatch& logs, WriteBatch& homes) {
    if (page->image.empty()) page->image = SerializePage(f, page);
    const uint32_t slot = static_cast<uint32_t>(page->image.size());
    if (mode == WriteMode::kPlace) {
        ResizeSlot(f, page->pageNumber, static_cast<int>(slot / kUnitSize));
        return;
    }
    if (page->pageNumber < 0) InternalError(check::kUnplacedPage);
    const int64_t home = PageOffset(page->pageNumber);
    if (mode == WriteMode::kLog) FillChildArray(page->image, f, page);
    Put32(page->image.data() + kImageOffsetAt, static_cast<uint32_t>(home));
    if (mode == WriteMode::kLog && home < f->oldDataEnd) {
        logs.Add(f->header.logEnd, home, page->image.data(), slot, true, nullptr);
        f->header.logEnd += static_cast<int32_t>(slot);
        return;  // stays cached and dirty until phase 2 writes it home
    }
    homes.Add(home, home, page->image.data(), slot, false, page);
}

int CommitPhase(DataFile* f, int phase) {
    if (!f->changed) return 0;
    if (!f->openedOk) {
        AbandonChanges(f, static_cast<int>(f->osFile.writeError));
        return static_cast<int>(f->osFile.writeError);
    }
    OsFile* os = &f->osFile;

    if (phase == 2) {
        if (f->denyWrite) LockRegion(os, 0, false, true);
        BeginTrace(f, 2);
        {
            WriteBatch homes(f);
            for (CachedPage* p : DirtyPagesByHome(f)) WritePage(f, p, WriteMode::kHome, homes, homes);
        }
        uint8_t header[kHeaderSize];
        EncodeFileHeader(f->header, header);
        Write(f, 0, 0, header, kHeaderSize, false);
        ResetLog(f, header);
        // What this station has just written is what its next bracket would
        // read: it takes it as read (the lock is still held).
        if (os->writeError == 0) AcceptWrittenHeader(f, header);
        if (f->denyWrite) UnlockRegion(os, 0, false);
        f->changed = 0;
        if (os->writeError != 0) {
            // The log stays published on disk; what this station cached may
            // not match the homes any more, so it re-reads, and its next
            // bracket completes the log.
            DropCache(f);
            std::memset(f->header.magic, 0, sizeof f->header.magic);
        } else {
            f->committedHeader = f->header;
            CheckPhaseTwo(f);
        }
        EndTrace(f);
        return 0;
    }

    if (!f->logMap.empty())
        if (int error = FinishMappedLog(f)) {
            AbandonChanges(f, error);
            return error;
        }
    if (f->header.changeCount == 0) GetRoot(f);  // a file that only took ids still gets its empty tree

    // The old state is the one on disk: the tree operations may already have
    // shrunk regions in memory as emptied pages gave their slots back.
    FileHeader old = f->committedHeader;
    f->oldDataEnd = static_cast<int32_t>(std::max(DataEnd(old), DataEnd(f->header)));
    const std::vector<CachedPage*> dirty = DirtyPages(f);
    for (CachedPage* p : dirty) std::vector<uint8_t>().swap(p->image);
    // Serialising walks each page's entries, which have long gone cold: the
    // next page's are asked for while this one is encoded.
    WriteBatch placing(f);  // placing writes nothing
    for (size_t i = 0; i < dirty.size(); ++i) {
        if (i + 1 < dirty.size()) PrefetchPageEntries(dirty[i + 1]);
        WritePage(f, dirty[i], WriteMode::kPlace, placing, placing);
    }
    CompactClasses(f);

    f->header.logStart = static_cast<int32_t>(std::max<int64_t>(DataEnd(f->header), f->oldDataEnd));
    f->header.logEnd = f->header.logStart;
    ++f->header.changeCount;
    os->writeError = 0;
    BeginTrace(f, 1);

    uint8_t image[kHeaderSize];
    {
        // Pages beyond the old data end go home at once; the others and
        // the header, one contiguous run, to the log.
        WriteBatch logs(f), homes(f);
        for (CachedPage* p : DirtyPages(f)) WritePage(f, p, WriteMode::kLog, logs, homes);
        const int64_t headerAt = f->header.logEnd;
        f->header.logEnd += static_cast<int32_t>(kHeaderSize);
        EncodeFileHeader(f->header, image);
        logs.Add(headerAt, 0, image, kHeaderSize, true, nullptr);
        homes.Flush();
        logs.Flush();
    }
    if (os->writeError != 0) return FailPhaseOne(f);

    Flush(f);
    if (os->writeError != 0) return FailPhaseOne(f);
    old.logStart = f->header.logStart;
    old.logEnd = f->header.logEnd;
    EncodeFileHeader(old, image);
    Write(f, 0, 0, image, kHeaderSize, false);
    Flush(f);
    if (os->writeError != 0) return FailPhaseOne(f);
    CheckPhaseOne(f);
    f->lastCommittedEpoch = f->changeEpoch++;
    return 0;
}

int CommitDataFile(DataFile* f) {
    int r = CommitPhase(f, 1);
    if (r == 0) CommitPhase(f, 2);
    return r;
}

void AbandonChanges(DataFile* f, int error) {
    if (!f->changed) return;
    f->changed = 0;
    f->lastAbandonedEpoch = f->changeEpoch++;
    f->abandonError = error;
    std::memset(f->header.magic, 0, sizeof f->header.magic);
    DropCache(f);
    f->nextTempPage = 0;
}

}  // namespace zvl
