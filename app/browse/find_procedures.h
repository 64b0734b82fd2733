// The catalogue's find procedures: each opens its own window on the calling
// procedure thread (the menu starts them on threads of their own) and runs
// the sermon form from it on the calling thread.
#ifndef SARNOVAX_FIND_PROCEDURES_H
#define SARNOVAX_FIND_PROCEDURES_H

namespace sarnovax {

// "Find by Passage...": the sermons whose references overlap a passage.
void FindSermonsByPassage();
// "Find Sermons...": the sermons whose texts hold some words.
void FindSermons();

}  // namespace sarnovax

#endif
