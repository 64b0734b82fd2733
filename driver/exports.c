/* TSZVL32's exported surface lives in zvl_core (dispatch.cpp, registration.cpp);
 * this file only gives the shared library a source of its own. */
#include "zarvelin.h"
