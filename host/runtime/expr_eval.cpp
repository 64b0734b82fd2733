// Expression evaluation. Values are numbers (doubles) or text views; a node
// that makes new text writes it into its own buffer, which keeps its
// capacity between evaluations, so evaluating per record allocates nothing
// once the buffers have grown.
#include "expr_tree.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tsrun::expr {
namespace {

// Windows-1252 case mapping: ASCII letters, the accented letters
// 0xC0-0xDE / 0xE0-0xFE (except the multiplication and division signs), and
// the pairs Š/š, Œ/œ, Ž/ž, Ÿ/ÿ.
struct CaseTables {
    unsigned char upper[256];
    unsigned char lower[256];
    CaseTables() {
        for (int i = 0; i < 256; ++i) upper[i] = lower[i] = (unsigned char)i;
        auto pair = [this](int up, int low) {
            upper[low] = (unsigned char)up;
            lower[up] = (unsigned char)low;
        };
        for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7) pair(c, c + 32);
        // These four couples are not 32 apart (0x8A and 0x9A differ by 16, 0x9F and 0xFF by 96),
        // so the loops cannot cover them.
        pair(0x8A, 0x9A);
        pair(0x8C, 0x9C);
        pair(0x8E, 0x9E);
        pair(0x9F, 0xFF);
    }
};
const CaseTables kCase;

std::string_view Clip(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The numeric value of a text, as far as it reads as a number: blanks, an
// optional sign, digits with an optional fraction. Anything else reads 0.
double NumberOf(std::string_view s) {
    // The scan stops at the first character that does not fit and keeps what it has: " -12.5kg"
    // collects 12, then 0.5 from the fraction, and the sign makes it -12.5.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    double v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
    if (i < s.size() && s[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            v += (s[i++] - '0') * scale;
            scale /= 10;
        }
    }
    return neg ? -v : v;
}

// Writes a number the way the runtime shows it: integers without a
// fraction, others with up to 15 significant digits.
void FormatNumber(double v, std::string& out) {
    char tmp[40];
    if (std::isnan(v) || std::isinf(v)) v = 0;
    if (v == 0) v = 0;  // no "-0"
    int n;
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        n = std::snprintf(tmp, sizeof tmp, "%.0f", v);
    else
        n = std::snprintf(tmp, sizeof tmp, "%.15g", v);
    out.assign(tmp, n > 0 ? size_t(n) : 0);
}

// Copies the bytes instead of dereferencing a typed pointer, because a field inside a record need
// not sit at an address aligned for T.
template <class T>
double Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return double(v);
}

// Reads a packed decimal, two digits per byte. The high half of the first byte is the sign, so the
// digits start at half-byte 1. Bytes 0x01 0x23 with two decimals build 1, 12, 123 and then 1.23;
// 0xF1 0x23 gives -1.23.
double LoadDecimal(const unsigned char* p, uint32_t size, uint32_t decimals) {
    double v = 0;
    for (uint32_t nib = 1; nib < 2 * size; ++nib) {
        unsigned d = (nib & 1) ? (p[nib / 2] & 0x0F) : (p[nib / 2] >> 4);
        v = v * 10 + (d <= 9 ? d : 0);
    }
    for (uint32_t i = 0; i < decimals; ++i) v /= 10;
    return (p[0] >> 4) ? -v : v;
}

