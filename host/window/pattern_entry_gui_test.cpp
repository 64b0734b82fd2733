// Entries with a pattern picture ("(###)###-####"): the user types only the
// digits, the fixed characters stay in place, and the bound field receives
// the edited form; a cleared entry stores blanks.
#include "window_test_support.h"
#include "tsrun_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace t = tsrun::test;

namespace {

// Runs a real window on a procedure thread and drives its two pattern entries with made-up key
// events. The procedure binds local buffers to the entries and copies both into Shared, under the
// mutex, at each accepted event; the test reads the stored values from those copies. The shared
// pointer must be set before Tes_START and stay set until the window has closed.
enum { PHONE = 1, ISBN };
// Both patterns show 13 characters, the size of the buffers bound to them.
const TesControlDecl kControls[] = {
    {TES_CTL_ENTRY, PHONE, 0, 10, 10, 80, 0, nullptr, "@P(###)###-####P", nullptr, 0, 0},
    {TES_CTL_ENTRY, ISBN, 0, 10, 30, 80, 0, nullptr, "@P#-####-####-#P", nullptr, 0, 0},
};

struct Shared {
    std::mutex mutex;
    std::string phone, isbn;  // the bound fields after the last accepted entry
    int accepted = 0;
};
Shared* shared = nullptr;

void procedure(void*) {
    // The 13 characters fill each buffer completely, with no closing zero, so the length is passed
    // along wherever they are used.
    char phone[13], isbn[13];
    std::memset(phone, ' ', sizeof phone);
    std::memcpy(isbn, "0-3340-2800-0", sizeof isbn);
    TesWindowDecl d{};
    d.name = "PATTERN$WINDOW";
    d.title = "Patterns";
    d.kind = TES_WK_DIALOG;
    d.width = 120;
    d.height = 50;
    d.controls = kControls;
    d.controlCount = 2;
    TesWindow w = Tes_OPENwindow(&d);
    Tes_BindString(w, PHONE, phone, sizeof phone);
    Tes_BindString(w, ISBN, isbn, sizeof isbn);
    while (Tes_NextEvent(w)) {
        if (Tes_EVENT() == TES_EV_OPENWINDOW) Tes_DISPLAY(w, 0);
        if (Tes_EVENT() != TES_EV_ACCEPTED) continue;
        // Both fields are copied whichever entry was accepted, so the count does not tell which
        // one it was.
        std::lock_guard<std::mutex> g(shared->mutex);
        shared->phone.assign(phone, sizeof phone);
        shared->isbn.assign(isbn, sizeof isbn);
        ++shared->accepted;
    }
    Tes_CLOSEwindow(w);
}

// Takes the characters 0 to 9 only, as the key code is worked out from the distance to '0': '5'
// gives Key_0 + 5. sendEvent delivers at once, so the text can be checked right after.
void typeKeys(QWidget* target, const QString& keys) {
    for (QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

TEST(PatternEntry, TypedDigitsFillThePatternAndReachTheField) {
    t::startGui();
    Shared s;
    shared = &s;
    ASSERT_EQ(Tes_START(procedure, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("PATTERN$WINDOW"));
    TesWindow w = t::findWindow("PATTERN$WINDOW");
    ASSERT_TRUE(t::waitForIdle(w));
    auto* phone = qobject_cast<QLineEdit*>(t::control(w, PHONE));
    auto* isbn = qobject_cast<QLineEdit*>(t::control(w, ISBN));
    ASSERT_NE(phone, nullptr);
    ASSERT_NE(isbn, nullptr);
    EXPECT_EQ(isbn->text(), "0-3340-2800-0") << "a stored value shows in its pattern";

    phone->setFocus();
    // Puts the cursor at the start without selecting, so the ten digits fill the ten # places from
    // the left.
    phone->home(false);
    typeKeys(phone, "5035550143");
    EXPECT_EQ(phone->text(), "(503)555-0143") << "digits go to the # places, the fixed characters stay";
    // Typing alone does not end an entry; this signal stands in for Return or a change of focus.
    emit phone->editingFinished();
    // The procedure handles the acceptance on its own thread, so the test has to poll for the
    // result.
    ASSERT_TRUE(t::waitUntil([&] {
        std::lock_guard<std::mutex> g(s.mutex);
        return s.accepted >= 1;
    }));
    {
        std::lock_guard<std::mutex> g(s.mutex);
        EXPECT_EQ(s.phone, "(503)555-0143");
    }

    isbn->setFocus();
    isbn->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(isbn, &del);
    emit isbn->editingFinished();
    // The phone entry losing the focus may be accepted once more first, so
    // the wait is for the ISBN's own acceptance, not for a count.
    t::waitUntil([&] {
        std::lock_guard<std::mutex> g(s.mutex);
        return s.isbn == std::string(13, ' ');
    });
    {
        std::lock_guard<std::mutex> g(s.mutex);
        EXPECT_EQ(s.isbn, std::string(13, ' ')) << "an emptied pattern entry stores blanks";
    }
    EXPECT_TRUE(t::closeEverything());
    // Cleared only after closing, since the procedure uses the pointer while its window is open.
    shared = nullptr;
}

}  // namespace
