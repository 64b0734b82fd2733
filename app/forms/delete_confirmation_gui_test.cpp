// The delete of a record whose children go with it, in real data files: the
// confirmation says how many records go, counted when it is asked (a record
// another station added meanwhile included), and counting changes nothing;
// a record without such children keeps the plain confirmation.
#include "data/catalogue_tables.h"
#include "data/table_service.h"
#include "common/process_state.h"
#include "forms/simple_forms.h"
#include "shell/zvl_program.h"

#include "window_test_support.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

void Put(char* field, size_t width, const std::string& text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// The browse's Delete: the chosen record in the buffer, then the form.
struct DeleteRun {
    TableId table;
    std::string value;
    void (*form)();
    std::atomic<int> response{-1};
};
void RunDelete(void* arg) {
    auto* run = static_cast<DeleteRun*>(arg);
    const CatalogueTable& table = Table(run->table);
    AcquireTable(run->table);
    ClearRecord(run->table);
    Put(static_cast<char*>(table.record), table.fields[0].size, run->value);
    if (Tes_FILE_GETkey(table.declaration, table.keys[0]) != 0) ADD_FAILURE() << "no " << run->value;
    CallRequest = kRequestDelete;
    run->form();
    const int response = CallResponse;
    ReleaseTable(run->table);
    run->response = response;
}

// Records of a table whose field at offset holds value (exactly).
int Holding(TableId id, uint32_t offset, uint32_t width, const std::string& value) {
    const CatalogueTable& table = Table(id);
    AcquireTable(id);
    Tes_FILE_SETfile(table.declaration);
    std::string padded = value;
    padded.resize(width, ' ');
    int n = 0;
    while (Tes_FILE_NEXT(table.declaration) == 0)
        n += std::memcmp(static_cast<char*>(table.record) + offset, padded.data(), width) == 0;
    ReleaseTable(id);
    return n;
}

class DeleteConfirmationGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("sarnovax-delete-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        // The deletes run as transactions: a control file of this test's
        // own, so that tests running beside it do not wait for each other.
        setenv("ZVL_TCF", (dir_ / "zarvelin.tcf").c_str(), 1);
    }
    void TearDown() override {
        EXPECT_TRUE(t::closeEverything());
        fs::current_path(old_);
        unsetenv("ZVL_TCF");
        fs::remove_all(dir_);
    }
    // A record of texts: (offset, width, text) each.
    struct Text {
        uint32_t offset, width;
        std::string text;
    };
    void Add(TableId id, const std::vector<Text>& fields) {
        AcquireTable(id);
        ClearRecord(id);
        for (const Text& f : fields) Put(static_cast<char*>(Table(id).record) + f.offset, f.width, f.text);
        ASSERT_EQ(Tes_FILE_ADDf(Table(id).declaration), 0) << Tes_ERROR();
        ReleaseTable(id);
    }
    // Starts the delete and waits for its confirmation.
    bool StartDelete(DeleteRun& run) {
        run.response = -1;
        if (Tes_START(RunDelete, &run, 25000) != 0) return false;
        return t::waitUntil([] { return t::openMessageBox() != nullptr; }, 10000);
    }
    bool Answer(DeleteRun& run, int button) {
        // The tables are read here only once the procedure has ended.
        if (!t::pressMessageBoxButton(button)) return false;
        const bool ended = t::waitUntil([&] { return run.response >= 0 && t::liveProcedures() == 0; }, 10000);
        EXPECT_TRUE(ended) << "still open: " << t::messageBoxText().toStdString();
        return ended;
    }
    fs::path old_, dir_;
};

constexpr uint32_t kBook = offsetof(VerseRecord, book);
constexpr uint32_t kUsedBook = offsetof(UsedBooksRecord, book);

