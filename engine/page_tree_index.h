/*
 * page_tree_index.h — a sorted array over a page's entries that speeds up
 * repeated searches of a page that is not changing.
 *
 * Contract
 *   Job:      the entries of a page in key order, each with eight key bytes
 *             as a number, searched by bisection: most probes then touch
 *             only the array, not the scattered entry objects. The bytes
 *             are taken after the key bytes every entry of the page shares
 *             (a table's keys all begin alike), where the keys differ.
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
struct CachedPage;
}

namespace zvl {

// Prefixes and entries are kept in two arrays, so that the bisection's
// probes share as few cache lines as possible.
struct PageSearchIndex {
    uint32_t builtAt = 0;
    bool valid = false;
    // Length of the key bytes all entries share; prefixes start after them.
    uint32_t skip = 0;
    std::vector<uint64_t> prefixes;
    std::vector<Entry*> entries;
    // Interior pages: the cached child page of each entry, resolved on
    // first use; a hint, trusted only while it is still the cached page of
    // the entry's child number (GetPageHinted).
    std::vector<CachedPage*> children;
};

// The first eight key bytes, most significant first, zero-padded. Equal
// prefixes say nothing; different ones order the keys.
uint64_t KeyPrefix(const Entry* e);
// The same for the eight key bytes from `offset` on (within the key).
uint64_t KeyPrefixAt(const Entry* e, uint32_t offset);

void BuildSearchIndex(PageSearchIndex* index, Entry* root, const Entry* sentinel);
void BuildSearchIndex(PageSearchIndex* index, Entry* const* sorted, size_t n);
// With index->entries filled in key order: the shared length and the prefixes.
void FinishSearchIndex(PageSearchIndex* index);

// Position just past the greatest entry with key <= k (0: none); kPrefix is
// KeyPrefix(k), used when the entries share no key bytes.
size_t IndexedFloorPosition(const PageSearchIndex& index, const Entry* k, uint64_t kPrefix);
// Greatest entry with key <= k, or none.
inline Entry* IndexedFloor(const PageSearchIndex& index, const Entry* k, uint64_t kPrefix) {
    size_t at = IndexedFloorPosition(index, k, kPrefix);
    return at == 0 ? nullptr : index.entries[at - 1];
}

}  // namespace zvl

#endif
