// InternalError: the single report of a broken engine invariant.
#include "os_file.h"

#include "tsrun_driver.h"

#include <cstdio>

namespace zvl {

void InternalError(int line) {
    char text[140];
    std::snprintf(text, sizeof text, "Internal error : zvlbt line %d", line);
    Tes_rterr(0, text);
}

}  // namespace zvl
