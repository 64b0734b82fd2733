// SARNOVAX: starts the runtime and the catalogue's Main procedure.
// (Until the main frame lands this program starts and exits cleanly.)
#include "tsrun.h"

int main() { return 0; }
