// Windows-1252 <-> Unicode. Bytes 0x00-0x7F and 0xA0-0xFF are the Unicode
// code points of the same value; 0x80-0x9F map through the table below (the
// five bytes the set leaves unassigned keep their own value, as C1 controls).
#include "window_text.h"

#include <cstring>

namespace tsrun {
namespace {

const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QString fromAnsi(const char* text, qsizetype length) {
    if (!text) return {};
    if (length < 0) length = static_cast<qsizetype>(std::strlen(text));
    QString out(length, QChar(u' '));
    for (qsizetype i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = QChar(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
    }
    return out;
}

QByteArray toAnsi(const QString& text) {
    QByteArray out(text.size(), '?');
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text[i].unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out[i] = static_cast<char>(u);
            continue;
        }
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == u) {
                out[i] = static_cast<char>(0x80 + k);
                break;
            }
    }
    return out;
}

}  // namespace tsrun
