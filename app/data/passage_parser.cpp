// The passage reader: the book's name up to the first number, then the
// numbers read by a small hand-written scanner over chapter, verse, dash.
#include "data/passage_parser.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "data/bible_canon.h"
#include "data/message_text.h"

namespace sarnovax {
namespace {

// Turns a typed reference such as Rom 8:28-39 into a start and end chapter and verse, or into a
// message saying why it cannot. ParsePassage normalises the text, resolves the book and hands the
// rest to NumberScanner, which reads numbers, marks and dashes without knowing what they count.
// ParsePassage then decides which number is a chapter and which a verse, and checks them against
// the book. The scanner keeps one position that its reads move on, so the calls have to follow the
// order of the text.
constexpr const char* kExample = "write a chapter and verse as in Romans 8:28, a range as in Romans 8:28-39";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Dashes of every kind become '-', non-breaking and other blanks a blank.
std::string Normalise(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // These dashes take three UTF-8 bytes: i += 2 and the loop's own step pass them. A
        // sequence cut off by the end of the text is copied as it is.
        if (c == 0xE2 && i + 2 < text.size()) {
            const unsigned char b = static_cast<unsigned char>(text[i + 1]);
            const unsigned char d = static_cast<unsigned char>(text[i + 2]);
            if ((b == 0x80 && d >= 0x90 && d <= 0x95) || (b == 0x88 && d == 0x92)) {  // U+2010-2015, U+2212
                out.push_back('-');
                i += 2;
                continue;
            }
        }
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            out.push_back(' ');
            ++i;
            continue;
        }
        out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : static_cast<char>(c));
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

PassageParse Fail(std::string message) {
    PassageParse r;
    r.error = std::move(message);
    return r;
}

std::string ListOfBooks(const std::vector<int>& books) {
    std::string out;
    // Joins all names but the last with commas, so three books read A, B or C; the last goes in
    // through Message so that the "or" is translated.
    for (size_t i = 0; i + 1 < books.size(); ++i) out += (i > 0 ? ", " : "") + BibleBookAt(books[i]).name;
    if (books.size() < 2) return books.empty() ? out : BibleBookAt(books[0]).name;
    return Message("%1 or %2", {out, BibleBookAt(books.back()).name});
}

// Where the book's name ends: before the first digit that follows a letter
// (a leading ordinal digit belongs to the name).
size_t EndOfBookName(const std::string& s) {
    // 1 Cor 8 ends at the 8, as the leading 1 comes before any letter. A colon or dash ends the
    // name even without letters, so 8:28 gives the name 8, which ParsePassage refuses.
    bool letterSeen = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsLetter(s[i])) letterSeen = true;
        else if (IsDigit(s[i]) && letterSeen) return i;
        else if (s[i] == ':' || s[i] == '-') return i;
    }
    return s.size();
}

// The numbers after the book: one start point and an optional end point,
// each a number with an optional second number after ':', '.' or "v".
class NumberScanner {
public:
    explicit NumberScanner(std::string_view text) : text_(text) {}

    struct Point {
        // A chapter or a verse: ParsePassage decides, since it depends on the book and on the
        // other point.
        int first = 0;
        std::optional<int> second;
        bool next = false;      // "f": and the next verse
        bool toEnd = false;     // "ff": to the chapter's end
    };

    // Reads 8, 8:28, 8.28, 8 v 28 or v. 3, then an optional f or ff. On false the position may
    // have moved, so the caller calls Mark first to be able to quote the failed part.
    bool ReadPoint(Point& p) {
        SkipBlanks();
        ReadVerseMark();
        if (!Number(p.first)) return false;
        const size_t before = at_;
        SkipBlanks();
        // A full stop counts only before a digit, so the one closing "Romans 8." is left for
        // AtEnd.
        if (Take(':') || (Peek() == '.' && IsDigitAt(at_ + 1) && Take('.')) || ReadVerseMark()) {
            SkipBlanks();
            int n = 0;
            if (!Number(n)) return false;
            p.second = n;
            SkipPart();
        } else {
            at_ = before;
        }
        SkipBlanks();
        if (TakeWord("ff")) p.toEnd = true;
        else if (TakeWord("f")) p.next = true;
        return true;
    }

    bool ReadDash() {
        SkipBlanks();
        if (Take('-')) return true;
        return TakeWord("to");
    }

