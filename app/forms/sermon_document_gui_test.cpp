// The sermon's document in the sermon form (offscreen): "Open" asks the
// desktop for the document's URL (QDesktopServices, its "file" handler
// replaced here), "..." stores a chosen file relative to the documents
// folder, a name longer than the field is refused, a missing file is said.
#include "data/sermon_document.h"

#include "data/standard_messages.h"
#include "data/table_service.h"
#include "forms/simple_forms.h"
#include "shell/data_folder.h"
#include "shell/main_frame.h"
#include "common/process_state.h"

#include "window_test_support.h"
#include "tsrun_file_statements.h"
#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace t = tsrun::test;
namespace fs = std::filesystem;

// Drives the file name controls of the sermon form in an offscreen window, over real data files in
// a scratch folder. SetUp stores one sermon with a document name; OpenForm then starts
// ChangeCaller as a procedure of its own, which reads that sermon and stays inside Updatesermon
// while the test clicks, types and waits for the effect. UrlCatcher takes the desktop's place:
// QDesktopServices calls its open slot by name, which is why it needs Q_OBJECT, and the URLs pile
// up in asked for the test to compare.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> asked;
public slots:
    void open(const QUrl& url) { asked.push_back(url); }
};

namespace sarnovax {
namespace {

const char* const kSermonWindow = "UPDATESERMON$QUICKWINDOW";
enum : int32_t { kFileName = 11, kChooseFile = 39, kOpenFile = 40 };

std::atomic<int> response{-1};
// Runs as a started procedure and does what a browse list does before a change: fills the key,
// reads the record, then calls the form with the request set. The table stays acquired until the
// form has returned. If the read fails no window appears, and OpenForm's wait reports it.
void ChangeCaller(void*) {
    AcquireTable(TableId::Sermon);
    // The title is a fixed-width text without a terminator, so it is blanked first; leftovers
    // behind "Grace" would make a different key.
    std::memset(sermonRecord.title, ' ', sizeof sermonRecord.title);
    std::memcpy(sermonRecord.title, "Grace", 5);
    if (Tes_FILE_GETkey(&sermonFile, &serKeyTitle) == 0) {
        CallRequest = kRequestChange;
        Updatesermon();
    }
    ReleaseTable(TableId::Sermon);
    response = CallResponse;
}

class SermonDocumentGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        home_ = fs::current_path();
        // The process id keeps test runs going on at the same time out of each other's folders.
        dir_ = fs::temp_directory_path() / ("sarnovax-document-gui-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "docs" / "notes");
        std::ofstream(dir_ / "docs" / "notes" / "predigt 1.odt") << "x";
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        setenv("ZVL_TCF", (dir_ / "zarvelin.tcf").c_str(), 1);
        RememberDocumentsFolder(kIniFile, (dir_ / "docs").string());
        ASSERT_EQ(EnterDataFolder((dir_ / "data").string()), "");
        RegisterUpdateForms();
        AcquireTable(TableId::Sermon);
        ClearRecord(TableId::Sermon);
        std::memcpy(sermonRecord.title, "Grace", 5);
        // The 19 characters of the name without a terminator; the rest of the field stays as
        // ClearRecord left it.
        std::memcpy(sermonRecord.fileName, "notes/predigt 1.odt", 19);
        ASSERT_EQ(Tes_FILE_ADDf(&sermonFile), 0) << Tes_ERROR();
        ReleaseTable(TableId::Sermon);
        QDesktopServices::setUrlHandler("file", &catcher_, "open");
    }
    void TearDown() override {
        // The handler points at catcher_, a member of this fixture, so it is removed before the
        // fixture is destroyed.
        QDesktopServices::unsetUrlHandler("file");
        // Windows are closed first, since a form still open would be working on files in the
        // folder removed below.
        EXPECT_TRUE(t::closeEverything());
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    TesWindow OpenForm() {
        response = -1;
        EXPECT_EQ(Tes_START(ChangeCaller, nullptr, 50000), 0);
        EXPECT_TRUE(t::waitForWindow(kSermonWindow));
        TesWindow w = t::findWindow(kSermonWindow);
        // Waits until the form has settled, so that the tests don't read or click controls still
        // being filled.
        EXPECT_TRUE(t::waitForIdle(w));
        return w;
    }
    UrlCatcher catcher_;
    fs::path home_, dir_;
};

TEST_F(SermonDocumentGui, OpenAsksTheDesktopForTheDocumentInTheDocumentsFolder) {
    TesWindow w = OpenForm();
    // Ties the control number to the button's label, so a renumbered form fails here and not in a
    // puzzling way later.
    EXPECT_EQ(t::fieldWithText(w, "Open"), kOpenFile);
    EXPECT_EQ(t::property(w, kChooseFile, TES_PROP_TEXT), "...");
    t::click(w, kOpenFile);
    ASSERT_TRUE(t::waitUntil([&] { return !catcher_.asked.empty(); }));
    // The stored name is relative, so the URL must have the documents folder put in front; the
    // blank inside the name has to survive.
    EXPECT_EQ(catcher_.asked.front(),
              QUrl::fromLocalFile(QString::fromStdString((dir_ / "docs" / "notes" / "predigt 1.odt").string())));
    EXPECT_EQ(t::openMessageBox(), nullptr);

    // A name whose file is not there: said, and the desktop is not asked.
    t::typeInto(w, kFileName, "gone.odt");
    t::click(w, kOpenFile);
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    EXPECT_TRUE(t::messageBoxText().contains("gone.odt does not exist")) << t::messageBoxText().toStdString();
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    // Still the one URL from the first click.
    EXPECT_EQ(catcher_.asked.size(), 1);
}

TEST_F(SermonDocumentGui, ChooserKeepsNamesRelativeAndRefusesOnesLongerThanTheField) {
    TesWindow w = OpenForm();
    t::click(w, kChooseFile);
    ASSERT_TRUE(t::chooseFile(QString::fromStdString((dir_ / "docs" / "notes" / "predigt 1.odt").string())));
    ASSERT_TRUE(t::waitUntil([&] { return t::value(w, kFileName).trimmed() == "notes/predigt 1.odt"; }))
        << t::value(w, kFileName).toStdString();

    // Lies beside docs, not below it, so the full path is expected in the field. The file is never
    // created; choosing a name does not need it.
    const std::string outside = (dir_ / "elsewhere" / "sermon.pdf").string();
    t::click(w, kChooseFile);
    ASSERT_TRUE(t::chooseFile(QString::fromStdString(outside)));
    ASSERT_TRUE(t::waitUntil([&] { return t::value(w, kFileName).trimmed() == QString::fromStdString(outside); }));

    // Each round adds 26 characters to the first 4: with a field of 250, nine rounds give 238 and
    // the tenth 264, and the file name brings it to 275.
    std::string tooLong = "/srv";
    while (tooLong.size() <= kFileNameSize) tooLong += "/a-folder-with-a-long-name";
    tooLong += "/sermon.pdf";
    t::click(w, kChooseFile);
    ASSERT_TRUE(t::chooseFile(QString::fromStdString(tooLong)));
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    EXPECT_TRUE(t::messageBoxText().contains("the File Name field holds 250")) << t::messageBoxText().toStdString();
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    EXPECT_EQ(t::value(w, kFileName).trimmed(), QString::fromStdString(outside)) << "not cut, not taken";
}

}  // namespace
}  // namespace sarnovax

#include "sermon_document_gui_test.moc"
