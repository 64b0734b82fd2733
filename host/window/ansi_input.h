// Text typed or pasted into entries and text controls must fit the
// Windows-1252 character set the tables store: a character the set cannot
// hold (Greek, Hebrew, most symbols and emoji) is refused where it is
// entered, with a message that shows it and its code point, instead of
// being stored as '?'. Text that procedures put into controls is Windows-1252
// already and is not checked.
#ifndef TSRUN_ANSI_INPUT_H
#define TSRUN_ANSI_INPUT_H

#include <QString>

class QLineEdit;
class QWidget;

namespace tsrun {

// The position of the first character of text that Windows-1252 cannot
// hold, -1 when all of it fits.
qsizetype firstNotAnsi(const QString& text);
// The message for that character: it, its code point, and why.
QString notAnsiMessage(const QString& text, qsizetype at);
// Refuses text that does not fit: shows the message over `at` (once the
// current event is handled) and returns true; returns false when it fits.
bool refuseNotAnsi(QWidget* at, const QString& text);
// An entry refuses every edit that would put such a character into it.
void guardAnsiInput(QLineEdit* entry);

}  // namespace tsrun

#endif
