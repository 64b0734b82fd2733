// TakeTableStamps: one driver message and one stat per table.
#include "data/table_stamps.h"

#include <sys/stat.h>

#include "tsrun_file_statements.h"

namespace sarnovax {

// Stamps follow the order of tables. The first table that fails ends the run with the earlier
// stamps still in out, so use out only after true.
bool TakeTableStamps(std::span<const TableId> tables, std::vector<TableStamp>& out) {
    out.clear();
    for (TableId id : tables) {
        const CatalogueTable& t = Table(id);
        char reply[32];
        uint32_t length = 0;
        const int32_t error = Tes_ERRCODE();
        Tes_FILE_SEND(t.declaration, "CHANGES", 7, reply, sizeof reply, &length);
        if (error == 0) Tes_clearerror();
        struct stat st {};
        // A length above 32 would make the string below read past reply.
        if (length == 0 || length > sizeof reply || ::stat(t.fileName, &st) != 0) return false;
        out.push_back({std::string(reply, length), st.st_dev, st.st_ino});
    }
    return true;
}

}  // namespace sarnovax