// Trailing blanks do not count, so a padded field equals its unpadded text. Otherwise the first
// differing byte decides, taken as unsigned, and a text that is a prefix of the other sorts first.
int CompareText(std::string_view a, std::string_view b) {
    a = Clip(a);
    b = Clip(b);
    size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool CompareResult(int c, CmpOp op) {
    switch (op) {
        case CmpOp::Eq: return c == 0;
        case CmpOp::Ne: return c != 0;
        case CmpOp::Lt: return c < 0;
        case CmpOp::Gt: return c > 0;
        case CmpOp::Le: return c <= 0;
        case CmpOp::Ge: return c >= 0;
    }
    return false;
}

Value Num(double v) {
    Value r;
    r.type = Type::Number;
    r.num = v;
    return r;
}

// The Value only borrows the characters, so the text passed in must outlive the result: a node's
// buffer will do, a local string will not.
Value Txt(std::string_view s) {
    Value r;
    r.type = Type::Text;
    r.text = s;
    return r;
}

// Integer argument from a double, clamped so that no cast overflows.
long long Whole(double v) {
    // Tested first because NaN fails both range comparisons and would reach the cast. The bound of
    // 1e15 also leaves room for the sums that Sub and Instring form in long long.
    if (std::isnan(v)) return 0;
    if (v > 1e15) return (long long)1e15;
    if (v < -1e15) return -(long long)1e15;
    return (long long)std::trunc(v);
}

// The kids are indexed without a check, since the parser rejects a call with the wrong number of
// arguments. The first one is evaluated up front because every function here needs it as text.
Value CallFn(Node& n) {
    Value a = Eval(*n.kids[0]);
    switch (n.fn) {
        case Fn::Upper:
        case Fn::Lower: {
            std::string_view s = TextOf(*n.kids[0], a);
            const unsigned char* map = n.fn == Fn::Upper ? kCase.upper : kCase.lower;
            n.buf.resize(s.size());
            for (size_t i = 0; i < s.size(); ++i) n.buf[i] = char(map[(unsigned char)s[i]]);
            return Txt(n.buf);
        }
        case Fn::Clip: return Txt(Clip(TextOf(*n.kids[0], a)));
        case Fn::Len: return Num(double(TextOf(*n.kids[0], a).size()));
        case Fn::Sub: {
            std::string_view s = TextOf(*n.kids[0], a);
            long long start = Whole(Eval(*n.kids[1]).num);
            long long len = Whole(Eval(*n.kids[2]).num);
            long long size = (long long)s.size();
            // A negative start counts back from the end: in "HELLO", -2 becomes 5 - 2 + 1 = 4, and
            // a length of 9 is then cut to 5 - 4 + 1 = 2, giving "LO". A start of 0 gives empty
            // text.
            if (start < 0) start = size + start + 1;
            if (start < 1 || start > size || len <= 0) return Txt(std::string_view());
            if (len > size - start + 1) len = size - start + 1;
            return Txt(s.substr(size_t(start - 1), size_t(len)));
        }
        case Fn::Instring: {
            std::string_view sub = TextOf(*n.kids[0], a);
            Value hay = Eval(*n.kids[1]);
            std::string_view s = TextOf(*n.kids[1], hay);
            long long step = n.kids.size() > 2 ? Whole(Eval(*n.kids[2]).num) : 1;
            long long start = n.kids.size() > 3 ? Whole(Eval(*n.kids[3]).num) : 1;
            if (sub.empty() || step < 1 || start < 1) return Num(0);
            long long size = (long long)s.size(), width = (long long)sub.size();
            // The bound keeps each comparison inside the text. The result is the number of the
            // step, not the position: "CC" in "AABBCC" with step 2 is tried at 1, 3 and 5 and
            // gives (5 - 1) / 2 + 1 = 3.
            for (long long pos = start; pos + width - 1 <= size; pos += step)
                if (std::memcmp(s.data() + pos - 1, sub.data(), sub.size()) == 0)
                    return Num(double((pos - 1) / step + 1));
            return Num(0);
        }
    }
    return Num(0);
}

}  // namespace

bool Truth(const Value& v) {
    if (v.type == Type::Number) return v.num != 0;
    for (char c : v.text)
        if (c != ' ') return true;
    return false;
}

// n must be the node that produced v: a number is written into that node's asText, and the view
// lasts until the next such call on the same node overwrites it.
std::string_view TextOf(Node& n, const Value& v) {
    if (v.type == Type::Text) return v.text;
    FormatNumber(v.num, n.asText);
    return n.asText;
}

