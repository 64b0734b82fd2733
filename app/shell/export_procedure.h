// File → "Export...": the whole catalogue into a folder the user chooses
// (catalogue_export.h).
//
// Contract
//   Job:     File's Export...: the whole catalogue into a folder the user
//            chooses
//   Owns:    nothing: files are written through catalogue_export.h
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none: results and failures are said in message boxes
#ifndef SARNOVAX_EXPORT_PROCEDURE_H
#define SARNOVAX_EXPORT_PROCEDURE_H

namespace sarnovax {

void ExportProcedure();

}  // namespace sarnovax

#endif
