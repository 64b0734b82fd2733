/*
 * access.h — access brackets: when a data file takes and releases its locks
 * between stations, and how it notices what other stations committed.
 *
 * Contract
 *   Job:      BeginAccess opens a bracket (declared in data_file.h): it takes
 *             the lock of the open mode, re-reads the header when another
 *             station may have written, drops the cache when the disk's
 *             change count has grown, and completes a pending log (a writer)
 *             or reads through it (a reader). EndAccess commits and releases
 *             the lock. EnterReadMode / LeaveReadMode switch which lock the
 *             next bracket takes.
 *   Owns:     the bracket state of the DataFile (accessOpen, readMode).
 *   Threads:  none; one call at a time per process.
 *   Codes:    BeginAccess 0 or 1 (header not of this format or damaged);
 *             EndAccess the commit's code.
 *
 * Locks by open mode:
 *   sharing          bracket begins            phase 2 / log replay
 *   shared, reader   reader byte, waiting      -- (readers never write)
 *   shared, writer   writer range, waiting     covered by the bracket
 *   deny write       none                      writer range, waiting
 *   exclusive        none                      none
 *
 * A pending log that belongs to a multi-file transaction which never reached
 * its commit point must be discarded rather than completed. Which logs those
 * are is answered by the control file (TransactionRegistered,
 * control_file.h); tests may install another check through
 * SetTransactionPendingCheck.
 */
#ifndef ZVL_ACCESS_H
#define ZVL_ACCESS_H

#include <cstdint>

namespace zvl {

struct DataFile;

int EndAccess(DataFile* f);
void EnterReadMode(DataFile* f);
void LeaveReadMode(DataFile* f);

// After this station wrote the header at offset 0 itself (the last write of
// its commit, made while it holds the writer's lock), raw (its plain bytes)
// becomes the accepted header: the next bracket that finds them unchanged
// on disk needs neither the checks nor, where the file's first page is
// mapped, a read.
void AcceptWrittenHeader(DataFile* f, const uint8_t* raw);

// Called inside BeginAccess with the logged state mapped: true when the
// pending log belongs to a transaction still registered in its control file.
using TransactionPendingCheck = bool (*)(DataFile* f);
TransactionPendingCheck SetTransactionPendingCheck(TransactionPendingCheck check);  // returns the previous one
bool IsTransactionPending(DataFile* f);

}  // namespace zvl

#endif
