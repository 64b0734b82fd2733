// The list of procedures the menus start (see catalogue_procedures.h).
// A menu entry whose procedure is not registered shows disabled.
#include "shell/catalogue_procedures.h"

#include "browse/browse_procedures.h"
#include "browse/find_procedures.h"
#include "forms/simple_forms.h"
#include "shell/about.h"
#include "shell/backup_procedures.h"
#include "shell/beta_testing.h"
#include "shell/choose_data_folder.h"
#include "common/procedure_table.h"
#include "shell/export_procedure.h"
#include "shell/sermon_list_report.h"

namespace sarnovax {

// Fills the procedure table by pairing each name with the function it starts. Callers look a
// procedure up by its string, so the name has to match theirs exactly, while the function may be
// called something else: "FindByPassage" starts FindSermonsByPassage, and "ExportCatalogue" starts
// ExportProcedure. RegisterUpdateForms adds the update forms, which browses reach through their
// formName, so leaving it out would cut off their buttons.
void RegisterCatalogueProcedures() {
    RegisterProcedure("Browsesermon", Browsesermon);
    RegisterProcedure("BrowseOccassions", BrowseOccassions);
    RegisterProcedure("BrowseMiscBooks", BrowseMiscBooks);
    RegisterProcedure("UpdateOldTest", UpdateOldTest);
    RegisterProcedure("UpdateNewTest", UpdateNewTest);
    RegisterProcedure("FindByPassage", FindSermonsByPassage);
    RegisterProcedure("FindSermons", FindSermons);
    RegisterProcedure("AboutSplash", AboutSplash);
    RegisterProcedure("BetaTesting", BetaTesting);
    RegisterProcedure("ChooseDataFolder", ChooseDataFolderProcedure);
    RegisterProcedure("BackUpCatalogue", BackUpProcedure);
    RegisterProcedure("RestoreCatalogue", RestoreProcedure);
    RegisterProcedure("ExportCatalogue", ExportProcedure);
    RegisterProcedure("PrintSermonList", PrintSermonList);
    RegisterUpdateForms();
}

}  // namespace sarnovax
