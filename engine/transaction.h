/*
 * transaction.h — transactions over several data files.
 *
 * Contract
 *   Job:      the process's transaction set (the control file's path and the
 *             list of enlisted DataFiles), and the commit that makes the
 *             changes of all its files atomic: the transaction is registered
 *             in the control file, each changed file receives a marker and
 *             publishes its log (phase 1 of its own commit), and removing the
 *             id from the control file is the commit point of the whole set;
 *             only then are the logs completed (phase 2). A station that
 *             finds a pending log asks the control file through the marker
 *             (IsTransactionPending in access.h, answered by
 *             TransactionRegistered in control_file.h) and discards the log
 *             while the id is still registered, completes it otherwise.
 *   Owns:     the path; the list links the files through nextInSet, which
 *             stay the registry's.
 *   Threads:  none; one engine call at a time per process.
 *   Codes:    CommitTransaction returns 0, an OS error of the control file's
 *             open (32 while another station commits through the same
 *             control file: it never waits), or the failed commit's error
 *             (several errors of the last steps combined by bitwise OR, so
 *             the result is nonzero exactly when something failed). After
 *             any result the set is empty and every change not committed is
 *             abandoned.
 *
 * Outcome after a crash, per file of a transaction:
 *   crash                                  next station's recovery
 *   before the file's phase 1 completed    nothing to do: old state
 *   after it, before the commit point      log discarded: old state
 *   after the commit point                 log completed: new state
 * When a phase 1 fails, every file already published (and the failed one,
 * whose header write may have reached the disk) has its log reset before
 * the id is removed; if a reset fails too, the id stays registered, so that
 * every published log of the transaction is discarded by recovery.
 * A transaction that changed a single file commits as that file's own
 * commit, without the control file.
 */
#ifndef ZVL_TRANSACTION_H
#define ZVL_TRANSACTION_H

#include <string>

namespace zvl {

struct DataFile;

struct TransactionSet {
    std::string controlFilePath;   // from DefaultControlFilePath() when the set is made
    DataFile* head = nullptr;      // newest enlisted first, through nextInSet
    TransactionSet();
};

// The process-wide set the driver uses.
TransactionSet* ProcessTransactionSet();

// What the driver's SEND "TCF=" sets.
void SetControlFilePath(TransactionSet* set, const char* path);
void EnlistDataFile(TransactionSet* set, DataFile* f);
int CommitTransaction(TransactionSet* set);
// Abandons every enlisted file's uncommitted changes and empties the set.
void RollbackTransaction(TransactionSet* set);

}  // namespace zvl

#endif
