// The page cache of a data file: a hash by page number, a clean list in
// least-recently-used order and a dirty list in the order pages changed.
// Every cached page is in the hash and in exactly one of the two lists.
#include "page_cache.h"

#include "data_file.h"
#include "format.h"
#include "memory_budget.h"
#include "page_image.h"
#include "page_tree.h"
#include "regions.h"

namespace zvl {

namespace {

size_t ChainOf(const PageHash& hash, int32_t n) { return static_cast<uint32_t>(n) % hash.chains.size(); }

void HashInsert(PageHash& hash, CachedPage* p) {
    if (2 * hash.pageCount >= hash.chains.size()) {
        std::vector<CachedPage*> old(hash.chains.size() * 2, nullptr);
        old.swap(hash.chains);
        for (CachedPage* c : old) {
            while (c != nullptr) {
                CachedPage* next = c->hashNext;
                size_t i = ChainOf(hash, c->pageNumber);
                c->hashNext = hash.chains[i];
                hash.chains[i] = c;
                c = next;
            }
        }
    }
    size_t i = ChainOf(hash, p->pageNumber);
    p->hashNext = hash.chains[i];
    hash.chains[i] = p;
    ++hash.pageCount;
}

void HashRemove(PageHash& hash, CachedPage* p) {
    for (CachedPage** link = &hash.chains[ChainOf(hash, p->pageNumber)]; *link != nullptr; link = &(*link)->hashNext) {
        if (*link == p) {
            *link = p->hashNext;
            p->hashNext = nullptr;
            --hash.pageCount;
            return;
        }
    }
}

void Append(CachedPage*& head, CachedPage* p) {
    if (head == nullptr) {
        head = p->next = p->prev = p;
        return;
    }
    p->next = head;
    p->prev = head->prev;
    head->prev->next = p;
    head->prev = p;
}

void Unlink(CachedPage*& head, CachedPage* p) {
    if (p->next == p) {
        head = nullptr;
    } else {
        p->prev->next = p->next;
        p->next->prev = p->prev;
        if (head == p) head = p->next;
    }
    p->next = p->prev = nullptr;
}

// The clean list with its boundary: the last kRecentCleanPages pages are
// flagged recent and the oldest of them is remembered, so a trim finds the
// youngest page it may evict without walking the list (it runs before every
// fetch). Every change of the clean list goes through these three.
// What a clean page holds in memory, counted against the cache budget: the
// page object, its entries (bytes and tree links) and its search index.
uint32_t PageMemory(const CachedPage* p) {
    return static_cast<uint32_t>(sizeof(CachedPage) + p->sizeEstimate +
                                 PageEntryCount(p) * (sizeof(Entry) + sizeof(Entry*)) + p->image.capacity());
}

void CleanAppend(DataFile* f, CachedPage* p) {
    p->charged = PageMemory(p);
    ChargeCleanBytes(p->charged);
    Append(f->cleanHead, p);
    p->recent = 1;
    if (f->cleanCount == 0) {
        f->recentOldest = p;
    } else if (f->cleanCount >= kRecentCleanPages) {
        f->recentOldest->recent = 0;
        f->recentOldest = f->recentOldest->next;  // the next younger page
    }
    ++f->cleanCount;
}

void CleanUnlink(DataFile* f, CachedPage* p) {
    CachedPage* younger = p->next;
    Unlink(f->cleanHead, p);
    --f->cleanCount;
    ChargeCleanBytes(-static_cast<int64_t>(p->charged));
    p->charged = 0;
    if (!p->recent) return;
    p->recent = 0;
    if (p == f->recentOldest) f->recentOldest = f->cleanCount == 0 ? nullptr : younger;
    // The page just older than the recent ones, if there is one, joins them.
    if (f->cleanCount >= kRecentCleanPages) {
        f->recentOldest = f->recentOldest->prev;
        f->recentOldest->recent = 1;
    }
}

// Moves p, a clean page that is not one of the recent ones, to just older
// than `before`, another clean page: the count and the recent pages stay.
void CleanMoveBefore(DataFile* f, CachedPage* p, CachedPage* before) {
    Unlink(f->cleanHead, p);
    p->next = before;
    p->prev = before->prev;
    before->prev->next = p;
    before->prev = p;
}

void Touch(DataFile* f, CachedPage* p) {
    ++f->accessTick;
    p->lastUse = f->accessTick;
    p->processUse = NextProcessUse();
    CleanAppend(f, p);
}

CachedPage* NewCachedPage(DataFile* f, int32_t n) {
    CachedPage* p = f->sparePages;  // reset when it was given up
    if (p != nullptr) {
        f->sparePages = p->hashNext;
        p->hashNext = nullptr;
    } else {
        p = new CachedPage;
    }
    p->file = f;
    p->pageNumber = n;
    p->loadedAt = f->accessTick;
    HashInsert(f->pageHash, p);
    return p;
}

// The slot is read into a buffer kept for the thread rather than into the
// page's own image buffer: the image is needed only while it is parsed, and
// a load then allocates only the page object, one block for its entries and
// its search index.
void LoadPage(DataFile* f, CachedPage* p) {
    PageReadSite site(f, p->pageNumber);
    uint32_t slot = uint32_t(ClassOfPage(f->header, p->pageNumber)) * kUnitSize;
    if (slot == 0) InternalError(check::kSlotMismatch);  // a stored page outside every region
    thread_local std::vector<uint8_t> image;
    if (image.size() < slot) image.resize(slot);
    ReadAt(&f->osFile, MapLogged(f, PageOffset(p->pageNumber)), image.data(), slot);
    if (RoundUpToUnit(Get16(image.data() + kStoredLengthAt)) != slot) InternalError(check::kSlotMismatch);
    ParsedPage parsed = ParsePage(image.data(), slot);
    PageSearchIndex& index = p->index;
    index.children.clear();
    index.entries.resize(parsed.entries.size());
    uint32_t estimate = kPageHeaderSize;
    for (size_t i = 0; i < parsed.entries.size(); ++i) {
        Entry* e = parsed.entries[i].get();
        estimate += EntrySize(e, parsed.level);
        index.entries[i] = e;
    }
    FinishSearchIndex(&index);
    // Nothing below can fail: the page takes the entries over.
    for (EntryPtr& e : parsed.entries) e.release();
    // The entries are in key order already: the tree is built straight from
    // the index's array, and the index is valid from the start.
    p->tree = BuildTree(index.entries.data(), index.entries.size(), &f->sentinel);
    PageTreeChanged(p);
    p->loadBlock = parsed.block;
    p->entryMemory = parsed.block;
    p->entryMemoryBytes = parsed.blockBytes;
    index.builtAt = p->changes;
    index.valid = true;
    p->level = parsed.level;
    // The estimate is what the entries imply; it is recomputed rather than
    // trusted, so a damaged field cannot make a page serialise past it.
    p->sizeEstimate = estimate;
}

}  // namespace

uint32_t PageEntryCount(const CachedPage* page) { return page->tree ? page->tree->subtreeCount : 0; }

CachedPage* FindCachedPage(DataFile* f, int32_t n) {
    for (CachedPage* p = f->pageHash.chains[ChainOf(f->pageHash, n)]; p != nullptr; p = p->hashNext)
        if (p->pageNumber == n) return p;
    return nullptr;
}

// GetPage after the trim.
CachedPage* FetchPage(DataFile* f, int32_t n) {
    NotePageInUse(f, n);
    CachedPage* p = FindCachedPage(f, n);
    if (p == nullptr) {
        p = NewCachedPage(f, n);
        Touch(f, p);
    }
    if (p->tree == nullptr) {
        if (n < 0) {
            // Only the root of a file never committed gets here: its tree
            // starts with the empty entry, which sorts before every key.
            // A reader of a file that holds no tree yet (an empty file, or
            // one whose first commit never happened) sees the tree as it
            // begins, the empty entry alone: its searches find nothing. The
            // page stays clean and the file unchanged; once changes are
            // allowed, an insert makes it dirty as usual. A writer's root
            // holds the empty entry as a change of its own.
            EntryPtr empty = NewEntry(0, 0);
            p->tree = InsertBalanced(&f->sentinel, empty.get(), &f->sentinel);
            Entry* linked = empty.release();  // the page owns it from here on
            PageTreeChanged(p);
            if (!f->readMode) {
                MarkDirty(f, p);
                f->changed = 1;
            }
            p->sizeEstimate += EntrySize(linked, 0);
        } else {
            LoadPage(f, p);
        }
    }
    if (!p->dirty) {
        CleanUnlink(f, p);
        Touch(f, p);
    }
    return p;
}

// Whether the trim before a fetch may have anything to do: under the old
// cache (budget 0) from 20 clean pages on, otherwise only while the clean
// pages of the process exceed the budget.
static bool TrimDue(const DataFile* f) {
    const uint64_t budget = CacheBudget();
    return budget == 0 ? f->cleanCount >= kMinCleanPages : CleanBytes() > budget;
}

CachedPage* GetPage(DataFile* f, int32_t n) {
    if (TrimDue(f)) TrimCache(f);
    return FetchPage(f, n);
}

CachedPage* GetPageHinted(DataFile* f, int32_t n, CachedPage* hint) {
    if (TrimDue(f)) TrimCache(f);
    if (hint == nullptr || hint->tree == nullptr || hint->pageNumber != n) return FetchPage(f, n);
    if (!hint->dirty) {
        CleanUnlink(f, hint);
        Touch(f, hint);
    }
    return hint;
}

CachedPage* AddNewPage(DataFile* f, int32_t n, uint8_t level) {
    CachedPage* p = NewCachedPage(f, n);
    p->tree = &f->sentinel;
    p->level = level;
    p->dirty = 1;
    Append(f->dirtyHead, p);
    ++f->dirtyPageCount;
    return p;
}

void RenumberPage(DataFile* f, CachedPage* page, int32_t n) {
    ++f->pageDiscards;
    HashRemove(f->pageHash, page);
    page->pageNumber = n;
    HashInsert(f->pageHash, page);
}

void MarkDirty(DataFile* f, CachedPage* page) {
    if (page->dirty) return;
    CleanUnlink(f, page);
    Append(f->dirtyHead, page);
    ++f->dirtyPageCount;
    page->dirty = 1;
}

void MarkWritten(DataFile* f, CachedPage* page) {
    std::vector<uint8_t>().swap(page->image);
    if (CacheBudget() == 0) {
        DiscardPage(f, page);
        return;
    }
    if (!page->dirty) return;
    Unlink(f->dirtyHead, page);
    --f->dirtyPageCount;
    page->dirty = 0;
    Touch(f, page);
}

void DiscardPage(DataFile* f, CachedPage* page) {
    ++f->pageDiscards;
    if (page->tree != nullptr) {
        if (f->detachCursors != nullptr && page->cursors != nullptr) f->detachCursors(page);
        // A page still holding just what it was loaded with frees its block
        // at once; the walk over every entry touches memory long gone cold.
        if (page->loadBlock == nullptr || !FreeBlockOfEntries(page->loadBlock, PageEntryCount(page))) {
            PrefetchPageEntries(page);
            FreePageTree(page->tree, &f->sentinel);
        }
        page->tree = nullptr;
    }
    HashRemove(f->pageHash, page);
    if (page->dirty) {
        Unlink(f->dirtyHead, page);
        --f->dirtyPageCount;
    } else {
        CleanUnlink(f, page);
    }
    // Kept as a spare: its tree gone and its buffers freed, it can only
    // ever be mistaken for no page (GetPageHinted).
    *page = CachedPage{};
    page->hashNext = f->sparePages;
    f->sparePages = page;
}

void FreeSparePages(DataFile* f) {
    while (CachedPage* p = f->sparePages) {
        f->sparePages = p->hashNext;
        delete p;
    }
}

// Interior pages in the trim. A deliberate refinement of plain LRU order:
// every descent passes through the interior pages above the leaf it wants,
// so an interior page serves every leaf below it, yet LRU order evicts it as
// soon as it is as idle as one of those leaves, and random lookups then read
// two or three pages each instead of one. So the idle rule applies to leaves
// only. An interior page that is the least recently used page while the
// cache is below its bound is moved behind the leaves, to the youngest place
// a trim may evict from (just older than the 19 most recent pages), at most
// once per trim, so that the leaves behind it come up to be judged; at the
// bound, the page just older than the 19 most recent goes if it is a leaf,
// else the least recently used page. Both are fixed places in the list, not
// searches: the trim runs before every fetch.
//
// What the trim guarantees is unchanged: it evicts only clean pages, never
// one of the 19 most recently used (which hold the pages of the running
// operation; a move never puts a page among them), and leaves fewer than
// 100 clean pages.
// Called with at least kMinCleanPages clean pages, so that page exists.
static CachedPage* YoungestEvictable(const DataFile* f) { return f->recentOldest->prev; }

static void TrimByIdleRule(DataFile* f) {
    bool moved = false;
    while (f->cleanCount >= kMinCleanPages) {
        CachedPage* p = f->cleanHead;
        if (f->cleanCount < kMaxCleanPages) {
            if (p->level != 0) {
                if (moved) return;
                moved = true;
                CachedPage* before = YoungestEvictable(f)->next;  // the oldest of the 19 most recent
                if (before == p->next) return;                     // already there
                CleanMoveBefore(f, p, before);
                continue;
            }
            uint32_t idle = f->accessTick - p->lastUse;
            uint32_t quota = kIdleFactor * ((f->accessTick - p->loadedAt) / f->cleanCount);
            if (idle < quota) return;
        } else if (p->level != 0) {
            CachedPage* young = YoungestEvictable(f);
            if (young->level == 0) p = young;
        }
        DiscardPage(f, p);
    }
}

// Under a budget: while the clean pages of the process exceed it, the least
// recently used clean page of any file that holds more than 100 goes (such a
// page is never one of its file's 19 most recent); only when every file is
// down to 100 does the fetching file's idle rule trim it further.
void TrimCache(DataFile* f) {
    const uint64_t budget = CacheBudget();
    if (budget != 0) {
        for (;;) {
            if (CleanBytes() <= budget) return;
            DataFile* owner = OldestCleanPageOwner(kMaxCleanPages);
            if (owner == nullptr) break;
            DiscardPage(owner, owner->cleanHead);
        }
    }
    TrimByIdleRule(f);
}

void DropCache(DataFile* f) {
    while (f->cleanHead != nullptr) DiscardPage(f, f->cleanHead);
    while (f->dirtyHead != nullptr) DiscardPage(f, f->dirtyHead);
    FreeLogMap(f);
}

int64_t MapLogged(const DataFile* f, int64_t homeOffset) {
    for (auto it = f->logMap.rbegin(); it != f->logMap.rend(); ++it)
        if (it->homeOffset == homeOffset) return it->logPosition;
    return homeOffset;
}

void AddLogMapping(DataFile* f, int64_t homeOffset, int64_t logPosition) {
    f->logMap.push_back(LogMapItem{homeOffset, logPosition});
}

void FreeLogMap(DataFile* f) { std::vector<LogMapItem>().swap(f->logMap); }

}  // namespace zvl
