// The find options of the command line: `SARNOVAX --data DIR --find-passage
// "Rom 8:28"` and `SARNOVAX --data DIR --find "words"`, for scripts and
// desktop search.
//
// Contract
//   Job:     RunFindCommand finds as the find windows do and prints one line
//            per sermon on standard output, in UTF-8: its date as
//            YYYY-MM-DD, a tab, its title, a tab, the matching reference
//            ("Romans 8:28-39") or where the words were found. No window
//            opens. The data folder is the one the program would open (the
//            --data folder, else the remembered one, else the default).
//   Owns:    the tables it opens, for reading only and sharing everything,
//            so it is safe beside a running catalogue; it creates nothing.
//   Threads: the main thread, before the runtime's windows start.
//   Codes:   the exit status: 0 something was found, 1 nothing, 2 the
//            passage cannot be read or the catalogue cannot be read (the
//            message on standard error).
#ifndef SARNOVAX_FIND_COMMAND_H
#define SARNOVAX_FIND_COMMAND_H

#include "shell/command_line.h"

namespace sarnovax {

bool WantsFindCommand(const CommandLine& commandLine);
int RunFindCommand(const CommandLine& commandLine);

}  // namespace sarnovax

#endif
