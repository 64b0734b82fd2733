// The table-level checks of `zvl check`: what the driver keeps for a table
// in its data file's tree, against its own stored definition.
//
// For one table: its name entry carries an id and its definition can be
// declared; its record count equals its data entries; every record image
// has the definition's length; every entry of every maintained key (keys
// built on demand and runtime indexes are not maintained) is well formed,
// names an existing record and holds exactly that record's encoded key
// value; every record has its entry in every maintained key, except where
// the key leaves blank values out or the key's build-from number says that
// the entries from that record on are still to be built; every key's count
// entry equals its entries; no record number lies above the header's id
// counter; memo chunks belong to existing records and
// declared memos and are numbered from 0 without gaps.
//
// The file must be open under an access bracket. Pages the engine cannot
// read end in its internal error (the caller guards against that).
#ifndef ZVL_TOOL_TABLE_CHECK_H
#define ZVL_TOOL_TABLE_CHECK_H

#include <string>
#include <vector>

#include "integrity_check.h"
#include "stored_tables.h"

namespace zvl::tool {

// Appends one line per fault, each starting "table NAME: ".
void CheckStoredTable(DataFile* f, const StoredTable& table, std::vector<std::string>& faults);

// Everything `zvl check` runs over one data file: the engine's integrity
// checker, then the table-level checks of every table. Returns kExitOk for
// a sound (or empty) file, kExitFailed with check.faults, kExitCannotStart
// with error for a file that cannot be opened.
struct DataFileCheck {
    std::vector<std::string> faults;
    IntegrityReport report;
    bool empty = false;  // no header yet: nothing to check
};
int CheckDataFile(const std::string& path, const std::string& password, DataFileCheck& check,
                  std::string& error);

}  // namespace zvl::tool

#endif
