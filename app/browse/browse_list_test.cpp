// The browse engine over an in-memory table: the first page, scrolling by
// rows and pages at both ends of the table, top and bottom, the fixed and
// the sampled thumb, locating by a value, rebuilding after a change, delete
// or cancelled form, an empty table, read errors, child-list filters and the
// sort orders chosen by tab.
#include "browse/browse_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browse/browse_test_support.h"
#include "browse/browse_thumb.h"
#include "browse/memory_table_test_support.h"
#include "data/standard_messages.h"
#include "common/process_state.h"
#include "tsrun_expr.h"
#include "tsrun_window.h"

namespace sarnovax {
namespace {

using testing::FakeList;
using testing::FakeOwner;
using testing::MemoryTable;
using Names = std::vector<std::string>;

std::vector<int> shownMessages;
std::string lastMessage;

int32_t RecordMessage(const StandardMessage& m) {
    shownMessages.push_back(m.id);
    lastMessage = m.text;
    return TES_BUTTON_OK;
}
void NoHalt(const char*) { ADD_FAILURE() << "the program would end"; }
const MessageSeam kSeam = {&RecordMessage, &NoHalt};

void SetText(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class BrowseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        shownMessages.clear();
        SetMessageSeam(&kSeam);
        CallRequest = CallResponse = 0;
        Tes_ClearStringStack();
    }
    void TearDown() override {
        SetMessageSeam(nullptr);
        EXPECT_EQ(Tes_StringStackDepth(), 0u);
    }

