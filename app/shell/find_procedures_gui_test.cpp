// The find windows as the catalogue runs them, offscreen over real data
// files: Find by Passage on a catalogue of thirty sermons lists exactly the
// sermons whose references overlap "Rom 8:28", in Bible order then date;
// a passage it cannot read is named in the window; a double click on a
// result opens that sermon's form; Find Sermons, opened with Ctrl+F from the
// sermon list, finds a word that only a comment holds, as it is typed; the
// sermon list's Filter dialog narrows the list (each tab in its order, paged
// with Page Down) and says so in the title.
#include <gtest/gtest.h>

#include <QTabBar>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browse/browse_procedures.h"
#include "browse/find_procedures.h"
#include "browse/browse_window.h"
#include "browse/sermon_filter_dialog.h"
#include "data/sermon_filter.h"
#include "data/passage_finder.h"
#include "data/sermon_catalogue_test_support.h"
#include "data/standard_messages.h"
#include "data/table_service.h"
#include "list_control.h"
#include "shell/catalogue_procedures.h"
#include "window_test_support.h"
#include "tsrun_window.h"

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

using Texts = std::vector<std::string>;
using namespace test_catalogue;

constexpr const char* kPassageWindow = "FINDBYPASSAGE$QUICKWINDOW";
constexpr const char* kSermonWindow = "UPDATESERMON$QUICKWINDOW";
constexpr const char* kWordsWindow = "FINDSERMONS$QUICKWINDOW";
constexpr const char* kBrowseWindow = "BROWSESERMON$QUICKWINDOW";
constexpr const char* kFilterWindow = "SERMONFILTER$QUICKWINDOW";
enum : int { kPassage = 2, kFind = 3, kStatus = 4, kList = 5 };   // the find window
enum : int { kSermonTitle = 4, kSermonCancel = 37 };              // the sermon form

std::atomic<int> messages{0};
int32_t CountMessage(const StandardMessage&) {
    ++messages;
    return TES_BUTTON_OK;
}
void NoHalt(const char* text) { ADD_FAILURE() << "halt: " << text; }
const MessageSeam kSeam = {&CountMessage, &NoHalt};

void RunFindByPassage(void*) { FindSermonsByPassage(); }
void RunSermonBrowse(void*) { Browsesermon(); }

class FindProcedures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        t::startGui();
        RegisterCatalogueProcedures();
    }
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("sarnovax-find-gui-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        SetMessageSeam(&kSeam);
        messages = 0;
        for (const CatalogueTable& table : CatalogueTables()) AcquireTable(table.id);
        StoreTestCatalogue();
        StoreTestTexts();
        for (const CatalogueTable& table : CatalogueTables()) ReleaseTable(table.id);
    }
    void TearDown() override {
        EXPECT_TRUE(t::closeEverything());
        EXPECT_EQ(messages.load(), 0);
        SetMessageSeam(nullptr);
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    static Texts Titles(TesWindow w) {
        Texts out;
        tsrun::ListControl* l = t::list(w, kList);
        for (int r = 1; l != nullptr && r <= l->rowCount(); ++r) out.push_back(l->cellText(r, 1).toStdString());
        return out;
    }
    static std::string Cell(TesWindow w, int row, int column) {
        return t::list(w, kList)->cellText(row, column).trimmed().toStdString();
    }
    static TesWindow OpenFindByPassage() {
        Tes_START(&RunFindByPassage, nullptr, 50000);
        if (!t::waitForWindow(kPassageWindow)) return 0;
        const TesWindow w = t::findWindow(kPassageWindow);
        t::waitForIdle(w);
        return w;
    }
    static void Find(TesWindow w, const char* passage) {
        t::typeInto(w, kPassage, passage);
        t::click(w, kFind);
        ASSERT_TRUE(t::waitForIdle(w));
    }
    static void DoubleClickRow(TesWindow w, int row) { t::doubleClickRow(w, kList, row); }

    fs::path home_, dir_;
};

