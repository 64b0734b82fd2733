// JSON value, strict recursive-descent reader (bounded depth) and writer.
#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "text_encoding.h"

namespace zvl::tool {

// Holds JSON documents as a tree of tagged values, and converts between that tree and text.
// Reading goes through a single-use parser, whose methods share one cursor into the text and stop
// at the first error, reported with its line and column. Writing walks the tree recursively and
// appends to one string. Whole numbers keep an exact 64-bit form beside the double, and reading,
// comparing and writing all prefer it. Member names stay unique because both the setter and the
// parser see to it.
JsonValue JsonValue::Bool(bool b) {
    JsonValue v;
    v.kind_ = Kind::Bool;
    v.bool_ = b;
    return v;
}
JsonValue JsonValue::Number(double d) {
    JsonValue v;
    v.kind_ = Kind::Number;
    v.number_ = d;
    return v;
}
JsonValue JsonValue::Integer(int64_t n) {
    JsonValue v;
    v.kind_ = Kind::Number;
    // The double may be rounded for large values, 9007199254740993 for one; integer_ keeps the
    // exact number, and exactInteger_ says that it counts.
    v.number_ = static_cast<double>(n);
    v.integer_ = n;
    v.exactInteger_ = true;
    return v;
}
JsonValue JsonValue::String(std::string s) {
    JsonValue v;
    v.kind_ = Kind::String;
    v.string_ = std::move(s);
    return v;
}
JsonValue JsonValue::Array() {
    JsonValue v;
    v.kind_ = Kind::Array;
    return v;
}
JsonValue JsonValue::Object() {
    JsonValue v;
    v.kind_ = Kind::Object;
    return v;
}

// Gives the value as an int64_t if it is a whole number held exactly, and otherwise returns false
// with out unchanged. 1e3 gives 1000; 1.5 gives false, and so does a whole double beyond 2^53 in
// size, since neighbouring integers share one double there.
bool JsonValue::integer(int64_t& out) const {
    if (kind_ != Kind::Number) return false;
    if (exactInteger_) {
        out = integer_;
        return true;
    }
    // A number written with a fraction or exponent that is still whole and
    // small enough to be exact in a double.
    if (std::isfinite(number_) && number_ == std::floor(number_) && std::fabs(number_) <= 9007199254740992.0) {
        out = static_cast<int64_t>(number_);
        return true;
    }
    return false;
}

JsonValue& JsonValue::Push(JsonValue v) {
    items_.push_back(std::move(v));
    return items_.back();
}

// Returns nullptr for a missing name. A member whose value is JSON null is present, so it gives a
// pointer to a value of kind Null.
const JsonValue* JsonValue::Find(std::string_view name) const {
    for (const auto& m : members_) {
        if (m.first == name) return &m.second;
    }
    return nullptr;
}

// Replaces a member in place or appends a new one. A replaced member keeps its position, and so
// its place in the written text.
JsonValue& JsonValue::Set(std::string name, JsonValue v) {
    for (auto& m : members_) {
        if (m.first == name) {
            m.second = std::move(v);
            return m.second;
        }
    }
    members_.emplace_back(std::move(name), std::move(v));
    return members_.back().second;
}

bool JsonValue::operator==(const JsonValue& o) const {
    if (kind_ != o.kind_) return false;
    switch (kind_) {
        case Kind::Null: return true;
        case Kind::Bool: return bool_ == o.bool_;
        case Kind::Number: {
            int64_t a, b;
            // Compared as integers where both sides allow it: 1 equals 1.0, while 9007199254740992
            // and 9007199254740993 differ although their doubles are the same. In other cases the
            // doubles decide.
            if (integer(a) && o.integer(b)) return a == b;
            return number_ == o.number_;
        }
        case Kind::String: return string_ == o.string_;
        case Kind::Array: return items_ == o.items_;
        case Kind::Object: {
            // Members are a set: order does not make two objects differ.
            if (members_.size() != o.members_.size()) return false;
            // Equal counts and unique names make this one direction enough: if each member here
            // has its equal in the other object, nothing is left over there.
            for (const auto& m : members_) {
                const JsonValue* other = o.Find(m.first);
                if (other == nullptr || !(*other == m.second)) return false;
            }
            return true;
        }
    }
    return false;
}

namespace {

// Recursive descent over t_. A method that fails records the message through Fail and returns
// false, which its callers pass straight up. The text and the limits are referred to, not copied,
// so both must outlive the parser.
class Parser {
public:
    Parser(std::string_view text, const JsonLimits& limits) : t_(text), limits_(limits) {}

