// Browsesermon: every sermon in one of four orders chosen by the tabs of its
// sheet, each tab with a typed locator over its order's key field. The list
// lies outside the sheet and shows the same columns on every tab.
//
// Until the sheet has a value the list uses the title order with a sampled
// thumb; the window layer's sheet always has a tab selected, so the window
// opens in the "By Title" order with its fixed thumb.
#include "browse/browse_procedures.h"
#include "browse/sermon_filter_dialog.h"
#include "data/message_text.h"
#include "data/passage_finder.h"
#include "data/sermon_filter.h"

#include <iterator>

namespace sarnovax {
namespace {

enum : int32_t {
    FLD_SHEET = 1,
    FLD_TAB_TITLE, FLD_TITLE, FLD_TITLE_PROMPT,
    FLD_TAB_OCCASION, FLD_OCCASION, FLD_OCCASION_PROMPT,
    FLD_TAB_THEME, FLD_THEME, FLD_THEME_PROMPT,
    FLD_TAB_DATE, FLD_DATE, FLD_DATE_PROMPT,
    FLD_LIST, FLD_SELECT, FLD_INSERT, FLD_CHANGE, FLD_DELETE,
    FLD_IMAGE, FLD_CLOSE, FLD_HELP, FLD_FIND_PASSAGE, FLD_FIND_WORDS, FLD_FILTER
};

// kind, field, parent, x, y, width, height, text, format, tip, standard, flags
const TesControlDecl kControls[] = {
    {TES_CTL_SHEET, FLD_SHEET, 0, 4, 4, 350, 162, nullptr, nullptr, nullptr, 0, 0},
    {TES_CTL_TAB, FLD_TAB_TITLE, FLD_SHEET, 0, 0, 0, 0, "By Title", nullptr, "Sort by title", 0, 0},
    {TES_CTL_ENTRY, FLD_TITLE, FLD_TAB_TITLE, 124, 22, 0, 0, nullptr, "@s50", nullptr, 0, 0},
    {TES_CTL_PROMPT, FLD_TITLE_PROMPT, FLD_TAB_TITLE, 96, 24, 0, 0, "&Title:", nullptr, nullptr, 0, 0},
    {TES_CTL_TAB, FLD_TAB_OCCASION, FLD_SHEET, 0, 0, 0, 0, "By Occasion", nullptr, "Sort by Occasion", 0, 0},
    {TES_CTL_ENTRY, FLD_OCCASION, FLD_TAB_OCCASION, 137, 22, 0, 0, nullptr, "@s30", nullptr, 0, 0},
    {TES_CTL_PROMPT, FLD_OCCASION_PROMPT, FLD_TAB_OCCASION, 93, 24, 0, 0, "&Occasion:", nullptr, nullptr, 0, 0},
    {TES_CTL_TAB, FLD_TAB_THEME, FLD_SHEET, 0, 0, 0, 0, "By Theme", nullptr, "Sort by Theme", 0, 0},
    {TES_CTL_ENTRY, FLD_THEME, FLD_TAB_THEME, 133, 23, 0, 0, nullptr, "@s30", nullptr, 0, 0},
    {TES_CTL_PROMPT, FLD_THEME_PROMPT, FLD_TAB_THEME, 97, 25, 0, 0, "&Theme:", nullptr, nullptr, 0, 0},
    {TES_CTL_TAB, FLD_TAB_DATE, FLD_SHEET, 0, 0, 0, 0, "By Date", nullptr, "Sort by Date", 0, 0},
    {TES_CTL_ENTRY, FLD_DATE, FLD_TAB_DATE, 167, 23, 0, 0, nullptr, "@d2", nullptr, 0, 0},
    {TES_CTL_PROMPT, FLD_DATE_PROMPT, FLD_TAB_DATE, 139, 25, 0, 0, "Da&te:", nullptr, nullptr, 0, 0},
    {TES_CTL_LIST, FLD_LIST, 0, 8, 40, 342, 104, nullptr,
     "100L|M~Title~@s50@46C|M~Date~@d2@100C|M~Occasion~@s30@100L|M~Theme~@s30@48L|M~File Name~@s12@"
     "40L|M~Disk Number~@n10@",
     "Browsing Records", 0, TES_CF_VSCROLL},
    {TES_CTL_BUTTON, FLD_SELECT, 0, 152, 148, 45, 14, "Se&lect", nullptr, "Select a sermon", 0, 0},
    {TES_CTL_BUTTON, FLD_INSERT, 0, 201, 148, 45, 14, "&Insert", nullptr, "Insert a new sermon", 0, 0},
    {TES_CTL_BUTTON, FLD_CHANGE, 0, 249, 148, 52, 14, "View/&Change", nullptr, "View or change a sermon", 0, 0},
    {TES_CTL_BUTTON, FLD_DELETE, 0, 305, 148, 45, 14, "&Delete", nullptr, "Delete a sermon", 0, 0},
    {TES_CTL_IMAGE, FLD_IMAGE, 0, 5, 170, 0, 0, ":/sarnovax/SERMON.ICO", nullptr, nullptr, 0, 0},
    {TES_CTL_BUTTON, FLD_CLOSE, 0, 255, 174, 45, 14, "Close", nullptr, "Close view/edit screen", 0, 0},
    {TES_CTL_BUTTON, FLD_HELP, 0, 304, 174, 45, 14, "Help", nullptr, "Get help", 0, 0},
    {TES_CTL_BUTTON, FLD_FIND_PASSAGE, 0, 176, 174, 75, 14, "Find by P&assage...", nullptr,
     "Find the sermons on a passage of the Bible", 0, 0},
    {TES_CTL_BUTTON, FLD_FIND_WORDS, 0, 112, 174, 60, 14, "Fi&nd...", nullptr,
     "Find the sermons whose texts hold some words (Ctrl+F)", 0, 0},
    {TES_CTL_BUTTON, FLD_FILTER, 0, 58, 174, 50, 14, "Filte&r...", nullptr,
     "Show only the sermons of some dates, an occasion, a theme or a book of the Bible", 0, 0},
};

TesWindowDecl MakeWindow() {
    TesWindowDecl d{};
    d.name = "BROWSESERMON$QUICKWINDOW";
    d.title = "View/Edit Sermons";
    d.kind = TES_WK_CHILD;
    d.x = -1;
    d.y = -1;
    d.width = 358;
    d.height = 196;
    d.fontFace = "MS Sans Serif";
    d.fontPoints = 8;
    d.flags = TES_WF_RESIZE;
    d.controls = kControls;
    d.controlCount = static_cast<int32_t>(std::size(kControls));
    return d;
}

const TesWindowDecl kWindow = MakeWindow();
const int32_t kTabs[] = {FLD_TAB_TITLE, FLD_TAB_OCCASION, FLD_TAB_THEME, FLD_TAB_DATE};
// Orders: 1 occasion, 2 theme, 3 date, 4 title, 5 title before the sheet has a value.
const int32_t kLocators[] = {FLD_OCCASION, FLD_THEME, FLD_DATE, FLD_TITLE, 0};
constexpr int32_t kKeyCtrlF = TES_KEY_CTRL | 0x46;   // Qt's key number for F
const BrowseProcedureButton kProcedureButtons[] = {{FLD_FIND_PASSAGE, "FindByPassage", 0},
                                                   {FLD_FIND_WORDS, "FindSermons", kKeyCtrlF}};
// The filter is the run's sermon list filter (sermon_filter.h), so the
// printed sermon list can print what the list shows.
const BrowseFilterDef kFilter = {
    FLD_FILTER,
    [] {
        const SermonFilter* f = SermonListFilter();
        return Message("View/Edit Sermons (Filtered: %1)", {f != nullptr ? f->Describe() : std::string()});
    },
    [] { return SermonListFilter() != nullptr; },
    [] {
        SermonFilter f = SermonListFilter() != nullptr ? *SermonListFilter() : SermonFilter{};
        if (!EditSermonFilter(f)) return false;
        SetSermonListFilter(f);
        return true;
    },
    [] { SetSermonListFilter(SermonFilter{}); },
    [](const std::function<void()>& visit) {
        const SermonFilter* f = SermonListFilter();
        return f != nullptr ? ForEachFilteredSermon(*f, visit) : 0;
    },
    kPassageTables};
const BrowseWindowDef kDef = {&kBrowsesermon, &kWindow,    "Browsesermon", FLD_SHEET,  kTabs,
                              FLD_LIST,       FLD_SELECT,  FLD_INSERT,     FLD_CHANGE, FLD_DELETE,
                              FLD_CLOSE,      FLD_HELP,    kLocators,      kProcedureButtons, &kFilter};

}  // namespace

const BrowseWindowDef& BrowsesermonWindow() { return kDef; }

void Browsesermon() { RunBrowseProcedure(kDef); }

}  // namespace sarnovax
