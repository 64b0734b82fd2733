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

// No command is available yet: each waits for the driver operations or the
// engine code it is built on (see commands.cpp).

}  // namespace zvl::tool

#endif
