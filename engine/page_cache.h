/*
 * page_cache.h — the pages of one data file's tree that are in memory.
 *
 * Contract
 *   Job:      finding or loading a page by number (GetPage), tracking its use
 *             (clean list in least-recently-used order, an access tick), the
 *             dirty list of pages changed since the last commit, keeping the
 *             pages a commit wrote as clean ones (MarkWritten), evicting
 *             clean pages under the process's cache budget and the idle rule
 *             (TrimCache), dropping everything (DropCache), and the map that
 *             redirects fetches into a pending log (MapLogged).
 *   Owns:     every CachedPage of the DataFile and, through it, every entry
 *             of those pages; the log map.
 *   Threads:  none; the engine is called one operation at a time.
 *   Codes:    a slot whose image does not fill its class is
 *             InternalError(check::kSlotMismatch); images are parsed by
 *             ParsePage, whose checks apply; read failures are the OS file
 *             layer's internal errors.
 *
 * A page object leaves the cache only through DiscardPage, and changes its
 * number only through RenumberPage; both raise DataFile::pageDiscards, which
 * is how remembered positions in the tree (hints) know they are stale. The
 * object itself is kept for the next page loaded and freed only with its
 * DataFile (FreeSparePages), so a remembered page pointer always points at a
 * page object of its file: it is that page's while the object is cached
 * (tree set) under the same number, which is how an interior page's
 * remembered child pages are checked (GetPageHinted).
 *
 * Eviction only ever takes clean pages, so a change is lost only by an
 * explicit DropCache. At least 19 clean pages always survive a trim, and a
 * page touched by the current operation is among the most recent ones, so a
 * tree operation may hold a few page pointers across fetches.
 *
 * How much stays (memory_budget.h): the clean pages of all the process's
 * files share the cache budget (64 MiB by default). While they fit, nothing
 * is evicted. Beyond it, the least recently used clean page of any file
 * holding more than 100 goes first; once every file is down to 100, the
 * fetching file's idle rule trims it. The idle rule judges leaves; interior
 * pages, which every descent passes through, are kept ahead of them and go
 * only at the bound of 100 (see TrimCache). A budget of 0 is the old cache:
 * the idle rule alone, at most 99 clean pages per file, and pages written by
 * a commit leave the cache instead of staying.
 */
#ifndef ZVL_PAGE_CACHE_H
#define ZVL_PAGE_CACHE_H

#include <cstdint>
#include <vector>

#include "entry.h"
#include "page_tree_index.h"

namespace zvl {

struct DataFile;
struct Cursor;

// The fields a lookup and a descent read come first, so that finding a page
// in its hash chain and searching it touch as few cache lines as possible.
struct CachedPage {
    int32_t pageNumber = 0;    // negative for pages made since the last commit
    uint8_t dirty = 0;         // 1 while the page is on the dirty list
    uint8_t level = 0;         // 0 for a leaf
    CachedPage* hashNext = nullptr;
    Entry* tree = nullptr;     // root of the page tree; null until parsed, the sentinel when empty
    // Raised by every change of the page tree; the search index is built
    // once a page is searched several times without changing in between.
    uint32_t changes = 0;
    uint32_t searchesSinceChange = 0;
    PageSearchIndex index;
    uint32_t sizeEstimate = 13;
    uint8_t recent = 0;        // one of the clean pages a trim never evicts
    uint32_t lastUse = 0;      // access tick of the last use
    uint32_t loadedAt = 0;     // access tick when the page object was made
    uint32_t charged = 0;      // memory counted against the cache budget while clean
    uint64_t processUse = 0;   // the process-wide use counter at the last use (memory_budget.h)
    // The one allocation the entries were loaded into (EntryBlock), while the
    // tree is still exactly those entries: the page then goes with one free.
    void* loadBlock = nullptr;
    // Where the entries were loaded, kept across changes while the page is
    // cached: most of a changed page's entries still live there, so walks
    // of the tree ask for that memory first (PrefetchPageEntries). Only
    // ever prefetched, never read: the block may be gone.
    const void* entryMemory = nullptr;
    uint32_t entryMemoryBytes = 0;
    CachedPage* next = nullptr;  // clean or dirty list, circular
    CachedPage* prev = nullptr;
    DataFile* file = nullptr;  // owner
    Cursor* cursors = nullptr;  // cursors positioned in this page (kept by the cursor layer)
    std::vector<uint8_t> image;  // the PageImage while one exists (commit, loading)
};

// Records a change of the page's tree (entries added, removed or moved).
inline void PageTreeChanged(CachedPage* page) {
    ++page->changes;
    page->searchesSinceChange = 0;
    page->loadBlock = nullptr;
}

// Asks the memory for the lines the page's entries were loaded into. A walk
// of a page tree goes from entry to entry through pointers, one cache miss
// after another; with the lines already on their way, the misses of a page
// gone cold overlap instead (serialising dirty pages at a commit, freeing an
// evicted page).
inline void PrefetchPageEntries(const CachedPage* page) {
    const char* at = static_cast<const char*>(page->entryMemory);
    for (uint32_t i = 0; i < page->entryMemoryBytes; i += 64) __builtin_prefetch(at + i);
}

// Cache eviction thresholds.
constexpr uint32_t kMinCleanPages = 20;   // below this many clean pages nothing is evicted
constexpr uint32_t kMaxCleanPages = 100;  // from this many on the oldest goes regardless of age
constexpr uint32_t kRecentCleanPages = kMinCleanPages - 1;  // the most recent pages a trim never takes
constexpr uint32_t kIdleFactor = 4;

CachedPage* GetPage(DataFile* f, int32_t n);
// GetPage of page n when the caller remembers a page object of f it found
// for n (or none): the hint is used, saving the hash lookup, when after the
// trim it is still the cached page numbered n.
CachedPage* GetPageHinted(DataFile* f, int32_t n, CachedPage* hint);
void MarkDirty(DataFile* f, CachedPage* page);
// A dirty page the commit has just written: it stays cached as the most
// recently used clean page (its image freed), or leaves the cache under the
// old cache (a cache budget of 0, memory_budget.h).
void MarkWritten(DataFile* f, CachedPage* page);
void DiscardPage(DataFile* f, CachedPage* page);
// Frees the page objects DiscardPage kept (the DataFile's end).
void FreeSparePages(DataFile* f);
void TrimCache(DataFile* f);
void DropCache(DataFile* f);

// A new, empty, dirty page (made by a split) under the given number.
CachedPage* AddNewPage(DataFile* f, int32_t n, uint8_t level);
// The cached page of that number, or none; no use is recorded.
CachedPage* FindCachedPage(DataFile* f, int32_t n);
// Renumbering a cached page keeps the hash consistent.
void RenumberPage(DataFile* f, CachedPage* page, int32_t n);

int64_t MapLogged(const DataFile* f, int64_t homeOffset);
void AddLogMapping(DataFile* f, int64_t homeOffset, int64_t logPosition);
void FreeLogMap(DataFile* f);

uint32_t PageEntryCount(const CachedPage* page);

}  // namespace zvl

#endif
