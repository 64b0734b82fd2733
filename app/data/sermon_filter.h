// The sermon list's filter: which sermons the list shows while a filter is
// on (a date range, an occasion, a theme, a book of the Bible), and the
// reads that find exactly those sermons.
//
// Contract
//   Job:     ForEachFilteredSermon reads the sermons a filter keeps through
//            the narrowest key it has: the date key from the first day to
//            the last, else the occasion or theme key at the typed value,
//            else the titles of the references that name the book (the
//            reference table's book key, read at every spelling of the book
//            as Find by Passage reads it). The other criteria are tested on
//            each sermon read. Each kept sermon is the Sermon table's
//            current record, in its buffer, when `visit` runs.
//   Owns:    the process-wide filter of the sermon list (the browse sets
//            it, the printed sermon list reads it).
//   Threads: procedure code under the runtime lock; the tables of
//            kPassageTables must be open.
//   Codes:   ForEachFilteredSermon returns 0, or the code of a read that
//            failed (end of data is no failure); the sermon table's buffer
//            and current record are left to the caller.
#ifndef SARNOVAX_SERMON_FILTER_H
#define SARNOVAX_SERMON_FILTER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sarnovax {

struct SermonFilter {
    int32_t firstDay = 0;      // day numbers; 0: open at that end
    int32_t lastDay = 0;
    std::string occasion;      // the occasion, case ignored ("" any)
    std::string theme;         // the theme begins with this, case ignored
    int book = -1;             // canonical book (bible_canon.h), -1 any

    bool On() const { return firstDay != 0 || lastDay != 0 || !occasion.empty() || !theme.empty() || book >= 0; }
    // Whether the sermon in the buffer passes the date, occasion and theme
    // criteria (the book is tested against the titles read for it).
    bool KeepsBuffer() const;
    // What is filtered, for the window's title: "Easter,
    // 01/01/2020 to 12/31/2020, Romans".
    std::string Describe() const;
    bool operator==(const SermonFilter&) const = default;
};

int32_t ForEachFilteredSermon(const SermonFilter& filter, const std::function<void()>& visit);
// The titles of the sermons the filter keeps (as stored, trailing blanks
// removed); the Sermon table's buffer and current record are kept.
std::vector<std::string> FilteredSermonTitles(const SermonFilter& filter, int32_t* error = nullptr);

// The sermon list's filter for this run; null when none is on.
const SermonFilter* SermonListFilter();
// An empty filter (On() false) clears it.
void SetSermonListFilter(const SermonFilter& filter);

}  // namespace sarnovax

#endif
