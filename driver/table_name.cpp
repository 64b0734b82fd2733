// The data file / table split of a FILE's name (see table_name.h).
#include "table_name.h"

#include <cstring>

#include "entry_layout.h"
#include "zarvelin.h"

namespace zvl {

const char kUnnamedTable[] = "UNNAMED";

int32_t NormaliseName(char* name, char path[kPathBufferSize], const char** tableName) {
    path[0] = '\0';
    *tableName = kUnnamedTable;
    char* split = std::strstr(name, "\\!");
    if (split != nullptr) {
        *split = '\0';
        // Skips both separator characters; for "DATA\!" this lands on the terminator, so the empty
        // name is refused by the length check below.
        char* table = split + 2;
        drv_Strup(table);
        *tableName = table;
    }
    // name now ends at the split, so only the data-file part is checked, and its error wins over a
    // bad table name.
    const int32_t error = drv_ChkName(name, path, ".ZVL", 0);
    if (error != 0) return error;
    const size_t length = std::strlen(*tableName);
    if (length == 0 || length > kMaxTableNameLength) return ZVL_ERR_EMPTY_NAME;
    return 0;
}

}  // namespace zvl
