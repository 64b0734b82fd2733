// Profile text editing: the file is seen as a list of lines, each with its own
// line end, so that an edit rewrites only the one line it changes and copies
// every other line byte for byte.
#include "ini_profile.h"

#include <vector>

namespace tsrun::ini {
namespace {

struct Line {
    std::string_view body;  // without the line end
    std::string_view end;   // "\r\n", "\n", "\r" or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && text[j] != '\n' && text[j] != '\r') ++j;
        size_t endLen = 0;
        if (j < text.size()) endLen = (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ? 2 : 1;
        lines.push_back({text.substr(i, j - i), text.substr(j, endLen)});
        i = j + endLen;
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view body) {
    std::string_view t = Trim(body);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

bool IsComment(std::string_view body) {
    std::string_view t = Trim(body);
    return !t.empty() && (t.front() == ';' || t.front() == '#');
}

// Key of a "key=value" line; nothing for other lines.
std::optional<std::string_view> KeyOf(std::string_view body) {
    if (IsComment(body) || SectionOf(body)) return std::nullopt;
    size_t eq = body.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Trim(body.substr(0, eq));
}

std::string ValueOf(std::string_view body) {
    std::string_view v = Trim(body.substr(body.find('=') + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// A value as it is written after '=': quoted when reading it back bare would
// lose outer blanks or quotes.
std::string EncodeValue(const std::string& v) {
    bool needQuotes = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) ||
                                     (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
    return needQuotes ? "\"" + v + "\"" : v;
}

// The line end new lines get: the file's first one, "\r\n" for a file
// without any (profile files are traditionally CR LF).
std::string_view LineEndOf(const std::vector<Line>& lines) {
    for (const Line& l : lines)
        if (!l.end.empty()) return l.end;
    return "\r\n";
}

// Index range [begin, end) of the body lines of the first section named s;
// begin == npos when there is none. headerIndex is its "[s]" line.
struct SectionRange {
    size_t header = std::string::npos;
    size_t end = 0;
};

SectionRange FindSection(const std::vector<Line>& lines, std::string_view section) {
    SectionRange r;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionOf(lines[i].body);
        if (!name) continue;
        if (r.header != std::string::npos) {
            r.end = i;
            return r;
        }
        if (EqualNoCase(*name, section)) r.header = i;
    }
    r.end = lines.size();
    return r;
}

std::string Join(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines) {
        out.append(l.body);
        out.append(l.end);
    }
    return out;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
    std::vector<Line> lines = SplitLines(text);
    SectionRange r = FindSection(lines, section);
    if (r.header == std::string::npos) return std::nullopt;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        auto k = KeyOf(lines[i].body);
        if (k && EqualNoCase(*k, key)) return ValueOf(lines[i].body);
    }
    return std::nullopt;
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     const std::string* value) {
    std::vector<Line> lines = SplitLines(text);
    std::string_view eol = LineEndOf(lines);
    // New line texts must outlive the views in `lines`.
    std::vector<std::string> owned;
    owned.reserve(3);
    std::string newLine;
    if (value) newLine = std::string(Trim(key)) + "=" + EncodeValue(*value);

    SectionRange r = FindSection(lines, section);
    if (r.header == std::string::npos) {
        if (!value) return std::string(text);
        if (!lines.empty() && lines.back().end.empty()) lines.back().end = eol;
        owned.push_back("[" + std::string(section) + "]");
        lines.push_back({owned.back(), eol});
        owned.push_back(newLine);
        lines.push_back({owned.back(), eol});
        return Join(lines);
    }
    size_t lastEntry = r.header;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        if (!Trim(lines[i].body).empty() && !IsComment(lines[i].body)) lastEntry = i;
        auto k = KeyOf(lines[i].body);
        if (k && EqualNoCase(*k, key)) {
            if (!value) {
                lines.erase(lines.begin() + long(i));
            } else {
                owned.push_back(newLine);
                lines[i].body = owned.back();
            }
            return Join(lines);
        }
    }
    if (!value) return std::string(text);
    if (lines[lastEntry].end.empty()) lines[lastEntry].end = eol;
    owned.push_back(newLine);
    lines.insert(lines.begin() + long(lastEntry) + 1, Line{owned.back(), eol});
    return Join(lines);
}

std::string RemoveSection(std::string_view text, std::string_view section) {
    std::vector<Line> lines = SplitLines(text);
    SectionRange r = FindSection(lines, section);
    if (r.header == std::string::npos) return std::string(text);
    lines.erase(lines.begin() + long(r.header), lines.begin() + long(r.end));
    return Join(lines);
}

bool ValidSection(std::string_view s) {
    return !Trim(s).empty() && s.find_first_of("]\r\n") == std::string_view::npos &&
           Trim(s) == s;
}

bool ValidKey(std::string_view k) {
    std::string_view t = Trim(k);
    return !t.empty() && k.find_first_of("=\r\n") == std::string_view::npos && t.front() != '[' &&
           t.front() != ';' && t.front() != '#';
}

bool ValidValue(std::string_view v) { return v.find_first_of("\r\n") == std::string_view::npos; }

}  // namespace tsrun::ini
