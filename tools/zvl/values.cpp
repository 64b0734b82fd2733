// Converting field elements and memo values to and from text.
#include "values.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "text_encoding.h"
#include "tsrun_picture.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

// Negative packed decimals are written with this sign half-byte.
constexpr uint8_t kDecimalNegative = 0x8;

// Strips spaces and tabs only. The number parsers use it; text fields do not, because blanks may
// be part of their value.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Used in error messages, so a long input is cut to its first 60 bytes and marked with dots.
std::string Quote(std::string_view s) {
    std::string q = "\"";
    q.append(s.substr(0, 60));
    if (s.size() > 60) q += "...";
    q += "\"";
    return q;
}

// Copies the bytes because an element can lie at any offset in a record, where a direct typed
// access could be misaligned. The value is taken in the byte order of the machine.
template <class T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// The limits are 64-bit so that the negative end of a long and the upper end of a ulong fit the
// same type.
struct IntRange {
    int64_t min;
    int64_t max;
    const char* name;
};

// Any type not listed is treated as ulong, here as in LoadInteger and StoreInteger. So these may
// be called with the five integer types only, which the switches in AppendFieldText and
// TextToField ensure.
IntRange RangeOf(uint8_t type) {
    switch (type) {
        case ZVL_TYPE_BYTE: return {0, 255, "byte"};
        case ZVL_TYPE_SHORT: return {-32768, 32767, "short"};
        case ZVL_TYPE_USHORT: return {0, 65535, "ushort"};
        case ZVL_TYPE_LONG: return {INT32_MIN, INT32_MAX, "long"};
        default: return {0, UINT32_MAX, "ulong"};
    }
}

int64_t LoadInteger(uint8_t type, const uint8_t* p) {
    switch (type) {
        case ZVL_TYPE_BYTE: return p[0];
        case ZVL_TYPE_SHORT: return Load<int16_t>(p);
        case ZVL_TYPE_USHORT: return Load<uint16_t>(p);
        case ZVL_TYPE_LONG: return Load<int32_t>(p);
        default: return Load<uint32_t>(p);
    }
}

// Narrows without checking: the caller compares the value with RangeOf first, or high bits would
// be lost.
void StoreInteger(uint8_t type, uint8_t* p, int64_t v) {
    switch (type) {
        case ZVL_TYPE_BYTE: p[0] = static_cast<uint8_t>(v); break;
        case ZVL_TYPE_SHORT: Store<int16_t>(p, static_cast<int16_t>(v)); break;
        case ZVL_TYPE_USHORT: Store<uint16_t>(p, static_cast<uint16_t>(v)); break;
        case ZVL_TYPE_LONG: Store<int32_t>(p, static_cast<int32_t>(v)); break;
        default: Store<uint32_t>(p, static_cast<uint32_t>(v)); break;
    }
}

// A whole number: optional sign, digits. Blank is 0.
bool ParseWhole(std::string_view text, int64_t& v, bool& tooLarge) {
    tooLarge = false;
    if (text.empty()) {
        v = 0;
        return true;
    }
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // A sign with no digits after it is refused, unlike blank text, which counts as 0.
    if (text.empty()) return false;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        if (n > (uint64_t(1) << 40)) tooLarge = true;  // far outside every range; keep reading digits
        else n = n * 10 + uint64_t(c - '0');
    }
    // n stops growing once it has passed 2^40, so it stays below about 1.1e13 and the conversion
    // to a signed number cannot overflow. With tooLarge set, v is not the number that was written.
    v = negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
    return true;
}