    static Names Shown(const BrowseList& b, size_t column = 0) {
        Names names;
        for (int r = 1; r <= b.RowCount(); ++r) names.push_back(b.CellText(r, column));
        return names;
    }
    // The event loop's part: handle the posted new selection.
    static void TakeSelection(BrowseList& b, FakeList& list) {
        if (b.SelectionPosted()) b.OnNewSelection(false);
        (void)list;
    }
};

// ---- occasions: one keyed order with a sampled thumb

class Occasions : public BrowseFixture {
protected:
    void Add(const std::string& name) {
        SetText(occassionRecord.occassion, sizeof occassionRecord.occassion, name);
        table.AddBuffer();
    }
    void AddNumbered(int count) {
        for (int i = 1; i <= count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Occ%02d", i);
            Add(name);
        }
    }
    std::string Buffer() const {
        return Trim(std::string(occassionRecord.occassion, sizeof occassionRecord.occassion));
    }
    MemoryTable table{TableId::Occassion};
    FakeList list;
    FakeOwner owner;
};

TEST_F(Occasions, TheFirstRefreshFillsOnePageFromTheTop) {
    AddNumbered(12);
    ClearRecord(TableId::Occassion);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    EXPECT_EQ(Shown(browse), (Names{"Occ01", "Occ02", "Occ03", "Occ04", "Occ05"}));
    EXPECT_EQ(browse.CurrentRow(), 1);
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(list.shown.size(), 5u);
    EXPECT_EQ(owner.rowActions, 1);
    EXPECT_EQ(list.newSelectionPosts, 1);
    EXPECT_EQ(owner.waitCursorDepth, 0);
    EXPECT_EQ(Buffer(), "Occ01");
    // One page and the two sampling reads: the table is never read whole.
    EXPECT_LE(table.reads, 5 + 1 + 2);
    EXPECT_FALSE(browse.ThumbEntry(1).empty());

    // A second refresh with nothing changed reads nothing.
    const int reads = table.reads;
    browse.RefreshList();
    EXPECT_EQ(table.reads, reads);
}

TEST_F(Occasions, OneRowScrollsMoveTheSelectionThenThePageAndStopAtTheEnds) {
    AddNumbered(7);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    TakeSelection(browse, list);

    browse.OnScroll(ScrollRequest::RowUp);  // at the top of the table
    EXPECT_EQ(Shown(browse).front(), "Occ01");
    EXPECT_EQ(browse.CurrentRow(), 1);

    for (int i = 0; i < 4; ++i) browse.OnScroll(ScrollRequest::RowDown);
    EXPECT_EQ(browse.CurrentRow(), 5);
    EXPECT_EQ(Shown(browse).front(), "Occ01");

    // On the last visible row: one re-read of the boundary row, one read.
    int reads = table.reads;
    browse.OnScroll(ScrollRequest::RowDown);
    EXPECT_EQ(table.reads - reads, 2);
    EXPECT_EQ(Shown(browse), (Names{"Occ02", "Occ03", "Occ04", "Occ05", "Occ06"}));
    EXPECT_EQ(browse.CurrentRow(), 5);
    EXPECT_EQ(list.selected, 5);
    browse.OnScroll(ScrollRequest::RowDown);
    browse.OnScroll(ScrollRequest::RowDown);  // past the last record: nothing moves
    EXPECT_EQ(Shown(browse), (Names{"Occ03", "Occ04", "Occ05", "Occ06", "Occ07"}));
    EXPECT_EQ(browse.CurrentRow(), 5);

    // Back up: the selection first, then the page.
    for (int i = 0; i < 4; ++i) browse.OnScroll(ScrollRequest::RowUp);
    EXPECT_EQ(browse.CurrentRow(), 1);
    browse.OnScroll(ScrollRequest::RowUp);
    EXPECT_EQ(Shown(browse), (Names{"Occ02", "Occ03", "Occ04", "Occ05", "Occ06"}));
    EXPECT_EQ(browse.CurrentRow(), 1);
    EXPECT_GE(list.newSelectionPosts, 1);
}

// The wheel moves the page a record at a time; the selection stays on its
// record while the page shows it and then keeps to the edge it left by.
TEST_F(Occasions, WheelStepsMoveThePageUnderTheSelectedRecord) {
    AddNumbered(8);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    TakeSelection(browse, list);
    browse.OnScroll(ScrollRequest::RowDown);  // Occ02 selected
    TakeSelection(browse, list);

    browse.OnScroll(ScrollRequest::ViewUp);  // at the top already: nothing moves
    EXPECT_EQ(Shown(browse).front(), "Occ01");
    EXPECT_EQ(browse.CurrentRow(), 2);

    browse.OnScroll(ScrollRequest::ViewDown);
    TakeSelection(browse, list);
    EXPECT_EQ(Shown(browse), (Names{"Occ02", "Occ03", "Occ04", "Occ05", "Occ06"}));
    EXPECT_EQ(browse.CurrentRow(), 1);
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(Buffer(), "Occ02") << "the selected record stays the current one";

    browse.OnScroll(ScrollRequest::ViewDown);  // Occ02 leaves the page
    TakeSelection(browse, list);
    EXPECT_EQ(Shown(browse), (Names{"Occ03", "Occ04", "Occ05", "Occ06", "Occ07"}));
    EXPECT_EQ(browse.CurrentRow(), 1);
    EXPECT_EQ(Buffer(), "Occ03");

    for (int i = 0; i < 3; ++i) browse.OnScroll(ScrollRequest::ViewDown);  // one past the end
    TakeSelection(browse, list);
    EXPECT_EQ(Shown(browse), (Names{"Occ04", "Occ05", "Occ06", "Occ07", "Occ08"}));
    EXPECT_EQ(Buffer(), "Occ04");

    browse.OnScroll(ScrollRequest::RowDown);  // Occ05
    TakeSelection(browse, list);
    browse.OnScroll(ScrollRequest::ViewUp);
    TakeSelection(browse, list);
    EXPECT_EQ(Shown(browse).front(), "Occ03");
    EXPECT_EQ(browse.CurrentRow(), 3);
    EXPECT_EQ(Buffer(), "Occ05");
}

TEST_F(Occasions, ScrollingPastARowWhoseRecordWasDeletedElsewhereSkipsNothing) {
    AddNumbered(8);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    browse.OnScroll(ScrollRequest::Bottom);
    browse.OnScroll(ScrollRequest::Top);
    table.Remove(5);  // Occ05, the last row, goes behind the list's back
    for (int i = 0; i < 5; ++i) browse.OnScroll(ScrollRequest::RowDown);
    EXPECT_EQ(Shown(browse), (Names{"Occ02", "Occ03", "Occ04", "Occ05", "Occ06"}));
    browse.OnScroll(ScrollRequest::RowDown);
    EXPECT_EQ(Shown(browse), (Names{"Occ03", "Occ04", "Occ05", "Occ06", "Occ07"}));
}

TEST_F(Occasions, PagesMoveTheSelectionWhenRecordsRunOut) {
    AddNumbered(12);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    TakeSelection(browse, list);

    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(Shown(browse), (Names{"Occ06", "Occ07", "Occ08", "Occ09", "Occ10"}));
    EXPECT_EQ(browse.CurrentRow(), 1);
    // Only two records remain: the page moves by two, the selection by three.
    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(Shown(browse), (Names{"Occ08", "Occ09", "Occ10", "Occ11", "Occ12"}));
    EXPECT_EQ(browse.CurrentRow(), 4);
    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(browse.CurrentRow(), 5);

    // A page that starts 3 records after the start: page up reads 3 and moves
    // the selection up by visible rows - 3.
    browse.OnScroll(ScrollRequest::Top);
    for (int i = 0; i < 3 + 4; ++i) browse.OnScroll(ScrollRequest::RowDown);
    browse.OnScroll(ScrollRequest::RowUp);
    ASSERT_EQ(Shown(browse).front(), "Occ04");
    ASSERT_EQ(browse.CurrentRow(), 4);
    browse.OnScroll(ScrollRequest::PageUp);
    EXPECT_EQ(Shown(browse), (Names{"Occ01", "Occ02", "Occ03", "Occ04", "Occ05"}));
    EXPECT_EQ(browse.CurrentRow(), 2);
    browse.OnScroll(ScrollRequest::PageUp);
    EXPECT_EQ(browse.CurrentRow(), 1);
}

TEST_F(Occasions, TopAndBottomRebuildThePageAtTheEnds) {
    AddNumbered(12);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    browse.OnScroll(ScrollRequest::Bottom);
    EXPECT_EQ(Shown(browse), (Names{"Occ08", "Occ09", "Occ10", "Occ11", "Occ12"}));
    EXPECT_EQ(browse.CurrentRow(), 5);
    EXPECT_EQ(list.selected, 5);
    browse.OnScroll(ScrollRequest::Top);
    EXPECT_EQ(Shown(browse), (Names{"Occ01", "Occ02", "Occ03", "Occ04", "Occ05"}));
    EXPECT_EQ(browse.CurrentRow(), 1);
}

TEST_F(Occasions, FewerRecordsThanRowsReadNothingNewAndHideTheScrollBar) {
    AddNumbered(3);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    TakeSelection(browse, list);
    EXPECT_FALSE(list.scrollBar);
    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(Shown(browse), (Names{"Occ01", "Occ02", "Occ03"}));
    EXPECT_EQ(browse.CurrentRow(), 3);
    browse.OnScroll(ScrollRequest::RowDown);
    EXPECT_EQ(browse.CurrentRow(), 3);
    EXPECT_EQ(Shown(browse).size(), 3u);

    // With a full page the scroll bar comes back at the next selection.
    AddNumbered(5);
    browse.RefreshPage(2);
    browse.OnNewSelection(false);
    EXPECT_TRUE(list.scrollBar);
}

TEST_F(Occasions, NewSelectionCopiesTheRowAndPlacesTheThumb) {
    AddNumbered(12);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    browse.OnNewSelection(false);
    EXPECT_EQ(list.thumb, 0);  // at the first key
    EXPECT_EQ(owner.refreshes, 1);
    list.selected = 3;  // the user clicks the third row
    browse.OnNewSelection(false);
    EXPECT_EQ(browse.CurrentRow(), 3);
    EXPECT_EQ(Buffer(), "Occ03");
    EXPECT_GT(list.thumb, 0);
    browse.OnScroll(ScrollRequest::Bottom);
    browse.OnNewSelection(false);
    EXPECT_EQ(list.thumb, 100);  // the last key is entry 100
}

TEST_F(Occasions, ThumbDragsGoToTheEndsOrLocateAtASampledKey) {
    for (const char* n : {"Advent", "Baptism", "Christmas", "Easter", "Epiphany", "Funeral",
                          "Good Friday", "Harvest", "Lent", "Pentecost", "Reformation", "Thanksgiving"})
        Add(n);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    browse.OnThumbDrag(1);
    browse.OnThumbDrag(0);
    browse.OnThumbDrag(100);
    EXPECT_EQ(list.scrollPosts, (std::vector<ScrollRequest>{ScrollRequest::Top, ScrollRequest::Top,
                                                             ScrollRequest::Bottom}));
    const std::vector<std::string> all = {"Advent", "Baptism", "Christmas", "Easter", "Epiphany",
                                          "Funeral", "Good Friday", "Harvest", "Lent", "Pentecost",
                                          "Reformation", "Thanksgiving"};
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(Tes_isftoupper(static_cast<unsigned char>(c)));
        return s;
    };
    // Each intermediate position locates at its entry: the current row is
    // the first occasion not below it, and the thumb placed for that row is
    // at or after the position dragged to.
    for (int thumb : {2, 10, 37, 63, 99}) {
        SCOPED_TRACE(thumb);
        const std::string entry = Trim(browse.ThumbEntry(thumb));
        ASSERT_FALSE(entry.empty());
        browse.OnThumbDrag(thumb);
        ASSERT_GT(browse.RowCount(), 0);
        const std::string current = browse.CellText(browse.CurrentRow(), 0);
        auto at = std::find(all.begin(), all.end(), current);
        ASSERT_NE(at, all.end());
        EXPECT_GE(upper(current), entry);
        if (at != all.begin()) {
            EXPECT_LT(upper(*(at - 1)), entry);
        }
        browse.OnNewSelection(false);
        EXPECT_GE(list.thumb, thumb);
    }
}

