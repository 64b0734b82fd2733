// The simple forms in their real windows over the tables kept in memory:
// UpdateOccassions saving an insert, refusing a duplicate with its message
// box while the form stays open, and cancelling; UpdateVerseOldTest with its
// range ends and the lookup of its book; UpdateMiscBook's resource type.
#include "forms/simple_forms.h"

#include "data/memory_tables_test_support.h"
#include "forms/record_fields.h"
#include "common/procedure_table.h"
#include "common/process_state.h"
#include "window_test_support.h"
#include "tsrun_window.h"

#include <QMessageBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace t = tsrun::test;

namespace sarnovax {
namespace {

constexpr const char* kWindowName = "UPDATEOCCASSIONS$QUICKWINDOW";
enum : int { kEntry = 4, kOk = 5, kCancel = 6 };

std::atomic<int> response{-1};

// The caller's side: a cleared buffer and request 1, as a browse's Insert.
void InsertCaller(void*) {
    ClearRecord(TableId::Occassion);
    CallRequest = kRequestInsert;
    UpdateOccassions();
    response = CallResponse;
}

// A child list's Insert: the cleared buffer primed with the sermon's title.
void ReferenceInsertCaller(void*) {
    ClearRecord(TableId::VerseOldTest);
    std::memcpy(verseOldTestRecord.title, "Psalm sermon", 12);
    CallRequest = kRequestInsert;
    UpdateVerseOldTest();
    response = CallResponse;
}

void ResourceInsertCaller(void*) {
    ClearRecord(TableId::MiscBook);
    CallRequest = kRequestInsert;
    UpdateMiscBook();
    response = CallResponse;
}

// The Old Testament browse in select mode: what it was opened at, and the
// user choosing "Genesis" there once asked to.
struct BookBrowse {
    std::mutex mutex;
    std::vector<std::string> openedAt;
    std::vector<int32_t> requests;
    bool choose = false;
} bookBrowse;

void FakeOldTestBrowse() {
    const int32_t request = CallRequest;
    CallRequest = 0;
    std::lock_guard<std::mutex> g(bookBrowse.mutex);
    bookBrowse.requests.push_back(request);
    bookBrowse.openedAt.push_back(
        memtables::Tables::Trim(std::string(oldTestRecord.oldTestBook, 25)));
    if (bookBrowse.choose) {
        std::memset(oldTestRecord.oldTestBook, ' ', 25);
        std::memcpy(oldTestRecord.oldTestBook, "Genesis", 7);
    }
    CallResponse = bookBrowse.choose ? kResponseCompleted : kResponseCancelled;
}

class SimpleFormsGui : public ::testing::Test {
protected:
    static std::filesystem::path& ConfigDir() {
        static std::filesystem::path dir;
        return dir;
    }
    // The windows' placements go to a directory of this test's own.
    static void SetUpTestSuite() {
        ConfigDir() = std::filesystem::temp_directory_path() /
                      ("sarnovax-forms-gui-" + std::to_string(getpid()));
        std::filesystem::create_directories(ConfigDir());
        setenv("SARNOVAX_CONFIG_DIR", ConfigDir().c_str(), 1);
        t::startGui();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(ConfigDir(), ignored);
    }
    void TearDown() override { EXPECT_TRUE(t::closeEverything()); }

    TesWindow StartInsert(void (*caller)(void*) = &InsertCaller, const char* name = kWindowName) {
        response = -1;
        Tes_START(caller, nullptr, 25000);
        if (!t::waitForWindow(name)) return 0;
        const TesWindow w = t::findWindow(name);
        t::waitForIdle(w);
        return w;
    }