TEST_F(FindProcedures, FindByPassageListsExactlyTheOverlappingSermons) {
    const TesWindow w = OpenFindByPassage();
    ASSERT_NE(w, 0);
    Find(w, "Rom 8:28");
    EXPECT_EQ(t::property(w, kStatus, TES_PROP_TEXT).toStdString(), "Romans 8:28: 10 sermons.");
    const Texts expected = {"Sermon 12", "Sermon 11", "Sermon 06", "Sermon 20", "Sermon 03",
                            "Sermon 09", "Sermon 17", "Sermon 14", "Sermon 02", "Sermon 01"};
    // The rows on display are the first ones; End shows the last.
    Texts shown = Titles(w);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, Texts(expected.begin(), expected.begin() + static_cast<long>(shown.size())));
    EXPECT_EQ(Cell(w, 1, 4), "Romans");
    EXPECT_EQ(Cell(w, 1, 2), "01/19/2020");
    t::key(t::list(w, kList), Qt::Key_End);
    ASSERT_TRUE(t::waitForIdle(w));
    shown = Titles(w);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Sermon 01");
    EXPECT_EQ(Cell(w, t::list(w, kList)->rowCount(), 4), "Romans 8:28");

    // Another passage replaces the list; one that cannot be read says why.
    Find(w, "Ps 23");
    EXPECT_EQ(Titles(w), Texts{"Sermon 09"});
    Find(w, "Hezekiah 3");
    EXPECT_EQ(t::property(w, kStatus, TES_PROP_TEXT).toStdString(), "No book of the Bible is called \"Hezekiah\".");
    EXPECT_TRUE(Titles(w).empty());
}

// Enter goes to the list where the focus is, not to the default Find
// button (the key reaches the list's view, as a key typed there does).
TEST_F(FindProcedures, ADoubleClickOrEnterOpensThatSermonsForm) {
    const TesWindow w = OpenFindByPassage();
    ASSERT_NE(w, 0);
    Find(w, "1 Cor 8");
    ASSERT_EQ(Titles(w), Texts{"Sermon 08"}) << t::property(w, kStatus, TES_PROP_TEXT).toStdString();
    const std::pair<const char*, std::function<void()>> openers[] = {
        {"double click", [&] { DoubleClickRow(w, 1); }},
        {"Enter", [&] { t::key(t::list(w, kList)->view(), Qt::Key_Return); }},
    };
    for (const auto& [how, open] : openers) {
        SCOPED_TRACE(how);
        open();
        ASSERT_TRUE(t::waitForWindow(kSermonWindow));
        const TesWindow form = t::findWindow(kSermonWindow);
        ASSERT_TRUE(t::waitForIdle(form));
        EXPECT_EQ(t::value(form, kSermonTitle).trimmed().toStdString(), "Sermon 08");
        t::click(form, kSermonCancel);
        ASSERT_TRUE(t::waitForWindowCount(kSermonWindow, 0));
        ASSERT_TRUE(t::waitForIdle(w));
        EXPECT_EQ(Titles(w), Texts{"Sermon 08"});
    }
}

