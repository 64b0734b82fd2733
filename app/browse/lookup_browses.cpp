// The four lookup browses: occasions, other resources, and the books of the
// Old and of the New Testament. They share one window layout (a sheet with
// the list over it and the six buttons) and differ in their texts, their
// member table and their second tab: for the resources it chooses the author
// order (the first tab lists the resources in the order they are stored),
// for the Testament books the Bible's own order (the first is alphabetical).
#include "browse/browse_procedures.h"

#include <array>
#include <vector>

namespace sarnovax {
namespace {

enum : int32_t {
    FLD_SHEET = 1, FLD_TAB1, FLD_TAB2, FLD_LIST,
    FLD_SELECT, FLD_INSERT, FLD_CHANGE, FLD_DELETE, FLD_CLOSE, FLD_HELP
};

struct LookupTexts {
    const char* procedure;
    const char* windowName;
    const char* title;
    int32_t height;
    std::array<const char*, 2> tabs;      // second nullptr: one tab
    std::array<const char*, 2> tabTips;
    const char* listFormat;
    // "Se&lect", "&Insert", "&Change", "&Delete", "Close"
    std::array<const char*, 5> buttonTips;
    const BrowseMember* member;
};

// One window: its controls, declaration and frame definition, which point
// into each other, so it is built in place and never moved.
class LookupWindow {
public:
    explicit LookupWindow(const LookupTexts& t) {
        auto add = [&](int32_t kind, int32_t field, int32_t parent, int32_t x, int32_t y, int32_t w,
                       int32_t h, const char* text, const char* format, const char* tip, uint32_t flags) {
            controls_.push_back({kind, field, parent, x, y, w, h, text, format, tip, 0, flags});
        };
        add(TES_CTL_SHEET, FLD_SHEET, 0, 4, 4, 200, 162, nullptr, nullptr, nullptr, 0);
        add(TES_CTL_TAB, FLD_TAB1, FLD_SHEET, 0, 0, 0, 0, t.tabs[0], nullptr, t.tabTips[0], 0);
        tabs_.push_back(FLD_TAB1);
        if (t.tabs[1] != nullptr) {
            add(TES_CTL_TAB, FLD_TAB2, FLD_SHEET, 0, 0, 0, 0, t.tabs[1], nullptr, t.tabTips[1], 0);
            tabs_.push_back(FLD_TAB2);
        }
        add(TES_CTL_LIST, FLD_LIST, 0, 8, 20, 192, 124, nullptr, t.listFormat, "Browsing Records",
            TES_CF_VSCROLL);
        add(TES_CTL_BUTTON, FLD_SELECT, 0, 8, 148, 45, 14, "Se&lect", nullptr, t.buttonTips[0], 0);
        add(TES_CTL_BUTTON, FLD_INSERT, 0, 57, 148, 45, 14, "&Insert", nullptr, t.buttonTips[1], 0);
        add(TES_CTL_BUTTON, FLD_CHANGE, 0, 106, 148, 45, 14, "&Change", nullptr, t.buttonTips[2], 0);
        add(TES_CTL_BUTTON, FLD_DELETE, 0, 155, 148, 45, 14, "&Delete", nullptr, t.buttonTips[3], 0);
        add(TES_CTL_BUTTON, FLD_CLOSE, 0, 110, 170, 45, 14, "Close", nullptr, t.buttonTips[4], 0);
        add(TES_CTL_BUTTON, FLD_HELP, 0, 159, 170, 45, 14, "Help", nullptr, "Get help", 0);

        window_.name = t.windowName;
        window_.title = t.title;
        window_.kind = TES_WK_CHILD;
        window_.x = -1;
        window_.y = -1;
        window_.width = 208;
        window_.height = t.height;
        window_.fontFace = "MS Sans Serif";
        window_.fontPoints = 8;
        window_.flags = TES_WF_RESIZE;
        window_.controls = controls_.data();
        window_.controlCount = static_cast<int32_t>(controls_.size());

        def_ = {t.member, &window_, t.procedure, FLD_SHEET, tabs_, FLD_LIST, FLD_SELECT,
                FLD_INSERT, FLD_CHANGE, FLD_DELETE, FLD_CLOSE, FLD_HELP, {}};
    }
    LookupWindow(const LookupWindow&) = delete;
    LookupWindow& operator=(const LookupWindow&) = delete;

    const BrowseWindowDef& Def() const { return def_; }

private:
    std::vector<TesControlDecl> controls_;
    std::vector<int32_t> tabs_;
    TesWindowDecl window_{};
    BrowseWindowDef def_{};
};

const LookupTexts kOccassions = {
    "BrowseOccassions", "BROWSEOCCASSIONS$QUICKWINDOW", "Browse Occasions", 191,
    {"Occasions", nullptr}, {"View/Edit Occasions", nullptr}, "100L|M~Occasion~@s40@",
    {"Select an occasion", "Insert a new occasion", "Change selected occasion", "Delete selected occasion",
     "Close occasion screen"},
    &kBrowseOccassions};

const LookupTexts kMiscBooks = {
    "BrowseMiscBooks", "BROWSEMISCBOOKS$QUICKWINDOW", "Browse Other Resources", 192,
    {"Resource Title", "Author"}, {"Sort by resource title", "Sort by author"},
    "100L|M~Resource Title~@s50@100L|M~Author~@s30@",
    {"Select resource", "Insert a new resource", "Change selected resource", "Delete selected resource",
     "Close Other Resource Window"},
    &kBrowseMiscBooks};

const LookupTexts kOldTest = {
    "UpdateOldTest", "UPDATEOLDTEST$QUICKWINDOW", "View/Edit the Old Testament Books", 193,
    {"Old Testament", "Bible Order"}, {"View/Edit books of the Old Testament", "Sort in Bible order"},
    "100L|M~Old Testament Book~@s25@",
    {"Select book of the Old Testament", "Insert book of Old Testament",
     "Change selected book of the Old Testament", "Delete selected book of the Old Testament",
     "Close Old Testament Window"},
    &kUpdateOldTest};

const LookupTexts kNewTest = {
    "UpdateNewTest", "UPDATENEWTEST$QUICKWINDOW", "Browse New Testament Books", 194,
    {"New Testament Books", "Bible Order"}, {"View/Edit New Testament Books", "Sort in Bible order"},
    "100L|M~New Testament Book~@s25@",
    {"Select New Testament Book", "Insert a book of the New Testament",
     "Change selected book of the New Testament", "Delete selected book of the New Testament",
     "Close New Testament books Window"},
    &kUpdateNewTest};

}  // namespace

const BrowseWindowDef& BrowseOccassionsWindow() {
    static const LookupWindow window(kOccassions);
    return window.Def();
}
const BrowseWindowDef& BrowseMiscBooksWindow() {
    static const LookupWindow window(kMiscBooks);
    return window.Def();
}
const BrowseWindowDef& UpdateOldTestWindow() {
    static const LookupWindow window(kOldTest);
    return window.Def();
}
const BrowseWindowDef& UpdateNewTestWindow() {
    static const LookupWindow window(kNewTest);
    return window.Def();
}

void BrowseOccassions() { RunBrowseProcedure(BrowseOccassionsWindow()); }
void BrowseMiscBooks() { RunBrowseProcedure(BrowseMiscBooksWindow()); }
void UpdateOldTest() { RunBrowseProcedure(UpdateOldTestWindow()); }
void UpdateNewTest() { RunBrowseProcedure(UpdateNewTestWindow()); }

}  // namespace sarnovax
