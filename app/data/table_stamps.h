/*
 * What a table is now, as another reader of its file can tell: the driver's
 * change count (SEND "CHANGES", raised by every commit of any station) and
 * the file's identity (a restore puts another file in its place).
 *
 * Contract
 *   Job:     TakeTableStamps stamps the given open tables; what was derived
 *            from their records while their stamps are unchanged is still
 *            what the records would give.
 *   Owns:    nothing.
 *   Threads: procedure code, under the runtime lock.
 *   Codes:   false when a table cannot be vouched for: it is closed, its
 *            header cannot be read, or this program holds changes to it not
 *            yet committed (a stream's, a transaction's). The error code is
 *            left as it was.
 */
#ifndef SARNOVAX_TABLE_STAMPS_H
#define SARNOVAX_TABLE_STAMPS_H

#include <sys/types.h>

#include <span>
#include <string>
#include <vector>

#include "data/catalogue_tables.h"

namespace sarnovax {

struct TableStamp {
    std::string changes;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TableStamp&) const = default;
};

bool TakeTableStamps(std::span<const TableId> tables, std::vector<TableStamp>& out);

}  // namespace sarnovax

#endif
