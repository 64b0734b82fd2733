// The list of procedures the menus start (see catalogue_procedures.h).
// Browse procedures, the About window and the tester registration form
// register themselves here as they are built, for example:
//     RegisterProcedure("Browsesermon", Browsesermon);
// A menu entry whose procedure is not registered shows disabled.
#include "shell/catalogue_procedures.h"

#include "shell/procedure_table.h"

namespace sarnovax {

void RegisterCatalogueProcedures() {}

}  // namespace sarnovax
