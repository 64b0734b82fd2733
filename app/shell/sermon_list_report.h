// The printed sermon list: every sermon (or those of a list of titles, such
// as a search's result) in the order of its date, title, occasion or first
// book of the Bible, each with its scripture references, through the report
// service, a progress window and the report preview; printed on the
// printer, or to a PDF file when there is none.
//
// Contract
//   Job:     the procedure's popup offers the four orders for all sermons,
//            after a search (search_result.h) for the last search's result,
//            and while the sermon list is filtered (sermon_filter.h) for the
//            sermons the filter keeps. CollectSermonList reads the entries (sermon and its Old and New
//            Testament references, read by title); LaySermonList prints one
//            detail band per entry into an open report; PrintSermonList is
//            the Sermons menu's "Print Sermon List..." procedure.
//   Owns:    the collected entries, values the caller keeps.
//   Threads: a procedure thread (the report renders on the GUI thread).
//   Codes:   LaySermonList: false when the progress callback stopped it.
#ifndef SARNOVAX_SERMON_LIST_REPORT_H
#define SARNOVAX_SERMON_LIST_REPORT_H

#include "tsrun_report.h"

#include <functional>
#include <string>
#include <vector>

namespace sarnovax {

enum class SermonListOrder { Date, Title, Occasion, Book };

struct SermonListEntry {
    std::string title, date, occasion, references;  // as printed (program's character set)
    int32_t day = 0;
    int book = 1 << 20;  // canonical order of the first reference's book; none sorts last
    int chapter = 0, verse = 0;
};

// only: the titles to print, all sermons when null.
std::vector<SermonListEntry> CollectSermonList(SermonListOrder order, const std::vector<std::string>* only = nullptr);

// "PRINTSERMONLIST$REPORT": US Letter, a page header naming the order, one
// detail band (two lines) per sermon, a page footer with the page number.
const TesReportDecl& SermonListReportDecl();
// Prints the entries' bands; progress(done, total) after each (false stops).
// Returns false when stopped.
bool LaySermonList(TesReport* report, const std::vector<SermonListEntry>& entries, SermonListOrder order,
                   const std::function<bool(size_t, size_t)>& progress = {});

void PrintSermonList();

}  // namespace sarnovax

#endif
