// The filtered sermon list over real data files: the thirty sermons of the
// test catalogue, filtered by date range, occasion, theme and book of the
// Bible. In each tab order the list shows exactly the sermons the filter
// keeps, in the order the unfiltered list shows them, paging over page
// boundaries; the thumb, a locator and an update form work over the
// filtered order; clearing the filter shows every sermon again.
#include "browse/browse_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "browse/browse_test_support.h"
#include "data/bible_canon.h"
#include "data/passage_finder.h"
#include "data/sermon_catalogue_test_support.h"
#include "data/sermon_filter.h"
#include "data/table_service.h"
#include "tsrun_picture.h"

namespace sarnovax {
namespace {

using namespace test_catalogue;
using Titles = std::vector<std::string>;

constexpr const char* kTabs[] = {"By Title", "By Occasion", "By Theme", "By Date"};

class FilteredSermonList : public ::testing::Test {
protected:
    void SetUp() override {
        for (TableId t : kPassageTables) AcquireTable(t);
        StoreTestCatalogue();
    }
    void TearDown() override {
        for (TableId t : kPassageTables) ReleaseTable(t);
    }

    // Every row of the list in its current order, read page by page from
    // the top (the last page overlaps the one before it).
    static Titles AllRows(BrowseList& b) {
        b.OnScroll(ScrollRequest::Top);
        Titles all;
        for (int r = 1; r <= b.RowCount(); ++r) all.push_back(b.CellText(r, 0));
        for (int pages = 0; pages < 50 && b.RowCount() > 0; ++pages) {
            const std::string last = b.CellText(b.RowCount(), 0);
            b.OnScroll(ScrollRequest::PageDown);
            if (b.CellText(b.RowCount(), 0) == last) break;
            int from = 1;
            for (int r = 1; r <= b.RowCount(); ++r)
                if (b.CellText(r, 0) == last) from = r + 1;
            for (int r = from; r <= b.RowCount(); ++r) all.push_back(b.CellText(r, 0));
        }
        return all;
    }
    static Titles Keeping(const Titles& all, const std::set<int>& numbers) {
        Titles kept;
        for (const std::string& t : all)
            if (numbers.count(std::stoi(t.substr(7)))) kept.push_back(t);
        return kept;
    }
    void Filter(BrowseList& b, const SermonFilter& f) {
        b.SetRecordSource([f](const std::function<void()>& visit) { return ForEachFilteredSermon(f, visit); });
    }
    void ChooseTab(BrowseList& b, const char* tab) {
        owner_.sheet = tab;
        b.RefreshList();
    }

