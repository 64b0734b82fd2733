// Main: the catalogue's frame "MAIN$APPFRAME" and its menu loop. The
// program lives as long as this procedure: closing the frame ends it.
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