TEST_F(FindProcedures, CtrlFInTheSermonListFindsAWordOnlyACommentHolds) {
    Tes_START(&RunSermonBrowse, nullptr, 50000);
    ASSERT_TRUE(t::waitForWindow(kBrowseWindow));
    const TesWindow browse = t::findWindow(kBrowseWindow);
    ASSERT_TRUE(t::waitForIdle(browse));
    t::key(t::list(browse, BrowsesermonWindow().list), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(t::waitForWindow(kWordsWindow));
    const TesWindow w = t::findWindow(kWordsWindow);
    ASSERT_TRUE(t::waitForIdle(w));
    // Typed, not entered: the small catalogue answers as the user types.
    t::typeInto(w, kPassage, "THESSALONIKE");
    ASSERT_TRUE(t::waitUntil([&] { return Titles(w) == Texts{"Sermon 07"}; }))
        << t::property(w, kStatus, TES_PROP_TEXT).toStdString();
    EXPECT_EQ(Cell(w, 1, 4), "Comment: ...wrote from Corinth to the church at Thessalonike.");
    EXPECT_EQ(t::property(w, kStatus, TES_PROP_TEXT).toStdString(), "1 sermon, best match first.");
    t::typeInto(w, kPassage, "\"sermon 05\"");
    t::click(w, kFind);
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(Titles(w), (Texts{"Sermon 05", "Sermon 04"}));
}

TEST_F(FindProcedures, TheFilterDialogNarrowsTheSermonListAndShowAllRestoresIt) {
    Tes_START(&RunSermonBrowse, nullptr, 50000);
    ASSERT_TRUE(t::waitForWindow(kBrowseWindow));
    const TesWindow browse = t::findWindow(kBrowseWindow);
    ASSERT_TRUE(t::waitForIdle(browse));
    const BrowseWindowDef& def = BrowsesermonWindow();
    ASSERT_NE(def.filter, nullptr);
    auto rows = [&] {
        Texts out;
        tsrun::ListControl* l = t::list(browse, def.list);
        for (int r = 1; l != nullptr && r <= l->rowCount(); ++r) out.push_back(l->cellText(r, 1).trimmed().toStdString());
        return out;
    };
    auto openFilter = [&] {
        t::click(browse, def.filter->button);
        EXPECT_TRUE(t::waitForWindow(kFilterWindow));
        const TesWindow f = t::findWindow(kFilterWindow);
        EXPECT_TRUE(t::waitForIdle(f));
        return f;
    };
    // The dialog closed by one of its buttons, and the list shown again.
    auto closeFilterWith = [&](TesWindow f, int32_t button) {
        t::click(f, button);
        return t::waitForWindowCount(kFilterWindow, 0) && t::waitForIdle(browse);
    };
    TesWindow f = openFilter();
    t::typeInto(f, kFilterFirst, "01/05/2020");
    t::typeInto(f, kFilterLast, "01/25/2020");
    t::typeInto(f, kFilterOccasion, "sunday");
    ASSERT_TRUE(closeFilterWith(f, kFilterOk));
    EXPECT_EQ(t::property(browse, 0, TES_PROP_TEXT).toStdString(),
              "View/Edit Sermons (Filtered: sunday, 01/05/2020 to 01/25/2020)");
    // The title tab: the first of the fourteen kept sermons (given from
    // 01/05 to 01/25: 06 to 26, of those every third is an Easter sermon).
    const Texts shown = rows();
    Texts kept, byDate, byTheme;
    for (int n = 6; n <= 26; ++n)
        if (OccasionOf(n) == "Sunday") kept.push_back(TitleOf(n));
    byDate.assign(kept.rbegin(), kept.rend());
    for (int n : {10, 11, 13, 14, 16, 17, 19, 20, 22, 23, 25, 26, 7, 8}) byTheme.push_back(TitleOf(n));   // "Theme 10" < "Theme 7"
    ASSERT_EQ(kept.size(), 14u);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, Texts(kept.begin(), kept.begin() + static_cast<long>(std::min(shown.size(), kept.size()))));
    ASSERT_NE(SermonListFilter(), nullptr);
    EXPECT_EQ(SermonListFilter()->occasion, "sunday");

    // Each tab shows the fourteen in its own order, paged over the window's
    // page boundary with Page Down.
    tsrun::ListControl* list = t::list(browse, def.list);
    ASSERT_NE(list, nullptr);
    QTabBar* tabBar = t::control(browse, def.sheet)->findChild<QTabBar*>();
    ASSERT_NE(tabBar, nullptr);
    auto allRows = [&] {
        t::key(list, Qt::Key_Home);
        EXPECT_TRUE(t::waitForIdle(browse));
        Texts all = rows();
        for (int pages = 0; pages < 10 && !all.empty(); ++pages) {
            const std::string last = rows().back();
            t::key(list, Qt::Key_PageDown);
            EXPECT_TRUE(t::waitForIdle(browse));
            const Texts page = rows();
            if (page.empty() || page.back() == last) break;
            auto from = std::find(page.begin(), page.end(), last);
            all.insert(all.end(), from == page.end() ? page.begin() : from + 1, page.end());
        }
        return all;
    };
    const struct {
        const char* tab;
        Texts order;
    } orders[] = {
        {"By Date", byDate},
        {"By Theme", byTheme},
        {"By Occasion", kept},
        {"By Title", kept},
    };
    for (const auto& o : orders) {
        for (int i = 0; i < tabBar->count(); ++i)
            if (tabBar->tabText(i) == o.tab) tabBar->setCurrentIndex(i);
        ASSERT_TRUE(t::waitForIdle(browse));
        EXPECT_LT(rows().size(), kept.size()) << "the window shows fewer at once";
        EXPECT_EQ(allRows(), o.order) << o.tab;
    }

    // A book of the Bible in any usual spelling: the references are read
    // in their own tables.
    f = openFilter();
    EXPECT_EQ(t::value(f, kFilterOccasion).trimmed().toStdString(), "sunday");
    t::typeInto(f, kFilterFirst, "");
    t::typeInto(f, kFilterLast, "");
    t::typeInto(f, kFilterOccasion, "");
    t::typeInto(f, kFilterBook, "gen");
    ASSERT_TRUE(closeFilterWith(f, kFilterOk));
    EXPECT_EQ(t::property(browse, 0, TES_PROP_TEXT).toStdString(), "View/Edit Sermons (Filtered: Genesis)");
    EXPECT_EQ(rows(), Texts{"Sermon 10"});

    // Show All ends the filter.
    f = openFilter();
    ASSERT_TRUE(closeFilterWith(f, kFilterShowAll));
    EXPECT_EQ(t::property(browse, 0, TES_PROP_TEXT).toStdString(), "View/Edit Sermons");
    EXPECT_EQ(SermonListFilter(), nullptr);
    ASSERT_FALSE(rows().empty());
    EXPECT_EQ(rows().front(), "Sermon 01");
}

}  // namespace
}  // namespace sarnovax
