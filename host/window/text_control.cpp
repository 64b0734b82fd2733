// The multi-line text control (see text_control.h).
#include "text_control.h"

#include "ansi_input.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <QTextCursor>

namespace tsrun {
namespace {

// Length of the value the text gives: every line break is CR LF.
int valueLength(const QString& plain) { return static_cast<int>(plain.size() + plain.count('\n')); }

}  // namespace

TextControl::TextControl(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::textChanged, this, &TextControl::enforceLimit);
}

QString TextControl::value() const {
    QString text = toPlainText();
    text.replace('\n', "\r\n");
    return text;
}

void TextControl::setValue(const QString& value) {
    QString text = value;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    if (text == toPlainText()) return;  // keeps the cursor where the user left it
    setPlainText(text);
    document()->setModified(false);
}

// Typing or pasting past the limit drops what does not fit, from the end.
void TextControl::enforceLimit() {
    if (limit_ <= 0 || enforcing_) return;
    QString text = toPlainText();
    if (valueLength(text) <= limit_) return;
    enforcing_ = true;
    while (!text.isEmpty() && valueLength(text) > limit_) text.chop(1);
    const int position = std::min(textCursor().position(), static_cast<int>(text.size()));
    setPlainText(text);
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    document()->setModified(true);
    enforcing_ = false;
}

void TextControl::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (document()->isModified()) {
        document()->setModified(false);
        emit editingFinished();
    }
}

void TextControl::keyPressEvent(QKeyEvent* event) {
    if (refuseNotAnsi(this, event->text())) return;
    QPlainTextEdit::keyPressEvent(event);
}

void TextControl::inputMethodEvent(QInputMethodEvent* event) {
    if (refuseNotAnsi(this, event->commitString())) {
        QInputMethodEvent none;
        QPlainTextEdit::inputMethodEvent(&none);  // ends the composition
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void TextControl::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText() && refuseNotAnsi(this, source->text())) return;
    QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace tsrun
