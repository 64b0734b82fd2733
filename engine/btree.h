/*
 * btree.h — the single B-tree of entries of a data file.
 *
 * Contract
 *   Job:      find, insert and delete entries by key across the file's pages:
 *             descents from the root, page splits that keep the root's page
 *             number (cut near the median, or in order when the page's new
 *             greatest entry made it too large, so that ascending inserts
 *             leave full pages), removal of a page when its last entry goes
 *             (pages are never merged), separators kept equal to their
 *             child's first key.
 *   Owns:     inserted entries belong to the tree; deleted ones are freed
 *             here; entries returned by finds belong to their page and stay
 *             valid until they are deleted or their page leaves the cache.
 *   Threads:  none; tree operations run inside the file's access bracket.
 *   Codes:    internal errors (check:: numbers in format.h): kBadAccess a
 *             header that failed validation; kInsertReadMode, kDeleteReadMode;
 *             kDuplicateKey; kEntryNotInPage; kEntryTooLong; kUnsplittable a
 *             page that must split but holds one entry; kNoSeparator and
 *             kChildLevel a damaged interior page met on the way down.
 *
 * Every tree holds the empty entry (empty key, empty payload), made with the
 * tree and never deleted, so every descent finds a separator at most its key.
 * New pages take temporary numbers from DataFile::nextTempPage (counting down
 * from -1); the commit gives them slots.
 */
#ifndef ZVL_BTREE_H
#define ZVL_BTREE_H

#include <cstdint>

#include "entry.h"