    ScratchFolder folder_{"sarnovax-browse-filter"};
    testing::FakeList list_;
    testing::FakeOwner owner_;
};

// The sermons of the catalogue a predicate keeps, by number.
template <typename Keep>
std::set<int> Numbers(Keep keep) {
    std::set<int> out;
    for (int n = 1; n <= kSermonCount; ++n)
        if (keep(n)) out.insert(n);
    return out;
}

std::set<int> NamingBook(int book) {
    std::set<int> out;
    for (const Sermon& s : kSermons)
        for (const Ref& r : s.refs)
            if (BookOfName(r.book) == book) out.insert(s.number);
    return out;
}

TEST_F(FilteredSermonList, ShowsExactlyTheKeptSermonsInEveryTabOrder) {
    const int romans = BookOfName("Romans");
    const int32_t from = Tes_DateToDay(2020, 1, 5), to = Tes_DateToDay(2020, 1, 25);
    auto inRange = [&](int n) { return DateOf(n) >= from && DateOf(n) <= to; };
    const std::set<int> romansNumbers = NamingBook(romans);
    struct Case {
        const char* what;
        SermonFilter filter;
        std::set<int> expected;
    };
    const Case cases[] = {
        {"occasion and date range", {from, to, "easter", "", -1},
         Numbers([&](int n) { return inRange(n) && OccasionOf(n) == "Easter"; })},
        {"from a date on", {from, 0, "", "", -1}, Numbers([&](int n) { return DateOf(n) >= from; })},
        {"theme beginning", {0, 0, "", "THEME 1", -1},
         Numbers([](int n) { return n == 1 || (n >= 10 && n <= 19); })},
        {"book in any spelling", {0, 0, "", "", romans}, romansNumbers},
        {"book and occasion", {0, 0, "Easter", "", romans},
         Numbers([&](int n) { return romansNumbers.count(n) && OccasionOf(n) == "Easter"; })},
    };
    ASSERT_EQ(cases[0].expected, (std::set<int>{6, 9, 12, 15, 18, 21, 24}));
    ASSERT_GE(romansNumbers.size(), 14u);   // "Rom.", "ROMANS", "romans", "Ro" ...

    BrowseList full(kBrowsesermon, list_, owner_);
    std::vector<Titles> fullOrders;
    for (const char* tab : kTabs) {
        ChooseTab(full, tab);
        fullOrders.push_back(AllRows(full));
        ASSERT_EQ(fullOrders.back().size(), static_cast<size_t>(kSermonCount)) << tab;
    }
    for (const Case& c : cases) {
        BrowseList filtered(kBrowsesermon, list_, owner_);
        Filter(filtered, c.filter);
        for (size_t t = 0; t < std::size(kTabs); ++t) {
            ChooseTab(filtered, kTabs[t]);
            EXPECT_EQ(AllRows(filtered), Keeping(fullOrders[t], c.expected)) << c.what << ", " << kTabs[t];
            EXPECT_EQ(filtered.FilteredCount(), c.expected.size()) << c.what << ", " << kTabs[t];
        }
    }
}

TEST_F(FilteredSermonList, ThumbLocatorAndFormWorkOverTheFilteredOrder) {
    BrowseList b(kBrowsesermon, list_, owner_);
    SermonFilter easter{0, 0, "Easter", "", -1};   // 03, 06, ..., 30
    Filter(b, easter);
    ChooseTab(b, "By Title");
    EXPECT_EQ(list_.shown, (Titles{"Sermon 03", "Sermon 06", "Sermon 09", "Sermon 12", "Sermon 15"}));

    // Back from another window the list is rebuilt around the selected row
    // (the filter collected again without losing it).
    list_.selected = 2;
    owner_.gotFocus = true;
    b.RefreshList();
    owner_.gotFocus = false;
    EXPECT_EQ(b.CellText(b.CurrentRow(), 0), "Sermon 06");
    EXPECT_EQ(list_.shown.front(), "Sermon 06");

    // The thumb stands at the current row's place among the ten.
    b.OnScroll(ScrollRequest::Bottom);
    EXPECT_EQ(list_.shown, (Titles{"Sermon 18", "Sermon 21", "Sermon 24", "Sermon 27", "Sermon 30"}));
    b.OnNewSelection(false);
    EXPECT_EQ(list_.thumb, 100);
    list_.selected = 1;
    b.OnNewSelection(false);
    EXPECT_EQ(list_.thumb, 55);   // the sixth of ten
    // A drag to the middle shows the fifth and those after it.
    b.OnThumbDrag(45);
    EXPECT_EQ(b.CellText(b.CurrentRow(), 0), "Sermon 15");

    // The locator stands on the first kept title not below the typed one.
    test_catalogue::SetText(sermonRecord.title, sizeof sermonRecord.title, "sermon 13");
    b.LocateByKey(2);
    EXPECT_EQ(b.CellText(b.CurrentRow(), 0), "Sermon 15");
    test_catalogue::SetText(sermonRecord.title, sizeof sermonRecord.title, "Sermon 99");
    b.LocateByKey(2);
    EXPECT_EQ(list_.shown.back(), "Sermon 30");

    // A sermon changed so that the filter no longer keeps it leaves the list.
    list_.selected = 0;
    ChooseTab(b, "By Date");   // 30 (earliest) ... 03
    b.OnScroll(ScrollRequest::Top);
    EXPECT_EQ(b.CellText(1, 0), "Sermon 30");
    owner_.form = [] {
        test_catalogue::SetText(sermonRecord.occasion, sizeof sermonRecord.occasion, "Sunday");
        CallResponse = Tes_FILE_PUTf(&sermonFile) == 0 ? kResponseCompleted : kResponseCancelled;
    };
    b.Change();
    EXPECT_EQ(AllRows(b), (Titles{"Sermon 27", "Sermon 24", "Sermon 21", "Sermon 18", "Sermon 15", "Sermon 12",
                                  "Sermon 09", "Sermon 06", "Sermon 03"}));

    // Without the filter every sermon is there again.
    b.SetRecordSource({});
    ChooseTab(b, "By Date");
    EXPECT_FALSE(b.Filtered());
    EXPECT_EQ(AllRows(b).size(), static_cast<size_t>(kSermonCount));
}

// Back in the window, the filter runs again only when a station (this
// program too) has committed to a table it reads since it last ran.
TEST_F(FilteredSermonList, RegainingTheFocusCollectsAgainOnlyAfterACommit) {
    const SermonFilter easter{0, 0, "Easter", "", -1};
    int runs = 0;
    BrowseList b(kBrowsesermon, list_, owner_);
    b.SetRecordSource(
        [&](const std::function<void()>& visit) {
            ++runs;
            return ForEachFilteredSermon(easter, visit);
        },
        kPassageTables);
    ChooseTab(b, "By Title");
    ASSERT_EQ(runs, 1);
    const size_t kept = b.FilteredCount();
    owner_.gotFocus = true;
    b.RefreshList();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(b.FilteredCount(), kept);

    // A reference names a book: the filter reads the reference tables too.
    ClearRecord(TableId::VerseNewTest);
    SetText(verseNewTestRecord.title, sizeof verseNewTestRecord.title, TitleOf(3));
    SetText(verseNewTestRecord.book, sizeof verseNewTestRecord.book, "Jude");
    ASSERT_EQ(Tes_FILE_ADDf(&verseNewTestFile), 0);
    b.RefreshList();
    EXPECT_EQ(runs, 2);

    ClearRecord(TableId::Sermon);
    SetText(sermonRecord.title, sizeof sermonRecord.title, "Sermon 31");
    sermonRecord.date = DateOf(1) + 1;
    SetText(sermonRecord.occasion, sizeof sermonRecord.occasion, "Easter");
    ASSERT_EQ(Tes_FILE_ADDf(&sermonFile), 0);
    b.RefreshList();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(b.FilteredCount(), kept + 1);
    EXPECT_EQ(AllRows(b).back(), "Sermon 31");
    owner_.gotFocus = false;
}

TEST_F(FilteredSermonList, ReadsOnlyTheKeptSermonsThroughTheNarrowestKey) {
    // The filter's reads visit the kept sermons and no others, each the
    // current record in the buffer.
    const int32_t from = Tes_DateToDay(2020, 1, 10), to = Tes_DateToDay(2020, 1, 12);
    Titles visited;
    EXPECT_EQ(ForEachFilteredSermon({from, to, "", "", -1},
                                    [&] { visited.push_back(finder_detail::Trimmed(sermonRecord.title, 50)); }),
              0);
    EXPECT_EQ(visited, (Titles{"Sermon 21", "Sermon 20", "Sermon 19"}));   // in date order
    visited.clear();
    ForEachFilteredSermon({0, 0, "", "", BookOfName("Genesis")},
                          [&] { visited.push_back(finder_detail::Trimmed(sermonRecord.title, 50)); });
    EXPECT_EQ(visited, (Titles{"Sermon 10"}));
    // A filter that keeps nothing shows an empty list.
    BrowseList b(kBrowsesermon, list_, owner_);
    Filter(b, {0, 0, "Christmas", "", -1});
    ChooseTab(b, "By Title");
    EXPECT_EQ(b.RowCount(), 0);
    EXPECT_EQ(owner_.rowActions, 0);
    EXPECT_EQ(SermonFilter({from, to, "Easter", "", BookOfName("Rom")}).Describe(),
              "Easter, 01/10/2020 to 01/12/2020, Romans");
}

}  // namespace
}  // namespace sarnovax
