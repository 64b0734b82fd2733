// The sermon list report (see sermon_list_report.h).
#include "shell/sermon_list_report.h"

#include "shell/report_preview.h"
#include "shell/report_printing.h"
#include "common/process_state.h"

#include "data/bible_canon.h"
#include "data/catalogue_tables.h"
#include "data/message_text.h"
#include "data/passage_finder.h"
#include "data/search_result.h"
#include "data/sermon_filter.h"
#include "data/standard_messages.h"
#include "data/table_service.h"

#include "tsrun_file_statements.h"
#include "tsrun_picture.h"
#include "tsrun_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace sarnovax {
namespace {

// Reads sermons with their scripture references, lays them out as a report and takes the user from
// a popup of orders to the preview and the printer. PrintSermonList turns the popup's answer into
// an order and an optional title list, CollectSermonList reads the matching entries, and
// LaySermonList prints one band for each. The tables' record buffers and the band variables in
// line are shared storage: a record must be used before the next read, and line must be filled
// before the band that shows it prints. The report stays open until preview and printing are over.
std::string Trimmed(const char* field, size_t size) {
    std::string s(field, size);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The references of a sermon in one reference table, read by title.
void AddReferences(SermonListEntry& e, ZvlDeclaration* file, ZvlKeyBlock* key, VerseRecord& r) {
    // r must be the record buffer of file, since the key position is taken from it and each read
    // fills it. The title is padded with blanks like a stored field, and the min keeps a longer
    // title from running over its end.
    std::memset(&r, 0, sizeof r);
    std::memset(r.title, ' ', sizeof r.title);
    std::memcpy(r.title, e.title.data(), std::min(e.title.size(), sizeof r.title));
    if (Tes_FILE_SETkeyvalue(file, key) != 0) return;
    const std::string wanted = Upper(e.title);
    // Records of one title lie together in the title key, so the first other title ends the loop.
    // Both sides are put in capitals because the two tables may spell a title in different letter
    // case.
    while (Tes_FILE_NEXT(file) == 0 && Upper(Trimmed(r.title, sizeof r.title)) == wanted) {
        const std::string book = Trimmed(r.book, sizeof r.book);
        const int chapter = PackedValue(r.chapter, sizeof r.chapter), verse = PackedValue(r.verse, sizeof r.verse);
        const int chapter2 = PackedValue(r.chapter2, sizeof r.chapter2), verse2 = PackedValue(r.verse2, sizeof r.verse2);
        // Zero means absent. Chapter 8, verse 1 and verse2 4 give "8:1-4"; with chapter2 9 and
        // verse2 2 the text is "8:1-9:2"; without verses it is just "8".
        std::string text = book + " " + std::to_string(chapter);
        if (verse) text += ":" + std::to_string(verse);
        if (chapter2 && chapter2 != chapter) text += "-" + std::to_string(chapter2) + (verse2 ? ":" + std::to_string(verse2) : "");
        else if (verse2 && verse2 != verse) text += "-" + std::to_string(verse2);
        if (!e.references.empty()) e.references += "; ";
        e.references += text;
        const int index = BookOfName(book);
        // Keeps the earliest reference by book, then chapter, then verse, over the calls for both
        // tables. The entry's book starts at 1 << 20, so the first known book replaces it; a name
        // BookOfName does not know is still printed but does not count for the order.
        if (index >= 0 && (index < e.book || (index == e.book && (chapter < e.chapter ||
                                                                (chapter == e.chapter && verse < e.verse))))) {
            e.book = index;
            e.chapter = chapter;
            e.verse = verse;
        }
    }
}

const char* OrderName(SermonListOrder order) {
    switch (order) {
    case SermonListOrder::Date: return "by date";
    case SermonListOrder::Title: return "by title";
    case SermonListOrder::Occasion: return "by occasion";
    case SermonListOrder::Book: return "by book of the Bible";
    }
    return "";
}

// The band's variables, set before each band prints.
struct Line {
    // These fields are blank-filled and carry no terminating null. The report's declaration holds
    // their addresses and lengths, so resizing one is picked up through sizeof, while text beyond
    // a field's size is cut, as with references longer than 160 characters.
    char date[12];
    char title[50];
    char occasion[30];
    char references[160];
    char heading[64];
    char page[16];
} line;

// Blanks the whole field first, so that a short text leaves nothing of the previous entry behind
// it.
void Put(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// Ties an item to a buffer by address, not by content: one declaration serves every entry, and the
// buffer must live as long as the declaration.
TesReportItem Var(int32_t x, int32_t y, int32_t w, char* v, uint32_t n, uint32_t style = 0) {
    TesReportItem i{};
    i.x = x;
    i.y = y;
    i.width = w;
    i.height = 105;
    i.variable = v;
    i.variableLength = n;
    i.fontStyle = style;
    return i;
}

// The bands point at this object's own item arrays and decl points at its bands. A copy would
// still point into the first object, so the report is built once, in a function's static, and
// handed out by reference.
struct SermonListReport {
    TesReportItem header[2];
    TesReportItem detail[4];
    TesReportItem footer[1];
    TesReportBand bands[3];
    TesReportDecl decl{};
    SermonListReport() {
        header[0] = TesReportItem{};
        header[0].x = 0;
        header[0].y = 0;
        header[0].text = "Sermon List";
        header[0].fontPoints = 16;
        header[0].fontStyle = TES_FONT_BOLD;
        // Starts at 2500 and is 4000 wide, so its right edge meets the band's at 6500.
        header[1] = Var(2500, 80, 4000, line.heading, sizeof line.heading);
        header[1].height = 160;
        header[1].align = TES_ALIGN_RIGHT;
        detail[0] = Var(0, 0, 1000, line.date, sizeof line.date);
        detail[1] = Var(1050, 0, 3500, line.title, sizeof line.title, TES_FONT_BOLD);
        detail[2] = Var(4600, 0, 1900, line.occasion, sizeof line.occasion);
        // The second line begins at 105, the height of the first, and ends at 210, inside the
        // detail band's 215.
        detail[3] = Var(1050, 105, 5450, line.references, sizeof line.references, TES_FONT_ITALIC);
        footer[0] = Var(0, 0, 6500, line.page, sizeof line.page);
        footer[0].align = TES_ALIGN_CENTER;
        bands[0] = {TES_BAND_HEADER, 1000, 500, 6500, 350, header, 2};
        bands[1] = {TES_BAND_DETAIL, 0, 0, 0, 215, detail, 4};
        bands[2] = {TES_BAND_FOOTER, 1000, 10300, 6500, 200, footer, 1};
        decl.name = "PRINTSERMONLIST$REPORT";
        decl.unitsPerInch = 1000;
        decl.detailX = 1000;
        // In thousandths of an inch, the header ends at 500 + 350 = 850, the detail area runs from
        // 950 to 10250, and the footer begins at 10300. 9300 / 215 leaves room for 43 sermons on a
        // page, so 120 sermons take three pages.
        decl.detailY = 950;
        decl.detailWidth = 6500;
        decl.detailHeight = 9300;
        decl.fontFace = "Arial";
        decl.fontPoints = 8;
        decl.bands = bands;
        decl.bandCount = 3;
        decl.documentName = "Sermon List";
    }
};

// Band numbers count from one: 2 is bands[1], so this must change if the bands are put in another
// order.
constexpr int32_t kDetailBand = 2;

}  // namespace

// Sermons are read first and their references in a second pass. A list that is given but empty
// selects no sermon; only null selects all.
std::vector<SermonListEntry> CollectSermonList(SermonListOrder order, const std::vector<std::string>* only) {
    std::vector<SermonListEntry> out;
    AcquireTable(TableId::Sermon);
    AcquireTable(TableId::VerseNewTest);
    AcquireTable(TableId::VerseOldTest);
    std::set<std::string> wanted;
    if (only)
        for (const std::string& t : *only) wanted.insert(Upper(t));
    // The order by book has no key of its own: it is read by date here and sorted once the
    // references are known.
    ZvlKeyBlock* key = order == SermonListOrder::Title      ? &serKeyTitle
                       : order == SermonListOrder::Occasion ? &serKeyOccasion
                                                            : &serKeyDate;
    // Blank occasions are left out of their key: those sermons come after
    // the others, in title order.
    for (ZvlKeyBlock* k : order == SermonListOrder::Occasion ? std::vector<ZvlKeyBlock*>{key, &serKeyTitle}
                                                             : std::vector<ZvlKeyBlock*>{key}) {
        // The second pass, by title, takes only the sermons without an occasion. The others were
        // collected in the first pass and would otherwise appear twice.
        const bool blanksOnly = k != key;
        Tes_FILE_SETkey(&sermonFile, k);
        while (Tes_FILE_NEXT(&sermonFile) == 0) {
            SermonListEntry e;
            e.title = Trimmed(sermonRecord.title, sizeof sermonRecord.title);
            e.occasion = Trimmed(sermonRecord.occasion, sizeof sermonRecord.occasion);
            if (blanksOnly && !e.occasion.empty()) continue;
            if (only && !wanted.count(Upper(e.title))) continue;
            e.day = sermonRecord.date;
            e.date = DateText(e.day);
            out.push_back(std::move(e));
        }
    }
    // The Old Testament comes first, so its references also stand first in the joined text.
    for (SermonListEntry& e : out) {
        AddReferences(e, &verseOldTestFile, &votKeyTitle, verseOldTestRecord);
        AddReferences(e, &verseNewTestFile, &vntKeyTitle, verseNewTestRecord);
    }
    // This must follow AddReferences, which sets the compared fields. Sermons without a known book
    // keep 1 << 20 and go to the end; the same first verse is settled by date, and equal dates
    // keep the order in which they were read.
    if (order == SermonListOrder::Book)
        std::stable_sort(out.begin(), out.end(), [](const SermonListEntry& a, const SermonListEntry& b) {
            return std::tie(a.book, a.chapter, a.verse, a.day) < std::tie(b.book, b.chapter, b.verse, b.day);
        });
    ReleaseTable(TableId::VerseOldTest);
    ReleaseTable(TableId::VerseNewTest);
    ReleaseTable(TableId::Sermon);
    return out;
}

const TesReportDecl& SermonListReportDecl() {
    static const SermonListReport report;
    return report.decl;
}

bool LaySermonList(TesReport* report, const std::vector<SermonListEntry>& entries, SermonListOrder order,
                   const std::function<bool(size_t, size_t)>& progress) {
    // The heading is the same on all pages and must be in place before the first band brings out a
    // page header.
    Put(line.heading, sizeof line.heading,
        std::to_string(entries.size()) + (entries.size() == 1 ? " sermon, " : " sermons, ") + OrderName(order));
    for (size_t i = 0; i < entries.size(); ++i) {
        const SermonListEntry& e = entries[i];
        Put(line.date, sizeof line.date, e.date);
        Put(line.title, sizeof line.title, e.title);
        Put(line.occasion, sizeof line.occasion, e.occasion);
        Put(line.references, sizeof line.references, e.references);
        // The footer of a page prints as the page ends, after this band's
        // page has begun: its number is the count of finished pages plus one.
        Put(line.page, sizeof line.page, "Page " + std::to_string(Tes_REPORTpages(report) + 1));
        Tes_PRINTdetail(report, kDetailBand);
        // Stopping here leaves the current page unfinished; closing the report remains the
        // caller's task.
        if (progress && !progress(i + 1, entries.size())) return false;
    }
    // Set again because the last band may have begun a new page after its number was taken. With
    // 44 sermons, band 44 is laid with "Page 1" for the footer it pushes out, and only this line
    // gives "Page 2".
    Put(line.page, sizeof line.page, "Page " + std::to_string(Tes_REPORTpages(report) + 1));
    Tes_ENDPAGE(report);
    return true;
}

void PrintSermonList() {
    // Kept apart from CallResponse because the preview answers through that same global.
    int32_t localResponse = kResponseCancelled;
    CallRequest = 0;
    CallResponse = 0;
    // One popup: the order, for all sermons, (after a search) for those the
    // last search found, and (while the sermon list is filtered) for those
    // the filter keeps.
    static const char* const kOrders[] = {"by &Date", "by &Title", "by &Occasion", "by &Book of the Bible"};
    struct Choice {
        std::string name;
        const std::vector<std::string>* titles;   // null: all sermons
        const char* empty;                        // said when there is nothing to print
    };
    std::vector<Choice> choices;
    const SearchResult* found = LastSearchResult();
    // Declared outside the block below because a choice keeps a pointer to it until the titles are
    // copied.
    std::vector<std::string> filtered;
    if (const SermonFilter* filter = SermonListFilter()) {
        for (TableId t : kPassageTables) AcquireTable(t);
        int32_t error = 0;
        filtered = FilteredSermonTitles(*filter, &error);
        // Released before the error is looked at, so the early return leaves no table held.
        for (TableId t : kPassageTables) ReleaseTable(t);
        if (error != 0) {
            ShowWarning(35, Table(TableId::Sermon).label);
            return;
        }
    }
    const bool filterOn = SermonListFilter() != nullptr;
    choices.push_back({found || filterOn ? "All Sermons " : "Order ", nullptr, nullptr});
    if (found)
        choices.push_back({"Last Search Result (" + std::to_string(found->titles.size()) + ") ", &found->titles,
                           "The last search found no sermons: there is nothing to print."});
    if (filterOn)
        choices.push_back({"Filtered List (" + std::to_string(filtered.size()) + ") ", &filtered,
                           "The filter of the sermon list keeps no sermons: there is nothing to print."});
    std::string items;
    for (const Choice& c : choices)
        for (const char* o : kOrders) items += (items.empty() ? "" : "|") + c.name + o;
    // The popup counts from one over all choices, and 0 means nothing was picked. Item 6 gives (6
    // - 1) / 4 = 1, the second choice, and (6 - 1) % 4 + 1 = 2, by title. Both sums rely on four
    // orders for each choice.
    const int32_t picked = Tes_POPUP(items.c_str());
    if (picked == 0) return;
    const int32_t chosen = (picked - 1) % 4 + 1;
    const Choice& choice = choices[static_cast<size_t>((picked - 1) / 4)];
    const bool some = choice.titles != nullptr;
    std::vector<std::string> only;
    if (some) only = *choice.titles;
    if (some && only.empty()) {
        Tes_MessageBox(choice.empty, "Print Sermon List", TES_ICON_INFORMATION, TES_BUTTON_OK, TES_BUTTON_OK);
        return;
    }
    // kOrders must list the orders in the same sequence as SermonListOrder.
    const SermonListOrder order = static_cast<SermonListOrder>(chosen - 1);
    enum { kBar = 1, kLine = 2, kCancel = 3 };
    const TesControlDecl controls[] = {
        {TES_CTL_PROGRESS, kBar, 0, 15, 15, 111, 12, nullptr, "0..100", nullptr, 0, 0},
        {TES_CTL_STRING, kLine, 0, 0, 30, 141, 10, "", "C", nullptr, 0, 0},
        {TES_CTL_BUTTON, kCancel, 0, 45, 42, 50, 15, "Cancel", nullptr, nullptr, 0, 0},
    };
    TesWindowDecl decl{};
    decl.name = "PRINTSERMONLIST$PROGRESSWINDOW";
    decl.title = "Progress...";
    decl.kind = TES_WK_DIALOG;
    decl.x = decl.y = -1;
    decl.width = 142;
    decl.height = 59;
    decl.controls = controls;
    decl.controlCount = 3;
    TesWindow w = Tes_OPENwindow(&decl);
    if (!w) return;
    Tes_SetPropS(w, 0, TES_PROP_TEXT, "Generating Report");
    Tes_SetPropS(w, kLine, TES_PROP_TEXT, "Reading the sermons...");
    // Drawn before the tables are read, so that the window is already up during that step.
    Tes_DISPLAY(w, 0);
    const std::vector<SermonListEntry> entries = CollectSermonList(order, some ? &only : nullptr);
    TesReport* report = Tes_OPENreport(&SermonListReportDecl());
    bool cancelled = false;
    // No percentage equals -1, so the first call draws even at 0%. After that the window is
    // redrawn only when the whole number changes: with 1000 sermons, the first nine calls all give
    // 0 and draw once.
    int shown = -1;
    const bool laid = LaySermonList(report, entries, order, [&](size_t done, size_t total) {
        const int percentage = static_cast<int>(done * 100 / (total ? total : 1));
        if (percentage != shown) {
            shown = percentage;
            Tes_SetPropL(w, kBar, TES_PROP_VALUE, percentage);
            Tes_SetPropS(w, kLine, TES_PROP_TEXT, (std::to_string(percentage) + "% Completed").c_str());
            Tes_DISPLAY(w, 0);
            // A press of Cancel waits among the window's events.
            while (Tes_PeekMessage()) {
                if (!Tes_NextEvent(w)) break;
                if (Tes_EVENT() == TES_EV_ACCEPTED && Tes_FIELD() == kCancel) cancelled = true;
            }
        }
        return !cancelled;
    });
    Tes_CLOSEwindow(w);
    // A cancelled run has entries but was not laid out, so it passes both branches without a
    // message.
    if (laid && !entries.empty()) {
        std::vector<std::string> pages;
        for (int32_t p = 1; p <= Tes_REPORTpages(report); ++p) {
            char name[96];
            Tes_REPORTpageName(report, p, name, sizeof name);
            pages.emplace_back(name);
        }
        REPORTPREVIEW(pages);
        if (CallResponse == kResponseCompleted) {
            localResponse = kResponseCompleted;
            PrintReport(report, "The sermon list could not be printed.");
        }
    } else if (entries.empty()) {
        Tes_MessageBox("There are no sermons to print.", "Print Sermon List", TES_ICON_INFORMATION, TES_BUTTON_OK,
                       TES_BUTTON_OK);
    }
    // Closed only here, as the page names and the printing both come from the open report.
    Tes_CLOSEreport(report);
    CallResponse = localResponse;
}

}  // namespace sarnovax