namespace zvl {

struct DataFile;
struct CachedPage;

// Split rule: a page splits when its size estimate exceeds kSplitHard, or
// exceeds kSplitSoft while it holds more than kSplitSoftCount entries.
constexpr uint32_t kSplitHard = 15094;
constexpr uint32_t kSplitSoft = 4096;
constexpr uint32_t kSplitSoftCount = 20;
// The longest entry that can live in a leaf by itself (13 + 5 + 15076 = 15094).
constexpr uint32_t kMaxLeafEntryBytes = 15076;

CachedPage* GetRoot(DataFile* f);

Entry* FindEntry(DataFile* f, const Entry* key);          // equal key, or none
Entry* FindNextEntry(DataFile* f, const Entry* key);      // smallest key above, or none
Entry* FindPreviousEntry(DataFile* f, const Entry* key);  // greatest key below, none for the empty entry

void InsertEntry(DataFile* f, EntryPtr e);

// A scan's last step, so that the next step can take the neighbour in the
// same page instead of descending from the root. Trusted only while no entry
// has left a page of the file and no page has been freed or renumbered
// since it was taken (DataFile::entryRemovals, pageDiscards), and only for
// a key equal to its entry's. Zero bytes are an empty hint; the caller keeps
// it with the scan's position and empties it when the file goes.
struct StepHint {
    const DataFile* file;
    const Entry* entry;
    uint32_t discards;
    uint32_t removals;
};
// FindNextEntry / FindPreviousEntry of key, where hint may hold the entry the
// previous step found (of key); the hint is set to the result. The results
// are exactly those of the plain searches.
Entry* FindNextEntry(DataFile* f, const Entry* key, StepHint* hint);
Entry* FindPreviousEntry(DataFile* f, const Entry* key, StepHint* hint);

// The leaf the last find of a caller landed in, for finds that tend to land
// near each other (records read in key order, a record's memo chunks after
// the record's). A leaf holds every key of the tree between its first and
// its last entry, so a key in that span is answered from the leaf alone,
// found or absent; any other key descends from the root as usual and
// remembers its leaf. The page is trusted only while no page of the file has
// been freed or renumbered since (DataFile::pageDiscards) and only while it
// is still a leaf (a root that split is not). Zero bytes are an empty hint;
// the caller empties it when the file goes.
//
// The hint also keeps the leaf's first and last entries and the entry the
// find returned (or the floor of a key it did not find), all trusted only
// while the leaf is unchanged since: a key outside the span is turned away
// by two comparisons, and a caller reading records one after another (a key
// order whose records were added in order) mostly asks for the successor of
// the entry found last, which one step in the leaf answers without a search.
struct LeafHint {
    const DataFile* file;
    CachedPage* page;
    uint32_t discards;
    uint32_t changes;      // page->changes when first, last and entry were taken
    const Entry* first;
    const Entry* last;
    const Entry* entry;
    uint64_t firstPrefix;  // their first eight key bytes (page_tree_index.h KeyPrefix)
    uint64_t lastPrefix;
};
// FindEntry of key, starting from the hint's leaf when the key lies in its
// span; the hint is set to the leaf the find ended in. The result is exactly
// the plain FindEntry's.
Entry* FindEntry(DataFile* f, const Entry* key, LeafHint* hint);
// The same with the two leaves found last (recent the last one), for finds
// that go back and forth between two places (records read in a key order
// whose values interleave two runs of record numbers); a leaf that answers
// becomes the recent one. A descent's leaf replaces the older, or the recent
// one when the key lies just above the recent leaf (that run moves on).
Entry* FindEntry(DataFile* f, const Entry* key, LeafHint* recent, LeafHint* older);

// A descent remembered between inserts that tend to follow each other in
// key order (key builds): the pages from the root to the leaf the last
// insert went to, and at each interior page the separator taken and the one
// after it. An insert whose key those separators would route the same way
// goes straight to the leaf. It is trusted only while none of those pages
// has changed and no page of the file has been freed or renumbered (a
// commit, an eviction, a dropped cache); otherwise the insert descends as
// usual and remembers the new path. The result is exactly InsertEntry's.
// A path serves one file for as long as that file stays open (a fresh one
// for each use is the simple rule).
struct InsertPath {
    static constexpr uint8_t kMaxLevels = 8;
    const DataFile* file = nullptr;
    uint8_t levels = 0;  // interior pages on the path; 0: nothing remembered
    uint32_t discards = 0;
    CachedPage* pages[kMaxLevels + 1] = {};  // root first; pages[levels] is the leaf
    uint32_t changes[kMaxLevels] = {};
    const Entry* low[kMaxLevels] = {};   // the separator taken: keys at least it
    const Entry* high[kMaxLevels] = {};  // the next one: keys below it; none, no bound
    // The leaf's change stamp after the last insert, when that insert linked
    // the leaf's new greatest entry (0 otherwise).
    uint32_t appendedAt = 0;
};
// ascending: the caller knows e's key to be above that of the entry the
// previous insert with this path linked, which spares comparisons while the
// path's pages are unchanged. The result is the same either way.
void InsertEntry(DataFile* f, EntryPtr e, InsertPath* path, bool ascending = false);
void DeleteEntry(DataFile* f, Entry* e);  // e from a find on this file, or null (nothing happens)

// Internal steps, exposed for the commit, the cursors and the checker.

// The only ways an entry joins or leaves a page's tree outside a split. Both
// raise the page's change stamp (which retires its search index), mark the
// page dirty, keep its size estimate and set the file's changed flag; neither
// splits, repairs separators or touches cursors, which stay the caller's job.
// LinkIntoPage takes the entry over once it is linked (an equal key is an
// internal error before anything changes) and returns it; aboveAll: the
// caller has found e's key above every key of p.
Entry* LinkIntoPage(DataFile* f, CachedPage* p, EntryPtr e, bool aboveAll = false);
void UnlinkFromPage(DataFile* f, CachedPage* p, Entry* e);  // e stays the caller's to free

void InsertAtLevel(DataFile* f, EntryPtr e, uint8_t level);
// A separator for page (a copy of its first key) into the level above.
void AddParentPointer(DataFile* f, CachedPage* page);
// The leaf on k's path (a descent through floor separators).
CachedPage* LeafFor(DataFile* f, const Entry* k);
// Whether a page of that size estimate and entry count may stay unsplit.
bool FitsSplitRule(uint32_t estimate, uint32_t count);
// Splits p when the split rule asks for it; true when it did. inserted: the
// entry whose arrival made p too large, when the caller knows it (none for
// a median split in any case). When it is p's greatest entry the split is
// the in-order one: see SplitPage in btree.cpp.
bool SplitPage(DataFile* f, CachedPage* p, const Entry* inserted = nullptr);
bool NeedsSplit(const CachedPage* p);
uint32_t ComputeSizeEstimate(const DataFile* f, const CachedPage* p);

}  // namespace zvl

#endif