    memtables::Tables tables;
};

TEST_F(SimpleFormsGui, AnInsertIsSavedAndADuplicateKeepsTheFormOpen) {
    TesWindow w = StartInsert();
    ASSERT_NE(w, 0);
    EXPECT_EQ(t::property(w, 0, TES_PROP_TEXT), "Adding a Occassion Record");
    t::typeInto(w, kEntry, "Easter");
    t::click(w, kOk);
    ASSERT_TRUE(t::waitUntil([] { return response.load() == kResponseCompleted; }));
    EXPECT_TRUE(t::waitForNoWindows());
    EXPECT_EQ(tables.Values(TableId::Occassion, "OCC:OCCASSION"), (std::vector<std::string>{"Easter"}));

    // The same occasion in other letters: refused by its key.
    w = StartInsert();
    ASSERT_NE(w, 0);
    t::typeInto(w, kEntry, "EASTER");
    t::click(w, kOk);
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(t::openMessageBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Duplicate Key Error");
    EXPECT_EQ(box->text(), "Adding this record creates a duplicate entry for the key:OCC:Key_Occassion");
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(t::findWindow(kWindowName), w) << "the form stays open";
    EXPECT_EQ(t::value(w, kEntry).trimmed(), "EASTER") << "with the typed value";
    EXPECT_EQ(response.load(), -1);

    // Cancel: the form closes with response 2 and the table is unchanged.
    t::click(w, kCancel);
    ASSERT_TRUE(t::waitUntil([] { return response.load() == kResponseCancelled; }));
    EXPECT_EQ(tables.Values(TableId::Occassion, "OCC:OCCASSION"), (std::vector<std::string>{"Easter"}));
}

TEST_F(SimpleFormsGui, AReferenceTakesItsRangeEndsAndLooksUpItsBook) {
    enum : int { kBook = 7, kChapter = 9, kVerse = 11, kChapter2 = 14, kVerse2 = 16, kOkButton = 17 };
    tables.Add(TableId::OldTest, {{"OLD:OLDTESTBOOK", "Exodus"}});
    tables.Add(TableId::OldTest, {{"OLD:OLDTESTBOOK", "Genesis"}});
    RegisterProcedure("UpdateOldTest", &FakeOldTestBrowse);
    {
        std::lock_guard<std::mutex> g(bookBrowse.mutex);
        bookBrowse.openedAt.clear();
        bookBrowse.requests.clear();
        bookBrowse.choose = false;
    }
    const TesWindow w = StartInsert(&ReferenceInsertCaller, "UPDATEVERSEOLDTEST$QUICKWINDOW");
    ASSERT_NE(w, 0);
    EXPECT_EQ(t::property(w, 0, TES_PROP_TEXT), "Adding a VerseOldTest Record");

    // From chapter 3 verse 16; the to-entries take them when selected empty.
    for (auto [field, value] : {std::pair{kChapter, 3}, std::pair{kVerse, 16}}) {
        auto* spin = qobject_cast<QSpinBox*>(t::control(w, field));
        ASSERT_NE(spin, nullptr);
        spin->setValue(value);
        emit spin->editingFinished();
    }
    ASSERT_TRUE(t::waitForIdle(w));
    t::post(w, TES_EV_SELECTED, kChapter2);
    t::post(w, TES_EV_SELECTED, kVerse2);
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(t::value(w, kChapter2), "3");
    EXPECT_EQ(t::value(w, kVerse2), "16");

    // A book that is not in the table: leaving the entry opens the browse
    // at it in select mode; cancelled, the typed value stays. Entering the
    // entry again does not force the browse open.
    t::typeInto(w, kBook, "Gen");
    ASSERT_TRUE(t::waitForIdle(w));
    t::post(w, TES_EV_SELECTED, kBook);
    ASSERT_TRUE(t::waitForIdle(w));
    {
        std::lock_guard<std::mutex> g(bookBrowse.mutex);
        EXPECT_EQ(bookBrowse.openedAt.size(), 1u);
    }
    {
        std::lock_guard<std::mutex> g(bookBrowse.mutex);
        ASSERT_FALSE(bookBrowse.openedAt.empty());
        EXPECT_EQ(bookBrowse.openedAt.back(), "Gen");
        EXPECT_EQ(bookBrowse.requests.back(), kRequestSelect);
        bookBrowse.choose = true;
    }
    EXPECT_EQ(t::value(w, kBook).trimmed(), "Gen");

    // OK: the validation pass looks the book up again and asks whether to
    // keep it; No chooses in the browse, and the choice is saved with the
    // reference.
    t::click(w, kOkButton);
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    EXPECT_EQ(t::openMessageBox()->windowTitle(), "Not In List");
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_NO));
    ASSERT_TRUE(t::waitUntil([] { return response.load() == kResponseCompleted; }));
    ASSERT_EQ(tables.State(TableId::VerseOldTest).rows.size(), 1u);
    EXPECT_EQ(tables.Values(TableId::VerseOldTest, "VOT:BOOK"), (std::vector<std::string>{"Genesis"}));
    EXPECT_EQ(tables.Values(TableId::VerseOldTest, "VOT:TITLE"),
              (std::vector<std::string>{"Psalm sermon"}));
    const std::string& image = tables.State(TableId::VerseOldTest).rows[0].image;
    EXPECT_EQ(image.substr(offsetof(VerseRecord, chapter2), 2), std::string("\x00\x03", 2));
    EXPECT_EQ(image.substr(offsetof(VerseRecord, verse2), 3), std::string("\x00\x00\x16", 3));
}

TEST_F(SimpleFormsGui, AResourceShowsTheEntriesOfItsType) {
    enum : int { kMagazine = 5, kTitle = 7, kIsbn = 10, kIssue = 12, kPublisher = 14, kOkButton = 16 };
    const TesWindow w = StartInsert(&ResourceInsertCaller, "UPDATEMISCBOOK$QUICKWINDOW");
    ASSERT_NE(w, 0);
    // A new resource is a book.
    EXPECT_EQ(t::property(w, kIsbn, TES_PROP_HIDDEN), "0");
    EXPECT_EQ(t::property(w, kPublisher, TES_PROP_HIDDEN), "0");
    EXPECT_EQ(t::property(w, kIssue, TES_PROP_HIDDEN), "1");

    t::click(w, kMagazine);
    t::post(w, TES_EV_SELECTED, kMagazine);
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(t::property(w, kIsbn, TES_PROP_HIDDEN), "1");
    EXPECT_EQ(t::property(w, kPublisher, TES_PROP_HIDDEN), "1");
    EXPECT_EQ(t::property(w, kIssue, TES_PROP_HIDDEN), "0");

    t::typeInto(w, kTitle, "Preaching Today");
    t::typeInto(w, kIssue, "Spring 2026");
    t::click(w, kOkButton);
    ASSERT_TRUE(t::waitUntil([] { return response.load() == kResponseCompleted; }));
    EXPECT_EQ(tables.Values(TableId::MiscBook, "MIS:RADIO_BUTTON"),
              (std::vector<std::string>{"Magazine"}));
    EXPECT_EQ(tables.Values(TableId::MiscBook, "MIS:ISSUE"), (std::vector<std::string>{"Spring 2026"}));
}

}  // namespace
}  // namespace sarnovax
