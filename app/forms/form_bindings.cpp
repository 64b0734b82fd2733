// The update forms in the procedure table, where the browse lists (the
// lookup browses, the sermon browse and the sermon form's child lists) find
// them by the names their member tables give.
#include "forms/simple_forms.h"
#include "common/procedure_table.h"

namespace sarnovax {

void RegisterUpdateForms() {
    RegisterProcedure("UpdateOccassions", &UpdateOccassions);
    RegisterProcedure("UpdateMiscBook", &UpdateMiscBook);
    RegisterProcedure("EditOldTest", &EditOldTest);
    RegisterProcedure("EditNewTest", &EditNewTest);
    RegisterProcedure("Updatesermon", &Updatesermon);
    RegisterProcedure("UpdateComments", &UpdateComments);
    RegisterProcedure("UpdateUsedBooks", &UpdateUsedBooks);
    RegisterProcedure("UpdateVerseOldTest", &UpdateVerseOldTest);
    RegisterProcedure("UpdateVerseNewTest", &UpdateVerseNewTest);
}

}  // namespace sarnovax
