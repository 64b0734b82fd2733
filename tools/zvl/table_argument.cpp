// Splitting FILE!TABLE.
#include "table_argument.h"

#include <cctype>

namespace zvl::tool {

std::string TableName::tableShown() const {
    if (table.empty()) return "UNNAMED";
    std::string t = table;
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

bool ParseTableName(const std::string& argument, TableName& out, std::string& error) {
    // Clears what an earlier call left, so a name without '!' comes back with an empty table.
    out = TableName{};
    const size_t bang = argument.rfind('!');
    if (bang == std::string::npos) {
        out.file = argument;
    } else {
        out.file = argument.substr(0, bang);
        // The driver's form "lib\!sermons" leaves "lib\" before the '!'; one backslash is dropped,
        // giving "lib".
        if (!out.file.empty() && out.file.back() == '\\') out.file.pop_back();
        out.table = argument.substr(bang + 1);
        // "lib!" is refused here, because an empty table would otherwise be taken for UNNAMED.
        if (out.table.empty()) {
            error = "\"" + argument + "\" names no table after '!'";
            return false;
        }
    }
    if (out.file.empty()) {
        error = "\"" + argument + "\" names no data file";
        return false;
    }
    return true;
}

}  // namespace zvl::tool
