// OpenTable with its repairs, and the table use counters.
#include "table_service.h"

#include "standard_messages.h"
#include "testament_books.h"
#include "tsrun_expr.h"
#include "tsrun_file_statements.h"

namespace sarnovax {
namespace {

int32_t useCounts[kTableCount] = {};

// Creates the missing data file and opens it; ends the program when either
// fails. A new Testament table starts with the canon's books; should that
// fail, the table stays empty and usable, as every table starts.
void CreateTable(const CatalogueTable& t) {
    if (Tes_FILE_CREATE(t.declaration) != 0) ShowWarning(4, t.fileName);
    if (Tes_FILE_OPEN(t.declaration, kOpenReadWriteShared) != 0) ShowWarning(5, t.fileName);
    FillTestamentBooks(t.id);
}

}  // namespace

void OpenTable(TableId id) {
    const CatalogueTable& t = Table(id);
    int32_t code = Tes_FILE_OPEN(t.declaration, kOpenReadWriteShared);
    if (code == 0 || code == 52) return;
    if (code == 2) {
        CreateTable(t);
        return;
    }
    if (code == 47) ShowWarning(1, t.fileName);
    if (code == 46) {
        ShowWarning(2, t.fileName);  // returns only when the user chose to rebuild
        if (Tes_FILE_BUILDf(t.declaration) != 0) ShowWarning(3, t.fileName);
        code = Tes_FILE_OPEN(t.declaration, kOpenReadWriteShared);
        if (code == 0 || code == 52) return;
    }
    ShowWarning(30, t.fileName);
    HaltProgram("Disk Error");
}

void AcquireTable(TableId id) {
    int32_t& count = useCounts[static_cast<size_t>(id)];
    if (count == 0) {
        OpenTable(id);
        BindTableFields(id, TES_BIND_PROCESS);
    }
    ++count;
}

void ReleaseTable(TableId id) {
    int32_t& count = useCounts[static_cast<size_t>(id)];
    if (count <= 0) return;  // a release without its acquire changes nothing
    if (--count == 0) {
        UnbindTableFields(id, TES_BIND_PROCESS);
        Tes_FILE_CLOSE(Table(id).declaration);
    }
}

int32_t TableUseCount(TableId id) { return useCounts[static_cast<size_t>(id)]; }

}  // namespace sarnovax