// Tries the YYYY-MM-DD form first for a date field, then a plain whole number, which for a date is
// its day number. The element is written only on success.
bool IntegerFromText(const FieldSchema& f, std::string_view text, uint8_t* p, std::string& error) {
    const IntRange r = RangeOf(f.type);
    const std::string_view t = Trim(text);
    if (f.date && t.size() == 10 && t[4] == '-' && t[7] == '-') {
        int64_t y, m, d;
        bool big;
        // The pieces have at most four digits, so big needs no look. The test for a sign keeps out
        // text such as "-202-01-05", whose first four characters would otherwise parse as a year.
        // Text that fails here drops to ParseWhole, which stops at the inner hyphen and so ends in
        // the message about dates.
        if (ParseWhole(t.substr(0, 4), y, big) && ParseWhole(t.substr(5, 2), m, big) &&
            ParseWhole(t.substr(8, 2), d, big) && t[0] != '-' && t[0] != '+') {
            const int32_t day = Tes_DateToDay(static_cast<int32_t>(y), static_cast<int32_t>(m), static_cast<int32_t>(d));
            // Day 0 is the answer for a date outside the calendar. It must not be stored, because
            // 0 also stands for a blank date and would be written out as empty text.
            if (day == 0) {
                error = Quote(text) + " is not a date between 1800-12-29 and 9999-12-31";
                return false;
            }
            StoreInteger(f.type, p, day);
            return true;
        }
    }
    int64_t v;
    bool tooLarge;
    if (!ParseWhole(t, v, tooLarge)) {
        error = Quote(text) + (f.date ? " is not a date (YYYY-MM-DD) or a day number" : " is not a whole number");
        return false;
    }
    // Both tests are needed. "9999999999999" passes 2^40 only with its last digit, so tooLarge
    // stays false and the range refuses it; with one more digit tooLarge is set.
    if (tooLarge || v < r.min || v > r.max) {
        error = Quote(text) + " is out of range for a " + r.name + " (" + std::to_string(r.min) + " to " +
                std::to_string(r.max) + ")";
        return false;
    }
    StoreInteger(f.type, p, v);
    return true;
}

// Appends n as exactly `width` decimal digits (n below 10^width).
void AppendDigits(std::string& out, uint32_t n, int width) {
    // Filled from the right, so short numbers get leading zeros: 7 with width 2 gives "07". The
    // buffer limits width to 8.
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    out.append(buf, static_cast<size_t>(width));
}

// Writes what IntegerFromText reads back: a blank date as nothing, a day within the calendar as
// YYYY-MM-DD, and everything else as a plain number.
void AppendIntegerText(const FieldSchema& f, const uint8_t* p, std::string& out) {
    const int64_t v = LoadInteger(f.type, p);
    if (f.date) {
        if (v == 0) return;
        int32_t y, m, d;
        // The upper bound comes before the cast because a ulong can exceed a 32-bit signed value.
        // The year must fit the four digits AppendDigits writes. A value that fails any of these
        // tests, a negative one included, is written as its day number instead of being lost.
        if (v > 0 && v <= INT32_MAX && Tes_DayToDate(static_cast<int32_t>(v), &y, &m, &d) == 0 && y >= 0 &&
            y <= 9999) {
            AppendDigits(out, static_cast<uint32_t>(y), 4);
            out.push_back('-');
            AppendDigits(out, static_cast<uint32_t>(m), 2);
            out.push_back('-');
            AppendDigits(out, static_cast<uint32_t>(d), 2);
            return;
        }
    }
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Blank text stores 0. The text is always parsed as a double, and an sreal is narrowed at the end
// after its own range test.
bool RealFromText(const FieldSchema& f, std::string_view text, uint8_t* p, std::string& error) {
    std::string_view t = Trim(text);
    double v = 0;
    if (!t.empty()) {
        std::string_view digits = t;
        // from_chars accepts a leading minus but no plus, so the plus is removed by hand. The
        // condition further down then refuses "+-5", which would otherwise pass as -5.
        if (digits[0] == '+') digits.remove_prefix(1);
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec == std::errc::result_out_of_range) {
            error = Quote(text) + " is out of range for a " + (f.type == ZVL_TYPE_SREAL ? "sreal" : "real");
            return false;
        }
        // The end pointer must reach the end of the text, or "12abc" would be taken as 12.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || (digits.size() != t.size() && digits[0] == '-')) {
            error = Quote(text) + " is not a number";
            return false;
        }
    }
    if (f.type == ZVL_TYPE_SREAL) {
        // Infinity and NaN, which from_chars can read, skip this test and are stored as they are.
        // A finite value above FLT_MAX has no float form and is refused.
        if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
            error = Quote(text) + " is out of range for an sreal (at most " + std::to_string(FLT_MAX) + ")";
            return false;
        }
        Store<float>(p, static_cast<float>(v));
    } else {
        Store<double>(p, v);
    }
    return true;
}