TEST_F(DeleteConfirmationGui, ABookSaysHowManyReferencesGoWithItCountedWhenAsked) {
    // A new catalogue holds the books of the New Testament, Romans and Mark among them.
    for (int i = 1; i <= 12; ++i) Add(TableId::VerseNewTest, {{0, 50, "Sermon " + std::to_string(i)}, {kBook, 25, "Romans"}});
    Add(TableId::VerseNewTest, {{0, 50, "Shouted"}, {kBook, 25, "ROMANS"}});  // another book to the rule
    Add(TableId::VerseNewTest, {{0, 50, "On Mark"}, {kBook, 25, "Mark"}});

    // Another station adds a reference to Romans after this one read its lists.
    const fs::path csv = dir_ / "late.csv";
    std::ofstream(csv) << "VNT:TITLE,VNT:BOOK\r\nLate sermon,Romans\r\n";
    ToolRun other = RunZvlTool({"import", (dir_ / "vnt.dat").string(), csv.string()});
    ASSERT_EQ(other.status, 0) << other.out << other.err;

    DeleteRun run{TableId::NewTest, "Romans", &EditNewTest};
    ASSERT_TRUE(StartDelete(run));
    EXPECT_EQ(t::messageBoxText().toStdString(),
              "You've selected to delete \"Romans\" and its 13 scripture references.  Press OK to confirm deletion "
              "of these records.");
    ASSERT_TRUE(Answer(run, TES_BUTTON_CANCEL));
    EXPECT_EQ(run.response, kResponseCancelled);
    EXPECT_EQ(Holding(TableId::VerseNewTest, kBook, 25, "Romans"), 13) << "counting deleted nothing";
    EXPECT_EQ(Holding(TableId::NewTest, 0, 25, "Romans"), 1);

    ASSERT_TRUE(StartDelete(run));
    ASSERT_TRUE(Answer(run, TES_BUTTON_OK));
    EXPECT_EQ(run.response, kResponseCompleted);
    EXPECT_EQ(Holding(TableId::NewTest, 0, 25, "Romans"), 0);
    EXPECT_EQ(Holding(TableId::VerseNewTest, kBook, 25, "Romans"), 0) << "the counted references went with it";
    EXPECT_EQ(Holding(TableId::VerseNewTest, kBook, 25, "ROMANS"), 1);
    EXPECT_EQ(Holding(TableId::VerseNewTest, kBook, 25, "Mark"), 1);
}

// A resource names its uses in sermons; one, singular; a record whose
// deletion takes nothing with it keeps the plain confirmation.
TEST_F(DeleteConfirmationGui, AResourceNamesItsUsesAndAChildlessRecordThePlainConfirmation) {
    Add(TableId::MiscBook, {{0, 50, "Systematic Theology"}});
    Add(TableId::MiscBook, {{0, 50, "Unused Commentary"}});
    Add(TableId::UsedBooks, {{0, 50, "Grace"}, {kUsedBook, 40, "Systematic Theology"}});

    DeleteRun run{TableId::MiscBook, "Systematic Theology", &UpdateMiscBook};
    ASSERT_TRUE(StartDelete(run));
    EXPECT_EQ(t::messageBoxText().toStdString(),
              "You've selected to delete \"Systematic Theology\" and its 1 use in a sermon.  Press OK to confirm "
              "deletion of these records.");
    ASSERT_TRUE(Answer(run, TES_BUTTON_OK));
    EXPECT_EQ(Holding(TableId::UsedBooks, kUsedBook, 40, "Systematic Theology"), 0);

    DeleteRun plain{TableId::MiscBook, "Unused Commentary", &UpdateMiscBook};
    ASSERT_TRUE(StartDelete(plain));
    EXPECT_EQ(t::messageBoxText().toStdString(),
              "You've selected to delete the highlighted record.  Press OK to confirm deletion of this record.");
    ASSERT_TRUE(Answer(plain, TES_BUTTON_OK));
    EXPECT_EQ(Holding(TableId::MiscBook, 0, 50, "Unused Commentary"), 0);
}

}  // namespace
}  // namespace sarnovax
