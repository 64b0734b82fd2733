// The five browse procedures on the offscreen platform over real data files
// (the table service and the ZARVELIN driver in a scratch directory): the
// sermon browse started from its menu entry lists the sermons by title and
// each tab re-orders them; its typed locators jump to the first matching
// sermon, also when the typing starts on the list; each lookup browse in
// select mode opens at the caller's value and returns the chosen record;
// the windows carry their declared names, captions and sizes.
#include "browse/browse_procedures.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabBar>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/standard_messages.h"
#include "data/table_service.h"
#include "list_control.h"
#include "shell/catalogue_procedures.h"
#include "shell/command_line.h"
#include "shell/main_frame.h"
#include "common/procedure_table.h"
#include "common/process_state.h"
#include "window_test_support.h"
#include "tsrun_file_statements.h"
#include "tsrun_picture.h"
#include "tsrun_settings.h"

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

using Names = std::vector<std::string>;

// Raised on the procedure threads and read on the test's thread, hence atomic. TearDown expects it
// to be zero still, so a standard message shown anywhere in a test fails that test.
std::atomic<int> messages{0};
// Answers OK at once, so a procedure that raises a message goes on instead of waiting for a user
// who is not there.
int32_t CountMessage(const StandardMessage&) {
    ++messages;
    return TES_BUTTON_OK;
}
// Records the halt text as a test failure and returns to its caller.
void NoHalt(const char* text) { ADD_FAILURE() << "halt: " << text; }
// SetMessageSeam is given the address of this object, so it has to outlive every procedure that
// may raise a message; TearDown closes the windows before it takes the seam away.
const MessageSeam kSeam = {&CountMessage, &NoHalt};

