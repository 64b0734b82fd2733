// The Filter dialog of the sermon list: first and last date, occasion,
// theme and book of the Bible.
//
// Contract
//   Job:     EditSermonFilter shows the dialog over the calling procedure's
//            window with the filter's values, checks what was typed (a book
//            name must name one book, the first date must not follow the
//            last) and on OK writes the new filter back; "Show All" empties
//            it. Cancel (or closing the dialog) leaves it as it was.
//   Owns:    the dialog while it is open
//   Threads: the procedure thread of the sermon list (the dialog is modal)
//   Codes:   true when the filter was changed (OK or Show All)
#ifndef SARNOVAX_SERMON_FILTER_DIALOG_H
#define SARNOVAX_SERMON_FILTER_DIALOG_H

#include <cstdint>

#include "data/sermon_filter.h"

namespace sarnovax {

bool EditSermonFilter(SermonFilter& filter);

// Field numbers, for tests.
enum SermonFilterField : int32_t {
    kFilterFirstPrompt = 1, kFilterFirst, kFilterLastPrompt, kFilterLast, kFilterOccasionPrompt, kFilterOccasion,
    kFilterThemePrompt, kFilterTheme, kFilterBookPrompt, kFilterBook, kFilterOk, kFilterShowAll, kFilterCancel
};

}  // namespace sarnovax

#endif
