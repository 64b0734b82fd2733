// The sermons the last search found (Find by Passage, Find Sermons), kept
// process wide so that the printed sermon list can print just those.
//
// Contract
//   Job:     RememberSearchResult keeps a search's hits in place of the
//            last; LastSearchResult hands them out.
//   Owns:    the titles (the program's character set) and what was searched.
//   Threads: procedure code under the runtime lock.
//   Codes:   none.
#ifndef SARNOVAX_SEARCH_RESULT_H
#define SARNOVAX_SEARCH_RESULT_H

#include <string>
#include <vector>

namespace sarnovax {

struct SearchResult {
    std::vector<std::string> titles;
    std::string what;  // the find window's line saying what was found
};

void RememberSearchResult(SearchResult result);
// Null before the first search of this run.
const SearchResult* LastSearchResult();

}  // namespace sarnovax

#endif
