// The zvl tool as a child process: the catalogue's backups and restores run
// the tool's own code, so a folder is backed up and restored the same way
// from the menu, at exit and from a shell.
//
// Contract
//   Job:     find the zvl program — $SARNOVAX_ZVL when set, else zvl beside
//            the catalogue's program, else the build tree's tools/zvl/zvl,
//            else zvl on the PATH — and run it with arguments, collecting
//            its standard output and error.
//   Owns:    the child process while it runs.
//   Threads: any; a procedure thread releases the runtime lock while it
//            waits, so the other windows go on (their writes wait for the
//            tool's locks as any station's do).
//   Codes:   status: the tool's exit status (0 done, 1 failed, 2 could not
//            start), 127 when the program could not be run.
#ifndef SARNOVAX_ZVL_PROGRAM_H
#define SARNOVAX_ZVL_PROGRAM_H

#include <string>
#include <vector>

namespace sarnovax {

struct ToolRun {
    int status = 127;
    std::string out;
    std::string err;
};

std::string ZvlProgram();
// With outputFile, the tool's standard output goes into that file (made or
// emptied) instead of ToolRun::out.
ToolRun RunZvlTool(const std::vector<std::string>& arguments, const std::string& outputFile = "");

}  // namespace sarnovax

#endif
