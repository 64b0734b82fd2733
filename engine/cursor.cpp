// Cursors: attaching to a leaf page, detaching onto key copies, and the
// changes made at a cursor's position (insert next to it, delete under it,
// touch its payload).
#include "cursor.h"

#include <utility>

#include "btree.h"
#include "data_file.h"
#include "format.h"
#include "os_file.h"
#include "page_cache.h"
#include "page_image.h"
#include "page_tree.h"

namespace zvl {

namespace {

void Unlink(Cursor* u) {
    for (Cursor** link = &u->page->cursors; *link != nullptr; link = &(*link)->nextInPage) {
        if (*link == u) {
            *link = u->nextInPage;
            break;
        }
    }
    u->nextInPage = nullptr;
    u->page = nullptr;
}

// Forgets the position: an attached cursor leaves its page's list (its
// entry stays the page's), a detached one frees its saved key.
void ClearPosition(Cursor* u) {
    if (u->page != nullptr)
        Unlink(u);
    else
        FreeEntry(u->entry);
    u->entry = nullptr;
}

void Attach(Cursor* u, CachedPage* leaf, Entry* e) {
    FreeEntry(u->entry);
    u->entry = e;
    u->page = leaf;
    u->nextInPage = leaf->cursors;
    leaf->cursors = u;
}

// The leaf on the path of key k.
CachedPage* LeafOf(DataFile* f, const Entry* k) {
    CachedPage* p = GetRoot(f);
    while (p->level > 0) {
        Entry* s = FloorEntry(p->tree, k, &f->sentinel);
        if (s == nullptr) InternalError(check::kNoSeparator);
        const uint8_t parentLevel = p->level;
        p = GetPage(f, s->child);
        if (p->level + 1 != parentLevel) InternalError(check::kChildLevel);
    }
    return p;
}

// Every cursor of page p other than keep that stands on e moves onto a copy
// of e's key, so that none of them refers to e once it is freed.
void DetachOthersOn(CachedPage* p, const Entry* e, const Cursor* keep) {
    for (Cursor** link = &p->cursors; *link != nullptr;) {
        Cursor* c = *link;
        if (c == keep || c->entry != e) {
            link = &c->nextInPage;
            continue;
        }
        Entry* key = CopyEntryKey(e).release();
        *link = c->nextInPage;
        c->nextInPage = nullptr;
        c->page = nullptr;
        c->entry = key;
    }
}

// e must hang in p's page tree: every link up to the root leads back to it.
void CheckInPage(const DataFile* f, const CachedPage* p, const Entry* e) {
    const Entry* at = e;
    while (at->parent != nullptr) {
        const Entry* up = at->parent;
        if (up->left != at && up->right != at) InternalError(check::kCursorPageTree);
        at = up;
    }
    if (at != p->tree || e == &f->sentinel) InternalError(check::kCursorPageTree);
}

}  // namespace

Cursor::~Cursor() { ClearPosition(this); }

void InitCursor(Cursor* u, DataFile* f) {
    ClearPosition(u);
    u->file = f;
    f->detachCursors = &DetachCursors;
}

Entry* CursorEntry(Cursor* u) {
    DataFile* f = u->file;
    if (BeginAccess(f) != 0) InternalError(check::kCursorBadAccess);
    if (u->page == nullptr) {
        if (u->entry == nullptr) return nullptr;
        CachedPage* leaf = LeafOf(f, u->entry);
        Entry* e = FloorEntry(leaf->tree, u->entry, &f->sentinel);
        if (e == nullptr || CompareKeys(e, u->entry) != 0) return nullptr;  // stays on its key
        Attach(u, leaf, e);
    }
    return u->entry->keyLength == 0 ? nullptr : u->entry;
}

const Entry* CursorKey(const Cursor* u) { return u->entry; }

void CursorSetKey(Cursor* u, EntryPtr key, bool insert) {
    ClearPosition(u);
    if (insert && key) {
        EntryPtr copy = CopyEntryKey(key.get());
        InsertEntry(u->file, std::move(key));
        key = std::move(copy);
    }
    u->entry = key.release();
}

Cursor* CursorClear(Cursor* u) {
    CursorSetKey(u, nullptr, false);
    return u;
}

void CursorInsert(Cursor* u, EntryPtr e) {
    DataFile* f = u->file;
    if (f->readMode) InternalError(check::kCursorInsertReadMode);
    if (BeginAccess(f) != 0) InternalError(check::kCursorInsertBadAccess);
    EntryPtr key = CopyEntryKey(e.get());
    CachedPage* p = u->page;
    if (p != nullptr && CompareKeys(e.get(), FirstEntry(p->tree, &f->sentinel)) > 0) {
        Entry* raw = LinkIntoPage(f, p, std::move(e));
        if (!SplitPage(f, p, raw)) {
            u->entry = raw;
            return;
        }
        // The split detached every cursor of the page, this one included.
    } else {
        InsertEntry(f, std::move(e));
    }
    CursorSetKey(u, std::move(key), false);
    CursorEntry(u);
}

void CursorDelete(Cursor* u) {
    DataFile* f = u->file;
    CachedPage* p = u->page;
    Entry* e = u->entry;
    if (p == nullptr || e == nullptr || e->keyLength == 0) return;  // stands on no entry
    if (f->readMode) InternalError(check::kDeleteReadMode);
    CheckInPage(f, p, e);
    DetachOthersOn(p, e, u);

    Entry* before = EntryBeforeInPage(e, &f->sentinel);
    if (before == nullptr) {
        // The first entry of its page: the tree removes it and keeps the
        // separators right. The searches may evict pages, so e is found
        // again by its key rather than trusted.
        EntryPtr key = CopyEntryKey(e);
        Entry* q = FindPreviousEntry(f, key.get());
        CursorSetKey(u, q != nullptr ? CopyEntryKey(q) : NewEntry(0, 0), false);
        DeleteEntry(f, FindEntry(f, key.get()));
        return;
    }
    u->entry = before;
    UnlinkFromPage(f, p, e);
    FreeEntry(e);
}

void CursorTouch(Cursor* u) {
    DataFile* f = u->file;
    if (f->readMode) InternalError(check::kCursorTouchReadMode);
    if (u->page == nullptr) InternalError(check::kCursorTouchDetached);
    MarkDirty(f, u->page);
    f->changed = 1;
}

void DetachCursors(CachedPage* page) {
    while (Cursor* c = page->cursors) {
        Entry* key = c->entry != nullptr ? CopyEntryKey(c->entry).release() : nullptr;
        page->cursors = c->nextInPage;
        c->nextInPage = nullptr;
        c->page = nullptr;
        c->entry = key;
    }
}

}  // namespace zvl
