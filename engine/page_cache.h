/*
 * page_cache.h — the pages of one data file's tree that are in memory.
 *
 * Contract
 *   Job:      finding or loading a page by number (GetPage), tracking its use
 *             (clean list in least-recently-used order, an access tick), the
 *             dirty list of pages changed since the last commit, evicting
 *             clean pages by the idle rule (TrimCache), dropping everything
 *             (DropCache), and the map that redirects fetches into a pending
 *             log (MapLogged).
 *   Owns:     every CachedPage of the DataFile and, through it, every entry
 *             of those pages; the log map.
 *   Threads:  none; the engine is called one operation at a time.
 *   Codes:    a slot whose image does not fill its class is
 *             InternalError(check::kSlotMismatch); images are parsed by
 *             ParsePage, whose checks apply; read failures are the OS file
 *             layer's internal errors.
 *
 * Eviction only ever takes clean pages, so a change is lost only by an
 * explicit DropCache. At least 19 clean pages always survive a trim, and a
 * page touched by the current operation is among the most recent ones, so a
 * tree operation may hold a few page pointers across fetches.
 */
#ifndef ZVL_PAGE_CACHE_H
#define ZVL_PAGE_CACHE_H

#include <cstdint>
#include <vector>

#include "entry.h"

namespace zvl {

struct DataFile;
struct Cursor;

struct CachedPage {
    Entry* tree = nullptr;     // root of the page tree; null until parsed, the sentinel when empty
    DataFile* file = nullptr;  // owner
    int32_t pageNumber = 0;    // negative for pages made since the last commit
    std::vector<uint8_t> image;  // the PageImage while one exists (commit, loading)
    CachedPage* hashNext = nullptr;
    CachedPage* next = nullptr;  // clean or dirty list, circular
    CachedPage* prev = nullptr;
    uint32_t lastUse = 0;      // access tick of the last use
    uint32_t loadedAt = 0;     // access tick when the page object was made
    uint32_t sizeEstimate = 13;
    uint8_t dirty = 0;
    uint8_t level = 0;         // 0 for a leaf
    Cursor* cursors = nullptr;  // cursors positioned in this page (kept by the cursor layer)
};

// Cache eviction thresholds.
constexpr uint32_t kMinCleanPages = 20;   // below this many clean pages nothing is evicted
constexpr uint32_t kMaxCleanPages = 100;  // from this many on the oldest goes regardless of age
constexpr uint32_t kIdleFactor = 4;

CachedPage* GetPage(DataFile* f, int32_t n);
void MarkDirty(DataFile* f, CachedPage* page);
void DiscardPage(DataFile* f, CachedPage* page);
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