TEST_F(Occasions, SelectModeOpensAtTheCallersValueOrOnTheLastPage) {
    for (const char* n : {"Advent", "Christmas", "Epiphany", "Pentecost"}) Add(n);
    owner.selectMode = true;
    struct Case { const char* value; const char* selected; int row; };
    for (const Case& c : {Case{"Easter", "Epiphany", 3}, Case{"Zion", "Pentecost", 4},
                          Case{"advent", "Advent", 1}}) {
        SCOPED_TRACE(c.value);
        SetText(occassionRecord.occassion, sizeof occassionRecord.occassion, c.value);
        BrowseList browse(kBrowseOccassions, list, owner);
        browse.RefreshList();
        EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), c.selected);
        EXPECT_EQ(browse.CurrentRow(), c.row);
        EXPECT_EQ(Shown(browse).size(), 4u);
        EXPECT_EQ(browse.ContextMenuText(), "&Insert\tCtrl+N|&Change|&Delete\tDel|-|&Select\tEnter");
        browse.OnAlertKey(TES_KEY_MOUSELEFT2);
        EXPECT_EQ(owner.pressed.back(), BrowseButton::Select);
        browse.OnAlertKey(TES_KEY_ENTER);
        EXPECT_EQ(owner.pressed.back(), BrowseButton::Select) << "Enter chooses, as a double click";
    }
}

TEST_F(Occasions, SavedInsertOrChangeShowsThePageAtTheSavedRecord) {
    AddNumbered(12);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    // The form adds "Occ095" and completes.
    owner.form = [&] {
        SetText(occassionRecord.occassion, sizeof occassionRecord.occassion, "Occ095");
        table.AddBuffer();
        CallResponse = kResponseCompleted;
    };
    browse.Insert();
    EXPECT_EQ(owner.formRequests, (std::vector<int32_t>{kRequestInsert}));
    // Fewer than a page follow the new record: the page ends at the table's end.
    EXPECT_EQ(Shown(browse), (Names{"Occ09", "Occ095", "Occ10", "Occ11", "Occ12"}));
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Occ095");
    EXPECT_EQ(browse.CurrentRow(), 2);

    // Change of the selected row's value: the page follows the record.
    list.selected = 1;  // Occ09
    browse.OnNewSelection(false);
    owner.form = [&] {
        // The form sees the full record of the selected row.
        EXPECT_EQ(Buffer(), "Occ09");
        int number = table.Current();
        SetText(occassionRecord.occassion, sizeof occassionRecord.occassion, "Occ00");
        table.PutBuffer(number);
        CallResponse = kResponseCompleted;
    };
    browse.Change();
    EXPECT_EQ(Shown(browse), (Names{"Occ00", "Occ01", "Occ02", "Occ03", "Occ04"}));
    EXPECT_EQ(browse.CurrentRow(), 1);
    EXPECT_GE(owner.refreshes, 1);
}

