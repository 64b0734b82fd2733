// Pictures: compiling a picture text, and formatting and parsing text,
// numbers, dates and digit patterns through it.
#include "tsrun_picture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Cuts to size - 1 bytes and terminates, while fullLength gets the uncut length, so a caller
// detects truncation by comparing the two: 10 characters into a size of 8 copy 7 and report 10. A
// null out or a size of 0 only measures. Truncation still returns 0.
int32_t CopyOut(const std::string& s, char* out, size_t size, size_t* fullLength) {
    if (out && size) {
        size_t n = s.size() < size - 1 ? s.size() : size - 1;
        std::memcpy(out, s.data(), n);
        out[n] = '\0';
    }
    if (fullLength) *fullLength = s.size();
    return 0;
}

// Reads an unsigned decimal of at most 4 digits at p; -1 when none.
int ReadSmall(const char*& p) {
    if (!IsDigit(*p)) return -1;
    int v = 0, n = 0;
    while (IsDigit(*p)) {
        // The limit keeps v at 9999 or less. A fifth digit fails with p already moved past the
        // first four, so a caller must give up on -1 and not read on from p.
        if (++n > 4) return -1;
        v = v * 10 + (*p++ - '0');
    }
    return v;
}

int32_t CompilePattern(const char* body, size_t len, TesPicture* pic) {
    // The length is tested before the copy into the fixed pattern array. A pattern without any '#'
    // is refused because it would have no place for a digit.
    if (len == 0 || len > TES_PIC_MAX_PATTERN || std::memchr(body, '#', len) == nullptr) return TES_PIC_BADPICTURE;
    pic->kind = TES_PIC_PATTERN;
    // The width is the pattern's own length; MatchesPattern relies on this to index pattern and
    // value together.
    pic->width = int32_t(len);
    std::memcpy(pic->pattern, body, len);
    pic->pattern[len] = '\0';
    return 0;
}

int32_t Compile(const char* text, TesPicture* pic) {
    // Options that the text does not mention stay 0, so the branches below set only what they
    // find.
    std::memset(pic, 0, sizeof *pic);
    size_t len = std::strlen(text);
    if (len >= 2 && text[0] == '@' && Lower(text[1]) == 'p') {
        // Four characters are the least that leave a body between "@p" and the closing p.
        // "@p##-##p" has 8 characters, so the body is the 5 from index 2: "##-##".
        if (len < 4 || Lower(text[len - 1]) != 'p') return TES_PIC_BADPICTURE;
        return CompilePattern(text + 2, len - 3, pic);
    }
    // The same form without the '@': "p##p" gives the body "##".
    if (len >= 2 && Lower(text[0]) == 'p' && Lower(text[len - 1]) == 'p' && text[1] != '@')
        return CompilePattern(text + 1, len - 2, pic);
    // Text without a leading '@' is itself the pattern, such as "##/##". A lone "@" also comes
    // here and is refused for having no '#'.
    if (len < 2 || text[0] != '@') return CompilePattern(text, len, pic);
    const char* p = text + 2;
    switch (Lower(text[1])) {
        case 's': {
            int w = ReadSmall(p);
            if (w < 1 || w > 4096 || *p) return TES_PIC_BADPICTURE;
            pic->kind = TES_PIC_STRING;
            pic->width = w;
            return 0;
        }
        // The parts are accepted in this order only: '-', fill zero, width, '_', point with
        // decimals, 'b'. "@n010_.2b" gives zero fill, width 10, no grouping, 2 decimals and blank
        // when zero.
        case 'n': {
            pic->kind = TES_PIC_NUMBER;
            pic->grouping = 1;
            if (*p == '-') {
                pic->sign = 1;
                ++p;
            }
            // A zero means fill only when another digit follows. In "@n0" it is read as the width
            // instead, and width 0 is refused.
            if (*p == '0' && IsDigit(p[1])) {
                pic->zeroFill = 1;
                ++p;
            }
            int w = ReadSmall(p);
            if (w < 1 || w > 64) return TES_PIC_BADPICTURE;
            pic->width = w;
            if (*p == '_') {
                pic->grouping = 0;
                ++p;
            }
            if (*p == '.') {
                ++p;
                int d = ReadSmall(p);
                // The width covers the whole field, decimals included. A point without digits
                // yields -1 here and is refused.
                if (d < 0 || d > 15 || d >= w) return TES_PIC_BADPICTURE;
                pic->decimals = d;
            }
            if (Lower(*p) == 'b') {
                pic->blankZero = 1;
                ++p;
            }
            return *p ? TES_PIC_BADPICTURE : 0;
        }
        case 'd': {
            int style = ReadSmall(p);
            if (style != 1 && style != 2) return TES_PIC_BADPICTURE;
            if (Lower(*p) == 'b') {
                pic->blankZero = 1;
                ++p;
            }
            if (*p) return TES_PIC_BADPICTURE;
            pic->kind = TES_PIC_DATE;
            pic->dateStyle = style;
            pic->width = style == 1 ? 8 : 10;
            return 0;
        }
        default:
            return TES_PIC_BADPICTURE;
    }
}

