// The FILE!TABLE argument of the tool's commands.
//
// A data file holds several tables; the driver names one as
// "FILE\!TABLE" and a file alone as its table "UNNAMED". On the command
// line the backslash is left out (FILE!TABLE), but the driver's own form is
// accepted as well. The table part follows the last '!', so a directory
// with a '!' in its name still works; table names are upper-cased by the
// driver, so "sermons!title" and "SERMONS!TITLE" name one table.
#ifndef ZVL_TOOL_TABLE_ARGUMENT_H
#define ZVL_TOOL_TABLE_ARGUMENT_H

#include <string>

namespace zvl::tool {

struct TableName {
    std::string file;
    std::string table;  // empty: the file's table "UNNAMED"

    // The name handed to the driver in the declaration.
    std::string driverName() const { return table.empty() ? file : file + "\\!" + table; }
    // The table as messages show it.
    std::string tableShown() const;
};

bool ParseTableName(const std::string& argument, TableName& out, std::string& error);

}  // namespace zvl::tool

#endif
