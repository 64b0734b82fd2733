// The printed sermon list at a desktop (offscreen): 120 sermons with their
// references, chosen in title order, previewed and printed to a PDF file of
// three pages whose text shows the titles in order.
#include "shell/sermon_list_report.h"

#include "data/sermon_catalogue_test_support.h"
#include "data/search_result.h"
#include "data/sermon_filter.h"
#include "data/table_service.h"
#include "shell/data_folder.h"

#include "window_test_support.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

// Drives the sermon list from a popup choice to the finished PDF, and checks its collecting step
// on its own. The fixture gives each test a new data folder, which a procedure fills with 120
// made-up sermons. The menu procedure then runs while the test plays the user: it picks a popup
// item, presses Print in the preview and answers the message about the file. The PDF is turned
// into text and searched after the procedures have ended.
const char* const kPreview = "REPORTPREVIEW$PREVIEWWINDOW";
enum : int32_t { kPrint = 2 };

using test_catalogue::SetPacked;
using test_catalogue::SetText;

// Runs a shell command and returns its standard output. When the command cannot run the result is
// empty, so the searches in it fail the test.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

void runList(void*) { PrintSermonList(); }
void fill(void*) {
    AcquireTable(TableId::Sermon);
    AcquireTable(TableId::VerseNewTest);
    for (int i = 1; i <= 120; ++i) {
        char title[32];
        std::snprintf(title, sizeof title, "Sermon %03d on grace", i);
        // Clearing before each add keeps the fields of the previous sermon out of this one.
        ClearRecord(TableId::Sermon);
        SetText(sermonRecord.title, sizeof sermonRecord.title, title);
        sermonRecord.date = 80000 + (121 - i);  // dates run against the titles
        SetText(sermonRecord.occasion, sizeof sermonRecord.occasion, "Sunday");
        if (Tes_FILE_ADDf(&sermonFile) != 0) ADD_FAILURE() << Tes_ERROR();
        ClearRecord(TableId::VerseNewTest);
        SetText(verseNewTestRecord.title, sizeof verseNewTestRecord.title, title);
        SetText(verseNewTestRecord.book, sizeof verseNewTestRecord.book, "Romans");
        SetPacked(verseNewTestRecord.chapter, sizeof verseNewTestRecord.chapter, 8);
        // The verses run through 1 to 39: sermon 120 gives 120 % 39 + 1 = 4, and sermons 39, 78
        // and 117 all give verse 1. The tests below rely on these values.
        SetPacked(verseNewTestRecord.verse, sizeof verseNewTestRecord.verse, i % 39 + 1);
        if (Tes_FILE_ADDf(&verseNewTestFile) != 0) ADD_FAILURE() << Tes_ERROR();
    }
    ReleaseTable(TableId::VerseNewTest);
    ReleaseTable(TableId::Sermon);
}
// Set on the procedure's thread and polled from the test's, hence atomic.
std::atomic<bool> filled{false};
void fillAndSay(void*) {
    fill(nullptr);
    filled = true;
}

