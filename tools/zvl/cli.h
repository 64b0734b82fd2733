// zvl's command framework: the command table, option parsing, help texts
// and exit statuses.
//
// Contract
//   Job:     `zvl COMMAND [OPTIONS] ARGS` finds COMMAND in the table
//            (commands.cpp), parses its options and arguments, obtains the
//            owner password (password.h) and runs it. Every command takes
//            --tcf PATH, --ask-owner and --help. Options may be written
//            "--name value" or "--name=value"; "--" ends them; "-" is an
//            argument (standard input).
//   Output:  results on standard output, messages on standard error, each
//            "zvl: " then the file and table, the driver's code and its
//            meaning (errors.h).
//   Status:  kExitOk (0) success; kExitFailed (1) the command ran and
//            something failed (refused records, faults found, a driver
//            error); kExitCannotStart (2) a usage error, a command not
//            available in this build, a password that cannot be obtained,
//            or a file that cannot be opened; kExitDamaged (2) a file that
//            is damaged or cannot be read (the command stops at the first
//            such page). 3 is never zvl's own: the runtime's end of a
//            program after an internal error.
//   Threads: one; the tool is a plain sequential program.
//
// Plugging in a command: write `int RunName(Invocation&)` in its own file
// (cmd_name.cpp), declare it in commands.h and put its address in the
// command's row in commands.cpp. A row without a run function is listed by
// `zvl --help` under "coming" and refuses to run.
#ifndef ZVL_TOOL_CLI_H
#define ZVL_TOOL_CLI_H

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "password.h"

namespace zvl::tool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitCannotStart = 2;
constexpr int kExitDamaged = 2;

struct OptionInfo {
    const char* name;      // without the leading "--"
    const char* argument;  // the value's name, or nullptr for a flag
    const char* help;
};

struct Invocation;
using CommandRun = int (*)(Invocation&);

struct CommandInfo {
    const char* name;
    const char* arguments;   // synopsis of the arguments, e.g. "FILE!TABLE [CSV]"
    int minArguments;
    int maxArguments;
    const char* summary;     // one line
    const char* details;     // paragraphs for `zvl COMMAND --help`
    std::vector<OptionInfo> options;  // besides the common ones
    CommandRun run;          // null: not available yet
    // Whether the command makes driver calls; --tcf is handed to the
    // driver only for those that do.
    bool usesDriver = true;
};

// The streams a command uses (std::cin/cout/cerr in the program, string
// streams in tests).
struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

struct Invocation {
    const CommandInfo& command;
    Streams& io;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> values;  // options with a value
    std::map<std::string, bool> flags;          // flags given
    std::string tcf;                            // --tcf, empty when not given
    OwnerPassword owner;

    bool flag(const std::string& name) const { return flags.count(name) != 0; }
    // The option's value, or fallback when it was not given.
    std::string value(const std::string& name, const std::string& fallback = "") const;
    // Writes "zvl: message" on standard error.
    void Error(const std::string& message) const;
};

// The common options every command takes.
const std::vector<OptionInfo>& CommonOptions();

// The command table, in the order help lists it.
const std::vector<CommandInfo>& Commands();
const CommandInfo* FindCommand(const std::string& name);

std::string GeneralHelp();
std::string CommandHelp(const CommandInfo& command);

// Runs the tool on its arguments (without the program name).
int RunZvl(const std::vector<std::string>& arguments, Streams& io);

}  // namespace zvl::tool

#endif