TEST_F(Occasions, ACancelledFormOrADeleteRebuildsAroundTheSameRows) {
    AddNumbered(12);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    browse.OnScroll(ScrollRequest::PageDown);
    list.selected = 3;
    browse.OnNewSelection(false);

    owner.form = [] { CallResponse = kResponseCancelled; };
    browse.Change();
    EXPECT_EQ(Shown(browse), (Names{"Occ06", "Occ07", "Occ08", "Occ09", "Occ10"}));
    EXPECT_EQ(browse.CurrentRow(), 3);

    // Delete Occ08: the row is found again by its token's neighbours.
    owner.form = [&] {
        EXPECT_EQ(CallRequest, 0);  // taken by the form at its entry
        table.Remove(table.Current());
        CallResponse = kResponseCompleted;
    };
    browse.Delete();
    EXPECT_EQ(Shown(browse), (Names{"Occ06", "Occ07", "Occ09", "Occ10", "Occ11"}));
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Occ09");

    // Deleting the last row of the last page makes the previous record current.
    browse.OnScroll(ScrollRequest::Bottom);
    ASSERT_EQ(Shown(browse).back(), "Occ12");
    owner.form = [&] {
        table.Remove(table.Current());
        CallResponse = kResponseCompleted;
    };
    browse.Delete();
    EXPECT_EQ(Shown(browse), (Names{"Occ06", "Occ07", "Occ09", "Occ10", "Occ11"}));
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Occ11");
    EXPECT_EQ(browse.CurrentRow(), 5);
}

TEST_F(Occasions, GettingTheFocusBackRebuildsAtTheCurrentKeyValue) {
    AddNumbered(12);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    browse.OnScroll(ScrollRequest::PageDown);
    list.selected = 2;  // Occ07
    browse.OnNewSelection(false);
    // Another window adds records before and after it.
    Add("Occ065");
    Add("Occ071");
    owner.gotFocus = true;
    browse.RefreshList();
    EXPECT_EQ(Shown(browse), (Names{"Occ07", "Occ071", "Occ08", "Occ09", "Occ10"}));
    EXPECT_EQ(browse.CurrentRow(), 1);
    owner.gotFocus = false;
    const int reads = table.reads;
    browse.RefreshList();
    EXPECT_EQ(table.reads, reads);
}

TEST_F(Occasions, AnEmptyTableOffersOnlyInsert) {
    BrowseList browse(kBrowseOccassions, list, owner);
    SetText(occassionRecord.occassion, sizeof occassionRecord.occassion, "left over");
    browse.RefreshList();
    EXPECT_EQ(browse.RowCount(), 0);
    EXPECT_EQ(browse.CurrentRow(), 0);
    EXPECT_EQ(owner.rowActions, 0);
    EXPECT_EQ(Buffer(), "");  // cleared
    EXPECT_TRUE(browse.ThumbEntry(1).empty());
    EXPECT_EQ(browse.ContextMenuText(), "&Insert\tCtrl+N|~&Change\tEnter|~&Delete\tDel|-|~&Select");
    for (int32_t key : {TES_KEY_MOUSELEFT2, TES_KEY_DELETE, TES_KEY_CTRLENTER})
        EXPECT_TRUE(browse.OnAlertKey(key));
    EXPECT_TRUE(owner.pressed.empty());
    browse.OnAlertKey(TES_KEY_INSERT);
    EXPECT_EQ(owner.pressed, (std::vector<BrowseButton>{BrowseButton::Insert}));
    for (ScrollRequest r : {ScrollRequest::RowDown, ScrollRequest::PageUp, ScrollRequest::Bottom})
        browse.OnScroll(r);
    EXPECT_EQ(browse.RowCount(), 0);
    // The menu's first item presses Insert.
    owner.popupAnswer = 1;
    browse.OnNewSelection(true);
    EXPECT_EQ(owner.popupItems, "&Insert\tCtrl+N|~&Change\tEnter|~&Delete\tDel|-|~&Select");
    EXPECT_EQ(owner.pressed.back(), BrowseButton::Insert);
    EXPECT_TRUE(shownMessages.empty());
}

TEST_F(Occasions, AlertKeysAndTheContextMenuPressTheButtons) {
    AddNumbered(3);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    EXPECT_EQ(browse.ContextMenuText(), "&Insert\tCtrl+N|&Change\tEnter|&Delete\tDel|-|~&Select");
    browse.OnAlertKey(TES_KEY_MOUSELEFT2);
    browse.OnAlertKey(TES_KEY_INSERT);
    browse.OnAlertKey(TES_KEY_DELETE);
    browse.OnAlertKey(TES_KEY_CTRLENTER);
    browse.OnAlertKey(TES_KEY_ENTER);
    browse.OnAlertKey(kKeyInsertNew);
    EXPECT_FALSE(browse.OnAlertKey('a'));
    EXPECT_EQ(owner.pressed, (std::vector<BrowseButton>{BrowseButton::Change, BrowseButton::Insert,
                                                        BrowseButton::Delete, BrowseButton::Change,
                                                        BrowseButton::Change, BrowseButton::Insert}));
    owner.popupAnswer = 3;
    browse.OnNewSelection(true);
    EXPECT_EQ(owner.pressed.back(), BrowseButton::Delete);
    owner.popupAnswer = 4;  // Select is disabled outside select mode, but pressing is the window's
    browse.OnNewSelection(true);
    EXPECT_EQ(owner.pressed.back(), BrowseButton::Select);
}

