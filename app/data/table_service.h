// Opening the catalogue's tables, and their counted use by procedures.
//
// OpenTable opens a table for reading and writing with full sharing (mode
// 66). On the way it creates a missing data file, offers to rebuild the keys
// of a table whose key file is invalid, and ends the program with a standard
// message when the table cannot be made usable: it returns only when the
// table is open.
//
// Every procedure acquires each table it needs on entry and releases it on
// exit. The first acquire opens the table and makes its fields known by name
// to the expression service (process wide, for filters); the last release
// removes those names and closes the table. The counters are shared by all
// threads and changed without a lock: procedure code runs under the runtime
// lock, and each procedure changes a counter only at its own entry and exit.
//
// Contract
//   Job:     open the catalogue's tables (creating or rebuilding as needed)
//            and count their use by procedures
//   Owns:    the open count of every table; a table closes when its last user
//            releases it
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   OpenTable returns only when the table is usable; otherwise it
//            ends the program with a standard message
#ifndef SARNOVAX_TABLE_SERVICE_H
#define SARNOVAX_TABLE_SERVICE_H

#include <cstdint>

#include "catalogue_tables.h"

namespace sarnovax {

constexpr int32_t kOpenReadWriteShared = 66;  // read/write (2) + deny none (64)

void OpenTable(TableId id);
void AcquireTable(TableId id);
void ReleaseTable(TableId id);
int32_t TableUseCount(TableId id);

}  // namespace sarnovax

#endif
