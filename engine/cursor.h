/*
 * cursor.h — positions in a data file's tree that outlive page changes.
 *
 * Contract
 *   Job:      a Cursor remembers one entry of the tree (the current record of
 *             a table, a key scan's position, a header entry the front
 *             updates in place). While its leaf page is cached it points
 *             straight at the entry; whenever that page is split, loses an
 *             entry through the tree, is evicted, written home by a commit or
 *             dropped, the cursor is detached and keeps a private copy of the
 *             entry's key, and the next CursorEntry finds the entry again by
 *             that key.
 *   Owns:     a detached cursor owns its saved key; an attached cursor owns
 *             nothing (its entry is the page's). The Cursor object belongs
 *             to its caller; destroying it clears it.
 *   Threads:  none; one engine call at a time per process.
 *   Codes:    no return codes. Internal errors (check:: numbers below):
 *             kCursorBadAccess / kCursorInsertBadAccess a header that failed
 *             validation; kCursorInsertReadMode / kCursorTouchReadMode a
 *             change in read mode; kCursorPageTree an entry missing from the
 *             page that holds the cursor; kCursorTouchDetached a touch of a
 *             cursor that no longer stands in a cached page (the in-place
 *             change would otherwise be lost without a word).
 *
 * Decisions of this layer:
 *   - A detached cursor whose key is no longer in the tree stays detached on
 *     that key: CursorEntry yields none, and CursorKey still names the
 *     position, so a scan can go on with FindNextEntry / FindPreviousEntry
 *     from it. (A cursor on the empty key yields none as well; its position
 *     is the start of the tree.)
 *   - CursorDelete first detaches every other cursor standing on the entry
 *     it removes onto a copy of that entry's key: no cursor ever refers to a
 *     freed entry.
 *   - CursorInsert, CursorDelete and CursorTouch mark the file changed, so a
 *     change made through a cursor alone is never skipped by the commit.
 *   - CursorInsert puts the entry straight into the cursor's page only when
 *     its key sorts after the page's first key (the page's separator stays
 *     right); otherwise it goes through the tree. The caller guarantees the
 *     upper bound, as the front's append after its current entry does.
 */
#ifndef ZVL_CURSOR_H
#define ZVL_CURSOR_H

#include "entry.h"

namespace zvl {

struct DataFile;
struct CachedPage;

namespace check {
constexpr int kCursorInsertReadMode = 220;
constexpr int kCursorInsertBadAccess = 221;
constexpr int kCursorBadAccess = 245;
constexpr int kCursorPageTree = 289;
constexpr int kCursorTouchReadMode = 326;
constexpr int kCursorTouchDetached = 327;
}  // namespace check

struct Cursor {
    DataFile* file = nullptr;
    CachedPage* page = nullptr;      // the leaf the cursor is attached to; none while detached
    Cursor* nextInPage = nullptr;    // next cursor of the page's list (newest first)
    // Attached: an entry of page's tree (possibly the empty entry). Detached:
    // a free-standing key owned by the cursor, or none.
    Entry* entry = nullptr;

    Cursor() = default;
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
};

void InitCursor(Cursor* u, DataFile* f);
// The entry the cursor stands on; none on the empty entry or when its key is
// not in the tree. Belongs to the cache until the next engine call.
Entry* CursorEntry(Cursor* u);
// The key of the cursor's position (its entry when attached, its saved key
// when detached), or none for a cursor that stands nowhere. Does not search.
const Entry* CursorKey(const Cursor* u);
// Detaches the cursor onto key (none: onto nothing). With insert set the
// entry itself goes into the tree and the cursor keeps a copy of its key.
void CursorSetKey(Cursor* u, EntryPtr key, bool insert);
Cursor* CursorClear(Cursor* u);
// Inserts e next to the cursor's position and leaves the cursor on it.
void CursorInsert(Cursor* u, EntryPtr e);
// Deletes the entry under the cursor (right after a CursorEntry that found
// one) and leaves the cursor on the entry before it.
void CursorDelete(Cursor* u);
// After payload bytes of the cursor's entry were changed in place.
void CursorTouch(Cursor* u);
// Detaches every cursor of the page onto copies of their keys.
void DetachCursors(CachedPage* page);

}  // namespace zvl

#endif
