// Main: the catalogue's frame "MAIN$APPFRAME" and its menu loop. The
// program lives as long as this procedure: closing the frame ends it.
//
// Contract
//   Job:     Main, the catalogue's frame and menu loop, and the program body
//   Owns:    the frame while the program runs
//   Threads: procedure threads, one at a time under the runtime lock;
//            RunProgram on the program's first thread
//   Codes:   RunProgram: the exit status
#ifndef SARNOVAX_MAIN_FRAME_H
#define SARNOVAX_MAIN_FRAME_H

#include "common/program_files.h"  // kIniFile, for the shell's procedures

namespace sarnovax {


void Main();

// The program body: start-up initialisers, the runtime, Main. Returns the
// exit status.
int RunProgram(int argc, char** argv);

}  // namespace sarnovax

#endif
