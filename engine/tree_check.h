/*
 * tree_check.h — a walk over a data file's tree that lists every broken
 * invariant instead of stopping at the first.
 *
 * Contract
 *   Job:      CheckTree visits every page from the root and reports: key
 *             order inside and across pages, page-tree links and subtree
 *             counts, separators (at most their child's first key, above every
 *             key of the previous child), child levels (all leaves at one
 *             depth), size estimates (equal to what the entries imply and never
 *             below the serialised length), the split rule, empty pages, and
 *             the empty entry at the start of the tree. CheckCache checks the
 *             cache's lists, counts and hash.
 *   Owns:     nothing; pages are fetched through the cache as usual.
 *   Threads:  none.
 *   Codes:    a list of problems in words; empty when the tree is sound.
 *             Pages that cannot be read at all still end in the cache's
 *             internal errors.
 */
#ifndef ZVL_TREE_CHECK_H
#define ZVL_TREE_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace zvl {

struct DataFile;

struct TreeReport {
    std::vector<std::string> problems;
    uint64_t entries = 0;  // leaf entries, the empty one included
    uint32_t pages = 0;
    uint32_t depth = 0;    // levels below the root
    bool ok() const { return problems.empty(); }
};

TreeReport CheckTree(DataFile* f);
std::vector<std::string> CheckCache(const DataFile* f);

}  // namespace zvl

#endif
