// EMPTY: every record of the table goes, with its keys and memos. The table
// keeps its name entry and id, its stored definition is written again and
// its counts start from zero; record numbers are not reused (the counter is
// the data file's). Runtime indexes lose their private files and are empty
// until built again.
#include "build_key.h"
#include "driver.h"
#include "table_entries.h"
#include "table_ops.h"

namespace zvl {

int32_t HandleEmpty(Call& call) {
    TableHandle& h = *call.handle;
    if (!FileUsable(h)) return ZVL_ERR_NOT_OPEN;
    LeaveReadMode(h.file);
    ForgetCurrent(h);
    DropTableEntries(h.file, h.tableId);
    FreeRuntimeIndexes(h);
    return RewriteTableContents(h);
}

}  // namespace zvl