// Record fields are blank-padded and carry no terminating zero. The whole field is blanked first,
// so a shorter text leaves nothing of the old value behind: "Lent" in a ten-byte field is followed
// by six blanks. A text longer than the field is cut at the field's size.
void SetText(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}
// The reverse of SetText: the size is passed because no zero ends the field. A field of blanks
// gives an empty string, and blanks that belonged to the end of the text are lost with the
// padding.
std::string Trim(const char* field, size_t size) {
    std::string s(field, size);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// One sermon as the tests state it. StoreSermons turns the calendar date into the runtime's day
// number and derives the file name from the theme, so neither of those is listed here.
struct Sermon {
    const char* title;
    int32_t year, month, day;
    const char* occasion;
    const char* theme;
};

// Stored in this order (record order differs from every key order).
const Sermon kSermons[] = {
    {"Light of the World", 2024, 3, 10, "Lent", "Light"},
    {"Grace Abounding", 2023, 12, 24, "Christmas", "Grace"},
    {"Bread of Life", 2024, 1, 7, "Epiphany", "Sacrament"},
    {"The Good Shepherd", 2024, 4, 21, "Easter", "Care"},
    {"Come, Holy Spirit", 2024, 5, 19, "Pentecost", "Spirit"},
    {"Advent Hope", 2023, 12, 3, "Advent", "Hope"},
};

// Counts browse procedures that have returned. A test reads it before the action that ends a
// browse and then waits for a higher value, so it needs no reset between cases or tests.
std::atomic<int> runs{0};
// The CallResponse of the browse that ended last, copied on that procedure's own thread. The
// starting value -1 is neither of the two response codes.
std::atomic<int32_t> response{-1};
// Hands the definition from Start to RunDef, whose thread argument is unused. There is one slot,
// so a second Start may only follow once the earlier procedure has picked its definition up.
const BrowseWindowDef* running = nullptr;

// The response is stored before the counter is raised. A test that has seen the counter rise can
// therefore read the response of that same run, not of the one before.
void RunDef(void*) {
    RunBrowseProcedure(*running);
    response = CallResponse;
    ++runs;
}
void RunMain(void*) { Main(); }

// Gives each test a scratch directory that is both the data directory and the current directory,
// and a message seam that counts instead of asking. Data is stored first with the Store helpers,
// then a browse is started on a procedure thread of its own while the test drives its window from
// the test's thread.
class BrowseProcedures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        // Taken before the directory changes, since TearDown needs it to get back out of the
        // scratch directory.
        home_ = fs::current_path();
        // The process id keeps test programs that run side by side apart. The tests of one process
        // share the name, so the directory is removed and made anew for each of them.
        dir_ = fs::temp_directory_path() / ("sarnovax-procs-gui-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        // Points the catalogue at the scratch directory, so the tables the tests fill are the ones
        // the browses open.
        SetStartupCommandLine(ParseCommandLine({"SARNOVAX", "--data", dir_.string()}));
        SetMessageSeam(&kSeam);
        messages = 0;
        CallRequest = CallResponse = 0;
    }
    void TearDown() override {
        // Comes first because a procedure still running may use the seam and the data files that
        // the next steps take away. It is an EXPECT, so the rest of the clean-up runs even when a
        // window would not close.
        EXPECT_TRUE(t::closeEverything());
        EXPECT_EQ(messages.load(), 0);
        SetMessageSeam(nullptr);
        SetStartupCommandLine({});
        // The process has to leave the scratch directory before that directory is deleted.
        fs::current_path(home_);
        fs::remove_all(dir_);
    }

    // Writes records into a table's data file through the driver.
    template <typename Fill>
    void Store(TableId table, size_t count, Fill fill) {
        // The table is held from here to ReleaseTable around the whole batch. With a count of zero
        // the fill is not called, but the table is still acquired and released.
        AcquireTable(table);
        for (size_t i = 0; i < count; ++i) {
            // Clears what the previous round left in the shared record buffer, because a fill sets
            // only the fields it cares about; StoreSermonSeries, for one, sets no occasion, theme
            // or file name.
            ClearRecord(table);
            fill(i);
            ASSERT_EQ(Tes_FILE_ADDf(Table(table).declaration), 0) << Tes_ERROR();
        }
        ReleaseTable(table);
    }
    // Adds the sermons in array order. The disk number is the array index plus one, written
    // straight into a packed decimal byte, so the array may hold nine sermons at most: a tenth
    // would store 0x0A, which is not a decimal digit.
    void StoreSermons(const Sermon* sermons, size_t count) {
        Store(TableId::Sermon, count, [&](size_t i) {
            const Sermon& s = sermons[i];
            SetText(sermonRecord.title, sizeof sermonRecord.title, s.title);
            sermonRecord.date = Tes_DateToDay(s.year, s.month, s.day);
            SetText(sermonRecord.occasion, sizeof sermonRecord.occasion, s.occasion);
            SetText(sermonRecord.theme, sizeof sermonRecord.theme, s.theme);
            // Deliberately longer than the list column shows. "sermons/Hope-long-file-name.txt"
            // appears as its first twelve characters, "sermons/Hope", which is what the first
            // browse test expects.
            SetText(sermonRecord.fileName, sizeof sermonRecord.fileName,
                    std::string("sermons/") + s.theme + "-long-file-name.txt");
            // Disk numbers 1, 2, ... in stored order: packed decimal, the
            // digits in the last byte.
            sermonRecord.diskNumber[4] = static_cast<uint8_t>(i + 1);
        });
    }
    // Makes titles that differ in one letter and dates seven days apart, so title order, date
    // order and stored order agree. The letter is 'A' plus the index, so a count above 26 would
    // run past 'Z'.
    void StoreSermonSeries(int count) {
        Store(TableId::Sermon, static_cast<size_t>(count), [&](size_t i) {
            const std::string title = "Series " + std::string(1, static_cast<char>('A' + i)) + " sermon";
            SetText(sermonRecord.title, sizeof sermonRecord.title, title);
            sermonRecord.date = Tes_DateToDay(2024, 1, 1) + static_cast<int32_t>(7 * i);
        });
    }

    // Starts a browse on a new procedure thread and returns its window once it has settled. The
    // definition and the request are set before Tes_START, because the new thread may read them at
    // once. The checks inside are EXPECTs, so callers test the returned window for 0 themselves.
    TesWindow Start(const BrowseWindowDef& def, int32_t request) {
        running = &def;
        CallRequest = request;
        EXPECT_EQ(Tes_START(RunDef, nullptr, 0), 0);
        EXPECT_TRUE(t::waitForWindow(def.window->name));
        TesWindow w = t::findWindow(def.window->name);
        EXPECT_TRUE(t::waitForIdle(w));
        return w;
    }
    // Column `column` (1-based) of the rows the list control shows.
    static Names Column(TesWindow w, int32_t list, int column) {
        tsrun::ListControl* l = t::list(w, list);
        Names out;
        // List rows and columns count from 1, so the last row is rowCount itself. A missing list
        // gives an empty result, which then fails the caller's comparison.
        for (int r = 1; l != nullptr && r <= l->rowCount(); ++r) out.push_back(l->cellText(r, column).toStdString());
        return out;
    }
    // Gives an empty string when the list is missing or no row is selected, so a comparison with
    // an expected title fails instead of reading a row that does not exist.
    static std::string SelectedText(TesWindow w, int32_t list, int column = 1) {
        tsrun::ListControl* l = t::list(w, list);
        if (l == nullptr || l->selectedRow() < 1) return {};
        return l->cellText(l->selectedRow(), column).toStdString();
    }
    static QTabBar* Tabs(TesWindow w, int32_t sheet) {
        QWidget* panel = t::control(w, sheet);
        return panel != nullptr ? panel->findChild<QTabBar*>() : nullptr;
    }
    // Chooses a tab by its caption and returns once the browse has reloaded. When no caption
    // matches, the loop leaves the current tab alone and the check after it reports that. An
    // ASSERT here ends only this helper; the calling test goes on.
    static void ChooseTab(TesWindow w, const BrowseWindowDef& def, const QString& text) {
        QTabBar* tabs = Tabs(w, def.sheet);
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == text) tabs->setCurrentIndex(i);
        ASSERT_EQ(tabs->tabText(tabs->currentIndex()), text);
        ASSERT_TRUE(t::waitForIdle(w));
    }
    // Sends press and release straight to the given widget, whichever one has the focus. The
    // procedure's reaction comes later on its own thread, so a caller that wants to see it waits
    // for idle.
    static void TypeKey(QWidget* target, int qtKey, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }

    static void DoubleClickRow(TesWindow w, int32_t list, int row) { t::doubleClickRow(w, list, row); }

    fs::path home_, dir_;
};

