/*
 * engine.h — the storage engine as the driver sees it.
 *
 * Contract
 *   Job:      keeps tables in data files of one format: a 512-byte header and
 *             pages of a single B-tree of byte-string entries, shared between
 *             stations through byte-range locks and changed only by two-phase
 *             commits, so that the file on disk is always the old or the new
 *             state, whatever moment a station stops at.
 *   Owns:     every DataFile (through the process-wide registry), its cache
 *             of pages and entries, its OS file and its locks. Entries handed
 *             to InsertEntry become the tree's; entries returned by finds
 *             belong to the cache and stay valid until the next engine call
 *             that may change or evict pages; copies belong to the caller.
 *   Threads:  none of its own and no thread locks: the caller hands the engine
 *             one call at a time (the runtime's process-wide lock does).
 *             Between stations, and between opens of one file under different
 *             paths, the only coordination is the lock protocol of the access
 *             brackets.
 *   Codes:    calls return 0 or an error code: Windows-compatible OS error
 *             numbers (2 file not found, 5 access denied, 32 sharing
 *             violation, 33 lock violation, 112 disk full, ...) and 36 for a
 *             file that is not of this format or whose owner password is
 *             wrong. A broken engine invariant is not returned: it goes to
 *             InternalError, which reports through the runtime and does
 *             not return: "FILE: damaged at page N (check C): run zvl check
 *             FILE" or "input/output error reading FILE (page N)" when the
 *             file's bytes are at fault, "Internal error : zvlbt line N"
 *             otherwise.
 *
 * The only engine header other layers include: zvl_engine's public include
 * folder holds nothing but a generated engine.h that includes this file, so
 * the headers below are found beside it here and a driver file that names
 * one of them itself does not compile (engine/CMakeLists.txt).
 *
 * How the driver uses it, per operation:
 *   AcquireDataFile(path, password, mode, &f)   once per table open; always
 *                                               ReleaseDataFile, also after an error
 *   LeaveReadMode(f)                            before an operation that changes data
 *   FindEntry / FindNextEntry / FindPreviousEntry / InsertEntry / DeleteEntry
 *   LeafAppender                                entries in key order into whole
 *                                               new leaves (key builds)
 *   SortEntriesByKey / RunFile / RunMerge       a key build's batches sorted, and
 *                                               their sorted runs on disk
 *   NextId / SetLastId                          record numbers and table ids
 *   LockId / UnlockId                           record holds between stations and FILEs
 *   CommitDataFile(f), then EnterReadMode(f)    after each operation, unless a
 *                                               transaction or a stream defers it
 *   EndAccess(f)                                commit and release the lock
 *   InitCursor / CursorEntry / CursorKey        positions that survive page
 *   CursorSetKey / CursorClear / CursorInsert   changes: the current record,
 *   CursorDelete / CursorTouch                  key scans, header entries
 *   EnlistDataFile / CommitTransaction /        a transaction over several
 *   RollbackTransaction, SetControlFilePath     files (ProcessTransactionSet)
 * A tree operation opens the access bracket by itself (taking the lock) and
 * the bracket stays open until EndAccess; a station that never ends its
 * brackets keeps other stations waiting.
 *
 * Memory (memory_budget.h): the clean pages of all open files share the
 * cache budget (64 MiB by default, at least 100 pages a file, least recently
 * used first; it used to be 99 pages a file, trimmed by an idle rule), pages
 * a commit wrote stay cached, and StreamCommitDue tells the driver when a
 * stream or build has gathered its stream budget of dirty pages (32 MiB; it
 * used to be 40 pages). CACHE=0 and STREAMBUDGET=163840 restore the old
 * counts. No stored file and no other station depends on either.
 */
#ifndef ZVL_ENGINE_H
#define ZVL_ENGINE_H

#include "access.h"          // EndAccess, EnterReadMode, LeaveReadMode
#include "btree.h"           // FindEntry, FindNextEntry, FindPreviousEntry, InsertEntry, DeleteEntry
#include "commit.h"          // CommitDataFile, CommitPhase, AbandonChanges
#include "control_file.h"    // markers, TransactionRegistered (IsTransactionPending)
#include "cursor.h"          // Cursor, InitCursor, CursorEntry, CursorInsert, CursorDelete, ...
#include "data_file.h"       // DataFile, BeginAccess
#include "data_file_open.h"  // NextId, SetLastId, LockId, UnlockId, TruncateDataFile, DeleteDataFile
#include "entry.h"           // Entry, EntryPtr, MakeEntry, CompareKeys
#include "leaf_append.h"     // LeafAppender
#include "memory_budget.h"   // CacheBudget, StreamBudget, StreamCommitDue
#include "registry.h"        // AcquireDataFile, ReleaseDataFile
#include "run_file.h"        // SortEntriesByKey, RunFile, RunMerge, RemoveStaleRuns (key builds)
#include "transaction.h"     // TransactionSet, EnlistDataFile, CommitTransaction, RollbackTransaction

#endif
