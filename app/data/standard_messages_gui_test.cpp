// ShowWarning in a real message box: caption, text with the calling thread's
// error text, default button and the answer handed back.
#include "standard_messages.h"

#include "window_test_support.h"
#include "tsrun_driver.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>

namespace t = tsrun::test;

namespace sarnovax {
namespace {

// Each test raises its message on a thread begun with Tes_START, because ShowWarning returns only
// once the box is answered. The test body waits for the box to appear, reads its caption, text and
// buttons, and presses one. The pressed button comes back through the atomic answer, which is set
// to -1 before each start so that a value left by an earlier box cannot end the wait too soon.
class StandardMessagesGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void TearDown() override { EXPECT_TRUE(t::closeEverything()); }
};

std::atomic<int> answer{-1};

TEST_F(StandardMessagesGui, AChangeThatFailedAsksWhetherToTryAgain) {
    answer = -1;
    Tes_START([](void*) {
        // Message 16 does not quote the error, so code 5 must leave no trace in the text compared
        // below.
        Tes_seterror(5);
        answer = ShowWarning(16);
    }, nullptr, 25000);
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(t::openMessageBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Record Update Error");
    EXPECT_EQ(box->text(),
              "An error was experienced changing this record.  Do you want to try to save again?");
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    EXPECT_NE(box->button(QMessageBox::Yes), nullptr);
    EXPECT_NE(box->button(QMessageBox::No), nullptr);
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_NO));
    ASSERT_TRUE(t::waitUntil([] { return answer.load() == TES_BUTTON_NO; }));
}

TEST_F(StandardMessagesGui, TheErrorTextIsTheCallingThreadsAndYesRebuildsTheKey) {
    answer = -1;
    Tes_START([](void*) {
        // Set on the thread that calls ShowWarning, because the text quotes that thread's own last
        // file error.
        Tes_seterror(33);
        // The two trailing blanks must be gone from the box, which reads "the OldTest file".
        answer = ShowWarning(35, "OldTest  ");
    }, nullptr, 25000);
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(t::openMessageBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Record Retrieval Error");
    // The wording for code 33 is taken from the runtime; the outer parentheses belong to message
    // 35, the inner "(33)" to the error text.
    EXPECT_EQ(box->text().toStdString(),
              "Error: (" + std::string(Tes_ErrorText(33)) +
                  " (33)) attempting to access a record from the OldTest file.  Returning to "
                  "previous window.");
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    ASSERT_TRUE(t::waitUntil([] { return answer.load() == TES_BUTTON_OK; }));

    // Message 2 answered Yes returns; only No would end the program.
    answer = -1;
    Tes_START([](void*) { answer = ShowWarning(2, "sermon.dat"); }, nullptr, 25000);
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    box = qobject_cast<QMessageBox*>(t::openMessageBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Invalid Key");
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_YES));
    ASSERT_TRUE(t::waitUntil([] { return answer.load() == TES_BUTTON_YES; }));
}

}  // namespace
}  // namespace sarnovax
