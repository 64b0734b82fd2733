// Update form procedures. Each is called with CallRequest 1 (insert),
// 2 (change) or 3 (delete) on its caller's thread and leaves CallResponse
// 1 (done) or 2 (not done); see form_engine.h.
#ifndef SARNOVAX_SIMPLE_FORMS_H
#define SARNOVAX_SIMPLE_FORMS_H

namespace sarnovax {

void UpdateOccassions();
void UpdateMiscBook();
void EditOldTest();
void EditNewTest();
void UpdateUsedBooks();
void UpdateVerseOldTest();
void UpdateVerseNewTest();
// UpdateComments needs a multi-line text control for its memo, which the
// window layer does not offer yet; Updatesermon is the sermon form.

}  // namespace sarnovax

#endif
