// Refusing characters beyond Windows-1252 at the entry (see ansi_input.h).
#include "ansi_input.h"

#include "window_text.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QValidator>

namespace tsrun {
namespace {

// Refuses an edit that brings in a character the set cannot hold; the
// entry then keeps the text it had.
class AnsiValidator : public QValidator {
public:
    explicit AnsiValidator(QLineEdit* entry) : QValidator(entry), entry_(entry) {}
    State validate(QString& input, int&) const override {
        return refuseNotAnsi(entry_, input) ? Invalid : Acceptable;
    }

private:
    QLineEdit* entry_;
};

constexpr const char* kPending = "tesNotAnsiPending";

}  // namespace

qsizetype firstNotAnsi(const QString& text) {
    const QByteArray ansi = toAnsi(text);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (ansi[i] == '?' && text[i] != u'?') return i;
    return -1;
}

QString notAnsiMessage(const QString& text, qsizetype at) {
    char32_t code = text[at].unicode();
    qsizetype length = 1;
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text[at], text[at + 1]);
        length = 2;
    }
    const QString shown = text.mid(at, length);
    const QString point = "U+" + QString("%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
    return translated("The character \"%1\" (%2) cannot be stored: the catalogue keeps its text in the "
                      "Windows-1252 character set (Western European letters). Please type it differently.")
        .arg(shown, point);
}

bool refuseNotAnsi(QWidget* at, const QString& text) {
    const qsizetype bad = firstNotAnsi(text);
    if (bad < 0) return false;
    const QString message = notAnsiMessage(text, bad);
    // One message for one refused edit, shown after the edit was undone,
    // never inside it.
    if (at->property(kPending).toBool()) return true;
    at->setProperty(kPending, true);
    QPointer<QWidget> where(at);
    QTimer::singleShot(0, at, [where, message] {
        if (!where) return;
        where->setProperty(kPending, false);
        // Window-modal, not a nested loop: the window stays where it was.
        auto* box = new QMessageBox(QMessageBox::Warning, translated("Character Not Stored"), message,
                                    QMessageBox::Ok, where->window());
        box->setObjectName("TES$MESSAGEBOX");  // as every message box of the program
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QDialog::finished, where, [where] {
            if (where) where->setFocus(Qt::OtherFocusReason);
        });
        box->open();
    });
    return true;
}

void guardAnsiInput(QLineEdit* entry) { entry->setValidator(new AnsiValidator(entry)); }

}  // namespace tsrun