// The number as the picture shows it, or W '#' when it does not fit.
std::string FormatNumber(const TesPicture& pic, double v) {
    std::string blank(size_t(pic.width), ' ');
    if (std::isnan(v) || std::isinf(v)) return std::string(size_t(pic.width), '#');
    double scale = std::pow(10.0, pic.decimals);
    // From here on the value is a whole count of the smallest decimal unit, so the digits are cut
    // from an integer: 1234.5 with 2 decimals becomes 123450, then "1234" and "50".
    double scaled = std::round(std::fabs(v) * scale);  // half away from zero
    // Tested after rounding, so 0.004 with 2 decimals is blank too.
    if (scaled == 0 && pic.blankZero) return blank;
    // Keeps the conversion below within the range of unsigned long long.
    if (scaled >= 1e18) return std::string(size_t(pic.width), '#');
    unsigned long long units = (unsigned long long)scaled;
    std::string digits = std::to_string(units);
    // Guarantees at least one digit before the point: 5 units with 2 decimals become "005", shown
    // as 0.05.
    if (digits.size() <= size_t(pic.decimals)) digits.insert(0, size_t(pic.decimals) + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - size_t(pic.decimals));
    std::string frac = digits.substr(digits.size() - size_t(pic.decimals));
    // Taken from the rounded units, so -0.001 with 2 decimals shows 0.00 without a minus.
    bool negative = v < 0 && units != 0;
    if (pic.grouping && !pic.zeroFill) {
        std::string g;
        for (size_t i = 0; i < whole.size(); ++i) {
            // A comma goes in where the digits still to come are a multiple of three: in "1234567"
            // before index 1 and index 4.
            if (i && (whole.size() - i) % 3 == 0) g.push_back(',');
            g.push_back(whole[i]);
        }
        whole = g;
    }
    std::string body = whole + (pic.decimals ? "." + frac : "");
    size_t need = body.size() + (negative ? 1 : 0);
    if (need > size_t(pic.width)) return std::string(size_t(pic.width), '#');
    size_t pad = size_t(pic.width) - need;
    // The sign stands before the fill: -5 in width 5 gives "-0005". With spaces, the padding comes
    // first and the sign touches the number.
    if (pic.zeroFill) return (negative ? "-" : "") + std::string(pad, '0') + body;
    return std::string(pad, ' ') + (negative ? "-" : "") + body;
}

int32_t ParseNumber(const TesPicture& pic, const char* s, double* value) {
    while (*s == ' ') ++s;
    bool negative = false, hasSign = false, hasPoint = false;
    if (*s == '-' || *s == '+') {
        hasSign = true;
        negative = *s++ == '-';
    }
    double v = 0;
    int digits = 0, decimals = 0;
    bool lastWasDigit = false;
    // A comma must stand between two digits but need not mark thousands, so "1,2" reads as 12
    // while "1,,2" stops at the first comma and is refused below.
    for (; IsDigit(*s) || (*s == ',' && lastWasDigit && IsDigit(s[1])); ++s) {
        lastWasDigit = *s != ',';
        if (*s == ',') continue;
        v = v * 10 + (*s - '0');
        ++digits;
    }
    if (*s == '.') {
        ++s;
        hasPoint = true;
        double place = 0.1;
        for (; IsDigit(*s); ++s, place /= 10) {
            v += (*s - '0') * place;
            ++decimals;
            ++digits;
        }
    }
    while (*s == ' ') ++s;
    if (*s) return TES_PIC_INVALID;
    // Surplus decimals are refused, not rounded, and zeros count: "1.50" fails with one decimal.
    if (decimals > pic.decimals) return TES_PIC_INVALID;
    // A lone sign or point is an error, but empty or blank text passes and yields 0.
    if ((hasSign || hasPoint) && digits == 0) return TES_PIC_INVALID;
    double result = negative ? -v : v;
    // The fit test is the formatter itself, so grouping commas count: "12345" in a grouped width
    // of 5 needs "12,345" and is too long.
    if (FormatNumber(pic, result).find('#') != std::string::npos) return TES_PIC_TOOLONG;
    *value = result;
    return 0;
}