TEST_F(Occasions, AReadErrorIsShownOnceAndClosesTheWindow) {
    AddNumbered(12);
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    table.failRead = 2;
    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(shownMessages, (std::vector<int>{35}));
    EXPECT_NE(lastMessage.find("Occassion"), std::string::npos) << lastMessage;
    EXPECT_EQ(owner.closes, 1);
}

// ---- the thumb table's arithmetic

TEST(ThumbSampling, TextKeysStepThroughTheFourCharactersAfterTheCommonPrefix) {
    std::vector<std::string> e = SampleTextKeys("Advent", "Thanksgiving", 40);
    ASSERT_EQ(e.size(), 100u);
    EXPECT_EQ(Trim(e[0]), "ADVE");
    EXPECT_EQ(Trim(e[99]), "THAN");
    for (const std::string& s : e) EXPECT_EQ(s.size(), 40u);
    for (size_t i = 1; i < e.size(); ++i) EXPECT_LE(e[i - 1], e[i]) << i;

    // A shared prefix keeps its case; only what follows is upper-cased.
    e = SampleTextKeys("Matthew", "Mark", 25);
    EXPECT_EQ(e[0].substr(0, 6), "MaTTHE");
    EXPECT_EQ(e[99].substr(0, 2), "Ma");
    EXPECT_EQ(e[99][2], 'R');
    EXPECT_EQ(e[99][3], 'K');

    // The alphabet: the capitals of Windows-1252 in code order.
    std::string_view a = ThumbAlphabet();
    EXPECT_EQ(a.substr(0, 26), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(a.find('a'), std::string_view::npos);
    EXPECT_NE(a.find('\xC4'), std::string_view::npos);  // A with diaeresis
}

TEST(ThumbSampling, DatesStepEvenlyAndKeysArePlacedAmongTheEntries) {
    std::vector<int32_t> d = SampleDateKeys(1000, 1990);
    EXPECT_EQ(d[0], 1000);
    EXPECT_EQ(d[99], 1990);
    EXPECT_EQ(d[1], 1010);
    EXPECT_EQ(PlaceDateKey(d, 999), 0);
    EXPECT_EQ(PlaceDateKey(d, 1000), 0);
    EXPECT_EQ(PlaceDateKey(d, 1015), 3);
    EXPECT_EQ(PlaceDateKey(d, 5000), 100);

    std::vector<std::string> e = SampleTextKeys("Advent", "Thanksgiving", 40);
    EXPECT_EQ(PlaceTextKey(e, "Adve"), 0);
    EXPECT_EQ(PlaceTextKey(e, "Advent"), 2);  // after entry 1, ADVE
    EXPECT_EQ(PlaceTextKey(e, "Aa"), 0);
    EXPECT_EQ(PlaceTextKey(e, "Zion"), 100);
    int middle = PlaceTextKey(e, "lent");  // upper-cased before comparing
    EXPECT_GT(middle, 1);
    EXPECT_LT(middle, 100);
    EXPECT_EQ(middle, PlaceTextKey(e, "LENT"));

    // Keys that share a mixed-case prefix: the prefix is compared without
    // regard to case too, so the thumb still moves.
    e = SampleTextKeys("Advent Alpha", "Advent Zulu", 40);
    EXPECT_EQ(e[0].substr(0, 8), "Advent A");
    EXPECT_EQ(PlaceTextKey(e, "Advent A"), 0);
    EXPECT_EQ(PlaceTextKey(e, "Advent Zulu"), 100);
    middle = PlaceTextKey(e, "advent m");
    EXPECT_GT(middle, 1);
    EXPECT_LT(middle, 100);
}

// ---- MiscBook: record order with a fixed thumb, and a keyed tab

class MiscBooks : public BrowseFixture {
protected:
    void Add(const char* title, const char* author) {
        ClearRecord(TableId::MiscBook);
        SetText(miscBookRecord.miscBook, sizeof miscBookRecord.miscBook, title);
        SetText(miscBookRecord.author, sizeof miscBookRecord.author, author);
        table.AddBuffer();
    }
    MemoryTable table{TableId::MiscBook};
    FakeList list;
    FakeOwner owner;
};

TEST_F(MiscBooks, RecordOrderOnTheFirstTabAndAuthorOrderOnTheOther) {
    const char* books[][2] = {{"Zeal", "Moody"}, {"Grace", "Augustine"}, {"Hope", "Calvin"},
                              {"Faith", "Luther"}, {"Love", "Barth"}, {"Joy", "Wesley"},
                              {"Peace", "Edwards"}};
    for (auto& b : books) Add(b[0], b[1]);
    owner.sheet = "Resource Title";
    BrowseList browse(kBrowseMiscBooks, list, owner);
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 2);
    EXPECT_EQ(Shown(browse), (Names{"Zeal", "Grace", "Hope", "Faith", "Love"}));
    list.selected = 3;  // Hope
    browse.OnNewSelection(false);

    owner.sheet = "Author";
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 1);
    // The page starts at the selected resource's author.
    EXPECT_EQ(Shown(browse, 1), (Names{"Calvin", "Edwards", "Luther", "Moody", "Wesley"}));
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Hope");
    list.selected = 3;  // Faith, by Luther
    browse.OnNewSelection(false);

    // Back to record order: the page begins with the selected resource.
    owner.sheet = "Resource Title";
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 2);
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Faith");
    EXPECT_EQ(Shown(browse), (Names{"Hope", "Faith", "Love", "Joy", "Peace"}));
}

