// Text between procedure memory and widgets. Procedures hold text in the
// Windows character set (Windows-1252), widgets in Unicode; every text that
// crosses (captions, entry values, list cells, message boxes, popups,
// properties) goes through these two functions.
#ifndef TSRUN_WINDOW_TEXT_H
#define TSRUN_WINDOW_TEXT_H

#include <QByteArray>
#include <QString>

namespace tsrun {

QString fromAnsi(const char* text, qsizetype length = -1);  // -1: NUL-terminated; NULL: empty
// Characters the Windows set lacks become '?'.
QByteArray toAnsi(const QString& text);

}  // namespace tsrun

#endif
