// File → "Export...": the whole catalogue into a folder the user chooses
// (catalogue_export.h).
#ifndef SARNOVAX_EXPORT_PROCEDURE_H
#define SARNOVAX_EXPORT_PROCEDURE_H

namespace sarnovax {

void ExportProcedure();

}  // namespace sarnovax

#endif
