// The checker of the commit's durability invariants (numbered in commit.h).
// Test builds record every write and flush a commit makes and compare the
// record with the invariants at the end of each phase; other builds compile
// the hooks to nothing.
#include <algorithm>
#include <set>

#include "commit.h"
#include "data_file.h"
#include "file_header.h"
#include "format.h"
#include "os_file.h"
#include "page_image.h"
#include "regions.h"

namespace zvl {

#ifdef ZVL_CHECK_INVARIANTS
bool CommitChecksBuiltIn() { return true; }
#else
bool CommitChecksBuiltIn() { return false; }
#endif

#ifdef ZVL_CHECK_INVARIANTS

namespace {

[[noreturn]] void Broken(int invariant) { InternalError(check::kCommitInvariant + invariant); }

using Event = CommitTrace::Event;

bool IsWriteAt(const Event& e, int64_t offset, uint32_t length) {
    return e.kind == CommitTrace::kWrite && e.offset == offset && e.length == length;
}

}  // namespace

void BeginTrace(DataFile* f, int phase) {
    if (f->commitTrace == nullptr) f->commitTrace = new CommitTrace;
    CommitTrace* t = f->commitTrace;
    t->events.clear();
    t->phase = phase;
    if (phase == 1) {
        t->logHomes.clear();
        t->oldDataEnd = f->oldDataEnd;
        t->logStart = f->header.logStart;
    }
}

void TraceWrite(DataFile* f, int64_t offset, int64_t home, const uint8_t* image, uint32_t length, bool log) {
    CommitTrace* t = f->commitTrace;
    if (t == nullptr || t->phase == 0) return;
    if (f->osFile.writeError != 0) return;  // skipped by the OS layer: nothing reached the file
    t->events.push_back(Event{CommitTrace::kWrite, static_cast<uint8_t>(t->phase), log, offset, home, length});
    // 4: the image names its home and fills the slot of its class.
    if (home == 0) {
        if (length != kHeaderSize || GetI32(image) != 0 || Get16(image + 4) != kHeaderSize) Broken(4);
        return;
    }
    if (GetI32(image + kImageOffsetAt) != home || (home - kHeaderSize) % kUnitSize != 0) Broken(4);
    const int32_t page = static_cast<int32_t>((home - kHeaderSize) / kUnitSize);
    const int c = ClassOfPage(f->header, page);
    if (c == 0 || length != uint32_t(c) * kUnitSize || RoundUpToUnit(Get16(image + kStoredLengthAt)) != length ||
        (page - f->header.regionStart[c]) % c != 0)
        Broken(4);
}

void TraceFlush(DataFile* f) {
    CommitTrace* t = f->commitTrace;
    if (t == nullptr || t->phase == 0) return;
    t->events.push_back(Event{CommitTrace::kFlush, static_cast<uint8_t>(t->phase), false, 0, 0, 0});
}

void CheckPhaseOne(DataFile* f) {
    CommitTrace* t = f->commitTrace;
    if (t == nullptr || f->osFile.writeError != 0) return;
    const std::vector<Event>& ev = t->events;
    // 2: ... flush, commit point, flush.
    const size_t n = ev.size();
    if (n < 4 || ev[n - 1].kind != CommitTrace::kFlush || !IsWriteAt(ev[n - 2], 0, kHeaderSize) || ev[n - 2].log ||
        ev[n - 3].kind != CommitTrace::kFlush)
        Broken(2);
    const int64_t dataEnd = DataEnd(f->header);
    if (t->logStart < t->oldDataEnd || t->logStart < dataEnd || f->header.logStart != t->logStart) Broken(3);
    int64_t logAt = t->logStart;
    int64_t lastLogHome = -1;
    for (size_t i = 0; i + 3 < n; ++i) {
        const Event& e = ev[i];
        if (e.kind != CommitTrace::kWrite) Broken(2);  // the only flush of phase 1 precedes the commit point
        if (e.offset < t->oldDataEnd) Broken(1);
        if (e.log) {
            if (e.offset != logAt) Broken(3);
            logAt += e.length;
            lastLogHome = e.home;
            t->logHomes.push_back(e.home);
        } else if (e.offset != e.home || e.home + e.length > dataEnd || e.home < t->oldDataEnd) {
            Broken(3);
        }
    }
    if (logAt != f->header.logEnd) Broken(3);
    if (lastLogHome != 0) Broken(5);
}

void CheckPhaseTwo(DataFile* f) {
    CommitTrace* t = f->commitTrace;
    if (t == nullptr || f->osFile.writeError != 0) return;
    if (f->dirtyPageCount != 0) Broken(6);
    const std::vector<Event>& ev = t->events;
    const size_t n = ev.size();
    // 7: ..., header home, flush, reset, flush.
    if (n < 4 || ev[n - 1].kind != CommitTrace::kFlush || !IsWriteAt(ev[n - 2], 0, kHeaderSize) ||
        ev[n - 3].kind != CommitTrace::kFlush || !IsWriteAt(ev[n - 4], 0, kHeaderSize))
        Broken(7);
    // 6: the homes of the logged images, each once, the header last.
    std::multiset<int64_t> expected(t->logHomes.begin(), t->logHomes.end());
    for (size_t i = 0; i + 3 < n; ++i) {
        const Event& e = ev[i];
        if (e.kind != CommitTrace::kWrite || e.log || e.offset != e.home) Broken(6);
        auto it = expected.find(e.home);
        if (it == expected.end()) Broken(6);
        expected.erase(it);
        if (e.home == 0 && i + 4 != n) Broken(6);
    }
    if (!expected.empty()) Broken(6);
}

void EndTrace(DataFile* f) {
    if (f->commitTrace != nullptr) f->commitTrace->phase = 0;
}

#else

void BeginTrace(DataFile*, int) {}
void TraceWrite(DataFile*, int64_t, int64_t, const uint8_t*, uint32_t, bool) {}
void TraceFlush(DataFile*) {}
void CheckPhaseOne(DataFile*) {}
void CheckPhaseTwo(DataFile*) {}
void EndTrace(DataFile*) {}

#endif

}  // namespace zvl
