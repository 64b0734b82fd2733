// The catalogue's five browse procedures and their windows. Each runs the
// browse procedure frame (browse_window.h) over its member table
// (browse_members.h) on the calling thread: the main menu starts them on
// threads of their own; a form's lookup calls one in select mode
// (CallRequest 4) on its own thread, and it leaves CallResponse 1 with the
// chosen record in the table's record buffer, or 2.
//
// Contract
//   Job:     the catalogue's browse procedures, started from the menu or from
//            a form's lookup
//   Owns:    each procedure its window while it runs
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   CallResponse 1 chosen or done, 2 not
#ifndef SARNOVAX_BROWSE_PROCEDURES_H
#define SARNOVAX_BROWSE_PROCEDURES_H

#include "browse/browse_window.h"

namespace sarnovax {

void Browsesermon();
void BrowseOccassions();
void BrowseMiscBooks();
void UpdateOldTest();
void UpdateNewTest();

// The window and control fields of each, for the frame and for tests.
const BrowseWindowDef& BrowsesermonWindow();
const BrowseWindowDef& BrowseOccassionsWindow();
const BrowseWindowDef& BrowseMiscBooksWindow();
const BrowseWindowDef& UpdateOldTestWindow();
const BrowseWindowDef& UpdateNewTestWindow();

}  // namespace sarnovax

#endif
