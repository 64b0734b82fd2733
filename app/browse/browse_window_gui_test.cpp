// A browse procedure on the offscreen platform: the engine bound to the real
// list control of a window, over an in-memory occasions table. The user's
// keys scroll the page, the rows shown are read back from the widget, and
// the procedure frame opens and releases the table and answers its caller.
#include "browse/browse_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "browse/memory_table_test_support.h"
#include "list_control.h"
#include "common/process_state.h"
#include "common/program_files.h"
#include "window_test_support.h"
#include "tsrun_settings.h"

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

enum { FLD_SHEET = 1, FLD_TAB, FLD_LIST, FLD_SELECT, FLD_INSERT, FLD_CHANGE, FLD_DELETE, FLD_CLOSE, FLD_HELP };

const TesControlDecl kControls[] = {
    {TES_CTL_SHEET, FLD_SHEET, 0, 4, 4, 200, 162, nullptr, nullptr, nullptr, 0, 0},
    {TES_CTL_TAB, FLD_TAB, FLD_SHEET, 0, 0, 0, 0, "Occasions", nullptr, "View/Edit Occasions", 0, 0},
    {TES_CTL_LIST, FLD_LIST, 0, 8, 20, 192, 124, nullptr, "100L|M~Occasion~@s40@", "Browsing Records", 0,
     TES_CF_VSCROLL},
    {TES_CTL_BUTTON, FLD_SELECT, 0, 8, 148, 45, 14, "&Select", nullptr, "Select an occasion", 0, 0},
    {TES_CTL_BUTTON, FLD_INSERT, 0, 57, 148, 45, 14, "&Insert", nullptr, "Insert a new occasion", 0, 0},
    {TES_CTL_BUTTON, FLD_CHANGE, 0, 106, 148, 45, 14, "&Change", nullptr, "Change selected occasion", 0, 0},
    {TES_CTL_BUTTON, FLD_DELETE, 0, 155, 148, 45, 14, "&Delete", nullptr, "Delete selected occasion", 0, 0},
    {TES_CTL_BUTTON, FLD_CLOSE, 0, 110, 170, 45, 14, "Close", nullptr, "Close occasion screen", 0, 0},
    {TES_CTL_BUTTON, FLD_HELP, 0, 159, 170, 45, 14, "Help", nullptr, "Get help", 0, 0},
};

TesWindowDecl Window() {
    TesWindowDecl d{};
    d.name = "TESTBROWSE$QUICKWINDOW";
    d.title = "Browse Occasions";
    d.kind = TES_WK_CHILD;
    d.x = -1;
    d.y = -1;
    d.width = 208;
    d.height = 191;
    d.fontPoints = 8;
    d.controls = kControls;
    d.controlCount = static_cast<int32_t>(std::size(kControls));
    return d;
}

testing::MemoryTable* liveTable = nullptr;
std::atomic<int32_t> formRequest{0};

// The occasion form as far as the list needs it: a delete request removes
// the table's current record (the one the list re-read) and completes.
void DeletingForm() {
    formRequest = CallRequest;
    CallRequest = kRequestNone;
    CallResponse = kResponseCancelled;
    if (formRequest == kRequestDelete && liveTable != nullptr) {
        liveTable->Remove(liveTable->Current());
        CallResponse = kResponseCompleted;
    }
}

BrowseMember WithForm() {
    BrowseMember m = kBrowseOccassions;
    m.updateForm = &DeletingForm;
    return m;
}

const TesWindowDecl kWindow = Window();
const BrowseMember kMember = WithForm();
const int32_t kTabs[] = {FLD_TAB};
const BrowseWindowDef kDef = {&kMember, &kWindow, "TestBrowse", FLD_SHEET, kTabs,
                              FLD_LIST, FLD_SELECT, FLD_INSERT, FLD_CHANGE, FLD_DELETE,
                              FLD_CLOSE, FLD_HELP};

std::atomic<int> runs{0};
std::atomic<int32_t> response{-1};

void BrowseProcedure(void*) {
    RunBrowseProcedure(kDef);
    response = CallResponse;
    ++runs;
}

class BrowseWindowGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sarnovax-browse-gui-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        liveTable = &table_;
        for (int i = 1; i <= 30; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Occ%02d", i);
            std::memset(occassionRecord.occassion, ' ', sizeof occassionRecord.occassion);
            std::memcpy(occassionRecord.occassion, name, std::strlen(name));
            table_.AddBuffer();
        }
    }
    void TearDown() override {
        EXPECT_TRUE(t::closeEverything());
        liveTable = nullptr;
        fs::remove_all(dir_);
    }

    TesWindow Start(int32_t request) {
        CallRequest = request;
        EXPECT_EQ(Tes_START(BrowseProcedure, nullptr, 0), 0);
        EXPECT_TRUE(t::waitForWindow(kWindow.name));
        TesWindow w = t::findWindow(kWindow.name);
        EXPECT_TRUE(t::waitForIdle(w));
        return w;
    }
    // The widget's rows as shown, first column (columns count from 1).
    std::vector<std::string> Shown(TesWindow w) {
        tsrun::ListControl* l = t::list(w, FLD_LIST);
        std::vector<std::string> out;
        for (int r = 1; r <= l->rowCount(); ++r) out.push_back(l->cellText(r, 1).toStdString());
        return out;
    }
    void Key(TesWindow w, int qtKey) {
        t::key(t::list(w, FLD_LIST), qtKey);
        ASSERT_TRUE(t::waitForIdle(w));
    }

    testing::MemoryTable table_{TableId::Occassion};
    fs::path dir_;
};

