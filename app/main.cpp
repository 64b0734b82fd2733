// SARNOVAX: the sermon catalogue. The program body starts the runtime and
// runs Main; the process exits with status 0 when the frame has closed.
#include "shell/main_frame.h"

int main(int argc, char** argv) { return sarnovax::RunProgram(argc, argv); }
