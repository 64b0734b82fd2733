// The multi-line text control: a plain-text editor whose value is a memo's
// text. Its value uses CR LF line breaks, as memos are stored; the editor
// shows them as lines. It takes at most its declared number of characters
// (a line break counts as two), and reports an edit when it loses the focus
// after a change, as an entry does when it is left.
#ifndef TSRUN_TEXT_CONTROL_H
#define TSRUN_TEXT_CONTROL_H

#include <QPlainTextEdit>
#include <QString>

namespace tsrun {

class TextControl : public QPlainTextEdit {
    Q_OBJECT
public:
    // limit: the most characters of the value; <= 0 none.
    TextControl(int limit, QWidget* parent);

    QString value() const;                 // CR LF line breaks
    void setValue(const QString& value);   // CR LF or LF line breaks
    int limit() const { return limit_; }

signals:
    void editingFinished();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    // Typed, composed, pasted or dropped text beyond Windows-1252 is
    // refused (ansi_input.h).
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void enforceLimit();

    int limit_;
    bool enforcing_ = false;
};

}  // namespace tsrun

#endif