TEST_F(BrowseWindowGui, KeysScrollThePageOfTheRealListControl) {
    TesWindow w = Start(kRequestNone);
    ASSERT_NE(w, 0);
    tsrun::ListControl* l = t::list(w, FLD_LIST);
    ASSERT_NE(l, nullptr);
    const int visible = l->visibleRows();
    ASSERT_GE(visible, 3);
    ASSERT_LT(visible, 30);
    std::vector<std::string> rows = Shown(w);
    ASSERT_EQ(static_cast<int>(rows.size()), visible);
    EXPECT_EQ(rows.front(), "Occ01");
    EXPECT_EQ(l->selectedRow(), 1);
    EXPECT_EQ(table_.opens, 1);
    // Started from the menu: Select is hidden.
    EXPECT_EQ(t::property(w, FLD_SELECT, TES_PROP_HIDDEN), "1");

    // Down to the last visible row, then once more: the page moves by one.
    for (int i = 0; i < visible; ++i) Key(w, Qt::Key_Down);
    rows = Shown(w);
    EXPECT_EQ(rows.front(), "Occ02");
    EXPECT_EQ(l->selectedRow(), visible);
    EXPECT_EQ(static_cast<int>(rows.size()), visible);

    Key(w, Qt::Key_End);
    rows = Shown(w);
    EXPECT_EQ(rows.back(), "Occ30");
    EXPECT_EQ(l->selectedRow(), visible);
    EXPECT_EQ(l->thumb(), 100);

    Key(w, Qt::Key_PageUp);
    char first[16];
    std::snprintf(first, sizeof first, "Occ%02d", (31 - 2 * visible) % 100);
    EXPECT_EQ(Shown(w).front(), std::string(first));

    Key(w, Qt::Key_Home);
    EXPECT_EQ(Shown(w).front(), "Occ01");
    EXPECT_EQ(l->selectedRow(), 1);
    EXPECT_EQ(l->thumb(), 0);

    // Close: the procedure releases the table and answers "cancelled".
    const int before = runs.load();
    t::click(w, FLD_CLOSE);
    ASSERT_TRUE(t::waitUntil([&] { return runs.load() > before; }));
    EXPECT_EQ(response.load(), kResponseCancelled);
    EXPECT_EQ(table_.closes, 1);
    // The window's place was kept under the procedure's name.
    EXPECT_NE(tsrun::GetIni("TestBrowse", "Width", "<none>", kIniFile), "<none>");
}

TEST_F(BrowseWindowGui, InSelectModeEnterChoosesTheRowAtTheCallersValue) {
    std::memset(occassionRecord.occassion, ' ', sizeof occassionRecord.occassion);
    std::memcpy(occassionRecord.occassion, "Occ17", 5);
    TesWindow w = Start(kRequestSelect);
    ASSERT_NE(w, 0);
    tsrun::ListControl* l = t::list(w, FLD_LIST);
    EXPECT_EQ(t::property(w, FLD_SELECT, TES_PROP_HIDDEN), "0");
    ASSERT_GE(l->selectedRow(), 1);
    EXPECT_EQ(l->cellText(l->selectedRow(), 1).toStdString(), "Occ17");
    Key(w, Qt::Key_Down);
    const int before = runs.load();
    t::click(w, FLD_SELECT);
    ASSERT_TRUE(t::waitUntil([&] { return runs.load() > before; }));
    EXPECT_EQ(response.load(), kResponseCompleted);
    // The chosen row's full record is left in the buffer.
    EXPECT_EQ(std::string(occassionRecord.occassion, 5), "Occ18");
}

// The browse keys on the list: Enter views or changes the selected record,
// Ctrl+N inserts, Delete deletes; the context menu names them.
TEST_F(BrowseWindowGui, EnterCtrlNAndDeleteReachTheFormFromTheList) {
    TesWindow w = Start(kRequestNone);
    ASSERT_NE(w, 0);
    tsrun::ListControl* l = t::list(w, FLD_LIST);
    QWidget* view = l->view();
    struct {
        int key;
        Qt::KeyboardModifiers mods;
        int32_t request;
    } cases[] = {{Qt::Key_Return, Qt::NoModifier, kRequestChange},
                 {Qt::Key_Enter, Qt::NoModifier, kRequestChange},
                 {Qt::Key_N, Qt::ControlModifier, kRequestInsert},
                 {Qt::Key_Delete, Qt::NoModifier, kRequestDelete}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        formRequest = 0;
        t::key(view, c.key, c.mods);
        ASSERT_TRUE(t::waitUntil([&] { return formRequest.load() == c.request; }));
        ASSERT_TRUE(t::waitForIdle(w));
    }
    EXPECT_EQ(table_.Count(), 29) << "the delete went through";
}

TEST_F(BrowseWindowGui, TheContextMenuDeletesTheClickedRowThroughTheForm) {
    formRequest = 0;
    TesWindow w = Start(kRequestNone);
    ASSERT_NE(w, 0);
    t::rightClickRow(w, FLD_LIST, 3);
    ASSERT_TRUE(t::waitUntil([] { return t::openPopup() != nullptr; }));
    QMenu* menu = t::openPopup();
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_TRUE(menu->actions()[2]->isEnabled());
    EXPECT_FALSE(menu->actions()[4]->isEnabled());  // Select, outside select mode
    ASSERT_TRUE(t::choosePopupItem(3));             // Delete
    ASSERT_TRUE(t::waitUntil([] { return formRequest.load() == kRequestDelete; }));
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(table_.Count(), 29);
    std::vector<std::string> rows = Shown(w);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[1], "Occ02");
    EXPECT_EQ(rows[2], "Occ04");  // Occ03 is gone; its successor is current
    EXPECT_EQ(t::list(w, FLD_LIST)->selectedRow(), 3);
}

}  // namespace
}  // namespace sarnovax
