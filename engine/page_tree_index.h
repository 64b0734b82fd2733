/*
 * page_tree_index.h — a sorted array over a page's entries that speeds up
 * repeated searches of a page that is not changing.
 *
 * Contract
 *   Job:      the entries of a page in key order, each with the first eight
 *             key bytes as a number, searched by bisection: most probes then
 *             touch only the array, not the scattered entry objects.
 *   Owns:     nothing; the entries belong to the page. The index is valid
 *             only while the page's change stamp equals the one it was built
 *             at; every change to a page's tree raises the stamp.
 *   Threads:  none.
 *   Codes:    none.
 */
#ifndef ZVL_PAGE_TREE_INDEX_H
#define ZVL_PAGE_TREE_INDEX_H

#include <cstdint>
#include <vector>

#include "entry.h"

namespace zvl {

struct PageSearchIndex {
    struct Slot {
        uint64_t prefix;
        Entry* entry;
    };
    uint32_t builtAt = 0;
    bool valid = false;
    std::vector<Slot> slots;
};

// The first eight key bytes, most significant first, zero-padded. Equal
// prefixes say nothing; different ones order the keys.
uint64_t KeyPrefix(const Entry* e);

void BuildSearchIndex(PageSearchIndex* index, Entry* root, const Entry* sentinel);
void BuildSearchIndex(PageSearchIndex* index, Entry* const* sorted, size_t n);

// Greatest entry with key <= k, or none; kPrefix is KeyPrefix(k).
Entry* IndexedFloor(const PageSearchIndex& index, const Entry* k, uint64_t kPrefix);

}  // namespace zvl

#endif
