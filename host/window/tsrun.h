/*
 * tsrun — the runtime layer that the catalogue and the data-file driver run on.
 *
 * Contract
 *   Job:       the services a 4GL runtime gives its programs and drivers: the
 *              string stack and error code of file statements, the driver's
 *              activation and fatal-error report, the runtime's file-open
 *              routine, text conversions, expressions, windows and events,
 *              in-memory lists, INI settings, message boxes and reports.
 *   Naming:    a runtime service spelled Tes$Name is the C function Tes_Name;
 *              runtime-private names drop their leading underscores.
 *   Threads:   the string stack, the error code and Tes_FileError are per
 *              thread. Window services are called from procedure threads and
 *              carried out on the GUI thread (see tsrun_window.h).
 *   Errors:    services return 0 for success or an error number; nothing
 *              throws across this interface. Tes_rterr does not return.
 *
 * This umbrella header includes every group; each group has its own header.
 */
#ifndef TSRUN_H
#define TSRUN_H

#include "tsrun_driver.h"
#include "tsrun_os_open.h"
#include "tsrun_text.h"
#include "tsrun_expr.h"
#include "tsrun_threads.h"
#include "tsrun_window.h"
#include "tsrun_desktop.h"
#include "tsrun_settings.h"
#include "tsrun_lists.h"
#include "tsrun_picture.h"
#include "tsrun_file_statements.h"

#endif
