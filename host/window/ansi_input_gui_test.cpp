// Characters beyond Windows-1252 are refused where they are typed or
// pasted, with a message that names them; the entry keeps what it had.
#include "ansi_input.h"
#include "window_test_support.h"
#include "text_control.h"
#include "tsrun_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QClipboard>

#include <gtest/gtest.h>

namespace t = tsrun::test;

namespace {

// Checks that text outside Windows-1252 is refused by an entry and by a multi-line text control,
// and that the message names the offending character. A procedure thread opens a dialog with both
// controls and runs its event loop, while the test finds them by these numbers, sends key events
// or pastes, and reads the result. The message box appears only after the refused edit has
// finished, so each check waits for it and dismisses it before the next input. The search and the
// message wording are also tested directly, without a window.
enum { FLD_ENTRY = 1, FLD_TEXT };
const TesControlDecl kControls[] = {
    {TES_CTL_ENTRY, FLD_ENTRY, 0, 4, 4, 120, 12, nullptr, "@s40", nullptr, 0, 0},
    {TES_CTL_TEXT, FLD_TEXT, 0, 4, 20, 120, 40, nullptr, "200", nullptr, 0, 0},
};

void entryProcedure(void*) {
    TesWindowDecl d{};
    d.name = "ANSI$WINDOW";
    d.title = "Entry";
    d.kind = TES_WK_DIALOG;
    d.width = 130;
    d.height = 70;
    d.controls = kControls;
    // Must match the number of rows in kControls.
    d.controlCount = 2;
    TesWindow w = Tes_OPENwindow(&d);
    // No event needs handling; the loop keeps the window alive until the runtime reports that it
    // is done.
    while (Tes_NextEvent(w)) {
    }
    Tes_CLOSEwindow(w);
}

// Types text as a keyboard or an input method delivers it.
void typeText(QWidget* target, const QString& text) {
    // Key code 0 with a text delivers the whole string as one edit, so it is accepted or refused
    // as a whole. sendEvent returns after the widget has handled it.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

TEST(AnsiInput, FirstCharacterTheSetCannotHold) {
    struct {
        const char16_t* text;
        // The accented letter, euro sign and curly quotes fit, and a typed '?' is not mistaken for
        // a substitute. In the Psalm case five letters and a blank put the Hebrew letter at 6.
        qsizetype at;
    } cases[] = {{u"Advent", -1},         {u"caf\u00E9 \u20AC5 \u201Cq\u201D", -1}, {u"a?b", -1},
                 {u"\u1F08\u03B3\u03AC\u03C0\u03B7", 0}, {u"Psalm \u05E9", 6},  {u"x\U0001F600", 1}};
    for (const auto& c : cases) EXPECT_EQ(tsrun::firstNotAnsi(QString::fromUtf16(c.text)), c.at);
    const QString emoji = QString::fromUtf16(u"x\U0001F600y");
    // Index 1 is the first half of a surrogate pair; the message must join both halves and print
    // U+1F600.
    const QString message = tsrun::notAnsiMessage(emoji, 1);
    EXPECT_TRUE(message.contains(QString::fromUtf16(u"\"\U0001F600\" (U+1F600)"))) << message.toStdString();
    EXPECT_TRUE(message.contains("Windows-1252"));
}

TEST(AnsiInput, EntriesAndTextControlsRefuseWithAMessageNamingTheCharacter) {
    t::startGui();
    ASSERT_EQ(Tes_START(entryProcedure, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("ANSI$WINDOW"));
    TesWindow w = t::findWindow("ANSI$WINDOW");
    ASSERT_TRUE(t::waitForIdle(w));
    auto* entry = qobject_cast<QLineEdit*>(t::control(w, FLD_ENTRY));
    auto* text = qobject_cast<tsrun::TextControl*>(t::control(w, FLD_TEXT));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(text, nullptr);

    entry->setFocus();
    typeText(entry, "Agape ");
    typeText(entry, QString::fromUtf16(u"\u1F08\u03B3\u03AC\u03C0\u03B7"));  // Ἀγάπη
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    const QString shown = t::messageBoxText();
    // All five letters were refused, but only the first is named.
    EXPECT_TRUE(shown.contains(QString::fromUtf16(u"\"\u1F08\" (U+1F08)"))) << shown.toStdString();
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    EXPECT_EQ(entry->text(), "Agape ") << "nothing of the refused text is kept, nothing became '?'";
    typeText(entry, QString::fromUtf16(u"\u00E9\u20AC"));  // é€ are in the set
    EXPECT_EQ(entry->text(), QString::fromUtf16(u"Agape \u00E9\u20AC"));
    EXPECT_EQ(t::openMessageBox(), nullptr);

    // Pasted into a multi-line text.
    text->setFocus();
    QApplication::clipboard()->setText(QString::fromUtf16(u"Shalom \u05E9\u05DC\u05D5\u05DD"));
    text->paste();
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    EXPECT_TRUE(t::messageBoxText().contains("U+05E9")) << t::messageBoxText().toStdString();
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    // The Latin word was part of the same paste, so it is refused along with the Hebrew.
    EXPECT_EQ(text->toPlainText(), "");
    typeText(text, QString::fromUtf16(u"\U0001F600"));
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }));
    EXPECT_TRUE(t::messageBoxText().contains("U+1F600"));
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    EXPECT_EQ(text->toPlainText(), "");
    // Tes_START does not wait for the procedure, so the test has to close the window itself.
    EXPECT_TRUE(t::closeEverything());
}

}  // namespace