std::string FormatDate(const TesPicture& pic, double value) {
    std::string blank(size_t(pic.width), ' ');
    int32_t y, m, d;
    // The range is checked before the cast to int32_t, which could not hold every double. Day 0,
    // which ParseDate returns for blank input, shows as blank again.
    if (std::isnan(value) || value < 1 || value > 2994626) return blank;
    // The cast drops a fraction, so 100.75 shows day 100.
    if (Tes_DayToDate(int32_t(value), &y, &m, &d) != 0) return blank;
    char buf[16];
    if (pic.dateStyle == 1)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
    return buf;
}

// Takes no picture: both date styles accept the same typed forms, month first, with a year of two
// or four digits.
int32_t ParseDate(const char* s, double* value) {
    while (*s == ' ') ++s;
    if (!*s) {
        *value = 0;
        return 0;
    }
    int m = ReadSmall(s);
    if (m < 0 || (*s != '/' && *s != '-')) return TES_PIC_INVALID;
    char sep = *s++;
    int d = ReadSmall(s);
    // Both separators must be the same, so "3/4-2024" is refused.
    if (d < 0 || *s != sep) return TES_PIC_INVALID;
    ++s;
    const char* yStart = s;
    int y = ReadSmall(s);
    // The digit count, not the value, selects the century rule: "24" becomes 2024, while "0024"
    // stays year 24.
    size_t yDigits = size_t(s - yStart);
    while (*s == ' ') ++s;
    if (y < 0 || *s || (yDigits != 2 && yDigits != 4)) return TES_PIC_INVALID;
    // 49 becomes 2049 and 50 becomes 1950.
    if (yDigits == 2) y += y < 50 ? 2000 : 1900;
    int32_t day = Tes_DateToDay(y, m, d);
    if (day == 0) return TES_PIC_INVALID;
    *value = day;
    return 0;
}

bool MatchesPattern(const TesPicture& pic, const char* v, size_t len) {
    if (len != size_t(pic.width)) return false;
    for (size_t i = 0; i < len; ++i) {
        char want = pic.pattern[i];
        if (want == '#' ? !IsDigit(v[i]) : v[i] != want) return false;
    }
    return true;
}

// '#' is excluded because in the pattern it marks a digit place; a typed '#' must not pass as
// punctuation.
bool IsFixed(const TesPicture& pic, char c) { return c != '#' && std::strchr(pic.pattern, c) != nullptr; }

// Fills places from the left. Missing digits leave spaces and extra ones are dropped: "123" in
// "##-##" gives "12-3 ". Tes_PictureParseText checks the count first; Tes_PictureFormatText
// accepts either outcome.
std::string PlaceDigits(const TesPicture& pic, const std::string& digits) {
    std::string out(pic.pattern);
    size_t next = 0;
    for (char& c : out)
        if (c == '#') c = next < digits.size() ? digits[next++] : ' ';
    return out;
}

std::string Clip(const char* v, size_t len) {
    while (len && v[len - 1] == ' ') --len;
    return std::string(v, len);
}

}  // namespace

extern "C" int32_t Tes_PictureCompile(const char* text, TesPicture* picture) {
    if (!text || !picture) return TES_PIC_BADPICTURE;
    int32_t rc = Compile(text, picture);
    // Compile may have set the kind and some options before it met the error; clearing them leaves
    // no half-built picture.
    if (rc) std::memset(picture, 0, sizeof *picture);
    return rc;
}

extern "C" int32_t Tes_PictureFormatNumber(const TesPicture* pic, double value, char* out, size_t size,
                                           size_t* fullLength) {
    if (!pic) return TES_PIC_BADPICTURE;
    // The string work can throw when memory runs out, and no exception may leave through the C
    // interface, so the caller gets 8 instead.
    try {
        switch (pic->kind) {
            case TES_PIC_NUMBER: return CopyOut(FormatNumber(*pic, value), out, size, fullLength);
            case TES_PIC_DATE: return CopyOut(FormatDate(*pic, value), out, size, fullLength);
            case TES_PIC_STRING: {
                char buf[40];
                if (std::isnan(value) || std::isinf(value)) value = 0;
                // Whole numbers below 1e15 print without an exponent; others get up to 15
                // significant digits.
                int n = std::snprintf(buf, sizeof buf, value == std::trunc(value) && std::fabs(value) < 1e15 ? "%.0f" : "%.15g", value);
                // The text then follows the string rules, so 12345 in "@s3" is cut to "123".
                return Tes_PictureFormatText(pic, buf, size_t(n > 0 ? n : 0), out, size, fullLength);
            }
            default: return TES_PIC_WRONGKIND;
        }
    } catch (...) {
        return 8;
    }
}