    bool AtEnd() {
        SkipBlanks();
        while (Peek() == '.' || Peek() == ';') ++at_;   // a closing stop
        SkipBlanks();
        return at_ >= text_.size();
    }
    std::string_view Rest() const { return text_.substr(at_ < text_.size() ? at_ : text_.size()); }
    size_t At() const { return at_; }
    void Mark() {
        SkipBlanks();
        mark_ = at_;
    }
    std::string_view FromMark() const { return text_.substr(mark_); }

private:
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool IsDigitAt(size_t i) const { return i < text_.size() && IsDigit(text_[i]); }
    void SkipBlanks() {
        while (Peek() == ' ') ++at_;
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++at_;
        return true;
    }
    // A word of letters that ends where the letters end.
    bool TakeWord(const char* word) {
        const size_t n = std::strlen(word);
        if (at_ + n > text_.size()) return false;
        for (size_t i = 0; i < n; ++i)
            if (Lower(text_[at_ + i]) != word[i]) return false;
        // Keeps v from matching the start of verse, and f the start of ff. The position stays put
        // on failure, so callers can try one word after another.
        if (at_ + n < text_.size() && IsLetter(text_[at_ + n])) return false;
        at_ += n;
        return true;
    }
    bool ReadVerseMark() {
        const size_t before = at_;
        if (TakeWord("vv") || TakeWord("v") || TakeWord("verses") || TakeWord("verse")) {
            Take('.');
            SkipBlanks();
            if (IsDigitAt(at_)) return true;
        }
        at_ = before;
        return false;
    }
    bool Number(int& n) {
        if (!IsDigitAt(at_)) return false;
        n = 0;
        while (IsDigitAt(at_)) {
            // Tested before each further digit, so the value cannot pass 100000 * 10 + 9, far
            // below the limit of int. The real chapter and verse limits are checked in
            // ParsePassage.
            if (n > 100000) return false;
            n = n * 10 + (text_[at_++] - '0');
        }
        return true;
    }
    // "28a", "28b": a part of the verse, read as the whole verse.
    void SkipPart() {
        const char c = Lower(Peek());
        // The letter must stand alone: the a of 28a is skipped, while 28ab is left unread and
        // ParsePassage reports it.
        if ((c == 'a' || c == 'b' || c == 'c') && !(at_ + 1 < text_.size() && IsLetter(text_[at_ + 1])))
            ++at_;
    }

    std::string_view text_;
    size_t at_ = 0;
    size_t mark_ = 0;
};

}  // namespace