    // Accepts exactly one value with white space around it. On failure out may hold the part read
    // so far, so callers must go by the result; error is written only on failure.
    bool Parse(JsonValue& out, std::string& error) {
        SkipSpace();
        bool ok = Value(out, 0);
        if (ok) {
            SkipSpace();
            if (at_ != t_.size()) ok = Fail("unexpected text after the end of the value");
        }
        if (!ok) error = error_;
        return ok;
    }

private:
    // Records the message with the position of at_, and returns false so that callers can return
    // it directly. The first message wins. The position is counted here from the start of the
    // text, so successful parsing pays nothing for it.
    bool Fail(const char* what) {
        if (!error_.empty()) return false;
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at_ && i < t_.size(); ++i) {
            if (t_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(t_[i]) & 0xC0) != 0x80) {
                // UTF-8 continuation bytes (10xxxxxx) are not counted, so a two-byte letter
                // advances the column by one.
                ++column;
            }
        }
        error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return false;
    }

    void SkipSpace() {
        while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) ++at_;
    }

    bool Literal(std::string_view word) {
        // substr stops at the end of the text, so a cut-off "tru" merely compares unequal. The
        // cursor has not moved then, and the error points at the start of the word.
        if (t_.substr(at_, word.size()) != word) return Fail("unknown word (expected a value)");
        at_ += word.size();
        return true;
    }

    // Counts containers as well as what they hold, but not member names: [1,2] is three values.
    // Exactly maxItems values are still accepted.
    bool Count() {
        if (++items_ > limits_.maxItems) return Fail("too many values in the document");
        return true;
    }

    // Reads the value at the cursor; the caller has skipped the white space. depth is the number
    // of containers around it, and only '[' and '{' raise it: with maxDepth 1, [1] is accepted and
    // [[1]] refused. That bound also limits the recursion.
    bool Value(JsonValue& out, int depth) {
        if (!Count()) return false;
        if (at_ >= t_.size()) return Fail("the document ends where a value should be");
        const char c = t_[at_];
        switch (c) {
            case '{': return Object(out, depth + 1);
            case '[': return Array(out, depth + 1);
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = JsonValue::String(std::move(s));
                return true;
            }
            case 't': if (!Literal("true")) return false; out = JsonValue::Bool(true); return true;
            case 'f': if (!Literal("false")) return false; out = JsonValue::Bool(false); return true;
            case 'n': if (!Literal("null")) return false; out = JsonValue(); return true;
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return Number(out);
                return Fail("unexpected character (expected a value)");
        }
    }

    bool Digits() {
        const size_t start = at_;
        while (at_ < t_.size() && t_[at_] >= '0' && t_[at_] <= '9') ++at_;
        return at_ > start;
    }

    bool Number(JsonValue& out) {
        const size_t start = at_;
        if (t_[at_] == '-') ++at_;
        // A leading zero stands alone. In "01" the number ends after the 0, and the 1 is then
        // refused by whoever expects a comma, a bracket or the end.
        if (at_ < t_.size() && t_[at_] == '0') {
            ++at_;
        } else if (!Digits()) {
            return Fail("a number needs digits");
        }
        bool whole = true;
        if (at_ < t_.size() && t_[at_] == '.') {
            ++at_;
            whole = false;
            if (!Digits()) return Fail("a number needs digits after its decimal point");
        }
        if (at_ < t_.size() && (t_[at_] == 'e' || t_[at_] == 'E')) {
            ++at_;
            whole = false;
            if (at_ < t_.size() && (t_[at_] == '+' || t_[at_] == '-')) ++at_;
            if (!Digits()) return Fail("a number needs digits in its exponent");
        }
        const char* first = t_.data() + start;
        const char* last = t_.data() + at_;
        if (whole) {
            int64_t n;
            // An integer too large for int64_t, such as 9223372036854775808, fails here and is
            // read as a double below.
            auto r = std::from_chars(first, last, n);
            if (r.ec == std::errc() && r.ptr == last) {
                out = JsonValue::Integer(n);
                return true;
            }
        }
        double d;
        auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d)) {
            // Back to the first character, so that the error points at the number and not behind
            // it.
            at_ = start;
            return Fail("a number outside the range of a double");
        }
        out = JsonValue::Number(d);
        return true;
    }

    // Builds the value four bits per digit, high digit first: 00e9 gives 0xE9. On a bad digit the
    // cursor steps back so that the error points at it.
    bool Hex4(uint32_t& v) {
        if (t_.size() - at_ < 4) return Fail("a \\u escape needs four hex digits");
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = t_[at_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') v |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= uint32_t(c - 'A' + 10);
            else { --at_; return Fail("a \\u escape needs four hex digits"); }
        }
        return true;
    }

    // Expects the cursor on the opening quote, appends the decoded text to s and leaves the cursor
    // behind the closing quote.
    bool String(std::string& s) {
        ++at_;  // the opening quote
        for (;;) {
            if (at_ >= t_.size()) return Fail("a string is never closed");
            if (s.size() > limits_.maxString) return Fail("a string is too long");
            const unsigned char c = static_cast<unsigned char>(t_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) return Fail("a control character inside a string must be escaped");
            if (c == '\\') {
                ++at_;
                if (at_ >= t_.size()) return Fail("a string is never closed");
                const char e = t_[at_++];
                switch (e) {
                    case '"': s.push_back('"'); break;
                    case '\\': s.push_back('\\'); break;
                    case '/': s.push_back('/'); break;
                    case 'b': s.push_back('\b'); break;
                    case 'f': s.push_back('\f'); break;
                    case 'n': s.push_back('\n'); break;
                    case 'r': s.push_back('\r'); break;
                    case 't': s.push_back('\t'); break;
                    case 'u': {
                        uint32_t cp = 0;
                        if (!Hex4(cp)) return false;
                        // A low half is legal only after a high one, where the branch below
                        // consumes it; one met here has no partner.
                        if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a lone low surrogate in a \\u escape");
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            uint32_t low = 0;
                            if (t_.substr(at_, 2) != "\\u") return Fail("a high surrogate without its low half");
                            at_ += 2;
                            if (!Hex4(low)) return false;
                            if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without its low half");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        }
                        AppendUtf8(s, cp);
                        break;
                    }
                    default: --at_; return Fail("unknown escape in a string");
                }
                continue;
            }
            if (c < 0x80) {
                s.push_back(static_cast<char>(c));
                ++at_;
                continue;
            }
            size_t next = at_;
            uint32_t cp;
            // Decoded only to validate it and find its length; the original bytes are then copied.
            if (!DecodeUtf8(t_, next, cp)) return Fail("malformed UTF-8 inside a string");
            s.append(t_.substr(at_, next - at_));
            at_ = next;
        }
    }

    bool Array(JsonValue& out, int depth) {
        if (depth > limits_.maxDepth) return Fail("values nested too deeply");
        ++at_;
        out = JsonValue::Array();
        SkipSpace();
        if (at_ < t_.size() && t_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            SkipSpace();
            JsonValue item;
            if (!Value(item, depth)) return false;
            out.Push(std::move(item));
            SkipSpace();
            if (at_ >= t_.size()) return Fail("an array is never closed");
            // After a comma a value must follow, so [1,] fails in Value at the bracket; the empty
            // array was dealt with before the loop.
            if (t_[at_] == ',') { ++at_; continue; }
            if (t_[at_] == ']') { ++at_; return true; }
            return Fail("expected ',' or ']' in an array");
        }
    }

    bool Object(JsonValue& out, int depth) {
        if (depth > limits_.maxDepth) return Fail("values nested too deeply");
        ++at_;
        out = JsonValue::Object();
        SkipSpace();
        if (at_ < t_.size() && t_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (at_ >= t_.size() || t_[at_] != '"') return Fail("expected a member name in quotes");
            const size_t nameAt = at_;
            std::string name;
            if (!String(name)) return false;
            if (out.Find(name) != nullptr) {
                // Points the error at the repeated name instead of the text after it.
                at_ = nameAt;
                return Fail(("member \"" + name + "\" appears twice").c_str());
            }
            SkipSpace();
            if (at_ >= t_.size() || t_[at_] != ':') return Fail("expected ':' after a member name");
            ++at_;
            SkipSpace();
            JsonValue v;
            if (!Value(v, depth)) return false;
            out.Set(std::move(name), std::move(v));
            SkipSpace();
            if (at_ >= t_.size()) return Fail("an object is never closed");
            // The loop then insists on a quoted name, which refuses a trailing comma as in
            // {"a":1,}.
            if (t_[at_] == ',') { ++at_; continue; }
            if (t_[at_] == '}') { ++at_; return true; }
            return Fail("expected ',' or '}' in an object");
        }
    }

    std::string_view t_;
    const JsonLimits& limits_;
    // Byte offset of the next unread character; it never passes t_.size(), which Hex4's
    // subtraction and the substr calls rely on.
    size_t at_ = 0;
    // Runs over the whole document, not per container.
    size_t items_ = 0;
    std::string error_;
};