// The order the key-ordered lists are expected in: letter case is ignored and digits come before
// letters, so "1 Kings", "exodus", "Genesis". The names come in by value, so the caller's list
// keeps its own order.
Names SortedBy(Names names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

// The one test that goes the user's whole way, from the main frame's menu entry to the browse
// window. The others start a browse directly through Start.
TEST_F(BrowseProcedures, TheSermonBrowseOpensFromItsMenuEntryAndEachTabReordersTheList) {
    StoreSermons(kSermons, std::size(kSermons));
    // Has to happen before Main starts, so that the menu entries find their procedures and are
    // enabled.
    RegisterCatalogueProcedures();
    ASSERT_EQ(Tes_START(RunMain, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("MAIN$APPFRAME"));
    TesWindow frame = t::findWindow("MAIN$APPFRAME");
    ASSERT_TRUE(t::waitForIdle(frame));
    QAction* entry = t::menuAction(frame, {"&Sermons", "&View/Edit Sermons"});
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    for (const char* lookup : {"&Occassion"}) EXPECT_TRUE(t::menuAction(frame, {"&File", lookup})->isEnabled());
    for (const char* books : {"&New Testament", "&Old Testament", "Other &Resources"})
        EXPECT_TRUE(t::menuAction(frame, {"&File", "&Edit Books", books})->isEnabled()) << books;
    entry->trigger();
    // Only the field numbers are taken from the definition here; the window itself was started by
    // the menu.
    const BrowseWindowDef& def = BrowsesermonWindow();
    ASSERT_TRUE(t::waitForWindow("BROWSESERMON$QUICKWINDOW"));
    TesWindow w = t::findWindow("BROWSESERMON$QUICKWINDOW");
    ASSERT_TRUE(t::waitForIdle(w));

    Names titles;
    for (const Sermon& s : kSermons) titles.push_back(s.title);
    EXPECT_EQ(Column(w, def.list, 1), SortedBy(titles));
    EXPECT_EQ(SelectedText(w, def.list), "Advent Hope");
    EXPECT_EQ(t::property(w, def.select, TES_PROP_HIDDEN), "1");  // started from the menu
    // The date and file-name columns go through their pictures.
    EXPECT_EQ(Column(w, def.list, 2).front(), "12/03/2023");
    // The picture cuts the stored "sermons/Hope-long-file-name.txt" to twelve characters.
    EXPECT_EQ(Column(w, def.list, 5).front(), "sermons/Hope");

    // Each tab lists all six in its own order; the locator of the tab shows empty.
    struct TabCase {
        const char* tab;
        int column;
        int32_t locator;
    };
    // The locators are not in tab order: "By Title" is the first tab on the window but has the
    // last locator. It also comes last in this table, so each step really changes the tab, and the
    // loop ends where the browse opened.
    const TabCase tabs[] = {{"By Occasion", 3, def.locators[0]},
                            {"By Theme", 4, def.locators[1]},
                            {"By Date", 0, def.locators[2]},
                            {"By Title", 1, def.locators[3]}};
    for (const TabCase& c : tabs) {
        SCOPED_TRACE(c.tab);
        ChooseTab(w, def, c.tab);
        // Column 0 marks the date tab. Its order cannot be checked by sorting the shown text,
        // because month comes first there: "01/07/2024" would sort before "12/03/2023".
        if (c.column != 0) {
            const Names shown = Column(w, def.list, c.column);
            // Without the count the next check would also pass on an empty list, since it compares
            // the column with its own sorted copy.
            EXPECT_EQ(shown.size(), std::size(kSermons));
            EXPECT_EQ(shown, SortedBy(shown));
        } else {
            EXPECT_EQ(Column(w, def.list, 1),
                      (Names{"Advent Hope", "Grace Abounding", "Bread of Life", "Light of the World",
                             "The Good Shepherd", "Come, Holy Spirit"}));
        }
        EXPECT_EQ(t::value(w, c.locator).toStdString(), "");
        EXPECT_EQ(t::property(w, c.locator, TES_PROP_ENABLED), "1");
    }
    // Back on "By Title" the selected sermon is kept.
    EXPECT_EQ(SelectedText(w, def.list), "Advent Hope");
}

// The window as the user sees it, with a few sermons on their disks. With
// SARNOVAX_SCREENSHOT set to a file name the picture is written there (the
// documentation's screenshot of the sermon browse).
TEST_F(BrowseProcedures, TheSermonBrowseShowsItsSermonsOnTheirDisks) {
    StoreSermons(kSermons, std::size(kSermons));

    const BrowseWindowDef& def = BrowsesermonWindow();
    TesWindow w = Start(def, kRequestNone);
    ASSERT_NE(w, 0);
    // Title order; the disks were numbered in stored order.
    Names disks;
    // Trimmed because the column's text can carry blanks around the number.
    for (const std::string& d : Column(w, def.list, 6)) disks.push_back(QString::fromStdString(d).trimmed().toStdString());
    // Traced from the stored order: Advent Hope was stored sixth, Bread of Life third, Come, Holy
    // Spirit fifth, Grace Abounding second, Light of the World first and The Good Shepherd fourth.
    EXPECT_EQ(disks, (Names{"6", "3", "5", "2", "1", "4"}));
    t::pump();
    QWidget* top = t::topWidget(w);
    ASSERT_NE(top, nullptr);
    const QPixmap shot = top->grab();
    ASSERT_FALSE(shot.isNull());
    // A pixmap counts device pixels and a widget logical ones, so this holds at a device pixel
    // ratio of 1.
    EXPECT_EQ(shot.size(), top->size());
    // Give an absolute path: the current directory is the scratch directory by now, and a picture
    // saved there is deleted in TearDown.
    if (const char* path = std::getenv("SARNOVAX_SCREENSHOT")) {
        EXPECT_TRUE(shot.save(path, "PNG")) << path;
    }
}

TEST_F(BrowseProcedures, TypedLocatorsJumpToTheFirstMatchingSermon) {
    StoreSermonSeries(20);  // "Series A sermon" .. "Series T sermon", weekly from 1 Jan 2024
    const BrowseWindowDef& def = BrowsesermonWindow();
    TesWindow w = Start(def, kRequestNone);
    ASSERT_NE(w, 0);
    tsrun::ListControl* list = t::list(w, def.list);
    ASSERT_NE(list, nullptr);
    // The checks below rely on this bound. Twenty rows do not fit on one page, and sixteen of them
    // run from Series E to Series T, enough to fill a page that starts at Series E.
    ASSERT_LE(list->visibleRows(), 15);
    const int32_t title = def.locators[3];

    // Lower case on purpose: the locator has to match "Series E sermon" without regard to case.
    t::typeInto(w, title, "series e");
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(SelectedText(w, def.list), "Series E sermon");
    // The match is the top row of a new page, not merely selected somewhere on the old one.
    EXPECT_EQ(Column(w, def.list, 1).front(), "Series E sermon");
    EXPECT_EQ(t::value(w, title).toStdString(), "");  // emptied again
    // Field 0 stands for the window itself, and its focus property gives the number of the focused
    // field as text. After locating, the focus is back on the list.
    EXPECT_EQ(t::property(w, 0, TES_PROP_FOCUS), QString::number(def.list));

    // After the last title: the last page, its last row selected.
    t::typeInto(w, title, "Z");
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(SelectedText(w, def.list), "Series T sermon");
    EXPECT_EQ(Column(w, def.list, 1).back(), "Series T sermon");

    // Typing on the list starts filling the locator; Enter there locates.
    list->setFocus();
    // The key goes to the list, but the character must turn up in the title locator and the focus
    // must move there with it.
    TypeKey(list, Qt::Key_S, "s");
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(t::value(w, title).toStdString(), "s");
    ASSERT_EQ(t::property(w, 0, TES_PROP_FOCUS), QString::number(title));
    QWidget* entry = t::control(w, title);
    // The remaining characters go to the entry, which has the focus by now. Qt's letter key codes
    // run in sequence, so 'e' becomes Key_A plus 4; the blank lies outside that run and is chosen
    // apart.
    for (const char* rest : {"e", "r", "i", "e", "s", " ", "d"}) {
        const QString ch = QString::fromLatin1(rest);
        TypeKey(entry, ch == " " ? Qt::Key_Space : Qt::Key_A + (ch.at(0).unicode() - 'a'), ch);
    }
    EXPECT_EQ(t::value(w, title).toStdString(), "series d");
    t::key(entry, Qt::Key_Return);
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(SelectedText(w, def.list), "Series D sermon");

    // The date tab: the first sermon on or after the typed day.
    ChooseTab(w, def, "By Date");
    // The sermons fall on Mondays: the sixth, Series F, on 5 February and the seventh, Series G,
    // on 12 February. The typed 10 February lies between them, so the later one is found.
    t::typeInto(w, def.locators[2], "02/10/2024");
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(SelectedText(w, def.list, 2), "02/12/2024");
    EXPECT_EQ(SelectedText(w, def.list), "Series G sermon");

    // An empty locator does nothing.
    const Names page = Column(w, def.list, 1);
    t::typeInto(w, def.locators[2], "");
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(Column(w, def.list, 1), page);
}

TEST_F(BrowseProcedures, AnEmptySermonTableDisablesTheLocatorWithChangeAndDelete) {
    // Stores nothing, but acquires and releases the table once before the browse opens it.
    Store(TableId::Sermon, 0, [](size_t) {});
    const BrowseWindowDef& def = BrowsesermonWindow();
    TesWindow w = Start(def, kRequestNone);
    ASSERT_NE(w, 0);
    EXPECT_EQ(t::list(w, def.list)->rowCount(), 0);
    // Locating, changing and deleting all need a record to work on. Insert stays enabled, as it is
    // the way to get the first one.
    for (int32_t field : {def.locators[3], def.change, def.remove})
        EXPECT_EQ(t::property(w, field, TES_PROP_ENABLED), "0") << field;
    EXPECT_EQ(t::property(w, def.insert, TES_PROP_ENABLED), "1");
}

// Each lookup browse in select mode: it opens at the caller's value (the
// resources in stored order at their first record); Enter or a double click
// on a row returns it in full with response 1.
TEST_F(BrowseProcedures, EachLookupInSelectModeReturnsTheChosenRecord) {
    struct LookupCase {
        const BrowseWindowDef& def;
        TableId table;
        // Points into the table's shared record buffer. The caller's value goes in through it, and
        // the chosen record's key is read back through it.
        char* key;
        size_t keySize;
        Names stored;
        const char* callerValue;
        const char* opensAt;
        // Must be the row the browse opens at or the one right below it in list order, because the
        // test moves down by one row at most.
        const char* chosen;
        bool doubleClick;  // else Down and Enter
    };
    // "Easter" is not stored, so the occasions open at the next key, Epiphany. "Isa" finds Isaiah,
    // the first key not below it. "Zechariah" lies after every stored book and leaves the last
    // one, Matthew, selected. The resources are in stored order and open at their first record
    // although the caller's value names the second.
    const LookupCase cases[] = {
        {BrowseOccassionsWindow(), TableId::Occassion, occassionRecord.occassion, sizeof occassionRecord.occassion,
         {"Pentecost", "Advent", "Epiphany", "Christmas"}, "Easter", "Epiphany", "Pentecost", false},
        {BrowseMiscBooksWindow(), TableId::MiscBook, miscBookRecord.miscBook, sizeof miscBookRecord.miscBook,
         {"Mere Christianity", "Confessions", "The Cost of Discipleship"}, "Confessions", "Mere Christianity",
         "Confessions", true},
        {UpdateOldTestWindow(), TableId::OldTest, oldTestRecord.oldTestBook, sizeof oldTestRecord.oldTestBook,
         {"Genesis", "Exodus", "Psalms", "Isaiah"}, "Isa", "Isaiah", "Psalms", true},
        {UpdateNewTestWindow(), TableId::NewTest, newTestRecord.newTestBook, sizeof newTestRecord.newTestBook,
         {"Matthew", "Mark", "Luke", "John"}, "Zechariah", "Matthew", "Matthew", false},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.def.iniSection);
        // The user's own book table, not the canon a new catalogue starts with.
        if (c.table == TableId::OldTest || c.table == TableId::NewTest) {
            ASSERT_EQ(Tes_FILE_CREATE(Table(c.table).declaration), 0);
        }
        Store(c.table, c.stored.size(), [&](size_t i) { SetText(c.key, c.keySize, c.stored[i]); });
        // Has to come after Store, which uses the same record buffer and would overwrite the
        // caller's value.
        SetText(c.key, c.keySize, c.callerValue);
        const int before = runs.load();
        TesWindow w = Start(c.def, kRequestSelect);
        ASSERT_NE(w, 0);
        EXPECT_EQ(t::property(w, c.def.select, TES_PROP_HIDDEN), "0");
        EXPECT_EQ(t::property(w, c.def.select, TES_PROP_DEFAULT), "1");
        EXPECT_EQ(SelectedText(w, c.def.list), c.opensAt);
        tsrun::ListControl* l = t::list(w, c.def.list);
        const int at = l->selectedRow();
        // One row down, unless the browse already stands on the record to choose.
        const int chosenRow = std::string(c.opensAt) != c.chosen ? at + 1 : at;
        if (c.doubleClick) {
            DoubleClickRow(w, c.def.list, chosenRow);
        } else {
            if (chosenRow != at) {
                t::key(l, Qt::Key_Down);
                ASSERT_TRUE(t::waitForIdle(w));
            }
            EXPECT_EQ(SelectedText(w, c.def.list), c.chosen);
            t::key(l, Qt::Key_Return);
        }
        // The record buffer and the response are read only after the procedure has returned, when
        // the browse no longer writes to them.
        ASSERT_TRUE(t::waitUntil([&] { return runs.load() > before; }));
        EXPECT_EQ(response.load(), kResponseCompleted);
        EXPECT_EQ(Trim(c.key, c.keySize), c.chosen);
        ASSERT_TRUE(t::waitForNoWindows());
    }
}

// The occasion form as far as the browse needs it: an insert saves
// "Harvest" and completes.
std::atomic<int32_t> formRequest{0};
// Runs in place of the real form on the browse's thread. It takes the request and resets it, then
// presets the response to cancelled, so another request or a failed add is reported as not done.
// Only an insert that reaches the file turns that into completed.
void SavingOccasionForm() {
    formRequest = CallRequest;
    CallRequest = kRequestNone;
    CallResponse = kResponseCancelled;
    if (formRequest == kRequestInsert) {
        SetText(occassionRecord.occassion, sizeof occassionRecord.occassion, "Harvest");
        if (Tes_FILE_ADDf(&occassionFile) == 0) CallResponse = kResponseCompleted;
    }
}

TEST_F(BrowseProcedures, TheInsertButtonRunsTheRegisteredFormAndShowsTheSavedRecord) {
    const Names stored = {"Advent", "Christmas", "Easter", "Epiphany", "Lent", "Pentecost", "Trinity"};
    Store(TableId::Occassion, stored.size(),
          [&](size_t i) { SetText(occassionRecord.occassion, sizeof occassionRecord.occassion, stored[i]); });
    // The browse finds its form by this name, so the Insert button calls the function registered
    // here.
    RegisterProcedure("UpdateOccassions", SavingOccasionForm);
    const BrowseWindowDef& def = BrowseOccassionsWindow();
    TesWindow w = Start(def, kRequestNone);
    ASSERT_NE(w, 0);
    // Cleared after the browse has started and before the click, so the wait below ends only on a
    // request that reached the form.
    formRequest = 0;
    t::click(w, def.insert);
    ASSERT_TRUE(t::waitUntil([] { return formRequest.load() != 0; }));
    // The form has set its request before it saves. Only when the window is idle again has the
    // browse taken the saved record back into its list.
    ASSERT_TRUE(t::waitForIdle(w));
    // Registration outlives the test, so the substitute is taken out again for the tests that
    // follow.
    RegisterProcedure("UpdateOccassions", nullptr);
    EXPECT_EQ(formRequest.load(), kRequestInsert);
    EXPECT_EQ(SelectedText(w, def.list), "Harvest");
    const Names shown = Column(w, def.list, 1);
    // The new record has to appear among its neighbours: a page showing Harvest without the nearby
    // Easter would fail.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Easter"), shown.end());
}

// Follows one selected resource through two orders, to show that a change of tab keeps the record
// and not the row number.
TEST_F(BrowseProcedures, ResourcesListInStoredOrderAndByAuthorOnTheSecondTab) {
    const char* const books[][2] = {{"Mere Christianity", "Lewis"}, {"Confessions", "Augustine"},
                                    {"The Cost of Discipleship", "Bonhoeffer"}};
    Store(TableId::MiscBook, std::size(books), [&](size_t i) {
        SetText(miscBookRecord.miscBook, sizeof miscBookRecord.miscBook, books[i][0]);
        SetText(miscBookRecord.author, sizeof miscBookRecord.author, books[i][1]);
    });
    const BrowseWindowDef& def = BrowseMiscBooksWindow();
    TesWindow w = Start(def, kRequestNone);
    ASSERT_NE(w, 0);
    EXPECT_EQ(Column(w, def.list, 1), (Names{"Mere Christianity", "Confessions", "The Cost of Discipleship"}));
    ChooseTab(w, def, "Author");
    EXPECT_EQ(Column(w, def.list, 2), (Names{"Augustine", "Bonhoeffer", "Lewis"}));
    EXPECT_EQ(SelectedText(w, def.list, 2), "Lewis");  // the selected resource's author
    // One row up from Lewis is Bonhoeffer, whose book was stored last. The selection therefore has
    // to move from the second row to the third when the first tab returns.
    t::key(t::list(w, def.list), Qt::Key_Up);
    ASSERT_TRUE(t::waitForIdle(w));
    ChooseTab(w, def, "Resource Title");
    // Back in stored order at the selected resource, which is the last one.
    EXPECT_EQ(Column(w, def.list, 1), (Names{"Mere Christianity", "Confessions", "The Cost of Discipleship"}));
    EXPECT_EQ(SelectedText(w, def.list), "The Cost of Discipleship");
}

// Declared here because the next test uses it and its definition stands further down.
void CloseBrowse(TesWindow w, const BrowseWindowDef& def);

TEST_F(BrowseProcedures, TestamentBooksListAlphabeticallyAndInBibleOrderOnTheSecondTab) {
    struct BooksCase {
        const BrowseWindowDef& def;
        TableId table;
        char* key;
        size_t keySize;
        Names stored, bibleOrder;
    };
    // The stored order matches neither expected order. "exodus" in lower case and the abbreviated
    // "1 Cor." also check that a book gets its Bible place without regard to case and by its short
    // form.
    const BooksCase cases[] = {
        {UpdateOldTestWindow(), TableId::OldTest, oldTestRecord.oldTestBook, sizeof oldTestRecord.oldTestBook,
         {"Psalms", "1 Kings", "Genesis", "Malachi", "exodus"}, {"Genesis", "exodus", "1 Kings", "Psalms", "Malachi"}},
        {UpdateNewTestWindow(), TableId::NewTest, newTestRecord.newTestBook, sizeof newTestRecord.newTestBook,
         {"Revelation", "Acts", "1 Cor.", "Matthew", "John"}, {"Matthew", "John", "Acts", "1 Cor.", "Revelation"}},
    };
    for (const BooksCase& c : cases) {
        SCOPED_TRACE(c.def.iniSection);
        // Starts each table empty, so the browse lists the five stored books and not the canon.
        ASSERT_EQ(Tes_FILE_CREATE(Table(c.table).declaration), 0);
        Store(c.table, c.stored.size(), [&](size_t i) { SetText(c.key, c.keySize, c.stored[i]); });
        TesWindow w = Start(c.def, kRequestNone);
        ASSERT_NE(w, 0);
        EXPECT_EQ(Column(w, c.def.list, 1), SortedBy(c.stored));
        // That is exodus in the first case and Acts in the second. Acts is third in Bible order,
        // so there the selected row has to change while the book stays the same.
        t::key(t::list(w, c.def.list), Qt::Key_Down);  // the second book alphabetically
        ASSERT_TRUE(t::waitForIdle(w));
        const std::string selected = SelectedText(w, c.def.list);
        ChooseTab(w, c.def, "Bible Order");
        EXPECT_EQ(Column(w, c.def.list, 1), c.bibleOrder);
        EXPECT_EQ(SelectedText(w, c.def.list), selected);
        // The first tab's caption differs between the two windows. One side is made a std::string
        // so that the text is compared and not two pointers.
        ChooseTab(w, c.def, c.def.iniSection == std::string("UpdateOldTest") ? "Old Testament" : "New Testament Books");
        EXPECT_EQ(Column(w, c.def.list, 1), SortedBy(c.stored));
        EXPECT_EQ(SelectedText(w, c.def.list), selected);
        CloseBrowse(w, c.def);
    }
}

// Checks what the live controls report against values written out here, not against the
// definitions, so an unintended change to a definition shows up.
TEST_F(BrowseProcedures, WindowsCarryTheirDeclaredNamesCaptionsAndSizes) {
    struct WindowCase {
        const BrowseWindowDef& def;
        const char* name;
        const char* title;
        int width, height;
        // In the order shown on the window; the comparison below covers the order and the number
        // of tabs as well as the captions.
        std::vector<QString> tabs;
        const char* change;
        int listY;
    };
    const WindowCase cases[] = {
        {BrowsesermonWindow(), "BROWSESERMON$QUICKWINDOW", "View/Edit Sermons", 358, 196,
         {"By Title", "By Occasion", "By Theme", "By Date"}, "View/&Change", 40},
        {BrowseOccassionsWindow(), "BROWSEOCCASSIONS$QUICKWINDOW", "Browse Occasions", 208, 191, {"Occasions"},
         "&Change", 20},
        {BrowseMiscBooksWindow(), "BROWSEMISCBOOKS$QUICKWINDOW", "Browse Other Resources", 208, 192,
         {"Resource Title", "Author"}, "&Change", 20},
        {UpdateOldTestWindow(), "UPDATEOLDTEST$QUICKWINDOW", "View/Edit the Old Testament Books", 208, 193,
         {"Old Testament", "Bible Order"}, "&Change", 20},
        {UpdateNewTestWindow(), "UPDATENEWTEST$QUICKWINDOW", "Browse New Testament Books", 208, 194,
         {"New Testament Books", "Bible Order"}, "&Change", 20},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TesWindow w = Start(c.def, kRequestNone);
        ASSERT_NE(w, 0);
        EXPECT_EQ(t::findWindow(c.name), w);
        // Field 0 addresses the window itself, so its text is the caption.
        EXPECT_EQ(t::property(w, 0, TES_PROP_TEXT).toStdString(), c.title);
        EXPECT_EQ(t::property(w, 0, TES_PROP_WIDTH).toInt(), c.width);
        EXPECT_EQ(t::property(w, 0, TES_PROP_HEIGHT).toInt(), c.height);
        QTabBar* tabs = Tabs(w, c.def.sheet);
        ASSERT_NE(tabs, nullptr);
        std::vector<QString> shown;
        for (int i = 0; i < tabs->count(); ++i) shown.push_back(tabs->tabText(i));
        EXPECT_EQ(shown, c.tabs);
        const std::pair<int32_t, const char*> buttons[] = {{c.def.select, "Se&lect"}, {c.def.insert, "&Insert"},
                                                           {c.def.change, c.change},  {c.def.remove, "&Delete"},
                                                           {c.def.close, "Close"},    {c.def.help, "Help"}};
        // Captions are compared with their ampersands, which mark the access keys, so a moved
        // access key fails too.
        for (const auto& [field, text] : buttons) EXPECT_EQ(t::property(w, field, TES_PROP_TEXT).toStdString(), text);
        EXPECT_EQ(t::property(w, c.def.list, TES_PROP_XPOS).toInt(), 8);
        EXPECT_EQ(t::property(w, c.def.list, TES_PROP_YPOS).toInt(), c.listY);
        // Closed by hand and not through CloseBrowse, so that the response can be checked before
        // the next window starts. Close without a choice has to give the cancelled response.
        const int before = runs.load();
        t::click(w, c.def.close);
        ASSERT_TRUE(t::waitUntil([&] { return runs.load() > before; }));
        EXPECT_EQ(response.load(), kResponseCancelled);
        ASSERT_TRUE(t::waitForNoWindows());
    }
}


// Closes a browse by its Close button and waits until its procedure ended.
void CloseBrowse(TesWindow w, const BrowseWindowDef& def) {
    // Read before the click: the procedure may end at once, and a count taken afterwards would
    // already include it and leave the wait without a rise to see.
    const int before = runs.load();
    t::click(w, def.close);
    ASSERT_TRUE(t::waitUntil([&] { return runs.load() > before; }));
    ASSERT_TRUE(t::waitForNoWindows());
}

// The sermon list at its declared size is narrower than its six columns: a
// horizontal scroll bar appears and takes the view to Disk Number, and the
// rows the list asks for still fit above that bar.
TEST_F(BrowseProcedures, TheSermonListScrollsSidewaysToItsDiskNumberColumn) {
    StoreSermons(kSermons, std::size(kSermons));
    const BrowseWindowDef& def = BrowsesermonWindow();
    TesWindow w = Start(def, kRequestNone);
    ASSERT_NE(w, 0);
    tsrun::ListControl* l = t::list(w, def.list);
    ASSERT_NE(l, nullptr);
    t::pump();
    QTableView* view = l->view();
    // The Qt model counts columns from 0, so this is the list's column 6.
    const int last = view->model()->columnCount() - 1;
    ASSERT_EQ(view->model()->headerData(last, Qt::Horizontal).toString(), "Disk Number");
    QScrollBar* across = view->horizontalScrollBar();
    ASSERT_TRUE(across->isVisible());
    // The viewport leaves out the header and the scroll bar, and visualRect uses its coordinates,
    // so containment means the cell is wholly in view.
    const QRect area = view->viewport()->rect();
    EXPECT_FALSE(area.contains(view->visualRect(view->model()->index(0, last))));
    // The bound of 100 keys ends the loop when Right does not scroll; the check after it then
    // fails instead of the test hanging.
    for (int i = 0; i < 100 && across->value() < across->maximum(); ++i) t::key(l, Qt::Key_Right);
    EXPECT_EQ(across->value(), across->maximum()) << "Right scrolls the columns";
    EXPECT_TRUE(area.contains(view->visualRect(view->model()->index(0, last))));
    EXPECT_EQ(Column(w, def.list, 6).size(), std::size(kSermons));
    EXPECT_LE(l->visibleRows() * l->rowHeight(), area.height());
    CloseBrowse(w, def);
}

// Every browse window's list is a table to assistive technology: its rows,
// cells, column headers and selected row.
TEST_F(BrowseProcedures, EveryBrowseShowsItsRowsAndHeadersToAssistiveTechnology) {
    StoreSermons(kSermons, std::size(kSermons));
    Store(TableId::Occassion, 2, [&](size_t i) {
        SetText(occassionRecord.occassion, sizeof occassionRecord.occassion, i ? "Lent" : "Easter");
    });
    Store(TableId::MiscBook, 1, [&](size_t) {
        SetText(miscBookRecord.miscBook, sizeof miscBookRecord.miscBook, "Confessions");
    });
    // The Testament tables start with the canon's books.
    const BrowseWindowDef* defs[] = {&BrowsesermonWindow(), &BrowseOccassionsWindow(), &BrowseMiscBooksWindow(),
                                     &UpdateOldTestWindow(), &UpdateNewTestWindow()};
    for (const BrowseWindowDef* def : defs) {
        SCOPED_TRACE(def->iniSection);
        TesWindow w = Start(*def, kRequestNone);
        ASSERT_NE(w, 0);
        tsrun::ListControl* l = t::list(w, def->list);
        ASSERT_NE(l, nullptr);
        // The interface belongs to the Qt table view inside the list control, so that is the
        // widget asked for it.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(l->view());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->role(), QAccessible::Table);
        QAccessibleTableInterface* cells = table->tableInterface();
        ASSERT_NE(cells, nullptr);
        // Everything below needs a row: with none the cell loops would check nothing, and there
        // would be no selected row to compare.
        ASSERT_GT(l->rowCount(), 0);
        EXPECT_EQ(cells->rowCount(), l->rowCount());
        const int columns = static_cast<int>(l->format().columns.size());
        EXPECT_EQ(cells->columnCount(), columns);
        for (int c = 0; c < columns; ++c) {
            EXPECT_EQ(cells->columnDescription(c).toStdString(), l->format().columns[c].header) << c;
            for (int r = 0; r < l->rowCount(); ++r) {
                QAccessibleInterface* cell = cells->cellAt(r, c);
                ASSERT_NE(cell, nullptr);
                // Accessible cells count from 0, the list control's from 1.
                EXPECT_EQ(cell->text(QAccessible::Name), l->cellText(r + 1, c + 1)) << r << "," << c;
            }
        }
        // The comparison above would also pass if both sides were empty, so one cell has to hold
        // real text.
        EXPECT_FALSE(cells->cellAt(0, 0)->text(QAccessible::Name).isEmpty());
        ASSERT_EQ(cells->selectedRowCount(), 1);
        EXPECT_EQ(cells->selectedRows().front(), l->selectedRow() - 1);
        CloseBrowse(w, *def);
    }
}

// Clicking a header chooses the tab that sorts by that column; a column no
// tab sorts by leaves the order alone.
TEST_F(BrowseProcedures, AHeaderClickSortsByItsColumnWhereATabDoes) {
    StoreSermons(kSermons, std::size(kSermons));
    const BrowseWindowDef& def = BrowsesermonWindow();
    TesWindow w = Start(def, kRequestNone);
    ASSERT_NE(w, 0);
    QHeaderView* header = t::list(w, def.list)->view()->horizontalHeader();
    auto clickHeader = [&](int column) {
        // Takes the 1-based list column to the header's 0-based section. The middle of the section
        // keeps clear of its edges, where a press would start resizing the column instead of
        // clicking it.
        const QPoint at(header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2,
                        header->height() - 4);
        // A click is a press and a release on the same section. The held-button state differs
        // between the two: the left button is down during the press and none is after the release.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &e);
        }
        ASSERT_TRUE(t::waitForIdle(w));
    };
    QTabBar* tabs = Tabs(w, def.sheet);
    ASSERT_NE(tabs, nullptr);
    const Names byDate = {"Advent Hope",        "Grace Abounding",   "Bread of Life",
                          "Light of the World", "The Good Shepherd", "Come, Holy Spirit"};
    // The order matters. Column 5, the file name, has no tab, so it comes right after column 2 and
    // has to leave "By Date" in place. The other columns each move to a different tab.
    struct {
        int column;
        const char* tab;
    } cases[] = {{2, "By Date"}, {5, "By Date"}, {3, "By Occasion"}, {1, "By Title"}, {4, "By Theme"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        clickHeader(c.column);
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), c.tab);
        if (std::string(c.tab) == "By Date") {
            EXPECT_EQ(Column(w, def.list, 1), byDate);
        } else {
            const Names shown = Column(w, def.list, c.column);
            EXPECT_EQ(shown.size(), std::size(kSermons));
            EXPECT_EQ(shown, SortedBy(shown));
        }
    }
    CloseBrowse(w, def);
}