TEST_F(MiscBooks, TheFixedThumbShowsTheEndsAndTheMiddle) {
    for (int i = 0; i < 12; ++i) Add(("Book" + std::to_string(10 + i)).c_str(), "A");
    owner.sheet = "Resource Title";
    BrowseList browse(kBrowseMiscBooks, list, owner);
    browse.RefreshList();
    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(list.thumb, 50);
    browse.OnScroll(ScrollRequest::PageDown);  // ran out
    EXPECT_EQ(list.thumb, 100);
    browse.OnScroll(ScrollRequest::Top);       // ran out toward the start
    EXPECT_EQ(list.thumb, 50);
    browse.OnScroll(ScrollRequest::RowUp);
    EXPECT_EQ(list.thumb, 0);
    const std::vector<ScrollRequest> none;
    browse.OnThumbDrag(40);  // no sampled table: nothing happens
    EXPECT_EQ(list.scrollPosts, none);
    EXPECT_EQ(Shown(browse).front(), "Book10");
}

// ---- sermon: several orders, date keys and bulk-read hints

class Sermons : public BrowseFixture {
protected:
    void Add(const char* title, int32_t date) {
        ClearRecord(TableId::Sermon);
        SetText(sermonRecord.title, sizeof sermonRecord.title, title);
        sermonRecord.date = date;
        table.AddBuffer();
    }
    MemoryTable table{TableId::Sermon};
    FakeList list;
    FakeOwner owner;
};

TEST_F(Sermons, SwitchingFromTitleToDateKeepsTheSelectedDate) {
    Add("Alpha", 500);
    Add("Beta", 100);
    Add("Gamma", 300);
    Add("Delta", 300);
    Add("Omega", 200);
    Add("Kappa", 400);
    list.visible = 3;
    owner.sheet = "By Title";
    BrowseList browse(kBrowsesermon, list, owner);
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 4);
    EXPECT_EQ(Shown(browse), (Names{"Alpha", "Beta", "Delta"}));
    list.selected = 3;  // Delta, day 300
    browse.OnNewSelection(false);
    owner.sheet = "By Date";
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 3);
    EXPECT_EQ(Shown(browse), (Names{"Gamma", "Delta", "Kappa"}));
    EXPECT_EQ(Shown(browse, 1), (Names{"300", "300", "400"}));
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Gamma");  // first with that date
    EXPECT_EQ(browse.ThumbEntry(1), "100");
    EXPECT_EQ(browse.ThumbEntry(100), "500");
    browse.OnNewSelection(false);
    EXPECT_GT(list.thumb, 0);
    EXPECT_LT(list.thumb, 100);

    // Bulk reads are bracketed by the read-ahead hint; single reads are not.
    ASSERT_FALSE(table.sent.empty());
    EXPECT_EQ(table.sent.size() % 2, 0u);
    for (size_t i = 0; i < table.sent.size(); ++i)
        EXPECT_EQ(table.sent[i], i % 2 == 0 ? "QUICKSCAN=on" : "QUICKSCAN=off");
    const size_t hints = table.sent.size();
    browse.OnScroll(ScrollRequest::RowUp);
    EXPECT_EQ(table.sent.size(), hints);
    EXPECT_EQ(browse.ContextMenuText(), "&Insert\tCtrl+N|View/&Change\tEnter|&Delete\tDel|-|~&Select|-|Open &Document");
}

// "Open Document" in the context menu runs the member's document action
// with the selected sermon in the record buffer; without rows it is shown
// disabled and runs nothing.
std::string openedTitle;
TEST_F(Sermons, OpenDocumentFromTheContextMenuActsOnTheSelectedSermon) {
    BrowseMember member = kBrowsesermon;
    member.openDocument = [] {
        std::string title(sermonRecord.title, sizeof sermonRecord.title);
        openedTitle = title.erase(title.find_last_not_of(' ') + 1);
    };
    openedTitle.clear();
    list.visible = 3;
    owner.sheet = "By Title";
    {
        BrowseList empty(member, list, owner);
        empty.RefreshList();
        owner.popupAnswer = 5;  // items are counted without separators
        empty.OnNewSelection(true);
        EXPECT_EQ(owner.popupItems, "&Insert\tCtrl+N|~View/&Change\tEnter|~&Delete\tDel|-|~&Select|-|~Open &Document");
        EXPECT_EQ(openedTitle, "");
    }
    Add("Alpha", 500);
    Add("Beta", 100);
    BrowseList browse(member, list, owner);
    browse.RefreshList();
    list.selected = 2;
    browse.OnNewSelection(false);
    owner.popupAnswer = 5;  // items are counted without separators
    browse.OnNewSelection(true);
    EXPECT_EQ(openedTitle, "Beta");
    EXPECT_TRUE(owner.pressed.empty()) << "no button pressed for it";
}

