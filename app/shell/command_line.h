// The catalogue's command line.
//
// Contract
//   Job:     read the program's arguments into CommandLine with Qt's
//            QCommandLineParser. The options are rows of one table in
//            command_line.cpp: an option is added there (name, value name,
//            description, where its value goes) and as a field here.
//   Owns:    nothing: CommandLine is a value.
//   Threads: the GUI thread at start-up, before any procedure runs.
//   Codes:   ok false with error (the parser's own message, in the user's
//            words) for an unknown option or a missing value.
#ifndef SARNOVAX_COMMAND_LINE_H
#define SARNOVAX_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

namespace sarnovax {

struct CommandLine {
    bool ok = true;
    std::string error;
    // --data DIR: the folder holding the catalogue's tables (as given).
    std::optional<std::string> dataFolder;
    // --help (-h) and --version (-v): the program shows helpText or its
    // version and ends without opening a window.
    bool help = false;
    bool version = false;
    std::string helpText;
    // --find-passage PASSAGE / --find WORDS: print the matching sermons and
    // end without opening a window (find_command.h).
    std::optional<std::string> findPassage;
    std::optional<std::string> findWords;
    // Arguments that are not options, in order.
    std::vector<std::string> positional;
};

// The program's version, e.g. "1.3.0".
const char* ProgramVersion();

// args[0] is the program's name, as in main's argv.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
CommandLine ParseCommandLine(int argc, char** argv);

// The arguments of the running program as parsed at start-up (RunProgram
// keeps them here for Main).
const CommandLine& StartupCommandLine();
void SetStartupCommandLine(CommandLine commandLine);

}  // namespace sarnovax

#endif
