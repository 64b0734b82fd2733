// The sermon form in its real window over real data files (the ZARVELIN
// driver in a scratch directory): a sermon opened for change shows its
// children in the four lists; a comment inserted through the Comments list
// is stored at once under the sermon's title; a changed title is carried
// into every child when the sermon is saved; and a sermon that another
// station (a forked process) changed after the form read it is refused with
// the changed-by-another-station message.
#include "forms/simple_forms.h"

#include "data/catalogue_tables.h"
#include "data/standard_messages.h"
#include "data/table_service.h"
#include "forms/record_fields.h"
#include "list_control.h"
#include "common/process_state.h"
#include "window_test_support.h"
#include "tsrun_file_statements.h"
#include "tsrun_picture.h"
#include "tsrun_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabBar>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

constexpr const char* kSermonWindow = "UPDATESERMON$QUICKWINDOW";
constexpr const char* kCommentsWindow = "UPDATECOMMENTS$QUICKWINDOW";
// Controls of the sermon form and of the comment form.
enum : int {
    kTitle = 4, kDate = 6, kTheme = 13, kCommentsList = 17, kCommentsInsert = 18, kCommentsDelete = 20,
    kResourcesList = 22, kOldTestList = 27, kNewTestList = 32, kOk = 36, kCancel = 37
};
enum : int { kCommentDate = 4, kCommentTitle = 6, kCommentText = 9, kCommentOk = 10 };

using Texts = std::vector<std::string>;

void Put(char* field, size_t width, const std::string& value) {
    std::memset(field, ' ', width);
    std::memcpy(field, value.data(), std::min(width, value.size()));
}
std::string Trim(const char* field, size_t width) {
    std::string s(field, width);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}
ZvlDeclaration* File(TableId id) { return Table(id).declaration; }

void AddSermon(const std::string& title, const std::string& theme) {
    ClearRecord(TableId::Sermon);
    Put(sermonRecord.title, sizeof sermonRecord.title, title);
    Put(sermonRecord.theme, sizeof sermonRecord.theme, theme);
    ASSERT_EQ(Tes_FILE_ADDf(File(TableId::Sermon)), 0) << Tes_ERROR();
}
void AddComment(const std::string& title, int32_t day, const std::string& text) {
    ClearRecord(TableId::Comments);
    Put(commentsRecord.title, sizeof commentsRecord.title, title);
    std::memcpy(&commentsRecord.date, &day, sizeof day);
    ASSERT_NE(comComments.buffer, nullptr);
    Put(comComments.buffer, kCommentsMemoSize, text);
    ASSERT_EQ(Tes_FILE_ADDf(File(TableId::Comments)), 0) << Tes_ERROR();
}
void AddChild(TableId id, const std::string& title, const std::string& book) {
    ClearRecord(id);
    if (id == TableId::UsedBooks) {
        Put(usedBooksRecord.title, sizeof usedBooksRecord.title, title);
        Put(usedBooksRecord.book, sizeof usedBooksRecord.book, book);
    } else {
        VerseRecord& r = id == TableId::VerseOldTest ? verseOldTestRecord : verseNewTestRecord;
        Put(r.title, sizeof r.title, title);
        Put(r.book, sizeof r.book, book);
    }
    ASSERT_EQ(Tes_FILE_ADDf(File(id)), 0) << Tes_ERROR();
}

// Every record of a table in the order of a key: the named text field, and
// for comments the memo after a "|".
Texts ReadAll(TableId id, ZvlKeyBlock* key, const char* field) {
    AcquireTable(id);
    const std::optional<RecordField> f = FindRecordField(field);
    Texts out;
    Tes_FILE_SETkey(File(id), key);
    while (Tes_FILE_NEXT(File(id)) == 0) {
        std::string text = Trim(f->data, f->layout->size);
        if (id == TableId::Comments) text += "|" + Trim(comComments.buffer, kCommentsMemoSize);
        out.push_back(text);
    }
    Tes_clearerror();
    ReleaseTable(id);
    return out;
}

std::atomic<int> response{-1};