void Indent(std::string& out, int depth) {
    out.push_back('\n');
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

// depth is the level of v itself: children are indented one level deeper, and the closing bracket
// returns to depth. Empty containers stay on one line as [] or {}, even when pretty.
void Write(std::string& out, const JsonValue& v, bool pretty, int depth) {
    switch (v.kind()) {
        case JsonValue::Kind::Null: out += "null"; return;
        case JsonValue::Kind::Bool: out += v.boolean() ? "true" : "false"; return;
        case JsonValue::Kind::Number: {
            int64_t n;
            char buf[40];
            // Whole doubles take this path too, so 1.0 is written as 1.
            if (v.integer(n)) {
                auto r = std::to_chars(buf, buf + sizeof buf, n);
                out.append(buf, r.ptr);
            } else if (std::isfinite(v.number())) {
                // Without a precision, to_chars gives the shortest text that reads back as the
                // same double: 0.1 stays 0.1.
                auto r = std::to_chars(buf, buf + sizeof buf, v.number());
                out.append(buf, r.ptr);
            } else {
                // JSON has no infinity or NaN; such a number reads back as null, no longer as a
                // number.
                out += "null";
            }
            return;
        }
        case JsonValue::Kind::String: AppendJsonString(out, v.string()); return;
        case JsonValue::Kind::Array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : v.items()) {
                if (!first) out.push_back(',');
                first = false;
                if (pretty) Indent(out, depth + 1);
                Write(out, item, pretty, depth + 1);
            }
            if (pretty && !v.items().empty()) Indent(out, depth);
            out.push_back(']');
            return;
        }
        case JsonValue::Kind::Object: {
            out.push_back('{');
            bool first = true;
            for (const auto& m : v.members()) {
                if (!first) out.push_back(',');
                first = false;
                if (pretty) Indent(out, depth + 1);
                AppendJsonString(out, m.first);
                out += pretty ? ": " : ":";
                Write(out, m.second, pretty, depth + 1);
            }
            if (pretty && !v.members().empty()) Indent(out, depth);
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

bool ParseJson(std::string_view text, JsonValue& out, std::string& error, const JsonLimits& limits) {
    // A new parser for each call, because the cursor, the item count and the first error are not
    // reset by Parse.
    Parser p(text, limits);
    return p.Parse(out, error);
}

std::string WriteJson(const JsonValue& value, bool pretty) {
    std::string out;
    Write(out, value, pretty, 0);
    return out;
}

void AppendJsonString(std::string& out, std::string_view s) {
    out.push_back('"');
    size_t at = 0;
    while (at < s.size()) {
        // Printable ASCII other than the quote and the backslash goes over
        // as it stands: copied a run at a time, not character by character.
        size_t plain = at;
        while (plain < s.size()) {
            const unsigned char p = static_cast<unsigned char>(s[plain]);
            if (p < 0x20 || p >= 0x7F || p == '"' || p == '\\') break;
            ++plain;
        }
        if (plain > at) {
            out.append(s.data() + at, plain - at);
            at = plain;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(s[at]);
        if (c >= 0x80) {
            size_t next = at;
            uint32_t cp;
            if (DecodeUtf8(s, next, cp)) {
                // Valid UTF-8 goes out unescaped.
                out.append(s.substr(at, next - at));
                at = next;
            } else {
                // U+FFFD takes the place of one undecodable byte, and decoding resumes at the
                // next, so the bytes 61 FF 62 come out as a, U+FFFD, b and the output stays valid
                // UTF-8.
                out += "\xEF\xBF\xBD";
                ++at;
            }
            continue;
        }
        ++at;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

std::string UtcTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Fills the caller's own tm, where gmtime would use a static one shared between threads.
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace zvl::tool
