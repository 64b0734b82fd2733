// Referential integrity: deleting a record and saving a changed record
// without leaving its children pointing at nothing.
//
// Contract
//   Job:     CountDeleteCascade counts what a delete would take with it, for
//            the confirmation. GuardedDelete deletes the record in a table's buffer (the one
//            just read) under the table's delete rules: children restrict the
//            delete or are deleted with it. GuardedUpdate writes the changed
//            record in the buffer and, when the linking field differs from
//            the table's link snapshot, carries the new value into every
//            child that held the old one. Each runs as one transaction over
//            the parent and its child tables (referential_rules.h), waiting
//            at most kTransactionWaitSeconds to get them: either all writes
//            happen or none.
//   Owns:    the child tables it acquires, until the operation ends.
//   Uses:    the parent is open (its form acquired it); the other tables of
//            the transaction are acquired here and released at the end.
//   Buffers: the parent's buffer holds what was written (update) or the
//            record as re-read before the delete. A child table whose rule
//            ran gets its record buffer and current record back when the
//            operation ends, so a form editing that child meanwhile (a
//            lookup renamed its parent) keeps its input and writes its own
//            record.
//   Codes:   0 done, 1 not done. Every failure has been shown to the user
//            with a standard message and rolled back before 1 returns.
//   Threads: the caller's; record buffers and snapshots are process-wide,
//            the transaction belongs to the calling thread.
#ifndef SARNOVAX_REFERENTIAL_INTEGRITY_H
#define SARNOVAX_REFERENTIAL_INTEGRITY_H

#include <cstdint>

#include <optional>
#include <vector>

#include "catalogue_tables.h"
#include "link_snapshot.h"
#include "referential_rules.h"

namespace sarnovax {

constexpr int32_t kTransactionWaitSeconds = 2;
constexpr uint32_t kPositionTokenSize = 512;

// What a delete of the record in a table's buffer would take with it, read
// now (another station's changes included) without changing anything: one
// entry per cascading child rule that finds children. Buffers and current
// records of the child tables are left as they were. nullopt when a child
// table could not be read (shown to the user with message 35).
struct CascadeCount {
    const ChildRule* rule;
    int64_t records;
};
std::optional<std::vector<CascadeCount>> CountDeleteCascade(TableId table);

int32_t GuardedDelete(TableId table);
int32_t GuardedUpdate(TableId table);

}  // namespace sarnovax

#endif
