// The sermon list's Filter dialog: its controls, the values bound to them
// and the checks of OK.
#include "browse/sermon_filter_dialog.h"

#include <cstring>
#include <iterator>
#include <string>

#include "data/bible_canon.h"
#include "data/message_text.h"
#include "data/passage_finder.h"
#include "tsrun_window.h"

namespace sarnovax {
namespace {

// kind, field, parent, x, y, width, height, text, format, tip, standard, flags
const TesControlDecl kControls[] = {
    {TES_CTL_PROMPT, kFilterFirstPrompt, 0, 6, 9, 0, 0, "&From:", nullptr, nullptr, 0, 0},
    {TES_CTL_ENTRY, kFilterFirst, 0, 66, 7, 50, 12, nullptr, "@d2", "The first date to show (empty: no limit)", 0, 0},
    {TES_CTL_PROMPT, kFilterLastPrompt, 0, 124, 9, 0, 0, "&To:", nullptr, nullptr, 0, 0},
    {TES_CTL_ENTRY, kFilterLast, 0, 142, 7, 50, 12, nullptr, "@d2", "The last date to show (empty: no limit)", 0, 0},
    {TES_CTL_PROMPT, kFilterOccasionPrompt, 0, 6, 25, 0, 0, "&Occasion:", nullptr, nullptr, 0, 0},
    {TES_CTL_ENTRY, kFilterOccasion, 0, 66, 23, 126, 12, nullptr, "@s40", "The sermons of this occasion", 0, 0},
    {TES_CTL_PROMPT, kFilterThemePrompt, 0, 6, 41, 0, 0, "T&heme:", nullptr, nullptr, 0, 0},
    {TES_CTL_ENTRY, kFilterTheme, 0, 66, 39, 126, 12, nullptr, "@s30", "The sermons whose theme begins with this", 0, 0},
    {TES_CTL_PROMPT, kFilterBookPrompt, 0, 6, 57, 0, 0, "&Book of the Bible:", nullptr, nullptr, 0, 0},
    {TES_CTL_ENTRY, kFilterBook, 0, 66, 55, 126, 12, nullptr, "@s25",
     "The sermons with a reference to this book, for example Romans or Rom", 0, 0},
    {TES_CTL_BUTTON, kFilterOk, 0, 44, 76, 45, 14, "OK", nullptr, "Show only the sermons that match", 0,
     TES_CF_DEFAULT},
    {TES_CTL_BUTTON, kFilterShowAll, 0, 94, 76, 50, 14, "Show &All", nullptr, "Show every sermon again", 0, 0},
    {TES_CTL_BUTTON, kFilterCancel, 0, 148, 76, 45, 14, "Cancel", nullptr, "Leave the filter as it was", 0, 0},
};

// The braces zero the whole declaration first, so what is not set here, such as the flags, stays
// 0. The control count is taken from kControls, so a control added to that table needs no change
// here.
TesWindowDecl MakeDialog() {
    TesWindowDecl d{};
    d.name = "SERMONFILTER$QUICKWINDOW";
    d.title = "Filter Sermons";
    d.kind = TES_WK_DIALOG;
    d.x = -1;
    d.y = -1;
    d.width = 200;
    d.height = 96;
    d.fontFace = "MS Sans Serif";
    d.fontPoints = 8;
    d.controls = kControls;
    d.controlCount = static_cast<int32_t>(std::size(kControls));
    return d;
}

// Fills a fixed-size field the way the bound entries hold text: blank padded, with no terminating
// zero. "Rom" in the 25-byte book field becomes three letters and 22 blanks; text longer than the
// field is cut at its size.
void Put(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

void Warn(const std::string& text) {
    Tes_MessageBox(text.c_str(), "Filter Sermons", TES_ICON_EXCLAMATION, TES_BUTTON_OK, TES_BUTTON_OK);
}

}  // namespace

// Works on local copies bound to the entries and assigns to the filter only on Show All or on an
// OK that passes both checks, so every other way out leaves the caller's filter as it was.
bool EditSermonFilter(SermonFilter& filter) {
    static const TesWindowDecl kDialog = MakeDialog();
    int32_t first = filter.firstDay, last = filter.lastDay;
    char occasion[40], theme[30], book[25];
    Put(occasion, sizeof occasion, filter.occasion);
    Put(theme, sizeof theme, filter.theme);
    // A negative book means none is chosen, while 0 is a real index. The entry shows the book's
    // name, and OK turns the name back into an index through ResolveBook.
    Put(book, sizeof book, filter.book >= 0 ? BibleBookAt(filter.book).name : "");
    TesWindow w = Tes_OPENwindow(&kDialog);
    if (w == 0) return false;
    // The window gets the addresses of these locals, and OK reads the typed values from them, so
    // they must outlive the window.
    Tes_BindLong(w, kFilterFirst, &first);
    Tes_BindLong(w, kFilterLast, &last);
    Tes_BindString(w, kFilterOccasion, occasion, sizeof occasion);
    Tes_BindString(w, kFilterTheme, theme, sizeof theme);
    Tes_BindString(w, kFilterBook, book, sizeof book);
    bool changed = false;
    while (Tes_NextEvent(w) != 0) {
        const int32_t event = Tes_EVENT();
        const int32_t field = Tes_FIELD();
        // Field 0 marks an event of the window itself rather than of one control.
        if (field == 0 && event == TES_EV_OPENWINDOW) {
            Tes_DISPLAY(w, 0);
            Tes_SELECT(w, kFilterFirst);
        }
        if (event != TES_EV_ACCEPTED) continue;
        if (field == kFilterCancel) {
            // Posting the close event instead of leaving the loop lets the window end by the same
            // path as when the user closes it: Tes_NextEvent returns 0 and changed keeps its
            // value.
            Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
        } else if (field == kFilterShowAll) {
            // What stands in the entries is ignored here, so an unknown book name or reversed
            // dates do not hold up Show All.
            filter = SermonFilter{};
            changed = true;
            Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
        } else if (field == kFilterOk) {
            // Gathers the entries in a separate filter, so a failed check can go back to the loop
            // with the dialog open and nothing half written.
            SermonFilter typed;
            typed.firstDay = first;
            typed.lastDay = last;
            typed.occasion = finder_detail::Trimmed(occasion, sizeof occasion);
            typed.theme = finder_detail::Trimmed(theme, sizeof theme);
            const std::string bookName = finder_detail::Trimmed(book, sizeof book);
            // An empty name skips the lookup and leaves the book at SermonFilter's default.
            if (!bookName.empty()) {
                const BookResolution named = ResolveBook(bookName);
                if (named.book < 0) {
                    const std::string quoted = "\"" + bookName + "\"";
                    // A negative result has two causes: with no candidates the name fits no book,
                    // otherwise it fits several.
                    Warn(named.candidates.empty()
                             ? Message("No book of the Bible is called %1.", {quoted})
                             : Message("%1 could mean more than one book: write more of the name.", {quoted}));
                    Tes_SELECT(w, kFilterBook);
                    continue;
                }
                typed.book = named.book;
            }
            // A date of 0 is no limit, so the order counts only when both are given. Equal dates
            // pass and select a single day.
            if (first != 0 && last != 0 && first > last) {
                Warn(Message("The first date comes after the last: no sermon lies between them."));
                Tes_SELECT(w, kFilterFirst);
                continue;
            }
            filter = typed;
            // Set even when the typed values equal the old ones: the result tells that OK was
            // accepted, not that something differs.
            changed = true;
            Tes_POST(w, TES_EV_CLOSEWINDOW, 0);
        }
    }
    Tes_CLOSEwindow(w);
    return changed;
}

}  // namespace sarnovax
