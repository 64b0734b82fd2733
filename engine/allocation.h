/*
 * allocation.h — giving pages slots of their size class.
 *
 * Contract
 *   Job:      AllocateSlot finds a free slot of class c inside region c,
 *             shifting the regions next to it by whole pages; ResizeSlot moves
 *             a page into a slot of the class its new image needs;
 *             CompactClasses closes the gaps between regions 2..59 that frees
 *             leave behind. MakeRoomAbove and CompactBelow are AllocateSlot's
 *             two ways of making room, exposed for tests.
 *   Owns:     nothing; the region table lives in the DataFile's header copy,
 *             and every page these calls move is marked dirty so the running
 *             commit writes it at its new place.
 *   Threads:  none; runs inside an access bracket.
 *   Codes:    a request for more units than the class can shift is
 *             InternalError(check::kRoomTooLarge); MovePage's checks apply.
 *
 * No free list exists: region c holds (regionEnd[c] - regionStart[c]) / c
 * slots packed without holes, and the gaps between regions are the only
 * free space. One allocation moves at most one page per region it touches.
 */
#ifndef ZVL_ALLOCATION_H
#define ZVL_ALLOCATION_H

#include <cstdint>

namespace zvl {

struct DataFile;

namespace check {
constexpr int kRoomTooLarge = 1771;
}

int32_t AllocateSlot(DataFile* f, int c);
void ResizeSlot(DataFile* f, int32_t n, int newClass);
void CompactClasses(DataFile* f);

// Makes the gap between regions k and k + 1 at least need units (need <= k)
// by pushing the regions above upwards.
void MakeRoomAbove(DataFile* f, int k, int32_t need);
// Tries to make the same gap by sliding region k and those below it down
// into free units; false (nothing moved) when they do not have enough.
bool CompactBelow(DataFile* f, int k, int32_t need);

}  // namespace zvl

#endif
