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

namespace zvl::tool {

// Written and tested against the driver's dispatcher; entered in the table
// once the driver performs the operations they use (see commands.cpp).
int RunCreate(Invocation& invocation);  // OPEN (to see whether the table exists), CREATE

}  // namespace zvl::tool

#endif