// to_chars without a precision gives the shortest text that reads back as the same value.
void AppendRealText(const FieldSchema& f, const uint8_t* p, std::string& out) {
    char buf[64];
    std::to_chars_result r;
    // The float overload matters: an sreal holding 0.1 comes out as "0.1", where widening it to
    // double first would show the digits of its rounding error.
    if (f.type == ZVL_TYPE_SREAL) r = std::to_chars(buf, buf + sizeof buf, Load<float>(p));
    else r = std::to_chars(buf, buf + sizeof buf, Load<double>(p));
    out.append(buf, r.ptr);
}

// Half-byte i of a packed decimal (0 is the sign).
uint8_t Nibble(const uint8_t* p, uint32_t i) { return (i % 2 == 0) ? p[i / 2] >> 4 : p[i / 2] & 0x0F; }
// Changes one half-byte and keeps its neighbour in the same byte. Even positions are the high
// half, odd ones the low half.
void SetNibble(uint8_t* p, uint32_t i, uint8_t v) {
    if (i % 2 == 0) p[i / 2] = static_cast<uint8_t>((p[i / 2] & 0x0F) | (v << 4));
    else p[i / 2] = static_cast<uint8_t>((p[i / 2] & 0xF0) | v);
}

// Unpacks all digits into text, then places the sign and the point. With 3 bytes and 2 decimals,
// 00 12 34 holds the digits 01234 and gives "12.34". Nothing is appended before all half-bytes
// have been checked, so out is unchanged on failure.
bool AppendDecimalText(const FieldSchema& f, const uint8_t* p, std::string& out, std::string& error) {
    const uint32_t bytes = f.elementSize();
    // Two half-bytes per byte, less the one that holds the sign.
    const uint32_t digits = 2 * bytes - 1;
    // A decimal has at most 255 bytes: 509 digits.
    char text[512];
    bool zero = true;
    for (uint32_t i = 1; i <= digits; ++i) {
        const uint8_t d = Nibble(p, i);
        if (d > 9) {
            error = "the stored packed decimal holds a half-byte that is not a digit";
            return false;
        }
        zero = zero && d == 0;
        text[i - 1] = static_cast<char>('0' + d);
    }
    // The number of decimals must not exceed the number of digits, or the subtraction below would
    // wrap.
    const uint32_t places = f.decimals;
    const uint32_t whole = digits - places;
    // Leading zeros of the whole part go, one digit stays.
    uint32_t first = 0;
    while (first + 1 < whole && text[first] == '0') ++first;
    // Any sign half-byte other than 0 counts as negative. A zero is written without a minus even
    // if its sign is set.
    if (Nibble(p, 0) != 0 && !zero) out.push_back('-');
    // When all digits are decimals a 0 is put before the point: digits 125 with 3 decimals give
    // "0.125".
    if (whole == 0) out.push_back('0');
    else out.append(text + first, whole - first);
    if (places > 0) {
        out.push_back('.');
        out.append(text + whole, places);
    }
    return true;
}