TEST_F(Sermons, UntilTheSheetHasAValueTheTitleOrderIsSampled) {
    Add("Alpha", 1);
    Add("Omega", 2);
    BrowseList browse(kBrowsesermon, list, owner);
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 5);
    EXPECT_EQ(Trim(browse.ThumbEntry(1)), "ALPH");
    owner.sheet = "By Title";
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 4);
    EXPECT_TRUE(browse.ThumbEntry(1).empty());
}

// ---- a child list: only the sermon's children, case ignored

class ChildList : public BrowseFixture {
protected:
    void SetUp() override {
        BrowseFixture::SetUp();
        ASSERT_EQ(BindTableFields(TableId::Comments, TES_BIND_THREAD), 0);
    }
    void TearDown() override {
        UnbindTableFields(TableId::Comments, TES_BIND_THREAD);
        BrowseFixture::TearDown();
    }
    void Add(const char* title, int32_t date) {
        ClearRecord(TableId::Comments);
        SetText(commentsRecord.title, sizeof commentsRecord.title, title);
        commentsRecord.date = date;
        table.AddBuffer();
    }
    MemoryTable table{TableId::Comments};
    FakeList list;
    FakeOwner owner;
};

TEST_F(ChildList, TheFilterKeepsTheSermonsChildrenAndASermonChangeRebuilds) {
    Add("Advent hope", 1);
    Add("Sermon B", 2);
    Add("sermon b", 3);
    Add("Sermon C", 4);
    Add("Sermon B", 5);
    Add("Zeal", 6);
    SetText(sermonRecord.title, sizeof sermonRecord.title, "Sermon B");
    BrowseList browse(kCommentsList, list, owner);
    browse.RefreshList();
    EXPECT_EQ(Shown(browse), (Names{"2", "3", "5"}));
    EXPECT_EQ(Trim(browse.RangeValue()), "Sermon B");
    EXPECT_EQ(browse.ContextMenuText(), "&Insert\tCtrl+N|&Change|&Delete\tDel");
    browse.OnScroll(ScrollRequest::PageDown);
    browse.OnScroll(ScrollRequest::RowDown);
    EXPECT_EQ(Shown(browse), (Names{"2", "3", "5"}));

    // Insert starts the form with the child's title set to the range value.
    owner.form = [&] {
        EXPECT_EQ(Trim(std::string(commentsRecord.title, 50)), "Sermon B");
        const int32_t date = commentsRecord.date;  // a packed field: copied, not bound
        EXPECT_EQ(date, 0);
        commentsRecord.date = 9;
        table.AddBuffer();
        CallResponse = kResponseCompleted;
    };
    browse.Insert();
    EXPECT_EQ(Shown(browse), (Names{"2", "3", "5", "9"}));

    // Another sermon: the next refresh rebuilds for its children.
    SetText(sermonRecord.title, sizeof sermonRecord.title, "Sermon C");
    browse.RefreshList();
    EXPECT_EQ(Shown(browse), (Names{"4"}));
    SetText(sermonRecord.title, sizeof sermonRecord.title, "Nobody");
    browse.RefreshList();
    EXPECT_EQ(browse.RowCount(), 0);
    EXPECT_EQ(owner.rowActions, 0);
    EXPECT_EQ(browse.ContextMenuText(), "&Insert\tCtrl+N|~&Change|~&Delete\tDel");
}

// ---- Testament books: the alphabetical key and the Bible order kept in memory

class OldTestBooks : public BrowseFixture {
protected:
    void Add(const char* name) {
        SetText(oldTestRecord.oldTestBook, sizeof oldTestRecord.oldTestBook, name);
        table.AddBuffer();
    }
    MemoryTable table{TableId::OldTest};
    FakeList list;
    FakeOwner owner;
};

TEST_F(OldTestBooks, TheBibleOrderTabListsTheBooksInCanonicalOrderAndScrollsOverPages) {
    // Stored out of order, in the spellings users typed; "Apocrypha" names no book.
    for (const char* b : {"Psalms", "genesis", "Malachi", "Exod.", "Apocrypha", "Ruth", "Isaiah",
                          "Lev", "Job", "Numbers", "Deuteronomy", "Jonah"})
        Add(b);
    owner.sheet = "Bible Order";
    BrowseList browse(kUpdateOldTest, list, owner);
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 1);
    EXPECT_EQ(Shown(browse), (Names{"genesis", "Exod.", "Lev", "Numbers", "Deuteronomy"}));
    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(Shown(browse), (Names{"Ruth", "Job", "Psalms", "Isaiah", "Jonah"}));
    browse.OnScroll(ScrollRequest::PageDown);  // ran out: the last page
    EXPECT_EQ(Shown(browse), (Names{"Psalms", "Isaiah", "Jonah", "Malachi", "Apocrypha"}));
    EXPECT_EQ(list.thumb, 100);
    browse.OnScroll(ScrollRequest::Top);
    EXPECT_EQ(Shown(browse).front(), "genesis");
    browse.OnScroll(ScrollRequest::Bottom);
    EXPECT_EQ(Shown(browse).back(), "Apocrypha");
    // One row up from the top of the page moves the page back by one.
    list.selected = 1;
    browse.OnNewSelection(false);
    browse.OnScroll(ScrollRequest::RowUp);
    EXPECT_EQ(Shown(browse), (Names{"Job", "Psalms", "Isaiah", "Jonah", "Malachi"}));
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Job");

    // The alphabetical tab starts at the selected book, and back again.
    owner.sheet = "Old Testament";
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 2);
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Job");
    EXPECT_EQ(Shown(browse), (Names{"Job", "Jonah", "Lev", "Malachi", "Numbers"}));
    owner.sheet = "Bible Order";
    browse.RefreshList();
    EXPECT_EQ(browse.SortOrder(), 1);
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Job");
}

