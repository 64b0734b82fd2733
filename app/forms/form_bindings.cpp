// The update forms of the browse lists, given to the lists' member tables at
// start-up (the browse engine knows nothing of the forms).
#include "browse/browse_members.h"
#include "forms/simple_forms.h"

namespace sarnovax {

void BindUpdateForms() {
    kBrowseOccassions.updateForm = &UpdateOccassions;
    kBrowseMiscBooks.updateForm = &UpdateMiscBook;
    kUpdateOldTest.updateForm = &EditOldTest;
    kUpdateNewTest.updateForm = &EditNewTest;
    kBrowsesermon.updateForm = &Updatesermon;
    kCommentsList.updateForm = &UpdateComments;
    kUsedBooksList.updateForm = &UpdateUsedBooks;
    kVerseOldTestList.updateForm = &UpdateVerseOldTest;
    kVerseNewTestList.updateForm = &UpdateVerseNewTest;
}

}  // namespace sarnovax
