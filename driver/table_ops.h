// Routines shared by the table operation families (lifecycle, reading,
// sequences, record changes, memo values). Handlers themselves are declared
// in driver.h; these are the steps several of them run.
//
// Contract
//   Job:     the steps the operation families share: attach and detach a
//            table's data file, rewrite its contents, read an entry under the
//            hold wait
//   Owns:    nothing beyond the handle it is given
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock
//   Codes:   0, 2 no such table, 47, 45, 8, or the engine's error (each
//            routine says which)
#ifndef ZVL_TABLE_OPS_H
#define ZVL_TABLE_OPS_H

#include <cstdint>

#include "engine.h"
#include "table_handle.h"

namespace zvl {

// Open-mode bits the lifecycle passes to the engine.
constexpr uint32_t kOpenCreate = 0x100;
constexpr uint32_t kOpenReadWriteShared = 0x42;          // read/write, deny none
constexpr uint32_t kOpenCreateReadWriteShared = 0x142;

// Opens the data file named by the handle, finds (or with kOpenCreate
// creates) the table in it and checks its stored definition. 0, 2 (no such
// table), 47 (structurally different definition), 45 (bad name), or the
// engine's open error. Whatever the result the handle is left attached and
// the caller detaches it.
int32_t AttachTable(TableHandle& h, uint32_t mode, bool dropName);
// Commits and releases the data file; 0 or the commit's error. No-op for a
// handle that is not attached.
int32_t DetachTable(TableHandle& h);
// AttachTable for a closed FILE attached for the length of one call (the
// builds and PACK), detached with DetachTable: its handle outlives the call,
// so it keeps the name it was declared with instead of taking the data
// file's path, or the next call would look for the table "UNNAMED" of that
// path.
int32_t AttachForCall(TableHandle& h, uint32_t mode);
// Whether the handle's file opened without error (tree operations allowed).
bool FileUsable(const TableHandle& h);

// Writes the table's stored definition and fresh (zero) count entries for
// the table and each stored key, as CREATE does, under the table's id. The
// caller has dropped the old ones. 0 or 8.
int32_t RewriteTableContents(TableHandle& h);

// Replaces the sequence position (takes ownership; null clears it).
void SetPosition(TableHandle& h, EntryPtr position);

// Loads the record named by a data entry or a key entry (its key bytes and
// trailing record number) into the record buffer. 0, 35 (no such record),
// or 47 for a stored record of the wrong length.
int32_t ReadEntry(TableHandle& h, const Entry* entry);
// The same when the caller has just found the record's data entry itself
// (data, of h.file, with no engine call since): no second lookup.
int32_t ReadEntry(TableHandle& h, const Entry* entry, const Entry* data);
// Clears the one-shot read requests (HOLD, WATCH, NOMEMO).
void ClearReadRequests(TableHandle& h);
// Forgets the current record: no record number, held record released.
void ForgetCurrent(TableHandle& h);

// Brings keys 0..n-1 from the old record's values to the new record's.
// 0 or 40 (a unique key already has the new value; the keys changed by the
// call are restored).
int32_t MaintainKeys(TableHandle& h, const void* newRecord, const void* oldRecord,
                     const uint8_t recordId[4], bool deferred, uint32_t n);

}  // namespace zvl

#endif
