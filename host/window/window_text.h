// Text between procedure memory and widgets. Procedures hold text in the
// Windows character set (Windows-1252), widgets in Unicode; every text that
// crosses (captions, entry values, list cells, message boxes, popups,
// properties) goes through these two functions.
#ifndef TSRUN_WINDOW_TEXT_H
#define TSRUN_WINDOW_TEXT_H

#include <QByteArray>
#include <QString>

class QAbstractButton;

namespace tsrun {

QString fromAnsi(const char* text, qsizetype length = -1);  // -1: NUL-terminated; NULL: empty
// Characters the Windows set lacks become '?'.
QByteArray toAnsi(const QString& text);

// A declared text (caption, title, tip, header, message) in the program's
// language: its translation when the loaded translations have one (context
// "Window"), else the text itself. Procedures keep seeing the declared
// text; only what is shown is translated.
QString translated(const QString& source);

// A radio or other button's declared text (kept in the property
// kDeclaredText when it is shown translated), else its shown text.
inline constexpr const char* kDeclaredText = "tesDeclaredText";
QString declaredText(const QAbstractButton* button);

}  // namespace tsrun

#endif
