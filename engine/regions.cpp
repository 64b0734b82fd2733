// The region table: lookups of a page's size class, the release of a slot
// whose page left the tree, and the page move both of them rest on.
#include "regions.h"

#include "btree.h"
#include "data_file.h"
#include "format.h"
#include "page_cache.h"
#include "page_tree.h"

namespace zvl {

int ClassOfPage(const FileHeader& h, int32_t n) {
    if (n < 0) return 0;
    for (int c = 1; c <= kClassCount; ++c)
        if (h.regionStart[c] <= n && n < h.regionEnd[c]) return c;
    return 0;
}

void MovePage(DataFile* f, int32_t from, int32_t to) {
    if (from == to) return;
    CachedPage* page = GetPage(f, from);
    MarkDirty(f, page);
    RenumberPage(f, page, to);
    if (from == f->header.rootPage) {
        f->header.rootPage = to;
        return;
    }
    Entry* first = FirstEntry(page->tree, &f->sentinel);
    if (first == nullptr) InternalError(check::kMoveEmptyPage);
    CachedPage* at = GetPage(f, f->header.rootPage);
    for (;;) {
        if (at->level == 0) InternalError(check::kPointerNotFound);
        Entry* s = FloorEntry(at->tree, first, &f->sentinel);
        if (s == nullptr) InternalError(check::kPointerNotFound);
        if (s->child == from) {
            s->child = to;
            MarkDirty(f, at);
            return;
        }
        CachedPage* below = GetPage(f, s->child);
        if (below->level + 1 != at->level) InternalError(check::kChildLevel);
        at = below;
    }
}

void FreeSlot(DataFile* f, int32_t n) {
    int c = ClassOfPage(f->header, n);
    if (c == 0) return;
    MovePage(f, f->header.regionEnd[c] - c, n);
    f->header.regionEnd[c] -= c;
}

}  // namespace zvl
