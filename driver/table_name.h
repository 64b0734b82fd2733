// Splitting a FILE's name into its data file and the table inside it.
//
// "DATA\!CLIENTS" names table CLIENTS of data file DATA.ZVL; "DATA" names
// table UNNAMED of the same file. The data-file part is checked and
// completed by the runtime (drv_ChkName, default extension ".ZVL"); the
// table name is upper-cased by the runtime's collation.
//
// Contract
//   Job:     split a FILE's name into data file and table, checked and
//            completed by the runtime
//   Owns:    nothing: results are the caller's strings
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock
//   Codes:   0, 45 a bad data-file or empty table name
#ifndef ZVL_TABLE_NAME_H
#define ZVL_TABLE_NAME_H

#include <cstdint>

#include "tsrun_text.h"

namespace zvl {

constexpr uint32_t kPathBufferSize = TES_NAME_BUFFER;  // 144
extern const char kUnnamedTable[];                      // "UNNAMED"

// name is cut in place at the first "\!" and the rest upper-cased in place;
// *tableName then points into name (or at kUnnamedTable) and stays valid as
// long as name does. path receives the data file's name. Returns 0, the
// runtime's error for a bad data-file name (45), or 45 for an empty table
// name or one too long for its name entry: an empty name's entry would be
// the bare prefix byte, which the search for a data file's remaining tables
// skips, so the file could be deleted under it.
int32_t NormaliseName(char* name, char path[kPathBufferSize], const char** tableName);

}  // namespace zvl

#endif
