/*
 * page_tree.h — the ordered tree of entries inside one page.
 *
 * Contract
 *   Job:      a weight-balanced binary search tree over the entries of a page:
 *             insertion with single rotations, removal by identity, building
 *             from sorted entries, in-page searches and neighbours. Every
 *             function takes the file's sentinel, the shared empty tree whose
 *             count is 0 and whose children refer to itself.
 *   Owns:     nothing: the page owns the entries; FreePageTree frees them.
 *   Threads:  none.
 *   Codes:    InsertBalanced reports an equal key as
 *             InternalError(check::kDuplicateKey) before linking anything;
 *             RemoveFromTree reports an entry that is not in the tree as
 *             InternalError(check::kEntryNotInPage).
 *
 * The root of a page tree sits near the page's median by count, which is
 * where a split cuts the page. Parent links are kept on every change, so
 * neighbours are found without a stack.
 */
#ifndef ZVL_PAGE_TREE_H
#define ZVL_PAGE_TREE_H

#include <cstddef>
#include <vector>

#include "entry.h"

namespace zvl {

void InitSentinel(Entry* sentinel);

// Each returns the new root of the subtree; the root's parent is cleared.
Entry* InsertBalanced(Entry* root, Entry* e, Entry* sentinel);
// InsertBalanced of an entry whose key the caller knows to be above every
// key of the tree (the in-order arrivals of a build): the same tree, made
// without a key comparison.
Entry* AppendBalanced(Entry* root, Entry* e, Entry* sentinel);
Entry* RemoveFromTree(Entry* root, Entry* e, Entry* sentinel);
Entry* BuildTree(Entry* const* sorted, size_t n, Entry* sentinel);

// Searches with key k; none is nullptr.
Entry* FloorEntry(Entry* root, const Entry* k, const Entry* sentinel);   // greatest key <= k
Entry* LowerEntry(Entry* root, const Entry* k, const Entry* sentinel);   // greatest key < k
Entry* HigherEntry(Entry* root, const Entry* k, const Entry* sentinel);  // smallest key > k
Entry* FirstEntry(Entry* root, const Entry* sentinel);
Entry* LastEntry(Entry* root, const Entry* sentinel);
Entry* EntryAfterInPage(Entry* e, const Entry* sentinel);
Entry* EntryBeforeInPage(Entry* e, const Entry* sentinel);

// Appends the entries of the tree to out in key order.
void AppendInOrder(Entry* root, const Entry* sentinel, std::vector<Entry*>& out);

// Frees every entry of the tree (not the sentinel).
void FreePageTree(Entry* root, const Entry* sentinel);

}  // namespace zvl

#endif
