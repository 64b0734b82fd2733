// The search index of a page: built by one in-order walk (or straight from
// the sorted entries of a parsed image), searched by bisection on the key
// prefixes with a full comparison only where prefixes tie.
#include "page_tree_index.h"

#include "page_tree.h"

namespace zvl {

uint64_t KeyPrefix(const Entry* e) {
    uint64_t v = 0;
    uint32_t n = e->keyLength < 8 ? e->keyLength : 8;
    const uint8_t* b = e->bytes();
    for (uint32_t i = 0; i < n; ++i) v |= uint64_t{b[i]} << (56 - 8 * i);
    return v;
}

void BuildSearchIndex(PageSearchIndex* index, Entry* root, const Entry* sentinel) {
    index->slots.clear();
    index->slots.reserve(root->subtreeCount);
    for (Entry* e = FirstEntry(root, sentinel); e != nullptr; e = EntryAfterInPage(e, sentinel))
        index->slots.push_back({KeyPrefix(e), e});
}

void BuildSearchIndex(PageSearchIndex* index, Entry* const* sorted, size_t n) {
    index->slots.clear();
    index->slots.reserve(n);
    for (size_t i = 0; i < n; ++i) index->slots.push_back({KeyPrefix(sorted[i]), sorted[i]});
}

Entry* IndexedFloor(const PageSearchIndex& index, const Entry* k, uint64_t kPrefix) {
    // Invariant: slots[0..lo) are <= k, slots[hi..) are > k.
    size_t lo = 0, hi = index.slots.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        const PageSearchIndex::Slot& s = index.slots[mid];
        bool atMost = s.prefix != kPrefix ? s.prefix < kPrefix : CompareKeys(s.entry, k) <= 0;
        if (atMost) lo = mid + 1; else hi = mid;
    }
    return lo == 0 ? nullptr : index.slots[lo - 1].entry;
}

}  // namespace zvl
