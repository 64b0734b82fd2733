// zvl info FILE: the header facts (data_file_info.h), then, when the
// header is sound and no log is pending, the tables with their records.
#include <ostream>

#include "commands.h"
#include "data_file_info.h"
#include "engine_guard.h"
#include "stored_tables.h"

namespace zvl::tool {

int RunInfo(Invocation& inv) {
    std::string path, error;
    if (!ResolveDataFile(inv.arguments[0], path, error)) {
        inv.Error(error);
        return kExitCannotStart;
    }
    const int status = DescribeDataFile(path, inv.owner.value(), inv.io.out, inv.io.err);
    if (status != kExitOk) return status;
    ReadOnlyDataFile file;
    if (file.Open(path, inv.owner.value(), error) != kExitOk) {
        inv.io.out << "tables:         not read (" << error << ")\n";
        return kExitOk;
    }
    if (file.empty()) return kExitOk;
    std::vector<StoredTable> tables;
    if (!RunGuarded([&] { tables = ReadStoredTables(file.file()); }, error)) {
        inv.io.out << "tables:         not readable\n";
        inv.Error(path + ": the tree cannot be read: " + error);
        return kExitFailed;
    }
    inv.io.out << "tables:         " << tables.size() << "\n";
    for (const StoredTable& t : tables) {
        inv.io.out << "  " << t.name << ": " << (t.hasCount ? std::to_string(t.records) : "?") << " records\n";
    }
    return kExitOk;
}

}  // namespace zvl::tool
