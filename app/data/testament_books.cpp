// FillTestamentBooks: the canon's books of one Testament into its new table.
#include "data/testament_books.h"

#include <algorithm>
#include <cstring>

#include "data/bible_canon.h"
#include "tsrun_file_statements.h"

namespace sarnovax {

// Adds one Testament's books in a single transaction, so a failed add also takes back the books
// before it and returns its code. Other tables, and a table that already has records, are left
// alone with 0.
int32_t FillTestamentBooks(TableId id) {
    if (id != TableId::OldTest && id != TableId::NewTest) return 0;
    const CatalogueTable& t = Table(id);
    if (Tes_FILE_RECORDS(t.declaration) != 0) return 0;
    const Testament testament = id == TableId::OldTest ? Testament::Old : Testament::New;
    char* field = id == TableId::OldTest ? oldTestRecord.oldTestBook : newTestRecord.newTestBook;
    constexpr size_t kWidth = sizeof oldTestRecord.oldTestBook;
    static_assert(sizeof newTestRecord.newTestBook == kWidth);

    void* const files[] = {t.declaration};
    if (int32_t code = Tes_LOGOUT(1, files, 1); code != 0) return code;
    for (const BibleBook& b : BibleBooks()) {
        if (b.testament != testament) continue;
        // Blanks fill the field's whole width first, so a short name leaves nothing of the
        // previous book behind; a longer name is cut.
        std::memset(field, ' ', kWidth);
        std::memcpy(field, b.name.data(), std::min(b.name.size(), kWidth));
        if (int32_t code = Tes_FILE_ADDf(t.declaration); code != 0) {
            Tes_ROLLBACK();
            return code;
        }
    }
    return Tes_COMMIT();
}

}  // namespace sarnovax
