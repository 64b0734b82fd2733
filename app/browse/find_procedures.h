// The catalogue's find procedures: each opens its own window on the calling
// procedure thread (the menu starts them on threads of their own) and runs
// the sermon form from it on the calling thread.
//
// Contract
//   Job:     the find procedures (by passage, by words): their windows, and
//            the sermon form run from them
//   Owns:    each its window while it runs
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none: failures are said in the window or as standard messages
#ifndef SARNOVAX_FIND_PROCEDURES_H
#define SARNOVAX_FIND_PROCEDURES_H

namespace sarnovax {

// "Find by Passage...": the sermons whose references overlap a passage.
void FindSermonsByPassage();
// "Find Sermons...": the sermons whose texts hold some words.
void FindSermons();

}  // namespace sarnovax

#endif