// Splits the text at the point, checks both parts, then lines the digits up with the field. With 3
// bytes and 2 decimals, "-12.5" is padded to 01250 and stored as 80 12 50. Blank text gives zero,
// and the element is untouched on failure.
bool DecimalFromText(const FieldSchema& f, std::string_view text, uint8_t* p, std::string& error) {
    const uint32_t bytes = f.elementSize();
    const uint32_t digits = 2 * bytes - 1;
    const uint32_t places = f.decimals;
    std::string_view t = Trim(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    std::string_view whole = t, fraction;
    const size_t dot = t.find('.');
    if (dot != std::string_view::npos) {
        whole = t.substr(0, dot);
        fraction = t.substr(dot + 1);
    }
    auto allDigits = [](std::string_view s) {
        for (char c : s) {
            if (c < '0' || c > '9') return false;
        }
        return true;
    };
    // "5." and ".5" are accepted, since one part may be empty. A lone sign or point leaves both
    // empty and is refused, while text that was blank from the start is let through as zero.
    if (!allDigits(whole) || !allDigits(fraction) || (!Trim(text).empty() && whole.empty() && fraction.empty())) {
        error = Quote(text) + " is not a decimal number";
        return false;
    }
    // Trailing zeros of the fraction and leading zeros of the whole part
    // carry no value.
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    // Tested after the zeros are gone, so "1.500" fits a field with one decimal. Digits that carry
    // value are never rounded away.
    if (fraction.size() > places) {
        error = Quote(text) + " has more than " + std::to_string(places) + " decimal" + (places == 1 ? "" : "s");
        return false;
    }
    if (whole.size() > digits - places) {
        error = Quote(text) + " does not fit: at most " + std::to_string(digits - places) + " digit" +
                (digits - places == 1 ? "" : "s") + " before the decimal point";
        return false;
    }
    // The loop below writes digits only, so this clearing is what gives a number that is not
    // negative its sign half-byte of 0.
    std::memset(p, 0, bytes);
    std::string all(digits - places - whole.size(), '0');
    all.append(whole);
    all.append(fraction);
    all.append(places - fraction.size(), '0');
    bool anyDigit = false;
    for (uint32_t i = 0; i < digits; ++i) {
        const uint8_t d = static_cast<uint8_t>(all[i] - '0');
        anyDigit = anyDigit || d != 0;
        SetNibble(p, i + 1, d);
    }
    // "-0.00" is stored like plain zero, so that equal values have equal bytes.
    if (negative && anyDigit) SetNibble(p, 0, kDecimalNegative);
    return true;
}

// Text fields and memo buffers are mostly padding: it is skipped eight
// bytes at a time.
std::string_view WithoutTrailingSpaces(std::string_view value) {
    // All eight bytes are the same, so the comparison does not depend on byte order.
    constexpr uint64_t kEightSpaces = 0x2020202020202020ull;
    while (value.size() >= 8) {
        uint64_t last;
        std::memcpy(&last, value.data() + value.size() - 8, 8);
        if (last != kEightSpaces) break;
        value.remove_suffix(8);
    }
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    return value;
}

// The three text types mark their end differently: string by trailing blanks, cstring by a NUL,
// pstring by a length byte in front.
bool AppendTextFieldText(const FieldSchema& f, const uint8_t* p, std::string& out, std::string& error) {
    const uint32_t n = f.elementSize();
    const char* c = reinterpret_cast<const char*>(p);
    std::string_view bytes;
    if (f.type == ZVL_TYPE_STRING) {
        bytes = WithoutTrailingSpaces(std::string_view(c, n));
    } else if (f.type == ZVL_TYPE_CSTRING) {
        // strnlen stops at the field's end, so a cstring that fills its field without a NUL is
        // still read within bounds.
        bytes = std::string_view(c, strnlen(c, n));
    } else {
        const uint32_t count = p[0];
        // The length byte is stored data and can claim more than the field has; without this test
        // the view would run into the bytes after the field.
        if (count > n - 1) {
            error = "the stored length byte says " + std::to_string(count) + " characters but the field holds " +
                    std::to_string(n - 1);
            return false;
        }
        bytes = std::string_view(c + 1, count);
    }
    AppendWin1252AsUtf8(out, bytes);
    return true;
}

bool TextFieldFromText(const FieldSchema& f, std::string_view text, uint8_t* p, std::string& error) {
    const uint32_t n = f.elementSize();
    // ASCII reads the same in UTF-8 and Windows-1252: only other text is
    // converted (into a string of its own).
    std::string converted;
    // bytes may come to point into converted, which is therefore declared outside the block that
    // fills it.
    std::string_view bytes = text;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string why;
        if (!Utf8ToWin1252(text, converted, why)) {
            error = Quote(text) + ": " + why;
            return false;
        }
        bytes = converted;
    }
    // Room is counted in Windows-1252 bytes, after conversion: an accented letter that takes two
    // bytes in UTF-8 needs one here. A cstring gives up a byte for its NUL, and a pstring gives up
    // one for its length, which cannot exceed 255.
    uint32_t room = n;
    if (f.type == ZVL_TYPE_CSTRING) room = n - 1;
    if (f.type == ZVL_TYPE_PSTRING) room = std::min<uint32_t>(n - 1, 255);
    if (f.type == ZVL_TYPE_STRING) {
        // Trailing blanks are padding, so they never make a text too long.
        while (bytes.size() > room && bytes.back() == ' ') bytes.remove_suffix(1);
    }
    if (bytes.size() > room) {
        error = Quote(text) + " is " + std::to_string(bytes.size()) + " characters long; the field holds " +
                std::to_string(room);
        return false;
    }
    // Reading stops at the first NUL, so whatever follows it would be lost when the field is read
    // back.
    if (f.type == ZVL_TYPE_CSTRING && bytes.find('\0') != std::string_view::npos) {
        error = Quote(text) + " contains a NUL character, which ends a cstring";
        return false;
    }
    if (f.type == ZVL_TYPE_STRING) {
        // The whole field is filled before the text goes in, so nothing of an earlier value
        // remains behind a shorter one.
        std::memset(p, ' ', n);
        std::memcpy(p, bytes.data(), bytes.size());
    } else if (f.type == ZVL_TYPE_CSTRING) {
        std::memset(p, 0, n);
        std::memcpy(p, bytes.data(), bytes.size());
    } else {
        std::memset(p, 0, n);
        p[0] = static_cast<uint8_t>(bytes.size());
        std::memcpy(p + 1, bytes.data(), bytes.size());
    }
    return true;
}

