/*
 * leaf_append.h — entries in ascending key order into the tree as whole new
 * leaves, built from the bottom up.
 *
 * Contract
 *   Job:      LeafAppender collects entries handed to it in ascending key
 *             order into the leaf being filled, as many as the split rule
 *             lets one page hold (the fill an in-order split leaves), and
 *             links each full leaf into the tree at once: its page tree is
 *             built balanced from the sorted entries, and one separator (a
 *             copy of its first key) goes into the level above, whose
 *             inserts and splits build the interior levels. The leaf the
 *             entries' range falls into is first cut at that point, so the
 *             new leaves sit between its lower and its upper part. Where the
 *             tree is a single leaf, or holds a key inside the range of the
 *             leaf being linked, the entries are inserted one by one instead
 *             (InsertEntry): the tree is the same either way but for how
 *             full its pages are.
 *   Owns:     the entries of the leaf being filled until Link() hands them
 *             to the tree; the rest of the time nothing (it keeps no page
 *             pointer between calls, so a commit may come between any two).
 *   Threads:  none; inside the file's access bracket, like every insert.
 *   Codes:    the tree's internal errors (btree.h), among them
 *             check::kDuplicateKey for an entry equal to one the tree holds.
 *
 * New leaves are pages made since the last commit, like those of a split:
 * the commit gives them slots, mostly past the old data end, where they are
 * written once and need no log.
 */
#ifndef ZVL_LEAF_APPEND_H
#define ZVL_LEAF_APPEND_H

#include <cstdint>
#include <vector>

#include "btree.h"
#include "entry.h"

namespace zvl {

struct DataFile;

class LeafAppender {
public:
    explicit LeafAppender(DataFile* f) : f_(f) {}
    // Entries not yet linked are freed: they are not in the tree.
    ~LeafAppender();
    LeafAppender(const LeafAppender&) = delete;
    LeafAppender& operator=(const LeafAppender&) = delete;

    // Entries come in ascending key order; one that does not (or that
    // equals one the tree holds) is inserted by itself, with the outcome
    // of InsertEntry.
    void Append(EntryPtr e);
    // Links the leaf being filled, however full: before anything else reads
    // or changes the tree (a lookup, a commit) and at the end.
    void Link();

    // Leaves linked whole so far (tests).
    uint64_t leavesLinked() const { return leaves_; }

private:
    void InsertOneByOne();

    DataFile* f_;
    std::vector<Entry*> leaf_;
    uint32_t estimate_ = 0;  // the size estimate of a page holding leaf_
    uint64_t leaves_ = 0;
    InsertPath path_;
};

}  // namespace zvl

#endif
