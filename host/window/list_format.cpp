// Parser of list format texts (see list_format.h for the grammar).
#include "list_format.h"

#include <cctype>

namespace tsrun {
namespace {

// A cursor over the format text. It keeps a reference, so the string must outlive the reader.
class Reader {
public:
    explicit Reader(const std::string& t) : text_(t) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no mark, so callers can compare without testing for the end
    // first.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    void skip() { ++pos_; }
    bool number(int32_t& out) {
        size_t start = pos_;
        int64_t v = 0;
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(peek()))) {
            // Capped after each digit, so a long number cannot overflow: "250000" gives 100000.
            // Without digits the result is 0 and the return value false.
            v = v * 10 + (peek() - '0');
            if (v > 100000) v = 100000;
            skip();
        }
        out = static_cast<int32_t>(v);
        return pos_ > start;
    }
    // Reads up to the closing mark; false when it is missing.
    bool until(char mark, std::string& out) {
        size_t end = text_.find(mark, pos_);
        // The position stays where it was when the mark is missing.
        if (end == std::string::npos) return false;
        out = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return true;
    }

private:
    const std::string& text_;
    size_t pos_ = 0;
};

// Border, resize and header marks after a column or a group.
bool readMarks(Reader& r, bool& border, bool& resizable, std::string& header) {
    // Marks may come in any order; a repeated header replaces the earlier one.
    for (;;) {
        char c = r.peek();
        if (c == '|') {
            border = true;
            r.skip();
        } else if (c == 'M' || c == 'm') {
            resizable = true;
            r.skip();
        } else if (c == '~') {
            r.skip();
            if (!r.until('~', header)) return false;
        } else {
            return true;
        }
    }
}

bool readColumn(Reader& r, ListColumn& col) {
    // A column must start with a digit, which also guarantees that the caller's loops advance.
    if (!r.number(col.width)) return false;
    char a = static_cast<char>(std::toupper(static_cast<unsigned char>(r.peek())));
    if (a == 'L' || a == 'C' || a == 'R' || a == 'D') {
        col.align = a;
        r.skip();
    }
    if (r.peek() == '(') {
        r.skip();
        // The digits are optional: "()" gives 0.
        r.number(col.indent);
        if (r.peek() != ')') return false;
        r.skip();
    }
    if (!readMarks(r, col.rightBorder, col.resizable, col.header)) return false;
    // The picture ends the column, so a mark after it fails as the start of the next one.
    if (r.peek() == '@') {
        r.skip();
        if (!r.until('@', col.picture)) return false;
    }
    return true;
}

}  // namespace

bool parseListFormat(const std::string& text, ListFormat& out) {
    // On failure this keeps what was read before the error.
    out = ListFormat{};
    Reader r(text);
    while (!r.atEnd()) {
        if (r.peek() == '[') {
            r.skip();
            ListGroup group;
            group.first = static_cast<int>(out.columns.size());
            while (!r.atEnd() && r.peek() != ']') {
                ListColumn col;
                // The group is appended only after its "]", so the current size is the index it
                // will get.
                col.group = static_cast<int>(out.groups.size());
                if (!readColumn(r, col)) return false;
                out.columns.push_back(col);
            }
            if (r.peek() != ']') return false;
            r.skip();
            // With one column before a group of two, first is 1 and count 3 - 1 = 2.
            group.count = static_cast<int>(out.columns.size()) - group.first;
            if (!readMarks(r, group.rightBorder, group.resizable, group.header)) return false;
            out.groups.push_back(group);
        } else {
            ListColumn col;
            if (!readColumn(r, col)) return false;
            out.columns.push_back(col);
        }
    }
    return true;
}

}  // namespace tsrun
