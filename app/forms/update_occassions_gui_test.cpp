// UpdateOccassions in its real window over the tables kept in memory: an
// insert typed and saved with OK, a duplicate refused with its message box
// while the form stays open, and Cancel leaving the table alone.
#include "forms/simple_forms.h"

#include "data/memory_tables_test.h"
#include "shell/process_state.h"
#include "test_hooks.h"
#include "tsrun_window.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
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

class UpdateOccassionsGui : public ::testing::Test {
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

    TesWindow StartInsert() {
        response = -1;
        Tes_START(&InsertCaller, nullptr, 25000);
        if (!t::waitForWindow(kWindowName)) return 0;
        const TesWindow w = t::findWindow(kWindowName);
        t::waitForIdle(w);
        return w;
    }

    memtables::Tables tables;
};

TEST_F(UpdateOccassionsGui, AnInsertIsSavedAndADuplicateKeepsTheFormOpen) {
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

}  // namespace
}  // namespace sarnovax
