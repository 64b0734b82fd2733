// Slot allocation by size class. Regions only ever shift by whole pages of
// their own class: a region moves up by carrying its first page past its
// end, and down by carrying its last page below its start, so every move is
// one MovePage and the region stays packed.
#include "allocation.h"

#include "data_file.h"
#include "format.h"
#include "os_file.h"
#include "regions.h"

namespace zvl {

namespace {

int32_t GapAbove(const FileHeader& h, int k) { return h.regionStart[k + 1] - h.regionEnd[k]; }
int32_t RegionSize(const FileHeader& h, int c) { return h.regionEnd[c] - h.regionStart[c]; }

}  // namespace

void MakeRoomAbove(DataFile* f, int k, int32_t need) {
    if (need > k) InternalError(check::kRoomTooLarge);
    if (k >= kClassCount) return;  // the last region grows into the end of the file
    FileHeader& h = f->header;
    int32_t gap = GapAbove(h, k);
    if (gap >= need) return;
    const int up = k + 1;
    int32_t shift;
    if (RegionSize(h, up) > up) {
        MakeRoomAbove(f, up, up);
        MovePage(f, h.regionStart[up], h.regionEnd[up]);
        shift = up;
    } else {
        shift = need - gap;
        MakeRoomAbove(f, up, shift);
        if (RegionSize(h, up) == up) MovePage(f, h.regionStart[up], h.regionStart[up] + shift);
    }
    h.regionStart[up] += shift;
    h.regionEnd[up] += shift;
}

bool CompactBelow(DataFile* f, int k, int32_t need) {
    if (k == 0) return false;
    FileHeader& h = f->header;
    int32_t gap = GapAbove(h, k);
    if (gap >= need) return true;
    int32_t m = k * ((need - gap + k - 1) / k);
    if (!CompactBelow(f, k - 1, m)) return false;
    while (GapAbove(h, k) < need) {
        MovePage(f, h.regionEnd[k] - k, h.regionStart[k] - k);
        h.regionStart[k] -= k;
        h.regionEnd[k] -= k;
    }
    return true;
}

int32_t AllocateSlot(DataFile* f, int c) {
    FileHeader& h = f->header;
    if (CompactBelow(f, c - 1, c)) {
        h.regionStart[c] -= c;
        return h.regionStart[c];
    }
    MakeRoomAbove(f, c, c);
    int32_t slot = h.regionEnd[c];
    h.regionEnd[c] += c;
    return slot;
}

void ResizeSlot(DataFile* f, int32_t n, int newClass) {
    int c = ClassOfPage(f->header, n);
    if (c == newClass) return;
    if (c != 0) {
        int32_t t = --f->nextTempPage;
        MovePage(f, n, t);
        FreeSlot(f, n);
        n = t;
    }
    if (newClass != 0) MovePage(f, n, AllocateSlot(f, newClass));
}

void CompactClasses(DataFile* f) {
    FileHeader& h = f->header;
    for (int c = 2; c <= kClassCount; ++c) {
        int32_t size = RegionSize(h, c);
        if (size <= c) {
            if (size == c) MovePage(f, h.regionStart[c], h.regionEnd[c - 1]);
            h.regionStart[c] = h.regionEnd[c - 1];
            h.regionEnd[c] = h.regionStart[c] + size;
            continue;
        }
        while (h.regionStart[c] - h.regionEnd[c - 1] >= c) {
            MovePage(f, h.regionEnd[c] - c, h.regionStart[c] - c);
            h.regionStart[c] -= c;
            h.regionEnd[c] -= c;
        }
    }
}

}  // namespace zvl
