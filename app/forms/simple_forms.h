// Update form procedures. Each is called with CallRequest 1 (insert),
// 2 (change) or 3 (delete) on its caller's thread and leaves CallResponse
// 1 (done) or 2 (not done); see form_engine.h.
//
// Contract
//   Job:     the update form procedures, one per table
//   Owns:    each its window while it runs
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   CallResponse 1 done, 2 not done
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
void UpdateComments();
// The sermon form, with its four child lists.
void Updatesermon();
// Start-up: registers the nine forms in the procedure table under their
// names, where the browse lists find them.
void RegisterUpdateForms();

}  // namespace sarnovax

#endif
