// The multi-line text control: a bound memo shown as lines, an edit stored
// back with CR LF line breaks when the control is left, Enter starting a new
// line instead of pressing the default button, the character limit, and the
// validation pass storing what the control shows.
#include "window_test_support.h"
#include "tsrun_window.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace t = tsrun::test;

namespace {

enum { TEXT = 1, ENTRY, OK_BUTTON };
constexpr size_t kMemoSize = 20;

const TesControlDecl kControls[] = {
    {TES_CTL_TEXT, TEXT, 0, 4, 4, 120, 40, nullptr, "20", "Comment text", 0, 0},
    {TES_CTL_ENTRY, ENTRY, 0, 4, 50, 60, 0, nullptr, "@s10", nullptr, 0, 0},
    {TES_CTL_BUTTON, OK_BUTTON, 0, 80, 50, 40, 14, "OK", nullptr, nullptr, 0, TES_CF_DEFAULT},
};

struct Memo {
    std::mutex mutex;
    std::string stored;           // the bound buffer after each event
    int okPresses = 0;
    std::atomic<int> completed{0};
    std::string initial;
};
Memo* memo = nullptr;

void memoProcedure(void*) {
    Memo& m = *memo;
    char buffer[kMemoSize];
    char entry[10];
    std::memset(buffer, ' ', sizeof buffer);
    std::memset(entry, ' ', sizeof entry);
    std::memcpy(buffer, m.initial.data(), std::min(m.initial.size(), sizeof buffer));
    TesWindowDecl d{};
    d.name = "MEMO$WINDOW";
    d.title = "Memo";
    d.kind = TES_WK_DIALOG;
    d.width = 130;
    d.height = 70;
    d.controls = kControls;
    d.controlCount = sizeof kControls / sizeof kControls[0];
    const TesWindow w = Tes_OPENwindow(&d);
    Tes_BindString(w, TEXT, buffer, sizeof buffer);
    Tes_BindString(w, ENTRY, entry, sizeof entry);
    while (Tes_NextEvent(w)) {
        switch (Tes_EVENT()) {
        case TES_EV_OPENWINDOW: Tes_DISPLAY(w, 0); break;
        case TES_EV_ACCEPTED:
            if (Tes_FIELD() == OK_BUTTON) {
                std::lock_guard<std::mutex> g(m.mutex);
                ++m.okPresses;
                Tes_ValidateAll(w);
            }
            break;
        case TES_EV_COMPLETED: ++m.completed; break;
        default: break;
        }
        std::lock_guard<std::mutex> g(m.mutex);
        m.stored.assign(buffer, sizeof buffer);
    }
    Tes_CLOSEwindow(w);
}

class TextControlGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void TearDown() override {
        EXPECT_TRUE(t::closeEverything());
        memo = nullptr;
    }
    TesWindow Open(const std::string& initial) {
        memo_.initial = initial;
        memo = &memo_;
        if (Tes_START(memoProcedure, nullptr, 25000) != 0 || !t::waitForWindow("MEMO$WINDOW")) return 0;
        const TesWindow w = t::findWindow("MEMO$WINDOW");
        t::waitForIdle(w);
        return w;
    }
    std::string Stored() {
        std::lock_guard<std::mutex> g(memo_.mutex);
        return memo_.stored;
    }
    Memo memo_;
};

TEST_F(TextControlGui, ShowsTheMemoAsLinesAndStoresEditsWithCrLf) {
    const TesWindow w = Open("first\r\nsecond");
    ASSERT_NE(w, 0);
    auto* edit = qobject_cast<QPlainTextEdit*>(t::control(w, TEXT));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), "first\nsecond");
    EXPECT_EQ(t::value(w, TEXT), "first\r\nsecond");

    // Enter inside the text is a new line, not the default button.
    t::topWidget(w)->activateWindow();
    ASSERT_TRUE(t::waitUntil([&] { return t::topWidget(w)->isActiveWindow(); }));
    edit->setFocus();
    ASSERT_TRUE(t::waitUntil([&] { return edit->hasFocus(); }));
    edit->moveCursor(QTextCursor::End);
    t::key(edit, Qt::Key_Return);
    edit->insertPlainText("x");
    EXPECT_EQ(edit->toPlainText(), "first\nsecond\nx");
    t::typeInto(w, ENTRY, "leave");  // the text loses the focus: its edit is reported
    ASSERT_TRUE(t::waitUntil([&] { return Stored().substr(0, 16) == "first\r\nsecond\r\nx"; }))
        << Stored();
    EXPECT_EQ(Stored(), std::string("first\r\nsecond\r\nx    "));
    std::lock_guard<std::mutex> g(memo_.mutex);
    EXPECT_EQ(memo_.okPresses, 0);
}

TEST_F(TextControlGui, TakesNoMoreThanItsLimitAndTheValidationPassStoresIt) {
    const TesWindow w = Open("");
    ASSERT_NE(w, 0);
    auto* edit = qobject_cast<QPlainTextEdit*>(t::control(w, TEXT));
    ASSERT_NE(edit, nullptr);
    // 19 characters and a line break (two in the value) exceed 20: the text
    // is cut from its end until it fits.
    edit->setPlainText("abcdefghij\nklmnopqrs");
    EXPECT_EQ(edit->toPlainText(), "abcdefghij\nklmnopqr");
    EXPECT_EQ(t::value(w, TEXT).size(), 20);

    t::click(w, OK_BUTTON);
    ASSERT_TRUE(t::waitUntil([&] { return memo_.completed.load() == 1; }));
    EXPECT_EQ(Stored(), "abcdefghij\r\nklmnopqr");
}

}  // namespace