// Browsesermon's "View/Change": the sermon re-read under the change watch,
// then the form with request 2.
std::string changeTitle;
void ChangeCaller(void*) {
    AcquireTable(TableId::Sermon);
    Put(sermonRecord.title, sizeof sermonRecord.title, changeTitle);
    Tes_FILE_WATCH(File(TableId::Sermon));
    int32_t answer = -2;
    if (Tes_FILE_GETkey(File(TableId::Sermon), &serKeyTitle) == 0) {
        CallRequest = kRequestChange;
        Updatesermon();
        answer = CallResponse;
    }
    ReleaseTable(TableId::Sermon);
    response = answer;  // last: the test reads the files once it is set
}

// Browsesermon's "Insert": a cleared buffer and request 1.
void InsertCaller(void*) {
    AcquireTable(TableId::Sermon);
    ClearRecord(TableId::Sermon);
    CallRequest = kRequestInsert;
    Updatesermon();
    const int32_t answer = CallResponse;
    ReleaseTable(TableId::Sermon);
    response = answer;
}

// Another program: forked before this process opens a data file (a forked
// child shares its parent's open files and their locks), it waits for the
// word to change the sermon's theme and answers with the PUT's code.
class Station {
public:
    Station(const std::string& title, const std::string& theme) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(down[1]);
            close(up[0]);
            Run(down[0], up[1], title, theme);
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        in_ = up[0];
        out_ = down[1];
    }
    ~Station() {
        if (pid_ <= 0) return;
        close(out_);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(in_);
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Tells the station to change the sermon; its PUT's code, -1 no answer.
    int32_t Change() {
        int32_t go = 1, code = -1;
        if (write(out_, &go, sizeof go) != sizeof go) return -1;
        pollfd p{in_, POLLIN, 0};
        if (poll(&p, 1, 20000) != 1 || read(in_, &code, sizeof code) != sizeof code) return -1;
        return code;
    }

private:
    static int32_t Silent(const StandardMessage&) { return TES_BUTTON_CANCEL; }
    static void NoHalt(const char*) { _exit(3); }
    static void Run(int in, int out, const std::string& title, const std::string& theme) {
        static const MessageSeam seam = {&Silent, &NoHalt};
        SetMessageSeam(&seam);  // no window in this process
        int32_t go = 0;
        if (read(in, &go, sizeof go) != sizeof go) return;
        AcquireTable(TableId::Sermon);
        Put(sermonRecord.title, sizeof sermonRecord.title, title);
        int32_t code = Tes_FILE_GETkey(File(TableId::Sermon), &serKeyTitle);
        if (code == 0) {
            Put(sermonRecord.theme, sizeof sermonRecord.theme, theme);
            code = Tes_FILE_PUTf(File(TableId::Sermon));
        }
        ReleaseTable(TableId::Sermon);
        if (write(out, &code, sizeof code) != sizeof code) return;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

class SermonFormGui : public ::testing::Test {
protected:
    static fs::path& ConfigDir() {
        static fs::path dir;
        return dir;
    }
    static void SetUpTestSuite() {
        ConfigDir() = fs::temp_directory_path() / ("sarnovax-sermon-gui-" + std::to_string(getpid()));
        fs::create_directories(ConfigDir());
        setenv("SARNOVAX_CONFIG_DIR", ConfigDir().c_str(), 1);
        t::startGui();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(ConfigDir(), ignored);
    }
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = ConfigDir() / "data";
        fs::create_directories(dir_);
        fs::current_path(dir_);
        setenv("ZVL_TCF", (dir_ / "zarvelin.tcf").c_str(), 1);
        RegisterUpdateForms();
    }
    void TearDown() override {
        EXPECT_TRUE(t::closeEverything());
        fs::current_path(home_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The sermon "Grace abounding" with children in all four tables, and
    // "Hope" with a comment of its own. Files are closed afterwards.
    void Seed() {
        for (TableId id : {TableId::Sermon, TableId::Comments, TableId::UsedBooks,
                           TableId::VerseOldTest, TableId::VerseNewTest})
            AcquireTable(id);
        AddSermon("Grace abounding", "Grace");
        AddSermon("Hope", "Hope");
        AddComment("Grace abounding", 80000, "Second thoughts");
        AddComment("Hope", 80001, "Of hope");
        AddComment("GRACE ABOUNDING", 80002, "In capitals");
        AddComment("Grace abounding", 80003, "Third");
        AddChild(TableId::UsedBooks, "Grace abounding", "Institutes");
        AddChild(TableId::VerseOldTest, "Grace abounding", "Isaiah");
        AddChild(TableId::VerseNewTest, "Grace abounding", "Romans");
        for (TableId id : {TableId::VerseNewTest, TableId::VerseOldTest, TableId::UsedBooks,
                           TableId::Comments, TableId::Sermon})
            ReleaseTable(id);
    }

    TesWindow OpenForChange(const std::string& title) {
        response = -1;
        changeTitle = title;
        Tes_START(&ChangeCaller, nullptr, 25000);
        if (!t::waitForWindow(kSermonWindow)) return 0;
        const TesWindow w = t::findWindow(kSermonWindow);
        t::waitForIdle(w);
        return w;
    }
    TesWindow OpenForInsert() {
        response = -1;
        Tes_START(&InsertCaller, nullptr, 25000);
        if (!t::waitForWindow(kSermonWindow)) return 0;
        const TesWindow w = t::findWindow(kSermonWindow);
        return t::waitForIdle(w) ? w : 0;
    }
    static void ChooseTab(TesWindow w, int index) {
        auto* tabs = t::control(w, 1)->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(index);
        ASSERT_TRUE(t::waitForIdle(w));
    }
    static Texts Column(TesWindow w, int field, int column) {  // column from 1
        Texts out;
        tsrun::ListControl* list = t::list(w, field);
        if (list == nullptr) return out;
        for (int r = 1; r <= list->rowCount(); ++r)
            out.push_back(list->cellText(r, column).trimmed().toStdString());
        return out;
    }
    // The caller has left and its thread has ended: the files are free.
    static bool Ended() {
        return t::waitUntil([] { return response.load() != -1 && t::liveProcedures() == 0; });
    }
    static bool WaitForBox(const QString& title) {
        return t::waitUntil([&] {
            auto* box = qobject_cast<QMessageBox*>(t::openMessageBox());
            return box != nullptr && box->windowTitle() == title;
        });
    }

    fs::path home_, dir_;
};

TEST_F(SermonFormGui, ShowsTheChildrenAndStoresAnInsertedCommentAtOnce) {
    Seed();
    TesWindow w = OpenForChange("Grace abounding");
    ASSERT_NE(w, 0);
    EXPECT_EQ(t::property(w, 0, TES_PROP_TEXT), "Record Will Be Changed");
    EXPECT_EQ(t::value(w, kTitle).trimmed(), "Grace abounding");
    // In key order; the comment in capitals belongs to the sermon too.
    EXPECT_EQ(Column(w, kCommentsList, 2), (Texts{"Second thoughts", "In capitals", "Third"}));
    EXPECT_EQ(Column(w, kResourcesList, 1), (Texts{"Institutes"}));
    EXPECT_EQ(Column(w, kOldTestList, 1), (Texts{"Isaiah"}));
    EXPECT_EQ(Column(w, kNewTestList, 1), (Texts{"Romans"}));

    // Insert on the Comments tab: the comment form opens for a new comment
    // of this sermon; its date is today's once selected.
    ChooseTab(w, 1);
    t::click(w, kCommentsInsert);
    ASSERT_TRUE(t::waitForWindow(kCommentsWindow));
    const TesWindow c = t::findWindow(kCommentsWindow);
    ASSERT_TRUE(t::waitForIdle(c));
    EXPECT_EQ(t::property(c, 0, TES_PROP_TEXT), "Adding a Comments Record");
    EXPECT_EQ(t::value(c, kCommentTitle).trimmed(), "Grace abounding");
    t::post(c, TES_EV_SELECTED, kCommentDate);
    ASSERT_TRUE(t::waitForIdle(c));
    EXPECT_FALSE(t::value(c, kCommentDate).trimmed().isEmpty());
    t::typeInto(c, kCommentText, "A new thought\r\non two lines");
    t::click(c, kCommentOk);
    ASSERT_TRUE(t::waitUntil([] { return t::findWindow(kCommentsWindow) == 0; }));
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(Column(w, kCommentsList, 2).size(), 4u);
    EXPECT_EQ(t::list(w, kCommentsList)->selectedRow(), 1) << "the sermon's first comment";

    // Closed by its frame after a completed child insert, the form reports
    // that something changed; the comment was stored without the sermon's OK.
    t::closeByUser(w);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(response.load(), kResponseCompleted);
    const Texts comments = ReadAll(TableId::Comments, &comKeyTitle, "COM:TITLE");
    EXPECT_EQ(comments.size(), 5u);
    EXPECT_NE(std::find(comments.begin(), comments.end(),
                        "Grace abounding|A new thought\r\non two lines"),
              comments.end());
}

TEST_F(SermonFormGui, TheReferenceListsContextMenuSortsThemInBibleOrderAndBack) {
    for (TableId id : {TableId::Sermon, TableId::VerseOldTest}) AcquireTable(id);
    AddSermon("Grace abounding", "Grace");
    for (const char* book : {"Psalms", "Isa.", "Genesis", "1 Kings"}) AddChild(TableId::VerseOldTest, "Grace abounding", book);
    AddChild(TableId::VerseOldTest, "Other", "Exodus");
    for (TableId id : {TableId::VerseOldTest, TableId::Sermon}) ReleaseTable(id);
    TesWindow w = OpenForChange("Grace abounding");
    ASSERT_NE(w, 0);
    ChooseTab(w, 3);
    EXPECT_EQ(Column(w, kOldTestList, 1), (Texts{"Psalms", "Isa.", "Genesis", "1 Kings"}));
    const auto chooseFromMenu = [&](const QString& expected) {
        t::rightClickRow(w, kOldTestList, 1);
        ASSERT_TRUE(t::waitUntil([] { return t::openPopup() != nullptr; }));
        QMenu* menu = t::openPopup();
        ASSERT_EQ(menu->actions().size(), 5);  // Insert, Change, Delete, a line, the order
        EXPECT_EQ(menu->actions()[4]->text(), expected);
        ASSERT_TRUE(t::choosePopupItem(4));
        ASSERT_TRUE(t::waitForIdle(w));
    };
    chooseFromMenu("Sort by &Bible order");
    EXPECT_EQ(Column(w, kOldTestList, 1), (Texts{"Genesis", "1 Kings", "Psalms", "Isa."}));
    chooseFromMenu("Sort as &Entered");
    EXPECT_EQ(Column(w, kOldTestList, 1), (Texts{"Psalms", "Isa.", "Genesis", "1 Kings"}));
    t::click(w, kCancel);
    ASSERT_TRUE(Ended());
}

TEST_F(SermonFormGui, AChildDeletedThroughItsListIsGoneAtOnce) {
    Seed();
    TesWindow w = OpenForChange("Grace abounding");
    ASSERT_NE(w, 0);
    ChooseTab(w, 1);
    t::list(w, kCommentsList)->setSelectedRow(2);
    t::click(w, kCommentsDelete);
    ASSERT_TRUE(WaitForBox("Confirm Delete"));
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    ASSERT_TRUE(t::waitUntil([&] { return Column(w, kCommentsList, 2).size() == 2; }));
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(Column(w, kCommentsList, 2), (Texts{"Second thoughts", "Third"}));

    t::click(w, kCancel);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(ReadAll(TableId::Comments, &comKeyTitle, "COM:TITLE"),
              (Texts{"Grace abounding|Second thoughts", "Grace abounding|Third", "Hope|Of hope"}));
}

TEST_F(SermonFormGui, ChildrenAddedWhileInsertingStayWhenTheSermonIsCancelled) {
    Seed();
    const TesWindow w = OpenForInsert();
    ASSERT_NE(w, 0);
    EXPECT_EQ(t::property(w, 0, TES_PROP_TEXT), "Record Will Be Added");
    // The empty date of a new sermon becomes today's when selected.
    EXPECT_TRUE(t::value(w, kDate).trimmed().isEmpty());
    t::post(w, TES_EV_SELECTED, kDate);
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_FALSE(t::value(w, kDate).trimmed().isEmpty());

    t::typeInto(w, kTitle, "Advent");
    ChooseTab(w, 1);
    EXPECT_EQ(Column(w, kCommentsList, 2), Texts{});
    t::click(w, kCommentsInsert);
    ASSERT_TRUE(t::waitForWindow(kCommentsWindow));
    const TesWindow c = t::findWindow(kCommentsWindow);
    ASSERT_TRUE(t::waitForIdle(c));
    EXPECT_EQ(t::value(c, kCommentTitle).trimmed(), "Advent");
    t::typeInto(c, kCommentText, "Waiting");
    t::click(c, kCommentOk);
    ASSERT_TRUE(t::waitUntil([] { return t::findWindow(kCommentsWindow) == 0; }));
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(Column(w, kCommentsList, 2), Texts{"Waiting"});

    t::click(w, kCancel);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(response.load(), kResponseCancelled);
    EXPECT_EQ(ReadAll(TableId::Sermon, &serKeyTitle, "SER:TITLE"), (Texts{"Grace abounding", "Hope"}));
    const Texts comments = ReadAll(TableId::Comments, &comKeyTitle, "COM:TITLE");
    EXPECT_EQ(comments.front(), "Advent|Waiting");
}

// Entering the empty date fills today's date; a date typed right after
// replaces it instead of being appended to it ("12/19/202602/03/2024").
TEST_F(SermonFormGui, ADateTypedIntoTheEmptyDateReplacesTodaysDate) {
    Seed();
    const TesWindow w = OpenForInsert();
    ASSERT_NE(w, 0);
    t::typeInto(w, kTitle, "Advent");
    auto* date = qobject_cast<QLineEdit*>(t::control(w, kDate));
    ASSERT_NE(date, nullptr);
    t::topWidget(w)->activateWindow();
    date->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(t::waitUntil([&] { return date->hasFocus() && !date->text().trimmed().isEmpty(); }))
        << "entering the empty date shows today's";
    ASSERT_TRUE(t::waitForIdle(w));
    t::typeKeys(date, "02/03/2024");
    EXPECT_EQ(date->text().trimmed(), "02/03/2024");
    t::click(w, kOk);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(response.load(), kResponseCompleted);
    AcquireTable(TableId::Sermon);
    Put(sermonRecord.title, sizeof sermonRecord.title, "Advent");
    ASSERT_EQ(Tes_FILE_GETkey(File(TableId::Sermon), &serKeyTitle), 0) << Tes_ERROR();
    const int32_t stored = sermonRecord.date;
    ReleaseTable(TableId::Sermon);
    EXPECT_EQ(stored, Tes_DateToDay(2024, 2, 3));
}

TEST_F(SermonFormGui, ASavedNewTitleIsCarriedIntoEveryChild) {
    Seed();
    TesWindow w = OpenForChange("Grace abounding");
    ASSERT_NE(w, 0);
    t::typeInto(w, kTitle, "Amazing grace");
    ASSERT_TRUE(t::waitForIdle(w));
    // At the next refresh the lists show the children of the edited title:
    // none yet.
    ChooseTab(w, 1);
    EXPECT_EQ(Column(w, kCommentsList, 2), Texts{});
    t::click(w, kOk);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(response.load(), kResponseCompleted);

    EXPECT_EQ(ReadAll(TableId::Sermon, &serKeyTitle, "SER:TITLE"), (Texts{"Amazing grace", "Hope"}));
    // Children holding the old title exactly are renamed, those after the one
    // in capitals too; that one differs from the old title and keeps it.
    EXPECT_EQ(ReadAll(TableId::Comments, &comKeyTitle, "COM:TITLE"),
              (Texts{"Amazing grace|Second thoughts", "Amazing grace|Third",
                     "GRACE ABOUNDING|In capitals", "Hope|Of hope"}));
    EXPECT_EQ(ReadAll(TableId::UsedBooks, &useKeyTitle, "USE:TITLE"), Texts{"Amazing grace"});
    EXPECT_EQ(ReadAll(TableId::VerseOldTest, &votKeyTitle, "VOT:TITLE"), Texts{"Amazing grace"});
    EXPECT_EQ(ReadAll(TableId::VerseNewTest, &vntKeyTitle, "VNT:TITLE"), Texts{"Amazing grace"});
}

TEST_F(SermonFormGui, AChangeByAnotherStationAfterTheReadIsRefused) {
    Station other("Hope", "Changed elsewhere");
    Seed();
    TesWindow w = OpenForChange("Hope");
    ASSERT_NE(w, 0);
    ASSERT_EQ(other.Change(), 0) << "the other station's write";

    t::typeInto(w, kTheme, "Mine");
    t::click(w, kOk);
    ASSERT_TRUE(WaitForBox("Update Operation Error"));
    EXPECT_EQ(qobject_cast<QMessageBox*>(t::openMessageBox())->text(),
              "This record was changed by another station.");
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    ASSERT_TRUE(WaitForBox("Record Update Error"));
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_NO));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(response.load(), kResponseCancelled);
    EXPECT_EQ(ReadAll(TableId::Sermon, &serKeyTitle, "SER:THEME"), (Texts{"Grace", "Changed elsewhere"}));
}

}  // namespace
}  // namespace sarnovax
