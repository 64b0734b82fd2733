// The list of procedures the menus start (see catalogue_procedures.h).
// Browse procedures register themselves here as they are built, for example:
//     RegisterProcedure("Browsesermon", Browsesermon);
// A menu entry whose procedure is not registered shows disabled.
#include "shell/catalogue_procedures.h"

#include "shell/about.h"
#include "shell/beta_testing.h"
#include "shell/procedure_table.h"

namespace sarnovax {

void RegisterCatalogueProcedures() {
    RegisterProcedure("AboutSplash", AboutSplash);
    RegisterProcedure("BetaTesting", BetaTesting);
}

}  // namespace sarnovax