extern "C" int32_t Tes_PictureParseNumber(const TesPicture* pic, const char* typed, double* value) {
    if (!pic || !value) return TES_PIC_BADPICTURE;
    if (!typed) typed = "";
    try {
        switch (pic->kind) {
            case TES_PIC_NUMBER: return ParseNumber(*pic, typed, value);
            case TES_PIC_DATE: return ParseDate(typed, value);
            case TES_PIC_STRING: {
                TesPicture plain{};
                plain.kind = TES_PIC_NUMBER;
                plain.width = 64;
                plain.decimals = 15;
                // Every typed character counts here, spaces included.
                if (std::strlen(typed) > size_t(pic->width)) return TES_PIC_TOOLONG;
                return ParseNumber(plain, typed, value);
            }
            default: return TES_PIC_WRONGKIND;
        }
    } catch (...) {
        return 8;
    }
}

extern "C" int32_t Tes_PictureFormatText(const TesPicture* pic, const char* value, size_t length, char* out,
                                         size_t size, size_t* fullLength) {
    if (!pic) return TES_PIC_BADPICTURE;
    if (!value) length = 0;
    try {
        switch (pic->kind) {
            case TES_PIC_STRING: {
                // Cut to the width here and padded to it below, so the result has exactly that
                // many characters.
                std::string s(value ? value : "", length < size_t(pic->width) ? length : size_t(pic->width));
                s.resize(size_t(pic->width), ' ');
                return CopyOut(s, out, size, fullLength);
            }
            case TES_PIC_PATTERN: {
                std::string v = Clip(value ? value : "", length);
                // Text already in the pattern's form passes unchanged. Otherwise only its digits
                // are kept and placed again: "1234" in "##-##" becomes "12-34".
                if (MatchesPattern(*pic, v.data(), v.size())) return CopyOut(v, out, size, fullLength);
                std::string digits;
                for (char c : v)
                    if (IsDigit(c)) digits.push_back(c);
                return CopyOut(PlaceDigits(*pic, digits), out, size, fullLength);
            }
            default: return TES_PIC_WRONGKIND;
        }
    } catch (...) {
        return 8;
    }
}

extern "C" int32_t Tes_PictureParseText(const TesPicture* pic, const char* typed, char* out, size_t size,
                                        size_t* fullLength) {
    if (!pic) return TES_PIC_BADPICTURE;
    if (!typed) typed = "";
    try {
        // Trailing spaces go first, so they never make an entry too long.
        std::string t = Clip(typed, std::strlen(typed));
        switch (pic->kind) {
            case TES_PIC_STRING:
                if (t.size() > size_t(pic->width)) return TES_PIC_TOOLONG;
                return CopyOut(t, out, size, fullLength);
            case TES_PIC_PATTERN: {
                size_t lead = t.find_first_not_of(' ');
                if (lead == std::string::npos) return CopyOut(std::string(size_t(pic->width), ' '), out, size, fullLength);
                t.erase(0, lead);
                if (MatchesPattern(*pic, t.data(), t.size())) return CopyOut(t, out, size, fullLength);
                std::string digits;
                // Unlike formatting, parsing refuses stray characters; spaces and the pattern's
                // own fixed characters are skipped, so "12 34" still fits "##-##".
                for (char c : t) {
                    if (IsDigit(c)) digits.push_back(c);
                    else if (c != ' ' && !IsFixed(*pic, c)) return TES_PIC_INVALID;
                }
                // Only the fixed characters left (an entry the user emptied):
                // the field becomes blank, as when nothing was typed at all.
                if (digits.empty()) return CopyOut(std::string(size_t(pic->width), ' '), out, size, fullLength);
                size_t places = 0;
                for (const char* p = pic->pattern; *p; ++p) places += *p == '#';
                // The digits must fill the places exactly: for "##-##", "12345" is too long and
                // "123" is invalid.
                if (digits.size() > places) return TES_PIC_TOOLONG;
                if (digits.size() < places) return TES_PIC_INVALID;
                return CopyOut(PlaceDigits(*pic, digits), out, size, fullLength);
            }
            default: return TES_PIC_WRONGKIND;
        }
    } catch (...) {
        return 8;
    }
}
