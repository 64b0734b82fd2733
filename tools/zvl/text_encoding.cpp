// Windows-1252 <-> UTF-8 for record text, and the UTF-8 checks the JSON
// reader and the CSV importer share.
#include "text_encoding.h"

#include <cstdio>

namespace zvl::tool {
namespace {

// Code points of bytes 0x80-0x9F; the undefined bytes keep their own number
// (a C1 control) so that they round-trip.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The reverse of kHigh. Code points below 0x80 and from 0xA0 to 0xFF are their own byte; anything
// else must stand in the table. U+0080 is refused, because byte 0x80 belongs to U+20AC. On false,
// byte is not set.
bool CodePointToWin1252(uint32_t cp, unsigned char& byte) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        byte = static_cast<unsigned char>(cp);
        return true;
    }
    // The position in the table gives the byte: U+2019 stands at index 18, so it becomes 0x80 + 18
    // = 0x92.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

}  // namespace

// Does not check cp: a surrogate or a value above U+10FFFF would be written as bytes that
// DecodeUtf8 refuses. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// cp has a meaning only when true is returned, since a sequence refused halfway has already
// changed it. The position moves in the two success paths alone, and callers rely on that to
// report where the bad sequence starts.
bool DecodeUtf8(std::string_view text, size_t& at, uint32_t& cp) {
    const size_t n = text.size();
    if (at >= n) return false;
    const unsigned char b0 = static_cast<unsigned char>(text[at]);
    if (b0 < 0x80) {
        cp = b0;
        ++at;
        return true;
    }
    // The lead byte fixes the length and the first payload bits. min is the smallest code point
    // that needs that length.
    size_t length;
    uint32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2; cp = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3; cp = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        // A continuation byte (0x80-0xBF) or 0xF8 and above cannot start a character.
        return false;
    }
    // at is below n here, so the subtraction cannot wrap, and the loop below stays inside the
    // text.
    if (n - at < length) return false;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[at + i]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, for example C0 AF, which would decode to 0x2F, below its min of
    // 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    at += length;
    return true;
}

bool IsValidUtf8(std::string_view text) {
    size_t at = 0;
    uint32_t cp;
    while (at < text.size()) {
        if (!DecodeUtf8(text, at, cp)) return false;
    }
    return true;
}

void AppendWin1252AsUtf8(std::string& out, std::string_view text) {
    // Most text is ASCII, which is the same in both: copy the run before the
    // first byte that needs converting in one go.
    size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    out.append(text.substr(0, ascii));
    // From the first non-ASCII byte on, each byte is converted singly: 0x80 becomes E2 82 AC
    // through the table, 0xE9 becomes C3 A9 directly.
    for (char c : text.substr(ascii)) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) out.push_back(c);
        else if (b < 0xA0) AppendUtf8(out, kHigh[b - 0x80]);
        else AppendUtf8(out, b);
    }
}

std::string Win1252ToUtf8(std::string_view text) {
    std::string out;
    AppendWin1252AsUtf8(out, text);
    return out;
}

// text must not be a view of out, which is cleared first. On failure out keeps what was converted
// before the fault.
bool Utf8ToWin1252(std::string_view text, std::string& out, std::string& error) {
    out.clear();
    // Each character takes at least one byte in UTF-8 and exactly one in Windows-1252, so the
    // result is never longer than the input.
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        // ASCII is the same in both: runs of it go over in one piece.
        size_t ascii = at;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
        if (ascii > at) {
            out.append(text.substr(at, ascii - at));
            at = ascii;
            // The run may have reached the end of the text, so the loop condition is tested again
            // before anything is decoded.
            continue;
        }
        uint32_t cp;
        const size_t start = at;
        if (!DecodeUtf8(text, at, cp)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "malformed UTF-8 at byte %zu of the text", start + 1);
            error = buf;
            return false;
        }
        unsigned char byte;
        if (!CodePointToWin1252(cp, byte)) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "character U+%04X is not in the Windows character set",
                          static_cast<unsigned>(cp));
            error = buf;
            return false;
        }
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

}  // namespace zvl::tool
