// The file's B-tree: descents, insertion with splits, deletion with the
// removal of emptied pages.
//
// Page pointers held across a fetch: GetPage may evict clean pages, but a
// trim always keeps the 19 most recently used ones, and an operation here
// holds at most the pages on one root-to-leaf path (plus a sibling), each
// touched within the last few fetches. Pages an operation changes are dirty
// and can never be evicted. Search keys that are themselves entries of a
// cached page are copied first, since their page is not on that path.
#include "btree.h"

#include <cstring>
#include <utility>

#include "data_file.h"
#include "format.h"
#include "page_cache.h"
#include "page_image.h"
#include "page_tree.h"
#include "page_tree_index.h"
#include "regions.h"

namespace zvl {

namespace {

void DetachCursors(DataFile* f, CachedPage* p) {
    if (f->detachCursors != nullptr && p->cursors != nullptr) f->detachCursors(p);
}

// The page numbered child below a page of parentLevel; a child that is not
// exactly one level below would let a damaged file send a descent round in
// circles.
CachedPage* ChildOfLevel(DataFile* f, int32_t child, uint8_t parentLevel) {
    CachedPage* c = GetPage(f, child);
    if (c->level + 1 != parentLevel) InternalError(check::kChildLevel);
    return c;
}

CachedPage* ChildPage(DataFile* f, const CachedPage* p, const Entry* s) { return ChildOfLevel(f, s->child, p->level); }

Entry* Separator(DataFile* f, const CachedPage* p, const Entry* k) {
    Entry* s = FloorEntry(p->tree, k, &f->sentinel);
    if (s == nullptr) InternalError(check::kNoSeparator);
    return s;
}

// Lookups use a page's search index once the page has been searched a few
// times without changing: it touches far fewer scattered entries.
constexpr uint32_t kSearchesBeforeIndex = 4;

bool EnsureIndex(DataFile* f, CachedPage* p) {
    PageSearchIndex& index = p->index;
    if (index.valid && index.builtAt == p->changes) return true;
    if (++p->searchesSinceChange < kSearchesBeforeIndex) return false;
    BuildSearchIndex(&index, p->tree, &f->sentinel);
    index.builtAt = p->changes;
    index.valid = true;
    return true;
}

Entry* SearchFloor(DataFile* f, CachedPage* p, const Entry* k, uint64_t prefix) {
    return EnsureIndex(f, p) ? IndexedFloor(p->index, k, prefix) : FloorEntry(p->tree, k, &f->sentinel);
}

// One step of a lookup's descent: the child of interior page p on k's path.
// With a valid search index the step also remembers the child page objects,
// so a repeated descent skips the hash lookup while the remembered object is
// still the cached child (GetPageHinted checks; page objects are never freed
// while their file lives, page_cache.h).
CachedPage* LookupChild(DataFile* f, CachedPage* p, const Entry* k, uint64_t prefix) {
    const uint8_t level = p->level;
    if (!EnsureIndex(f, p)) return ChildOfLevel(f, Separator(f, p, k)->child, level);
    PageSearchIndex& index = p->index;
    size_t at = IndexedFloorPosition(index, k, prefix);
    if (at == 0) InternalError(check::kNoSeparator);
    --at;
    if (index.children.size() != index.entries.size()) index.children.assign(index.entries.size(), nullptr);
    CachedPage* c = GetPageHinted(f, index.entries[at]->child, index.children[at]);
    if (c->level + 1 != level) InternalError(check::kChildLevel);
    // p is still cached (it was used last before this fetch) with the same
    // index: nothing but a change of p rebuilds it.
    index.children[at] = c;
    return c;
}

// The page at the given level on the path of key k; none when the root is
// below that level. Interior steps go through LookupChild, so the pages
// every change passes through (they rarely change themselves) are searched
// by their index and their children found without the hash.
CachedPage* Descend(DataFile* f, const Entry* k, uint8_t level) {
    CachedPage* p = GetRoot(f);
    if (p->level < level) return nullptr;
    const uint64_t prefix = KeyPrefix(k);
    while (p->level > level) p = LookupChild(f, p, k, prefix);
    return p;
}

// Whether e is the first entry of its page tree: no left subtree, and only
// left-child links between it and the root.
bool FirstInPage(const Entry* e, const Entry* s) {
    if (e->left != s) return false;
    for (const Entry* c = e; c->parent != nullptr; c = c->parent)
        if (c->parent->left != c) return false;
    return true;
}

// The leaf the last unsuccessful FindEntry ended in, when it looked for k's
// key and nothing has changed that leaf or freed a page since: k's place.
CachedPage* LeafOfLastMiss(const DataFile* f, const Entry* k) {
    const DataFile::MissedKey& miss = f->lastMiss;
    if (miss.leaf == nullptr || miss.discards != f->pageDiscards || miss.leaf->changes != miss.leafChanges)
        return nullptr;
    if (miss.key.size() != k->keyLength || std::memcmp(miss.key.data(), k->bytes(), k->keyLength) != 0) return nullptr;
    return miss.leaf;
}

// The leaf holding e when e is what the last FindEntry returned and nothing
// has changed that leaf or freed a page since; none otherwise.
CachedPage* RememberedLeafOf(const DataFile* f, const Entry* e) {
    const DataFile::FoundEntry& found = f->lastFound;
    if (found.entry != e || found.leaf == nullptr || found.discards != f->pageDiscards) return nullptr;
    return found.leaf->changes == found.leafChanges ? found.leaf : nullptr;
}

// A search key that stays valid while pages come and go.
class StableKey {
public:
    explicit StableKey(const Entry* k) : key_(k) {
        if (k->subtreeCount != 0) {
            copy_ = CopyEntryKey(k);
            key_ = copy_.get();
        }
    }
    const Entry* get() const { return key_; }

private:
    EntryPtr copy_;
    const Entry* key_;
};

void RemoveFromPage(DataFile* f, CachedPage* p, Entry* e) {
    UnlinkFromPage(f, p, e);
    DetachCursors(f, p);
}

// After an entry left a page at `level` on key k's path, walks up: a child
// page left empty goes away with its separator; a child whose first key grew
// gets a separator equal to its new first key. Each level is found afresh
// from the root, since a separator insertion may split pages above.
void RepairAbove(DataFile* f, const Entry* k, uint8_t level) {
    const uint64_t prefix = KeyPrefix(k);
    for (uint8_t l = level;; ++l) {
        CachedPage* parent = Descend(f, k, static_cast<uint8_t>(l + 1));
        if (parent == nullptr) return;
        // While the parent's search index is current, s's place in it is
        // known, so a separator replaced below can be patched in.
        PageSearchIndex& index = parent->index;
        const bool indexed = index.valid && index.builtAt == parent->changes;
        const size_t at = indexed ? IndexedFloorPosition(index, k, prefix) : 0;
        Entry* s = indexed ? (at == 0 ? nullptr : index.entries[at - 1]) : SearchFloor(f, parent, k, prefix);
        if (s == nullptr) InternalError(check::kNoSeparator);
        CachedPage* d = ChildPage(f, parent, s);
        if (d->tree == &f->sentinel) {
            // The emptied page's slot is given up while its separator is
            // still in the parent: the page moved into the slot (the last
            // of its class) is found from the root by its first key, so no
            // page but d may be empty then, and the parent, which may be
            // that last page, would be once s left it. The parent is
            // dirty, so the move's fetches cannot evict it and s with it.
            MarkDirty(f, parent);
            int32_t n = d->pageNumber;
            DiscardPage(f, d);
            FreeSlot(f, n);
            RemoveFromPage(f, parent, s);
            FreeEntry(s);
            continue;
        }
        const Entry* first = FirstEntry(d->tree, &f->sentinel);
        if (CompareKeys(first, s) > 0) {
            // The new separator lies between s and the parent's next one, so
            // it takes s's place in the same parent (d and the parent are
            // dirty: no fetch can evict them). Only when s was the parent's
            // own first key does the level above need the same repair.
            const bool parentFirst = FirstInPage(s, &f->sentinel);
            EntryPtr separator = CopyEntryKey(first);
            separator->child = d->pageNumber;
            RemoveFromPage(f, parent, s);
            FreeEntry(s);
            Entry* linked = LinkIntoPage(f, parent, std::move(separator));
            if (!SplitPage(f, parent, linked) && indexed) {
                // Same place, same child: only that entry and its prefix
                // change, unless it is the first or the last, whose bytes
                // decide what all the prefixes skip.
                index.entries[at - 1] = linked;
                if (at == 1 || at == index.entries.size())
                    FinishSearchIndex(&index);
                else
                    index.prefixes[at - 1] = KeyPrefixAt(linked, index.skip);
                index.builtAt = parent->changes;
            }
            if (parentFirst) continue;
        }
        return;
    }
}

// The greatest entry of p with key <= k and the smallest with key > k (each
// possibly none). A page with a current search index answers both with one
// bisection instead of two descents of its tree.
void Neighbours(DataFile* f, CachedPage* p, const Entry* k, uint64_t prefix, Entry** floor, Entry** higher) {
    const PageSearchIndex& index = p->index;
    if (index.valid && index.builtAt == p->changes) {
        size_t at = IndexedFloorPosition(index, k, prefix);
        *floor = at == 0 ? nullptr : index.entries[at - 1];
        *higher = at < index.entries.size() ? index.entries[at] : nullptr;
        return;
    }
    *floor = FloorEntry(p->tree, k, &f->sentinel);
    *higher = HigherEntry(p->tree, k, &f->sentinel);
}

// Smallest key above k under page p. What is needed of p is taken before
// descending, since a search that has to try a second child may fetch
// enough pages to evict p.
Entry* NextIn(DataFile* f, CachedPage* p, const Entry* k, uint64_t prefix) {
    Entry *s, *h;
    Neighbours(f, p, k, prefix, &s, &h);
    if (p->level == 0) return h;
    const uint8_t level = p->level;
    const int32_t higherChild = h ? h->child : 0;
    if (s != nullptr)
        if (Entry* r = NextIn(f, ChildOfLevel(f, s->child, level), k, prefix)) return r;
    return h ? NextIn(f, ChildOfLevel(f, higherChild, level), k, prefix) : nullptr;
}

// Greatest key below k under page p. The first separator below k leads to
// the answer whenever separators equal their child's first key; when one
// lies below it, the search moves on to the separator before, found again
// by key in p (which may have been evicted and reloaded meanwhile).
Entry* PreviousIn(DataFile* f, CachedPage* p, const Entry* k) {
    if (p->level == 0) return LowerEntry(p->tree, k, &f->sentinel);
    const int32_t number = p->pageNumber;
    const uint8_t level = p->level;
    Entry* s = LowerEntry(p->tree, k, &f->sentinel);
    while (s != nullptr) {
        EntryPtr tried = CopyEntryKey(s);
        if (Entry* r = PreviousIn(f, ChildOfLevel(f, s->child, level), k)) return r;
        p = GetPage(f, number);
        s = LowerEntry(p->tree, tried.get(), &f->sentinel);
    }
    return nullptr;
}

}  // namespace

uint32_t ComputeSizeEstimate(const DataFile* f, const CachedPage* p) {
    uint32_t estimate = kPageHeaderSize;
    for (Entry* e = FirstEntry(p->tree, &f->sentinel); e != nullptr; e = EntryAfterInPage(e, &f->sentinel))
        estimate += EntrySize(e, p->level);
    return estimate;
}

CachedPage* GetRoot(DataFile* f) {
    if (BeginAccess(f) != 0) InternalError(check::kBadAccess);
    if (f->header.changeCount == 0) {
        f->header.changeCount = 1;
        f->header.rootPage = -1;
        --f->nextTempPage;
    }
    return GetPage(f, f->header.rootPage);
}

namespace {

// What a find of k ended with in leaf p (the entry, or none), noted for the
// insert or delete that often follows (DataFile::lastFound, lastMiss).
Entry* NoteFind(DataFile* f, CachedPage* p, const Entry* k, Entry* e) {
    if (e == nullptr) {
        DataFile::MissedKey& miss = f->lastMiss;
        miss.leaf = p;
        miss.leafChanges = p->changes;
        miss.discards = f->pageDiscards;
        miss.key.assign(k->bytes(), k->bytes() + k->keyLength);
        return nullptr;
    }
    f->lastFound = DataFile::FoundEntry{e, p, p->changes, f->pageDiscards};
    return e;
}

}  // namespace

Entry* FindEntry(DataFile* f, const Entry* key) {
    StableKey k(key);
    uint64_t prefix = KeyPrefix(k.get());
    CachedPage* p = GetRoot(f);
    while (p->level > 0) p = LookupChild(f, p, k.get(), prefix);
    Entry* e = SearchFloor(f, p, k.get(), prefix);
    return NoteFind(f, p, k.get(), e != nullptr && CompareKeys(e, k.get()) == 0 ? e : nullptr);
}

namespace {

// CompareKeys(k, e), where kPrefix is KeyPrefix(k) and ePrefix KeyPrefix(e):
// different prefixes order the keys without looking at them.
int CompareByPrefix(const Entry* k, uint64_t kPrefix, const Entry* e, uint64_t ePrefix) {
    if (kPrefix != ePrefix) return kPrefix < ePrefix ? -1 : 1;
    return CompareKeys(k, e);
}

// Notes in the hint the leaf p a find of k ended in and the floor e of k
// in it (none when k lies below the leaf), with the leaf's first and last
// entries.
void KeepLeaf(DataFile* f, LeafHint* hint, CachedPage* p, Entry* e) {
    hint->file = f;
    hint->page = p;
    hint->discards = f->pageDiscards;
    hint->changes = p->changes;
    const PageSearchIndex& index = p->index;
    if (index.valid && index.builtAt == p->changes && !index.entries.empty()) {
        hint->first = index.entries.front();
        hint->last = index.entries.back();
    } else {
        hint->first = FirstEntry(p->tree, &f->sentinel);
        hint->last = LastEntry(p->tree, &f->sentinel);
    }
    hint->firstPrefix = hint->first != nullptr ? KeyPrefix(hint->first) : 0;
    hint->lastPrefix = hint->last != nullptr ? KeyPrefix(hint->last) : 0;
    hint->entry = e;
}

// The hint's leaf when it can answer the find of k: *found set to the entry,
// or to none when k lies between two of the leaf's keys and so is nowhere in
// the tree. None when k is outside the leaf's span or the hint is not to be
// trusted. The bracket is opened first, so that a reload (another station's
// commit drops the cache) is seen.
CachedPage* FindInHintedLeaf(DataFile* f, const Entry* k, uint64_t prefix, LeafHint* hint, Entry** found) {
    if (hint->file != f || hint->page == nullptr) return nullptr;
    if (BeginAccess(f) != 0) InternalError(check::kBadAccess);
    if (hint->discards != f->pageDiscards) return nullptr;
    CachedPage* const was = hint->page;
    // Nothing of the file has been discarded since the hint was taken, so
    // its page is still cached; while the page is unchanged the entries kept
    // are its own, and a key outside its span is turned away before the
    // page is touched.
    const bool kept = was->changes == hint->changes && hint->first != nullptr;
    if (kept && (CompareByPrefix(k, prefix, hint->first, hint->firstPrefix) < 0 ||
                 CompareByPrefix(k, prefix, hint->last, hint->lastPrefix) > 0))
        return nullptr;
    CachedPage* p = GetPageHinted(f, was->pageNumber, was);
    if (p->level != 0 || p->tree == &f->sentinel) {
        hint->page = nullptr;
        return nullptr;
    }
    // The fetch may have trimmed the cache and fetched the page again.
    if (kept && p == was && hint->discards == f->pageDiscards) {
        Entry* before = const_cast<Entry*>(hint->entry);
        if (before != nullptr) {
            // k is the entry found last, or its successor, or lies between
            // the two (absent): one step in the leaf.
            const int order = CompareByPrefix(k, prefix, before, KeyPrefix(before));
            if (order == 0) {
                *found = before;
                return p;
            }
            if (order > 0) {
                Entry* after = EntryAfterInPage(before, &f->sentinel);  // there is one: k <= last
                const int next = CompareByPrefix(k, prefix, after, KeyPrefix(after));
                if (next <= 0) {
                    *found = next == 0 ? after : nullptr;
                    hint->entry = next == 0 ? after : before;
                    return p;
                }
            }
        }
        Entry* e = SearchFloor(f, p, k, prefix);  // there is one: k >= first
        hint->entry = e;
        *found = CompareKeys(e, k) == 0 ? e : nullptr;
        return p;
    }
    Entry* e = SearchFloor(f, p, k, prefix);
    KeepLeaf(f, hint, p, e);
    if (e == nullptr) return nullptr;  // below the leaf's first key
    const bool equal = CompareKeys(e, k) == 0;
    if (!equal && e == hint->last) return nullptr;  // above its last key
    *found = equal ? e : nullptr;
    return p;
}

}  // namespace

Entry* FindEntry(DataFile* f, const Entry* key, LeafHint* hint) {
    StableKey k(key);
    const uint64_t prefix = KeyPrefix(k.get());
    Entry* e = nullptr;
    if (CachedPage* leaf = FindInHintedLeaf(f, k.get(), prefix, hint, &e)) return NoteFind(f, leaf, k.get(), e);
    CachedPage* p = GetRoot(f);
    while (p->level > 0) p = LookupChild(f, p, k.get(), prefix);
    e = SearchFloor(f, p, k.get(), prefix);
    KeepLeaf(f, hint, p, e);
    return NoteFind(f, p, k.get(), e != nullptr && CompareKeys(e, k.get()) == 0 ? e : nullptr);
}

Entry* FindEntry(DataFile* f, const Entry* key, LeafHint* recent, LeafHint* older) {
    StableKey k(key);
    const uint64_t prefix = KeyPrefix(k.get());
    Entry* e = nullptr;
    if (CachedPage* leaf = FindInHintedLeaf(f, k.get(), prefix, recent, &e)) return NoteFind(f, leaf, k.get(), e);
    if (CachedPage* leaf = FindInHintedLeaf(f, k.get(), prefix, older, &e)) {
        std::swap(*recent, *older);
        return NoteFind(f, leaf, k.get(), e);
    }
    // A key just above the recent leaf's span is a run moving on to its
    // next leaf: the new leaf takes the place of the recent one, and the
    // other run keeps its leaf. Any other key keeps the recent leaf as the
    // older one.
    const bool movesOn = recent->file == f && recent->page != nullptr && recent->discards == f->pageDiscards &&
                         recent->first != nullptr && recent->page->changes == recent->changes &&
                         CompareByPrefix(k.get(), prefix, recent->last, recent->lastPrefix) > 0;
    if (!movesOn) *older = *recent;
    CachedPage* p = GetRoot(f);
    while (p->level > 0) p = LookupChild(f, p, k.get(), prefix);
    e = SearchFloor(f, p, k.get(), prefix);
    KeepLeaf(f, recent, p, e);
    return NoteFind(f, p, k.get(), e != nullptr && CompareKeys(e, k.get()) == 0 ? e : nullptr);
}

Entry* FindNextEntry(DataFile* f, const Entry* key) {
    if (key->subtreeCount != 0)
        if (Entry* e = EntryAfterInPage(const_cast<Entry*>(key), &f->sentinel)) return e;
    StableKey k(key);
    return NextIn(f, GetRoot(f), k.get(), KeyPrefix(k.get()));
}

Entry* FindPreviousEntry(DataFile* f, const Entry* key) {
    StableKey k(key);
    Entry* e = PreviousIn(f, GetRoot(f), k.get());
    return e != nullptr && e->keyLength != 0 ? e : nullptr;
}

namespace {

// The entry the hint remembers, when it is still an entry of a cached page
// of f with the given key; the bracket is opened first, so that a reload
// (another station's commit drops the cache) is seen.
Entry* HintedEntry(DataFile* f, const Entry* key, const StepHint* hint) {
    if (hint->file != f || hint->entry == nullptr) return nullptr;
    if (BeginAccess(f) != 0) InternalError(check::kBadAccess);
    if (hint->discards != f->pageDiscards || hint->removals != f->entryRemovals) return nullptr;
    Entry* e = const_cast<Entry*>(hint->entry);
    return CompareKeys(e, key) == 0 ? e : nullptr;
}

Entry* Remember(DataFile* f, StepHint* hint, Entry* e) {
    hint->file = f;
    hint->entry = e;
    hint->discards = f->pageDiscards;
    hint->removals = f->entryRemovals;
    return e;
}

}  // namespace

Entry* FindNextEntry(DataFile* f, const Entry* key, StepHint* hint) {
    if (Entry* at = HintedEntry(f, key, hint)) {
        if (Entry* e = EntryAfterInPage(at, &f->sentinel)) return Remember(f, hint, e);
    }
    return Remember(f, hint, FindNextEntry(f, key));
}

Entry* FindPreviousEntry(DataFile* f, const Entry* key, StepHint* hint) {
    if (Entry* at = HintedEntry(f, key, hint)) {
        Entry* e = EntryBeforeInPage(at, &f->sentinel);
        // The empty entry is nobody's predecessor.
        if (e != nullptr && e->keyLength != 0) return Remember(f, hint, e);
    }
    return Remember(f, hint, FindPreviousEntry(f, key));
}

void InsertEntry(DataFile* f, EntryPtr e) {
    if (f->readMode) InternalError(check::kInsertReadMode);
    if (BeginAccess(f) != 0) InternalError(check::kBadAccess);
    f->changed = 1;
    if (CachedPage* leaf = LeafOfLastMiss(f, e.get())) {
        Entry* linked = LinkIntoPage(f, leaf, std::move(e));
        SplitPage(f, leaf, linked);
        return;
    }
    InsertAtLevel(f, std::move(e), 0);
}

namespace {

// The remembered leaf for key k, or none when the path is not to be trusted
// or routes k elsewhere.
// aboveLow: k is known to be above a key the path routed (no page of it has
// changed since), so at least every separator taken.
CachedPage* RememberedLeaf(const DataFile* f, const InsertPath& path, const Entry* k, bool aboveLow) {
    if (path.file != f || path.levels == 0 || path.discards != f->pageDiscards) return nullptr;
    if (path.pages[0]->pageNumber != f->header.rootPage) return nullptr;
    for (uint8_t i = 0; i < path.levels; ++i) {
        if (path.pages[i]->changes != path.changes[i]) return nullptr;
        if (!aboveLow && CompareKeys(k, path.low[i]) < 0) return nullptr;
        if (path.high[i] != nullptr && CompareKeys(k, path.high[i]) >= 0) return nullptr;
    }
    return path.pages[path.levels];
}

// Descend's walk to the leaf of key k, noting the path.
CachedPage* DescendRemembering(DataFile* f, const Entry* k, InsertPath* path) {
    path->levels = 0;
    CachedPage* p = GetRoot(f);
    uint8_t depth = 0;
    bool fits = true;
    while (p->level > 0) {
        Entry* s = Separator(f, p, k);
        if (depth < InsertPath::kMaxLevels) {
            path->pages[depth] = p;
            path->changes[depth] = p->changes;
            path->low[depth] = s;
            path->high[depth] = EntryAfterInPage(s, &f->sentinel);
        } else {
            fits = false;
        }
        ++depth;
        p = ChildPage(f, p, s);
    }
    // The fetches on the way never evict a page of the path (see the top of
    // this file), so the pages noted are all still cached here.
    if (fits && depth > 0) {
        path->pages[depth] = p;
        path->levels = depth;
        path->discards = f->pageDiscards;
        path->file = f;
    }
    return p;
}

}  // namespace

void InsertEntry(DataFile* f, EntryPtr e, InsertPath* path, bool ascending) {
    if (f->readMode) InternalError(check::kInsertReadMode);
    if (BeginAccess(f) != 0) InternalError(check::kBadAccess);
    f->changed = 1;
    // The previous insert's key went this way, and the path is trusted only
    // while its pages are unchanged: a key above it is above the separators.
    CachedPage* leaf = RememberedLeaf(f, *path, e.get(), ascending);
    // Entries in key order mostly land above the leaf's greatest key: one
    // comparison with it replaces those of a descent of the page tree. When
    // the previous insert linked the greatest entry of this same leaf and
    // the leaf has not changed since, the caller's word suffices.
    bool above;
    if (leaf != nullptr && ascending && path->appendedAt != 0 && leaf == path->pages[path->levels] &&
        leaf->changes == path->appendedAt) {
        above = true;
    } else {
        if (leaf == nullptr) leaf = DescendRemembering(f, e.get(), path);
        const Entry* last = LastEntry(leaf->tree, &f->sentinel);
        above = last != nullptr && CompareKeys(e.get(), last) > 0;
    }
    Entry* linked = LinkIntoPage(f, leaf, std::move(e), above);
    path->appendedAt = above && path->levels != 0 && leaf == path->pages[path->levels] ? leaf->changes : 0;
    SplitPage(f, leaf, linked);
}

void AddParentPointer(DataFile* f, CachedPage* page) {
    EntryPtr separator = CopyEntryKey(FirstEntry(page->tree, &f->sentinel));
    separator->child = page->pageNumber;
    InsertAtLevel(f, std::move(separator), static_cast<uint8_t>(page->level + 1));
}

CachedPage* LeafFor(DataFile* f, const Entry* k) { return Descend(f, k, 0); }

void InsertAtLevel(DataFile* f, EntryPtr e, uint8_t level) {
    CachedPage* p = Descend(f, e.get(), level);
    if (p == nullptr) InternalError(check::kChildLevel);
    Entry* linked = LinkIntoPage(f, p, std::move(e));
    SplitPage(f, p, linked);
}

Entry* LinkIntoPage(DataFile* f, CachedPage* p, EntryPtr e, bool aboveAll) {
    // An equal key fails before linking.
    p->tree = aboveAll ? AppendBalanced(p->tree, e.get(), &f->sentinel) : InsertBalanced(p->tree, e.get(), &f->sentinel);
    Entry* linked = e.release();  // the page owns it from here on
    PageTreeChanged(p);
    MarkDirty(f, p);
    p->sizeEstimate += EntrySize(linked, p->level);
    f->changed = 1;
    return linked;
}

void UnlinkFromPage(DataFile* f, CachedPage* p, Entry* e) {
    ++f->entryRemovals;
    p->tree = RemoveFromTree(p->tree, e, &f->sentinel);
    PageTreeChanged(p);
    MarkDirty(f, p);
    p->sizeEstimate -= EntrySize(e, p->level);
    f->changed = 1;
}

// The levels above need repair only when the leaf's first key changes or
// the leaf empties (both mean e was its first entry): separators equal the
// first key of their child, so taking out any other entry leaves every
// separator as it was. An entry just returned by FindEntry is deleted
// without a second descent.
void DeleteEntry(DataFile* f, Entry* e) {
    if (e == nullptr) return;
    if (f->readMode) InternalError(check::kDeleteReadMode);
    if (BeginAccess(f) != 0) InternalError(check::kBadAccess);
    f->changed = 1;
    CachedPage* p = RememberedLeafOf(f, e);
    EntryPtr key;
    if (p == nullptr) {
        key = CopyEntryKey(e);
        p = Descend(f, key.get(), 0);
    }
    const bool first = FirstInPage(e, &f->sentinel);
    if (first && !key) key = CopyEntryKey(e);
    RemoveFromPage(f, p, e);
    FreeEntry(e);
    if (first) RepairAbove(f, key.get(), 0);
}

bool FitsSplitRule(uint32_t estimate, uint32_t count) {
    return estimate <= kSplitHard && (estimate <= kSplitSoft || count <= kSplitSoftCount);
}

bool NeedsSplit(const CachedPage* p) { return !FitsSplitRule(p->sizeEstimate, PageEntryCount(p)); }

// Where a page is cut. The usual cut is at the page tree's root, near the
// median by count, which leaves both halves about half full. That is the
// right answer for inserts in no particular order, but a stream of ascending
// keys (a key build moving sorted entries in, records added with rising
// numbers, memo chunks) always lands in the page holding the greatest keys
// so far, and every page it leaves behind would stay half full for good:
// twice the pages to write and to commit. So when the entry that made the
// page too large is the page's greatest, the cut is in order: the page keeps
// every entry it held before that one came (it satisfied the split rule
// then, and that is checked, not assumed), and the new page starts with the
// entry alone. The next ascending keys then fill the new page. Only the fill
// of the pages differs; content, order, separators and every other
// invariant are those of a median split. The same choice is made at every
// level, since separators of ascending pages arrive in ascending order too.
bool SplitPage(DataFile* f, CachedPage* p, const Entry* inserted) {
    if (!NeedsSplit(p)) return false;
    const uint32_t count = PageEntryCount(p);
    if (count <= 1) InternalError(check::kUnsplittable);
    // An interior root always holds the empty separator first. Holding one
    // more and still too large, it would hand the same two separators to a
    // new root at every split, one level higher each time, without end: the
    // second is a copy of a key too long to sit beside the empty one in any
    // page. Such a key cannot be stored, just as an entry too large for a
    // leaf of its own cannot.
    if (count == 2 && p->level > 0 && p->pageNumber == f->header.rootPage) InternalError(check::kUnsplittable);
    Entry* s = &f->sentinel;
    Entry* last = LastEntry(p->tree, s);
    bool inOrder = false;
    if (inserted != nullptr && inserted == last) {
        const uint32_t size = EntrySize(last, p->level);
        inOrder = size < p->sizeEstimate && FitsSplitRule(p->sizeEstimate - size, count - 1);
    }
    DetachCursors(f, p);
    MarkDirty(f, p);
    PageTreeChanged(p);
    // Both halves keep their entries where they were loaded.
    const void* entryMemory = p->entryMemory;
    const uint32_t entryMemoryBytes = p->entryMemoryBytes;
    CachedPage* r = AddNewPage(f, --f->nextTempPage, p->level);
    if (p->pageNumber == f->header.rootPage) {
        // The root keeps its number: its content moves down into r, and the
        // root becomes one level higher with r as its only child.
        r->tree = p->tree;
        r->sizeEstimate = p->sizeEstimate;
        p->tree = s;
        p->sizeEstimate = kPageHeaderSize;
        ++p->level;
        PageTreeChanged(p);
        PageTreeChanged(r);
        AddParentPointer(f, r);
        p = r;
        r = AddNewPage(f, --f->nextTempPage, p->level);
    }
    // The page's estimate is exactly what its entries imply (the tree
    // checker holds it to that), so the halves' estimates follow from the
    // whole one and the entries of one half: the one entry moved by an
    // in-order cut, else the smaller half, walked.
    const uint32_t whole = p->sizeEstimate;
    if (inOrder) {
        p->tree = RemoveFromTree(p->tree, last, s);
        r->tree = InsertBalanced(r->tree, last, s);
    } else {
        // Cut at the page tree's root: the lower half stays, the upper half
        // moves, and the middle entry joins the smaller half.
        Entry* m = p->tree;
        Entry* lower = m->left;
        Entry* upper = m->right;
        if (lower != s) lower->parent = nullptr;
        if (upper != s) upper->parent = nullptr;
        p->tree = lower;
        r->tree = upper;
        if (lower->subtreeCount < upper->subtreeCount)
            p->tree = InsertBalanced(p->tree, m, s);
        else
            r->tree = InsertBalanced(r->tree, m, s);
    }
    PageTreeChanged(p);
    PageTreeChanged(r);
    for (CachedPage* half : {p, r}) {
        half->entryMemory = entryMemory;
        half->entryMemoryBytes = entryMemoryBytes;
    }
    if (inOrder) {
        r->sizeEstimate = kPageHeaderSize + EntrySize(last, r->level);
        p->sizeEstimate = whole - EntrySize(last, p->level);
    } else if (PageEntryCount(r) <= PageEntryCount(p)) {
        r->sizeEstimate = ComputeSizeEstimate(f, r);
        p->sizeEstimate = whole - (r->sizeEstimate - kPageHeaderSize);
    } else {
        p->sizeEstimate = ComputeSizeEstimate(f, p);
        r->sizeEstimate = whole - (p->sizeEstimate - kPageHeaderSize);
    }
    AddParentPointer(f, r);
    SplitPage(f, p);
    SplitPage(f, r);
    return true;
}

}  // namespace zvl