TEST_F(OldTestBooks, ASavedBookIsShownAtItsPlaceInTheBibleOrder) {
    for (const char* b : {"Genesis", "Exodus", "Leviticus", "Ruth", "Job", "Psalms", "Isaiah"}) Add(b);
    owner.sheet = "Bible Order";
    BrowseList browse(kUpdateOldTest, list, owner);
    browse.RefreshList();
    owner.form = [&] {
        SetText(oldTestRecord.oldTestBook, sizeof oldTestRecord.oldTestBook, "Joshua");
        table.AddBuffer();
        CallResponse = kResponseCompleted;
    };
    browse.Insert();
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Joshua");
    browse.OnScroll(ScrollRequest::Top);
    EXPECT_EQ(Shown(browse), (Names{"Genesis", "Exodus", "Leviticus", "Joshua", "Ruth"}));

    // A delete rebuilds the page without the book.
    list.selected = 2;
    browse.OnNewSelection(false);
    owner.form = [&] {
        table.Remove(table.Current());
        CallResponse = kResponseCompleted;
    };
    browse.Delete();
    browse.OnScroll(ScrollRequest::Top);
    EXPECT_EQ(Shown(browse), (Names{"Genesis", "Leviticus", "Joshua", "Ruth", "Job"}));
}

// ---- a sermon's Old Testament references: "Sort by Bible order" from the menu

class References : public BrowseFixture {
protected:
    void SetUp() override {
        BrowseFixture::SetUp();
        ASSERT_EQ(BindTableFields(TableId::VerseOldTest, TES_BIND_THREAD), 0);
    }
    void TearDown() override {
        UnbindTableFields(TableId::VerseOldTest, TES_BIND_THREAD);
        BrowseFixture::TearDown();
    }
    static void Packed(uint8_t* field, size_t size, int value) {
        std::memset(field, 0, size);
        for (size_t nibble = size * 2 - 1; nibble >= 1 && value > 0; --nibble, value /= 10) {
            const auto digit = static_cast<uint8_t>(value % 10);
            field[nibble / 2] |= (nibble & 1) ? digit : static_cast<uint8_t>(digit << 4);
        }
    }
    void Add(const char* title, const char* book, int chapter, int verse) {
        ClearRecord(TableId::VerseOldTest);
        VerseRecord& r = verseOldTestRecord;
        SetText(r.title, sizeof r.title, title);
        SetText(r.book, sizeof r.book, book);
        Packed(r.chapter, sizeof r.chapter, chapter);
        Packed(r.verse, sizeof r.verse, verse);
        table.AddBuffer();
    }
    static Names Refs(const BrowseList& b) {
        Names refs;
        for (int r = 1; r <= b.RowCount(); ++r) refs.push_back(b.CellText(r, 0) + " " + b.CellText(r, 1) + ":" + b.CellText(r, 2));
        return refs;
    }
    MemoryTable table{TableId::VerseOldTest};
    FakeList list;
    FakeOwner owner;
};

TEST_F(References, TheMenuSortsTheSermonsReferencesByBookChapterAndVerseAndBack) {
    Add("Sermon B", "Psalms", 23, 1);
    Add("Other", "Exodus", 3, 14);
    Add("Sermon B", "Isa", 53, 5);
    Add("Sermon B", "Genesis", 12, 1);
    Add("sermon b", "Ps.", 1, 0);
    Add("Sermon B", "Genesis", 1, 1);
    Add("Zeal", "Genesis", 2, 1);
    list.visible = 3;
    SetText(sermonRecord.title, sizeof sermonRecord.title, "Sermon B");
    BrowseList browse(kVerseOldTestList, list, owner);
    browse.RefreshList();
    EXPECT_EQ(Refs(browse), (Names{"Psalms 23:1", "Isa 53:5", "Genesis 12:1"}));
    EXPECT_EQ(browse.ContextMenuText(), "&Insert\tCtrl+N|&Change|&Delete\tDel|-|Sort by &Bible order");

    owner.popupAnswer = 4;
    browse.OnNewSelection(true);
    EXPECT_TRUE(browse.InBibleOrder());
    browse.RefreshList();  // what the form's refresh does
    EXPECT_EQ(browse.ContextMenuText(), "&Insert\tCtrl+N|&Change|&Delete\tDel|-|Sort as &Entered");
    browse.OnScroll(ScrollRequest::Top);
    EXPECT_EQ(Refs(browse), (Names{"Genesis 1:1", "Genesis 12:1", "Ps. 1:0"}));
    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(Refs(browse), (Names{"Ps. 1:0", "Psalms 23:1", "Isa 53:5"}));
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Psalms");

    // Another sermon: its own references, still in Bible order.
    SetText(sermonRecord.title, sizeof sermonRecord.title, "Zeal");
    browse.RefreshList();
    EXPECT_EQ(Refs(browse), (Names{"Genesis 2:1"}));

    SetText(sermonRecord.title, sizeof sermonRecord.title, "Sermon B");
    browse.OnNewSelection(true);  // "Sort as Entered"
    EXPECT_FALSE(browse.InBibleOrder());
    browse.RefreshList();
    browse.OnScroll(ScrollRequest::Top);
    EXPECT_EQ(Refs(browse), (Names{"Psalms 23:1", "Isa 53:5", "Genesis 12:1"}));
}

}  // namespace
}  // namespace sarnovax