PassageParse ParsePassage(std::string_view input) {
    const std::string text = Normalise(input);
    if (text.empty()) return Fail(Message("Type a passage, for example Romans 8:28."));

    const size_t nameEnd = EndOfBookName(text);
    // The blanks and full stops before the number are dropped below, so Rom. 8:28 is looked up as
    // Rom.
    std::string name = text.substr(0, nameEnd);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (name.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos)
        return Fail(Message("Start with the book: %1 has no book name (for example Romans 8:28).", {Quote(text)}));
    const BookResolution r = ResolveBook(name);
    if (r.book < 0) {
        if (!r.candidates.empty())
            return Fail(Message("%1 could be %2: write more of the name.", {Quote(name), ListOfBooks(r.candidates)}));
        return Fail(Message("No book of the Bible is called %1.", {Quote(name)}));
    }
    const BibleBook& book = BibleBookAt(r.book);
    const std::string bookName = book.name;
    const bool oneChapter = book.Chapters() == 1;

    PassageParse out;
    out.ok = true;
    Passage& p = out.passage;
    p.book = r.book;
    // A view into text, as are the parts the scanner returns, so text must stay unchanged while
    // they are used.
    const std::string_view numbers = std::string_view(text).substr(nameEnd);
    NumberScanner scan(numbers);
    if (scan.AtEnd()) {   // the whole book
        p.chapter1 = 1;
        p.chapter2 = book.Chapters();
        return out;
    }
    NumberScanner::Point start, end;
    bool hasEnd = false;
    auto unreadable = [&](std::string_view part) {
        // The part is empty when the text stops too early, as in "Romans 8-"; all the numbers are
        // quoted then.
        return Fail(Message("Could not read %1 after %2: %3.",
                            {Quote(part.empty() ? numbers : part), Quote(bookName), Message(kExample)}));
    };
    scan.Mark();
    if (!scan.ReadPoint(start)) return unreadable(scan.FromMark());
    if (!start.next && !start.toEnd && scan.ReadDash()) {
        scan.Mark();
        // An end point cannot carry f or ff: 8:28-30f is refused, quoting 30f.
        if (!scan.ReadPoint(end) || end.next || end.toEnd) return unreadable(scan.FromMark());
        hasEnd = true;
    }
    if (!scan.AtEnd()) {
        const std::string_view rest = scan.Rest();
        if (!rest.empty() && (rest[0] == ',' || rest[0] == ';'))
            return Fail(Message("Could not read %1: find one passage at a time.", {Quote(rest)}));
        return unreadable(rest);
    }

    // Chapters and verses as the forms mean them.
    if (oneChapter) {
        // A lone number is a verse; "1:3" names the chapter too.
        auto verseOf = [&](const NumberScanner::Point& pt, int& chapter, int& verse) {
            // Jude 3 gives chapter 1, verse 3, and Jude 1:3 gives the same.
            chapter = pt.second ? pt.first : 1;
            verse = pt.second ? *pt.second : pt.first;
        };
        verseOf(start, p.chapter1, p.verse1);
        if (hasEnd) {
            if (end.second) verseOf(end, p.chapter2, p.verse2);
            else p.chapter2 = p.chapter1, p.verse2 = end.first;
        } else {
            p.chapter2 = p.chapter1;
            p.verse2 = p.verse1;
        }
        for (int c : {p.chapter1, p.chapter2})
            if (c != 1)
                return Fail(Message("%1 has only one chapter: there is no chapter %2.", {bookName, std::to_string(c)}));
    } else {
        p.chapter1 = start.first;
        // 0 marks that no verse was typed. A typed 0 looks the same here, so it has to be looked
        // for in start.second and end.second.
        p.verse1 = start.second.value_or(0);
        if (!hasEnd) {
            p.chapter2 = p.chapter1;
            p.verse2 = p.verse1;
        } else if (end.second) {
            p.chapter2 = end.first;
            p.verse2 = *end.second;
        } else if (start.second) {   // 8:28-39: a verse of the same chapter
            p.chapter2 = p.chapter1;
            p.verse2 = end.first;
        } else {                     // 8-9: chapters
            p.chapter2 = end.first;
            p.verse2 = 0;
        }
    }
    // Romans 8:28f ends at verse 29. The sum may pass the chapter's last verse until it is cut
    // back below, once the chapter is known to exist.
    if (start.next && p.verse1 > 0) p.verse2 = p.verse1 + 1;
    if (start.toEnd && p.verse1 > 0) p.verse2 = 0;

    if ((start.second && *start.second == 0) || (hasEnd && end.second && *end.second == 0) ||
        (oneChapter && (p.verse1 == 0 || p.verse2 == 0)))
        return Fail(Message("There is no verse 0: verses count from 1 (%1).", {bookName}));
    // Has to come before the VersesIn calls below, which are given these chapters.
    for (int c : {p.chapter1, p.chapter2}) {
        if (c < 1 || c > book.Chapters())
            return Fail(Message("%1 has %2 chapters: there is no chapter %3.",
                                {bookName, std::to_string(book.Chapters()), std::to_string(c)}));
    }
    // Romans 8:39f would end at verse 40; it is cut back to 39, the chapter's last, instead of
    // being refused by the next check.
    if (start.next) p.verse2 = std::min(p.verse2, book.VersesIn(p.chapter2));
    for (auto [c, v] : {std::pair{p.chapter1, p.verse1}, std::pair{p.chapter2, p.verse2}}) {
        if (v > book.VersesIn(c)) {
            const std::string where = oneChapter ? bookName : bookName + " " + std::to_string(c);
            return Fail(Message("%1 has %2 verses: there is no verse %3.",
                                {where, std::to_string(book.VersesIn(c)), std::to_string(v)}));
        }
    }
    // An end verse of 0 runs to the chapter's end, so it is compared as the largest int: taken as
    // 0, Romans 8:28ff would seem to end before its start.
    if (Place(p.chapter2, p.verse2 == 0 ? 0x7fffffff : p.verse2) < Place(p.chapter1, p.verse1))
        return Fail(Message("The passage ends before it begins: %1.", {Quote(text)}));
    return out;
}

}  // namespace sarnovax