// Reads the bound memory afresh on each call. Text comes back as a view into it, so a later change
// to the field shows through a Value still held.
Value ReadVariable(Node& n) {
    const TesBinding& b = n.binding;
    const unsigned char* p = static_cast<const unsigned char*>(b.address);
    switch (b.type) {
        case TES_VAR_STRING: return Txt(std::string_view(reinterpret_cast<const char*>(p), b.size));
        case TES_VAR_CSTRING: {
            const void* nul = std::memchr(p, 0, b.size);
            size_t len = nul ? size_t(static_cast<const unsigned char*>(nul) - p) : b.size;
            return Txt(std::string_view(reinterpret_cast<const char*>(p), len));
        }
        case TES_VAR_PSTRING: {
            // The first byte is the length, held to the bytes that follow it: with a size of 11, a
            // length byte of 200 yields 10.
            size_t len = p[0] < b.size ? p[0] : b.size - 1;
            return Txt(std::string_view(reinterpret_cast<const char*>(p + 1), len));
        }
        case TES_VAR_UBYTE: return Num(Load<uint8_t>(p));
        case TES_VAR_SBYTE: return Num(Load<int8_t>(p));
        case TES_VAR_SHORT: return Num(Load<int16_t>(p));
        case TES_VAR_USHORT: return Num(Load<uint16_t>(p));
        case TES_VAR_DATE:
        case TES_VAR_LONG: return Num(Load<int32_t>(p));
        case TES_VAR_ULONG: return Num(Load<uint32_t>(p));
        case TES_VAR_SREAL: return Num(Load<float>(p));
        case TES_VAR_REAL: return Num(Load<double>(p));
        case TES_VAR_DECIMAL: return Num(LoadDecimal(p, b.size, b.decimals));
        default: return Num(0);
    }
}

Value Eval(Node& n) {
    switch (n.kind) {
        case Kind::Number: return Num(n.number);
        case Kind::Text: return Txt(n.text);
        case Kind::Var: return n.live ? ReadVariable(n) : n.constant;
        case Kind::Neg: return Num(-Eval(*n.kids[0]).num);
        case Kind::Not: return Num(Truth(Eval(*n.kids[0])) ? 0 : 1);
        // A false left side leaves the right side unevaluated; Or does the same after a true left
        // side. The result is 1 or 0, not an operand.
        case Kind::And: return Num(Truth(Eval(*n.kids[0])) && Truth(Eval(*n.kids[1])) ? 1 : 0);
        case Kind::Or: return Num(Truth(Eval(*n.kids[0])) || Truth(Eval(*n.kids[1])) ? 1 : 0);
        case Kind::Cmp: {
            Value a = Eval(*n.kids[0]);
            Value b = Eval(*n.kids[1]);
            int c;
            // Two texts compare as text, but a text against a number is read as a number first, so
            // '007' = 7 holds while '007' = '7' does not.
            if (a.type == Type::Text && b.type == Type::Text) {
                c = CompareText(a.text, b.text);
            } else {
                double x = a.type == Type::Text ? NumberOf(a.text) : a.num;
                double y = b.type == Type::Text ? NumberOf(b.text) : b.num;
                c = x < y ? -1 : (x > y ? 1 : 0);
            }
            return Num(CompareResult(c, n.cmp) ? 1 : 0);
        }
        case Kind::Add: return Num(Eval(*n.kids[0]).num + Eval(*n.kids[1]).num);
        case Kind::Sub: return Num(Eval(*n.kids[0]).num - Eval(*n.kids[1]).num);
        case Kind::Mul: return Num(Eval(*n.kids[0]).num * Eval(*n.kids[1]).num);
        case Kind::Div: {
            double x = Eval(*n.kids[0]).num, y = Eval(*n.kids[1]).num;
            return Num(y == 0 ? 0 : x / y);
        }
        case Kind::Mod: {
            double x = Eval(*n.kids[0]).num, y = Eval(*n.kids[1]).num;
            return Num(y == 0 ? 0 : std::fmod(x, y));
        }
        case Kind::Concat: {
            Value a = Eval(*n.kids[0]);
            // This view survives the evaluation of the second operand because each node writes
            // into its own buffers and the two subtrees share no node.
            std::string_view left = TextOf(*n.kids[0], a);
            Value b = Eval(*n.kids[1]);
            std::string_view right = TextOf(*n.kids[1], b);
            n.buf.assign(left);
            n.buf.append(right);
            return Txt(n.buf);
        }
        case Kind::Call: return CallFn(n);
    }
    return Num(0);
}

}  // namespace tsrun::expr