// A character's position is its six-bit value. Base64Decode computes the same mapping from
// character ranges, so the two must agree.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Appends to out, so a writer can build a whole record in one buffer. On failure out is left as it
// was, because the helpers append only after their checks.
bool AppendFieldText(const FieldSchema& f, const uint8_t* element, std::string& out, std::string& error) {
    switch (f.type) {
        case ZVL_TYPE_BYTE: case ZVL_TYPE_SHORT: case ZVL_TYPE_USHORT: case ZVL_TYPE_LONG: case ZVL_TYPE_ULONG:
            AppendIntegerText(f, element, out);
            return true;
        case ZVL_TYPE_SREAL: case ZVL_TYPE_REAL:
            AppendRealText(f, element, out);
            return true;
        case ZVL_TYPE_DECIMAL:
            return AppendDecimalText(f, element, out, error);
        case ZVL_TYPE_STRING: case ZVL_TYPE_CSTRING: case ZVL_TYPE_PSTRING:
            return AppendTextFieldText(f, element, out, error);
        default:
            error = "field \"" + f.name + "\" holds no value of its own";
            return false;
    }
}

bool FieldToText(const FieldSchema& f, const uint8_t* element, std::string& out, std::string& error) {
    out.clear();
    return AppendFieldText(f, element, out, error);
}

// The counterpart of AppendFieldText, with the same grouping of types. On failure the element
// keeps its old bytes, since each parser finishes its checks before it writes.
bool TextToField(const FieldSchema& f, std::string_view text, uint8_t* element, std::string& error) {
    switch (f.type) {
        case ZVL_TYPE_BYTE: case ZVL_TYPE_SHORT: case ZVL_TYPE_USHORT: case ZVL_TYPE_LONG: case ZVL_TYPE_ULONG:
            return IntegerFromText(f, text, element, error);
        case ZVL_TYPE_SREAL: case ZVL_TYPE_REAL:
            return RealFromText(f, text, element, error);
        case ZVL_TYPE_DECIMAL:
            return DecimalFromText(f, text, element, error);
        case ZVL_TYPE_STRING: case ZVL_TYPE_CSTRING: case ZVL_TYPE_PSTRING:
            return TextFieldFromText(f, text, element, error);
        default:
            error = "field \"" + f.name + "\" holds no value of its own";
            return false;
    }
}

