// The browse engine over a real data file: the occasions table opened through
// the table service and the ZARVELIN driver in a scratch directory, filled
// with ADD, then paged, located, changed and deleted through the list.
#include "browse/browse_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "browse/browse_test_support.h"
#include "data/standard_messages.h"
#include "data/table_service.h"
#include "common/process_state.h"
#include "tsrun_window.h"

namespace sarnovax {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

int32_t FailOnMessage(const StandardMessage& m) {
    ADD_FAILURE() << "message " << m.id << ": " << m.text;
    return TES_BUTTON_OK;
}
void FailOnHalt(const char* text) { ADD_FAILURE() << "halt: " << text; }
const MessageSeam kSeam = {&FailOnMessage, &FailOnHalt};

void SetOccasion(const std::string& name) {
    std::memset(occassionRecord.occassion, ' ', sizeof occassionRecord.occassion);
    std::memcpy(occassionRecord.occassion, name.data(), name.size());
}

class BrowseDataFile : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("sarnovax-browse-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        SetMessageSeam(&kSeam);
        AcquireTable(TableId::Occassion);
        for (int i = 1; i <= 12; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Occ%02d", i);
            SetOccasion(name);
            ASSERT_EQ(Tes_FILE_ADDf(&occassionFile), 0) << Tes_ERROR();
        }
    }
    void TearDown() override {
        ReleaseTable(TableId::Occassion);
        SetMessageSeam(nullptr);
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    static Names Shown(const BrowseList& b) {
        Names names;
        for (int r = 1; r <= b.RowCount(); ++r) names.push_back(b.CellText(r, 0));
        return names;
    }

    fs::path home_, dir_;
    testing::FakeList list;
    testing::FakeOwner owner;
};

TEST_F(BrowseDataFile, PagesLocatesAndRebuildsOverTheDriver) {
    ASSERT_TRUE(fs::exists(dir_ / "occ.dat"));
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    EXPECT_EQ(Shown(browse), (Names{"Occ01", "Occ02", "Occ03", "Occ04", "Occ05"}));
    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(Shown(browse), (Names{"Occ06", "Occ07", "Occ08", "Occ09", "Occ10"}));
    for (int i = 0; i < 5; ++i) browse.OnScroll(ScrollRequest::RowDown);
    EXPECT_EQ(Shown(browse), (Names{"Occ07", "Occ08", "Occ09", "Occ10", "Occ11"}));
    browse.OnScroll(ScrollRequest::Bottom);
    EXPECT_EQ(Shown(browse), (Names{"Occ08", "Occ09", "Occ10", "Occ11", "Occ12"}));
    browse.OnScroll(ScrollRequest::PageUp);
    EXPECT_EQ(Shown(browse), (Names{"Occ03", "Occ04", "Occ05", "Occ06", "Occ07"}));

    // Locate a value between two keys, case ignored.
    SetOccasion("occ065");
    browse.LocateByKey(2);
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Occ07");
    EXPECT_EQ(Shown(browse).front(), "Occ07");

    // Change the selected record's key through the driver: the page follows it.
    owner.form = [] {
        EXPECT_EQ(std::string(occassionRecord.occassion, 5), "Occ07");
        SetOccasion("Occ115");
        CallResponse = Tes_FILE_PUTf(&occassionFile) == 0 ? kResponseCompleted : kResponseCancelled;
    };
    browse.Change();
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Occ115");
    EXPECT_EQ(Shown(browse), (Names{"Occ09", "Occ10", "Occ11", "Occ115", "Occ12"}));

    // Delete it: the row is gone and its neighbour on the page is current.
    owner.form = [] {
        CallResponse = Tes_FILE_DELETE(&occassionFile) == 0 ? kResponseCompleted : kResponseCancelled;
    };
    browse.Delete();
    EXPECT_EQ(Tes_FILE_RECORDS(&occassionFile), 11);
    EXPECT_EQ(Shown(browse), (Names{"Occ08", "Occ09", "Occ10", "Occ11", "Occ12"}));
    EXPECT_EQ(browse.CellText(browse.CurrentRow(), 0), "Occ12");

    // The thumb was sampled from the file's first and last keys.
    EXPECT_EQ(browse.ThumbEntry(1).substr(0, 5), "Occ01");
    EXPECT_EQ(browse.ThumbEntry(100).substr(0, 5), "Occ12");
}

// Occasions saved blank by an older version: the key has no entry for
// them, so the list shows them first, as "(blank)", pages over them in both
// directions, and they can be opened and deleted.
TEST_F(BrowseDataFile, BlankRecordsComeFirstAndCanBeDeleted) {
    SetOccasion("");
    ASSERT_EQ(Tes_FILE_ADDf(&occassionFile), 0) << Tes_ERROR();
    ASSERT_EQ(Tes_FILE_ADDf(&occassionFile), 0) << Tes_ERROR();
    ASSERT_EQ(Tes_FILE_KEYRECORDS(&occassionFile, &occKeyOccassion), 12) << "fixture: the key leaves them out";
    BrowseList browse(kBrowseOccassions, list, owner);
    browse.RefreshList();
    const Names top = {"(blank)", "(blank)", "Occ01", "Occ02", "Occ03"};
    EXPECT_EQ(Shown(browse), top);
    browse.OnScroll(ScrollRequest::PageDown);
    EXPECT_EQ(Shown(browse), (Names{"Occ04", "Occ05", "Occ06", "Occ07", "Occ08"}));
    browse.OnScroll(ScrollRequest::Bottom);
    EXPECT_EQ(Shown(browse), (Names{"Occ08", "Occ09", "Occ10", "Occ11", "Occ12"}));
    for (int i = 0; i < 3; ++i) browse.OnScroll(ScrollRequest::PageUp);
    EXPECT_EQ(Shown(browse), top) << "paging back reaches them";
    browse.OnScroll(ScrollRequest::PageDown);
    for (int i = 0; i < 4; ++i) browse.OnScroll(ScrollRequest::RowUp);
    EXPECT_EQ(Shown(browse), (Names{"(blank)", "Occ01", "Occ02", "Occ03", "Occ04"})) << "row by row too";

    list.selected = 1;
    owner.form = [] {
        EXPECT_EQ(std::string(occassionRecord.occassion, sizeof occassionRecord.occassion),
                  std::string(sizeof occassionRecord.occassion, ' '));
        CallResponse = Tes_FILE_DELETE(&occassionFile) == 0 ? kResponseCompleted : kResponseCancelled;
    };
    browse.Delete();
    EXPECT_EQ(Tes_FILE_RECORDS(&occassionFile), 13);
    browse.OnScroll(ScrollRequest::Top);
    EXPECT_EQ(Shown(browse), (Names{"(blank)", "Occ01", "Occ02", "Occ03", "Occ04"}));
    list.selected = 1;
    browse.Delete();
    EXPECT_EQ(Tes_FILE_RECORDS(&occassionFile), 12);
    EXPECT_EQ(Shown(browse), (Names{"Occ01", "Occ02", "Occ03", "Occ04", "Occ05"}));
}

}  // namespace
}  // namespace sarnovax