// Column widths the user set come back when the window opens again, from
// the window's section of the INI file.
TEST_F(BrowseProcedures, ColumnWidthsSurviveClosingAndReopening) {
    StoreSermons(kSermons, std::size(kSermons));
    const BrowseWindowDef& def = BrowsesermonWindow();
    TesWindow w = Start(def, kRequestNone);
    ASSERT_NE(w, 0);
    QHeaderView* header = t::list(w, def.list)->view()->horizontalHeader();
    const int declared = header->sectionSize(0);
    // One column is widened and another narrowed, so restoring only the first width, or applying
    // one change to all columns, would be noticed.
    header->resizeSection(0, declared + 60);
    header->resizeSection(3, declared / 2);
    // Read back from the header, which may limit a requested size, so the comparison uses the
    // widths it really took.
    const int title = header->sectionSize(0), theme = header->sectionSize(3);
    CloseBrowse(w, def);
    // CloseBrowse has waited for the procedure to return, so whatever the browse saves on closing
    // is in the file by now.
    EXPECT_FALSE(tsrun::GetIni(def.iniSection, "ListColumns", "", kIniFile).empty());

    w = Start(def, kRequestNone);
    ASSERT_NE(w, 0);
    // Fetched again because the old header went away with the first window.
    header = t::list(w, def.list)->view()->horizontalHeader();
    // Leaves two pixels of room for rounding between the stored widths and the header's pixels.
    EXPECT_NEAR(header->sectionSize(0), title, 2);
    EXPECT_NEAR(header->sectionSize(3), theme, 2);
    // Shows that the reopened window does not simply have its declared width again.
    EXPECT_NE(header->sectionSize(0), declared);
    CloseBrowse(w, def);
}

}  // namespace
}  // namespace sarnovax
