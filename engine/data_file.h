/*
 * data_file.h — the engine's object for one open physical data file.
 *
 * Contract
 *   Job:      holds everything a file's tree needs in memory: the header copy,
 *             the OS file, the shared empty tree (sentinel), the temporary page
 *             counter and the page cache's state (hash, clean and dirty lists,
 *             access tick, pending-log map), plus the flags of the open mode.
 *             The commit, recovery and registry code extends it with the
 *             fields of the access brackets and multi-file transactions.
 *   Owns:     its cached pages and their entries, the log map, the OsFile.
 *   Threads:  none; one call at a time per process.
 *   Codes:    BeginAccess returns 0, or 1 when the header on disk is not one
 *             of this format (wrong magic or wrong owner password).
 */
#ifndef ZVL_DATA_FILE_H
#define ZVL_DATA_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "entry.h"
#include "file_header.h"
#include "os_file.h"
#include "page_cache.h"

namespace zvl {

struct LogMapItem {
    int64_t homeOffset;
    int64_t logPosition;
};

// Chains of cached pages by page number. It starts with 100 chains and
// doubles whenever it holds more than four pages per chain: clean pages stay
// below 100, but an uncommitted change may hold tens of thousands of dirty
// pages, which a fixed 100 chains would turn into long scans on every fetch.
struct PageHash {
    std::vector<CachedPage*> chains = std::vector<CachedPage*>(100, nullptr);
    uint32_t pageCount = 0;
};

struct DataFile {
    uint32_t dirtyPageCount = 0;   // the front reads it to size streamed batches
    DataFile* nextInSet = nullptr;  // multi-file transaction set
    uint8_t enlisted = 0;
    Entry sentinel;                // the shared empty tree
    OsFile osFile;
    std::string path;
    uint8_t shared = 0, denyWrite = 0, readMode = 0;
    uint8_t openedOk = 0, changed = 0, accessOpen = 0;
    // Set once a test inside the open bracket found no id byte locked by
    // another open (ClaimIdForChange); cleared whenever a bracket begins.
    uint8_t idsFreeInBracket = 0;
    int32_t oldDataEnd = 0;
    int32_t nextTempPage = 0;      // last temporary page number handed out; counts down
    FileHeader header;             // its magic doubles as "validated"
    // The header of the state on disk that the cache started from: what the
    // tree operations change (regions shrink as pages go) is only in header.
    FileHeader committedHeader;
    // The last header bytes read at offset 0 that passed the checks against
    // the file's length: the same bytes again need no second look (and no
    // second length query) at the next bracket.
    uint8_t acceptedHeader[512] = {};
    uint8_t headerAccepted = 0;
    // The on-disk bytes of that header as the shared mapping of the file's
    // first page showed them (HeadView, os_file.h): while the mapping shows
    // them still, the bracket needs no read at all.
    uint8_t headViewAccepted = 0;
    uint8_t acceptedHeadView[512] = {};
    PageHash pageHash;
    std::vector<LogMapItem> logMap;  // oldest first; MapLogged scans from the newest
    uint32_t accessTick = 0;
    uint32_t pageDiscards = 0;     // raised whenever a page object is freed or renumbered
    uint32_t entryRemovals = 0;    // raised whenever an entry leaves a page's tree (UnlinkFromPage)
    // The entry the last successful FindEntry returned and the leaf holding
    // it, so that deleting that entry next needs no second descent. Trusted
    // only while no page has been freed or renumbered (pageDiscards) and the
    // leaf's tree is unchanged (its change stamp) since.
    struct FoundEntry {
        const Entry* entry = nullptr;
        CachedPage* leaf = nullptr;
        uint32_t leafChanges = 0;
        uint32_t discards = 0;
    } lastFound;
    // The leaf where the last FindEntry that found nothing looked, and the
    // key it looked for: inserting that key next (a unique key checked
    // first) goes straight into that leaf. Trusted on the same terms: a
    // leaf's key range shrinks only when the leaf itself changes.
    struct MissedKey {
        CachedPage* leaf = nullptr;
        uint32_t leafChanges = 0;
        uint32_t discards = 0;
        std::vector<uint8_t> key;
    } lastMiss;
    CachedPage* cleanHead = nullptr;  // least recently used clean page
    // Page objects that left the cache, kept for the next pages loaded
    // (linked through hashNext; page_cache.h) and freed with the DataFile.
    CachedPage* sparePages = nullptr;
    uint32_t cleanCount = 0;
    // The most recently used clean pages a trim never evicts: the last
    // min(cleanCount, kRecentCleanPages) pages of the clean list, each
    // flagged `recent`, the oldest of them here.
    CachedPage* recentOldest = nullptr;
    CachedPage* dirtyHead = nullptr;  // first page that became dirty
    // Set by the cursor layer: called before a page's entries are freed,
    // moved to another page or removed, so its cursors keep a copy of their key.
    void (*detachCursors)(CachedPage* page) = nullptr;
    // Uncommitted changes come in epochs, numbered from 1: every commit of
    // the file's changes ends one, either at its commit point
    // (lastCommittedEpoch) or by giving them up (lastAbandonedEpoch, with
    // abandonError: the failed write's or flush's error, 0 for a rollback).
    // 0 names no epoch. A streaming FILE tells from them what became of the
    // changes it deferred.
    uint32_t changeEpoch = 1;
    uint32_t lastCommittedEpoch = 0;
    uint32_t lastAbandonedEpoch = 0;
    int32_t abandonError = 0;
    uint32_t openMode = 0;         // the open mode word the file was opened with
    std::vector<uint32_t> heldIds;  // ids locked through LockId and not yet unlocked
    // Every DataFile of the process, for the cache budget they share
    // (memory_budget.h): circular, kept by ListDataFile / UnlistDataFile.
    DataFile* listNext = nullptr;
    DataFile* listPrev = nullptr;
    // Test builds: the running commit's record of its writes and flushes,
    // checked against the durability invariants (commit.h).
    struct CommitTrace* commitTrace = nullptr;

    DataFile();   // fresh: no file open (handle -1), empty cache, header in its new state
    ~DataFile();  // frees the cache and closes the OS file if one is open
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
};

// Opens the access bracket if it is not open (access.cpp): takes the lock
// of the open mode, notices other stations' commits and completes or maps a
// pending log. 0, or 1 when the header on disk is not one of this format
// (wrong magic, wrong owner password, or bounds that do not fit the file).
int BeginAccess(DataFile* f);

}  // namespace zvl

#endif
