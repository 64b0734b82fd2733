// Link snapshots: the linking value of a parent table's record as it was
// when its form loaded the record for change.
//
// Five tables are parents (sermon, OldTest, NewTest, MiscBook, Occassion);
// each has one linking field and one process-wide snapshot of it, kept in
// the shell's process state (cleared to blanks at start-up). A change of the
// linking field is carried into the children from the snapshot's value
// (referential_integrity.h). The snapshots are shared by every thread without
// a lock: procedure code runs under the runtime lock.
//
// Contract
//   Job:     the linking value of a parent record as its form loaded it, and
//            whether a change altered it
//   Owns:    nothing: the snapshots live in the process state
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none
#ifndef SARNOVAX_LINK_SNAPSHOT_H
#define SARNOVAX_LINK_SNAPSHOT_H

#include <cstdint>
#include <optional>
#include <span>

#include "catalogue_tables.h"

namespace sarnovax {

// A text field of a table's record buffer.
struct TextField {
    TableId table;
    uint32_t offset;
    uint32_t width;

    std::span<char> In(const CatalogueTable& t) const {
        return {static_cast<char*>(t.record) + offset, width};
    }
    std::span<char> Buffer() const { return In(Table(table)); }
};

// The linking field of a parent table, none for the tables without children.
std::optional<TextField> LinkingField(TableId parent);

// The parent's snapshot (as wide as its linking field); empty for the
// tables without children.
std::span<char> LinkSnapshot(TableId parent);

// Copies the table's linking field from its record buffer into its
// snapshot. Does nothing for a table without children.
void TakeLinkSnapshot(TableId table);

}  // namespace sarnovax

#endif
