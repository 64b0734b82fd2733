/*
 * regions.h — which slot class a page number belongs to, and giving a slot
 * back when its page disappears.
 *
 * Contract
 *   Job:      the data area is cut into 59 regions, one per size class, in
 *             class order; region c holds slots of c units packed without
 *             holes. ClassOfPage looks a page number up in the header's
 *             region table; FreeSlot shrinks the region of a page that left
 *             the tree by moving the region's last page into the hole;
 *             MovePage renumbers a page and the one pointer that leads to it.
 *             Allocation, resizing and compaction at commit extend this file.
 *   Owns:     nothing; the table lives in the DataFile's header copy.
 *   Threads:  none.
 *   Codes:    MovePage reports a page without entries as
 *             InternalError(check::kMoveEmptyPage) and a pointer it cannot
 *             find as check::kPointerNotFound.
 */
#ifndef ZVL_REGIONS_H
#define ZVL_REGIONS_H

#include <cstdint>

#include "file_header.h"

namespace zvl {

struct DataFile;

// 0 for a temporary (negative) number and for a number in no region;
// otherwise the first class c with regionStart[c] <= n < regionEnd[c].
int ClassOfPage(const FileHeader& h, int32_t n);

void MovePage(DataFile* f, int32_t from, int32_t to);

// The caller has already taken the page that owned slot n away from that
// number (discarded or renumbered it).
void FreeSlot(DataFile* f, int32_t n);

}  // namespace zvl

#endif
