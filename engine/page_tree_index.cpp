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
    index->children.clear();
    index->prefixes.clear();
    index->entries.clear();
    index->prefixes.reserve(root->subtreeCount);
    index->entries.reserve(root->subtreeCount);
    for (Entry* e = FirstEntry(root, sentinel); e != nullptr; e = EntryAfterInPage(e, sentinel)) {
        index->prefixes.push_back(KeyPrefix(e));
        index->entries.push_back(e);
    }
}

void BuildSearchIndex(PageSearchIndex* index, Entry* const* sorted, size_t n) {
    index->children.clear();
    index->prefixes.resize(n);
    index->entries.assign(sorted, sorted + n);
    for (size_t i = 0; i < n; ++i) index->prefixes[i] = KeyPrefix(sorted[i]);
}

size_t IndexedFloorPosition(const PageSearchIndex& index, const Entry* k, uint64_t kPrefix) {
    // Invariant: entries [0, lo) are <= k, entries [hi, n) are > k.
    const uint64_t* prefixes = index.prefixes.data();
    size_t lo = 0, hi = index.prefixes.size();
    // The probes of a bisection depend on each other; asking for the lines
    // they will touch first lets the memory fetch them side by side.
    if (hi * sizeof(uint64_t) <= 512) {
        for (size_t at = 0; at < hi; at += 64 / sizeof(uint64_t)) __builtin_prefetch(prefixes + at);
    } else {
        for (size_t q = 1; q < 8; ++q) __builtin_prefetch(prefixes + hi * q / 8);
    }
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        bool atMost = prefixes[mid] != kPrefix ? prefixes[mid] < kPrefix : CompareKeys(index.entries[mid], k) <= 0;
        if (atMost) lo = mid + 1; else hi = mid;
    }
    return lo;
}

}  // namespace zvl
