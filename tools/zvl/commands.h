// The run functions of zvl's commands, one file each (cmd_NAME.cpp).
//
// A command is available once its run function is entered in its row of
// the command table (commands.cpp); until then the row only describes it.
// Each run function gets the parsed Invocation (cli.h) and returns an exit
// status; it reaches table records only through ZARVELIN with a declaration
// built by declaration.h, and reports every driver failure with
// DescribeError (errors.h).
#ifndef ZVL_TOOL_COMMANDS_H
#define ZVL_TOOL_COMMANDS_H

#include "cli.h"
#include "schema.h"
#include "table_argument.h"

namespace zvl::tool {

int RunInfo(Invocation& invocation);    // the header through the engine's OS file layer
int RunTables(Invocation& invocation);  // the tree read through the engine (stored_tables.h)
int RunSchema(Invocation& invocation);
int RunCheck(Invocation& invocation);   // the engine's tree checker and the table-level checks
int RunBackup(Invocation& invocation);  // a folder's data files under their writer's locks, into a zip
int RunRestore(Invocation& invocation); // a zip checked, then moved in, the replaced files kept

// The commands over the driver's entry point.
int RunCreate(Invocation& invocation);  // OPEN (to see whether the table exists), CREATE
int RunImport(Invocation& invocation);  // OPEN, ADD, STREAM/FLUSH, LOGOUT/COMMIT, BLOB operations
int RunExport(Invocation& invocation);  // OPEN, SETFILE/SETKEY, NEXT, BLOB operations
int RunDocument(Invocation& invocation);  // OPEN, STREAM, SETFILE, NEXT, FLUSH over several tables
int RunCount(Invocation& invocation);   // OPEN, RECORDS, KEYRECORDS
int RunBuild(Invocation& invocation);   // OPEN, BUILD, BUILDKEY
int RunPack(Invocation& invocation);    // OPEN, PACK
int RunEmpty(Invocation& invocation);   // OPEN, EMPTY
int RunRemove(Invocation& invocation);  // REMOVE
int RunCopy(Invocation& invocation);    // COPY
int RunRename(Invocation& invocation);  // RENAME

// The schema a command on an existing table declares it with: the file
// given with --schema, or else the table's stored definition.
bool SchemaForTable(Invocation& invocation, const TableName& name, TableSchema& schema);

}  // namespace zvl::tool

#endif
