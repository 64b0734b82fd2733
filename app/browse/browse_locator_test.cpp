// Typed locators of the sermon browse over an in-memory sermon table: an
// accepted value moves the page to the first record not below it (titles
// case ignored, dates by day), past the last key to the last page; blank
// values and empty lists do nothing; a window that just got the focus back
// only rebuilds; every refresh empties the locator field; which typed keys
// the list hands on.
#include "browse/browse_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browse/browse_test_support.h"
#include "browse/memory_table_test_support.h"
#include "data/standard_messages.h"
#include "common/process_state.h"
#include "tsrun_window.h"

namespace sarnovax {
namespace {

using testing::FakeList;
using testing::FakeOwner;
using testing::MemoryTable;
using Names = std::vector<std::string>;

void SetText(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// The packed record places the date at an odd offset: copied out first.
int32_t Day() {
    const int32_t day = sermonRecord.date;
    return day;
}

class Locators : public ::testing::Test {
protected:
    void SetUp() override {
        CallRequest = CallResponse = 0;
        // Ten sermons: "Sermon 01" .. "Sermon 10" on days 110, 120, ... 200.
        for (int i = 1; i <= 10; ++i) {
            char title[16];
            std::snprintf(title, sizeof title, "Sermon %02d", i);
            ClearRecord(TableId::Sermon);
            SetText(sermonRecord.title, sizeof sermonRecord.title, title);
            sermonRecord.date = 100 + 10 * i;
            table.AddBuffer();
        }
        list.visible = 4;
        owner.sheet = "By Title";
    }
    static Names Shown(const BrowseList& b) {
        Names names;
        for (int r = 1; r <= b.RowCount(); ++r) names.push_back(b.CellText(r, 0));
        return names;
    }
    static std::string Current(const BrowseList& b) { return b.CellText(b.CurrentRow(), 0); }
    // The window's refresh: the list's share, then the locator emptied.
    static void Refresh(BrowseList& b) {
        b.RefreshList();
        b.ClearLocator();
    }

    MemoryTable table{TableId::Sermon};
    FakeList list;
    FakeOwner owner;
};

TEST_F(Locators, AnAcceptedTitleMovesThePageToTheFirstTitleNotBelowIt) {
    struct Case {
        const char* typed;
        Names page;
        const char* current;
    };
    const Case cases[] = {
        {"sermon 05", {"Sermon 05", "Sermon 06", "Sermon 07", "Sermon 08"}, "Sermon 05"},
        {"SERMON 045", {"Sermon 05", "Sermon 06", "Sermon 07", "Sermon 08"}, "Sermon 05"},
        {"Sermon 09", {"Sermon 07", "Sermon 08", "Sermon 09", "Sermon 10"}, "Sermon 09"},
        {"Zion", {"Sermon 07", "Sermon 08", "Sermon 09", "Sermon 10"}, "Sermon 10"},
        {"A", {"Sermon 01", "Sermon 02", "Sermon 03", "Sermon 04"}, "Sermon 01"},
    };
    BrowseList browse(kBrowsesermon, list, owner);
    Refresh(browse);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetText(sermonRecord.title, sizeof sermonRecord.title, c.typed);
        const int focusBefore = owner.refreshes;
        EXPECT_TRUE(browse.OnLocatorAccepted());
        EXPECT_EQ(Shown(browse), c.page);
        EXPECT_EQ(Current(browse), c.current);
        EXPECT_TRUE(browse.SelectionPosted());
        browse.OnNewSelection(false);  // the posted notice: the window refreshes
        EXPECT_GT(owner.refreshes, focusBefore);
        browse.ClearLocator();
    }
}

TEST_F(Locators, ABlankValueOrAnEmptyListDoesNothing) {
    BrowseList browse(kBrowsesermon, list, owner);
    Refresh(browse);
    browse.OnScroll(ScrollRequest::PageDown);
    const Names page = Shown(browse);
    const int reads = table.reads;
    browse.ClearLocator();
    EXPECT_FALSE(browse.OnLocatorAccepted());
    EXPECT_EQ(Shown(browse), page);
    EXPECT_EQ(table.reads, reads);

    MemoryTable empty{TableId::Sermon};  // replaces the table behind the declaration
    FakeList emptyList;
    FakeOwner emptyOwner;
    emptyOwner.sheet = "By Title";
    BrowseList none(kBrowsesermon, emptyList, emptyOwner);
    Refresh(none);
    EXPECT_EQ(emptyOwner.rowActions, 0);  // the locator is disabled with Change and Delete
    SetText(sermonRecord.title, sizeof sermonRecord.title, "Sermon 03");
    EXPECT_FALSE(none.OnLocatorAccepted());
    EXPECT_EQ(none.RowCount(), 0);
}

TEST_F(Locators, RightAfterTheWindowGotTheFocusBackOnlyTheListIsRebuilt) {
    BrowseList browse(kBrowsesermon, list, owner);
    Refresh(browse);
    owner.gotFocus = true;
    SetText(sermonRecord.title, sizeof sermonRecord.title, "Sermon 07");
    const int reads = table.reads;
    EXPECT_FALSE(browse.OnLocatorAccepted());
    EXPECT_GT(table.reads, reads);  // the page was read again
    EXPECT_EQ(Shown(browse), (Names{"Sermon 01", "Sermon 02", "Sermon 03", "Sermon 04"}));
}

TEST_F(Locators, TheDateLocatorFindsTheFirstSermonOnOrAfterTheDay) {
    owner.sheet = "By Date";
    BrowseList browse(kBrowsesermon, list, owner);
    Refresh(browse);
    ASSERT_EQ(browse.SortOrder(), 3);
    EXPECT_EQ(Day(), 0);  // emptied by the refresh
    sermonRecord.date = 0;
    EXPECT_FALSE(browse.OnLocatorAccepted());
    sermonRecord.date = 155;
    EXPECT_TRUE(browse.OnLocatorAccepted());
    EXPECT_EQ(Current(browse), "Sermon 06");  // day 160
}

TEST_F(Locators, EveryRefreshEmptiesTheCurrentOrdersFieldOnly) {
    BrowseList browse(kBrowsesermon, list, owner);
    Refresh(browse);
    EXPECT_TRUE(browse.HasLocator());
    EXPECT_EQ(std::string(sermonRecord.title, sizeof sermonRecord.title), std::string(50, ' '));
    EXPECT_EQ(Day(), 110);  // the current row's other fields stay
    browse.LoadSelectedRecord();       // a button re-reads the full record
    EXPECT_EQ(std::string(sermonRecord.title, 9), "Sermon 01");

    // Without a sheet value (the title order before the first tab) there is
    // no locator: nothing is emptied and no key is handed on.
    FakeOwner noSheet;
    BrowseList plain(kBrowsesermon, list, noSheet);
    plain.RefreshList();
    ASSERT_EQ(plain.SortOrder(), 5);
    EXPECT_FALSE(plain.HasLocator());
    plain.ClearLocator();
    EXPECT_EQ(std::string(sermonRecord.title, 9), "Sermon 01");
    EXPECT_FALSE(plain.ForwardsTypedKey('a'));

    // Lookup browses have no locators.
    MemoryTable occasions{TableId::Occassion};
    BrowseList lookup(kBrowseOccassions, list, owner);
    lookup.RefreshList();
    EXPECT_FALSE(lookup.HasLocator());
}

TEST_F(Locators, PrintableKeysTypedOnTheListGoOnToTheLocator) {
    BrowseList browse(kBrowsesermon, list, owner);
    Refresh(browse);
    struct Case {
        int32_t keyChar;
        bool forwarded;
    };
    const Case cases[] = {{'a', true}, {'Z', true}, {'7', true}, {' ', true},   {'/', true},
                          {0xE9, true}, {0, false},  {0x1B, false}, {0x7F, false}, {0x85, false},
                          {0x20AC, false}};
    for (const Case& c : cases) EXPECT_EQ(browse.ForwardsTypedKey(c.keyChar), c.forwarded) << c.keyChar;
    // The command keys stay the list's own.
    EXPECT_TRUE(browse.OnAlertKey(TES_KEY_INSERT));
    EXPECT_FALSE(browse.OnAlertKey('A'));
}

}  // namespace
}  // namespace sarnovax