class SermonListGui : public ::testing::Test {
protected:
    // The GUI is started once for the whole suite, while folders and settings are made anew for
    // each test.
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("sarnovax-list-gui-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        // An empty string means the folder was entered. This changes the current directory, which
        // is why home_ is taken first.
        ASSERT_EQ(EnterDataFolder((dir_ / "data").string()), "");
        pdf_ = dir_ / "list.pdf";
        // Sends the printing to a known file in place of a printer, so that a test can wait for it
        // and read it.
        setenv("TSRUN_PRINT_PDF", pdf_.c_str(), 1);
    }
    void TearDown() override {
        // Windows are closed before the folder goes, and the current directory is moved out of it
        // before it is deleted.
        EXPECT_TRUE(t::closeEverything());
        unsetenv("TSRUN_PRINT_PDF");
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    // The message that says where the PDF went, answered.
    bool savedMessageShown() {
        // Waits up to 20 seconds and gives false if no message came. Pressing OK matters as much
        // as the check: PrintReport stays in the message box, and its procedure cannot end, until
        // it is answered.
        if (!t::waitUntil([] { return t::openMessageBox() != nullptr; }, 20000)) return false;
        EXPECT_TRUE(t::messageBoxText().contains(QString::fromStdString(pdf_.string()))) << t::messageBoxText().toStdString();
        return t::pressMessageBoxButton(TES_BUTTON_OK);
    }
    fs::path home_, dir_, pdf_;
};

TEST_F(SermonListGui, HundredTwentySermonsByTitlePrintToThreePagesInOrder) {
    ASSERT_EQ(Tes_START(fillAndSay, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitUntil([] { return filled.load(); }, 20000));

    ASSERT_EQ(Tes_START(runList, nullptr, 50000), 0);
    // The first four items are the orders for all sermons, so item 2 is by title whatever choices
    // follow.
    ASSERT_TRUE(t::choosePopupItem(2)) << "Order by Title";
    ASSERT_TRUE(t::waitForWindow(kPreview, 20000));
    TesWindow preview = t::findWindow(kPreview);
    ASSERT_TRUE(t::waitForIdle(preview));
    // 43 sermons fit on a page: 43 + 43 + 34 = 120.
    EXPECT_EQ(t::property(preview, 4, TES_PROP_STATUS), "Page 1 of 3");
    t::click(preview, kPrint);
    // The file is written before the message appears, so the waits come in this order.
    ASSERT_TRUE(t::waitUntil([&] { return fs::exists(pdf_) && fs::file_size(pdf_) > 0; }, 20000));
    ASSERT_TRUE(savedMessageShown());
    ASSERT_TRUE(t::waitUntil([] { return t::liveProcedures() == 0; }, 20000));

    EXPECT_NE(Output("pdfinfo '" + pdf_.string() + "'").find("Pages:           3"), std::string::npos)
        << Output("pdfinfo '" + pdf_.string() + "'");
    const std::string text = Output("pdftotext -layout '" + pdf_.string() + "' -");
    // Each search starts where the last title was found, so a title printed too early counts as
    // missing. This checks presence and order in one pass.
    size_t at = 0;
    for (int i = 1; i <= 120; ++i) {
        char title[32];
        std::snprintf(title, sizeof title, "Sermon %03d on grace", i);
        const size_t found = text.find(title, at);
        ASSERT_NE(found, std::string::npos) << title << " missing or out of order";
        at = found;
    }
    EXPECT_NE(text.find("Romans 8:"), std::string::npos) << "references printed";
    EXPECT_NE(text.find("120 sermons, by title"), std::string::npos);
    EXPECT_NE(text.find("Page 3"), std::string::npos);
    // pdftotext ends each page with a form feed, so three of them mean three pages.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
}

TEST_F(SermonListGui, OrdersByDateOccasionAndBook) {
    ASSERT_EQ(Tes_START(fillAndSay, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitUntil([] { return filled.load(); }, 20000));
    std::vector<SermonListEntry> byDate, byBook;
    std::vector<std::string> only = {"Sermon 007 on grace", "sermon 003 ON GRACE"};
    std::vector<SermonListEntry> some;
    // Carries the addresses of the test's own variables through the single void pointer a
    // procedure receives; they are read here only after done is set.
    struct Lists {
        std::vector<SermonListEntry>*a, *b, *c;
        std::vector<std::string>* only;
    } lists{&byDate, &byBook, &some, &only};
    // Static, so that the lambda can reach it without a capture and still be passed as a plain
    // function. It is reset because a static keeps its value when the test is repeated.
    static std::atomic<bool> done{false};
    done = false;
    ASSERT_EQ(Tes_START(
                  [](void* p) {
                      auto* l = static_cast<Lists*>(p);
                      *l->a = CollectSermonList(SermonListOrder::Date);
                      *l->b = CollectSermonList(SermonListOrder::Book);
                      *l->c = CollectSermonList(SermonListOrder::Title, l->only);
                      done = true;
                  },
                  &lists, 50000),
              0);
    ASSERT_TRUE(t::waitUntil([] { return done.load(); }, 20000));
    ASSERT_EQ(byDate.size(), 120u);
    // Sermon 120 has the date 80000 + 121 - 120 = 80001, the lowest, and verse 4.
    EXPECT_EQ(byDate.front().title, "Sermon 120 on grace") << "the earliest date";
    EXPECT_EQ(byDate.front().references, "Romans 8:4");
    ASSERT_EQ(byBook.size(), 120u);
    // Three sermons share verse 1, so the first two entries show the same reference.
    EXPECT_EQ(byBook.front().references, "Romans 8:1") << "the first verse first";
    EXPECT_EQ(byBook[1].references, "Romans 8:1");
    ASSERT_EQ(some.size(), 2u) << "only the titles asked for, in any letter case";
    // The result follows the title key, not the sequence of the list asked for, which names 007
    // first.
    EXPECT_EQ(some[0].title, "Sermon 003 on grace");
}

// After a search the list can print just what it found.
TEST_F(SermonListGui, TheLastSearchResultAlonePrints) {
    ASSERT_EQ(Tes_START(fillAndSay, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitUntil([] { return filled.load(); }, 20000));
    // Given out of order, so that the sequence checked below can only come from the report's own
    // reading by title.
    RememberSearchResult({{"Sermon 090 on grace", "Sermon 004 on grace", "Sermon 050 on grace"}, "3 sermons"});
    ASSERT_EQ(Tes_START(runList, nullptr, 50000), 0);
    ASSERT_TRUE(t::waitUntil([] { return t::openPopup() != nullptr; }));
    // Two choices with four orders each. The actions count from zero and the popup's items from
    // one, so actions()[5] is item 6.
    ASSERT_EQ(t::openPopup()->actions().size(), 8);
    EXPECT_EQ(t::openPopup()->actions()[5]->text(), "Last Search Result (3) by &Title");
    ASSERT_TRUE(t::choosePopupItem(6));
    ASSERT_TRUE(t::waitForWindow(kPreview, 20000));
    TesWindow preview = t::findWindow(kPreview);
    ASSERT_TRUE(t::waitForIdle(preview));
    EXPECT_EQ(t::property(preview, 4, TES_PROP_STATUS), "Page 1 of 1");
    t::click(preview, kPrint);
    ASSERT_TRUE(t::waitUntil([&] { return fs::exists(pdf_) && fs::file_size(pdf_) > 0; }, 20000));
    ASSERT_TRUE(savedMessageShown());
    ASSERT_TRUE(t::waitUntil([] { return t::liveProcedures() == 0; }, 20000));
    const std::string text = Output("pdftotext -layout '" + pdf_.string() + "' -");
    const size_t a = text.find("Sermon 004"), b = text.find("Sermon 050"), c = text.find("Sermon 090");
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(text.find("Sermon 001"), std::string::npos);
    EXPECT_NE(text.find("3 sermons, by title"), std::string::npos);
}

// While the sermon list is filtered, the list can print what it shows.
TEST_F(SermonListGui, TheFilteredListAlonePrints) {
    ASSERT_EQ(Tes_START(fillAndSay, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitUntil([] { return filled.load(); }, 20000));
    SetSermonListFilter({80109, 80111, "", "", -1});   // Sermons 010 to 012
    ASSERT_EQ(Tes_START(runList, nullptr, 50000), 0);
    ASSERT_TRUE(t::waitUntil([] { return t::openPopup() != nullptr; }));
    // Looked up by its words, since a remembered search result would put four more items ahead of
    // the filtered ones.
    int item = 0;
    const auto actions = t::openPopup()->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->text() == "Filtered List (3) by &Date") item = i + 1;
    ASSERT_NE(item, 0);
    EXPECT_EQ(actions[0]->text(), "All Sermons by &Date");
    ASSERT_TRUE(t::choosePopupItem(item));
    ASSERT_TRUE(t::waitForWindow(kPreview, 20000));
    TesWindow preview = t::findWindow(kPreview);
    ASSERT_TRUE(t::waitForIdle(preview));
    t::click(preview, kPrint);
    ASSERT_TRUE(t::waitUntil([&] { return fs::exists(pdf_) && fs::file_size(pdf_) > 0; }, 20000));
    ASSERT_TRUE(savedMessageShown());
    ASSERT_TRUE(t::waitUntil([] { return t::liveProcedures() == 0; }, 20000));
    // The filter belongs to the program, not to this test, so it is taken off again, once the
    // procedure that reads it has ended.
    SetSermonListFilter({});
    const std::string text = Output("pdftotext -layout '" + pdf_.string() + "' -");
    // The dates 80109, 80110 and 80111 belong to sermons 012, 011 and 010, so the highest title
    // prints first. Sermons 009 and 013 lie just outside both ends of the range.
    const size_t a = text.find("Sermon 012"), b = text.find("Sermon 011"), c = text.find("Sermon 010");
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(a, b);   // by date: the dates run against the titles
    EXPECT_LT(b, c);
    EXPECT_EQ(text.find("Sermon 009"), std::string::npos);
    EXPECT_EQ(text.find("Sermon 013"), std::string::npos);
    EXPECT_NE(text.find("3 sermons, by date"), std::string::npos);
}

}  // namespace
}  // namespace sarnovax