// A binary memo is encoded whole, as its trailing blanks and NULs may be data. For a text memo
// trailing blanks are padding and are dropped; TextToMemo puts them back.
void AppendMemoText(const MemoSchema& memo, std::string_view value, std::string& out) {
    if (memo.binary) out.append(Base64Encode(value));
    else AppendWin1252AsUtf8(out, WithoutTrailingSpaces(value));
}

std::string MemoToText(const MemoSchema& memo, std::string_view value) {
    std::string out;
    AppendMemoText(memo, value, out);
    return out;
}

// value may hold a partial result when false is returned, so use it only on success.
bool TextToMemo(const MemoSchema& memo, std::string_view text, std::string& value, std::string& error) {
    if (memo.binary) {
        if (!Base64Decode(text, value)) {
            error = "memo \"" + memo.name + "\" is binary and its text is not base64";
            return false;
        }
        return true;
    }
    std::string why;
    if (!Utf8ToWin1252(text, value, why)) {
        error = Quote(text) + ": " + why;
        return false;
    }
    while (value.size() > memo.size && value.back() == ' ') value.pop_back();
    if (value.size() > memo.size) {
        error = "the text is " + std::to_string(value.size()) + " characters long; memo \"" + memo.name +
                "\" holds " + std::to_string(memo.size);
        return false;
    }
    // The size test above guarantees that this subtraction cannot wrap. A text memo always ends up
    // exactly memo.size bytes long.
    value.append(memo.size - value.size(), ' ');
    return true;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Four characters for every three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts through uint8_t keep bytes from 0x80 up from being sign-extended where char is
        // signed, which would set bits outside their place.
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out.push_back(kBase64[v >> 18]);
        out.push_back(kBase64[(v >> 12) & 63]);
        out.push_back(kBase64[(v >> 6) & 63]);
        out.push_back(kBase64[v & 63]);
    }
    const size_t rest = bytes.size() - i;
    // One or two bytes are left. They are treated as a group with zeros at the end, and "=" stands
    // for each missing byte: the single byte 0x41 gives "QQ==", while 0x41 0x42 gives "QUI=".
    if (rest > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out.push_back(kBase64[v >> 18]);
        out.push_back(kBase64[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kBase64[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Blanks and line breaks may stand anywhere. Empty text decodes to no bytes and succeeds. On
// failure bytes can hold the groups decoded so far.
bool Base64Decode(std::string_view text, std::string& bytes) {
    bytes.clear();
    std::string s;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') s.push_back(c);
    }
    if (s.size() % 4 != 0) return false;
    for (size_t g = 0; g < s.size(); g += 4) {
        // Padding is accepted only in the last two places of the final group, so two encoded texts
        // joined together are refused if the first one ends in "=".
        const bool last = g + 4 == s.size();
        uint32_t group = 0;
        int padding = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s[g + i];
            int v;
            if (c >= 'A' && c <= 'Z') v = c - 'A';
            else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
            else if (c >= '0' && c <= '9') v = c - '0' + 52;
            else if (c == '+') v = 62;
            else if (c == '/') v = 63;
            else if (c == '=' && last && i >= 2) { v = 0; ++padding; }
            else return false;
            if (c != '=' && padding > 0) return false;  // data after padding
            group = group << 6 | uint32_t(v);
        }
        // A group holds 24 bits, so the shift leaves exactly the first byte. Each "=" drops one
        // byte from the end: "QQ==" makes 0x410000 with two paddings and yields only 0x41.
        bytes.push_back(static_cast<char>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (padding < 1) bytes.push_back(static_cast<char>(group & 0xFF));
    }
    return true;
}

}  // namespace zvl::tool
