// The canonical book table built from its text form, and book names read
// by one rule: ordinal, then letters, case, blanks and stops ignored.
#include "data/bible_canon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace sarnovax {
namespace {

// Builds one table of the Bible's books on first use and resolves written names against it.
// NameKey brings canonical names, abbreviations and the caller's text to the same form, so all
// matching is done on keys. ResolveBook tries the exact key first and then keys that start with
// it; BookSpellings goes the other way and lists ways to write a book.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithWord(std::string_view text, std::string_view word) {
    // Text equal to the word is refused as well, so the caller can read the character after the
    // word. The word itself must be in lower case.
    if (text.size() <= word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[i]) != word[i]) return false;
    return true;
}

// A name's comparison form: the ordinal as one digit (none when absent),
// then its letters in lower case. Empty when the name holds anything but
// an ordinal, letters, blanks and stops.
std::string NameKey(std::string_view name) {
    while (!name.empty() && IsSpace(name.front())) name.remove_prefix(1);
    char ordinal = 0;
    struct Form { const char* text; char digit; bool needsSeparator; };
    // "1st" has to come before "1": otherwise "1st John" would match "1" and give "1stjohn"
    // instead of "1john".
    static const Form kForms[] = {
        {"first", '1', true},  {"second", '2', true}, {"third", '3', true}, {"1st", '1', false},
        {"2nd", '2', false},   {"3rd", '3', false},   {"iii", '3', true},   {"ii", '2', true},
        {"i", '1', true},      {"1", '1', false},     {"2", '2', false},    {"3", '3', false},
    };
    for (const Form& f : kForms) {
        const std::string_view word = f.text;
        if (!StartsWithWord(name, word)) continue;
        const char next = name[word.size()];
        // Words and Roman numerals need a blank or stop after them, so the "I" of "Isaiah" stays a
        // letter. Digits may touch the name, as in "1John", but not another digit: "12 Kings" has
        // no ordinal and is refused below.
        if (f.needsSeparator ? (IsSpace(next) || next == '.') : (next < '0' || next > '9')) {
            ordinal = f.digit;
            name.remove_prefix(word.size());
            break;
        }
    }
    std::string key;
    if (ordinal != 0) key.push_back(ordinal);
    size_t letters = 0;
    for (char c : name) {
        const char l = Lower(c);
        if (l >= 'a' && l <= 'z') {
            key.push_back(l);
            ++letters;
        } else if (!IsSpace(c) && c != '.') {
            return {};
        }
    }
    // An ordinal alone, such as "1 ", names no book.
    return letters == 0 ? std::string{} : key;
}

// Empty parts are dropped, so doubled or trailing separators do no harm.
std::vector<std::string> Split(const char* text, char separator) {
    std::vector<std::string> out;
    std::string part;
    for (const char* p = text;; ++p) {
        if (*p == separator || *p == '\0') {
            if (!part.empty()) out.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part.push_back(*p);
        }
    }
    return out;
}

// The book's ordinal ("1 Samuel" has "1"), or "" for a book without.
std::string OrdinalOf(const std::string& name) {
    return name.size() > 2 && name[0] >= '1' && name[0] <= '3' && name[1] == ' ' ? name.substr(0, 1)
                                                                                    : std::string{};
}

// books and abbreviations share the book's index.
struct Canon {
    std::vector<BibleBook> books;
    std::vector<std::vector<std::string>> abbreviations;   // without ordinal
    std::map<std::string, int> exact;                       // name key -> book

    Canon() {
        for (int i = 0; i < kBibleBookCount; ++i) {
            const bible_detail::BookText& t = bible_detail::kBookTexts[i];
            BibleBook b;
            b.index = i;
            b.name = t.name;
            b.testament = i < kOldTestamentBookCount ? Testament::Old : Testament::New;
            // Each number is narrowed to a uint8_t, so it must not exceed 255.
            for (const std::string& n : Split(t.verses, ' '))
                b.verses.push_back(static_cast<uint8_t>(std::atoi(n.c_str())));
            books.push_back(b);
            abbreviations.push_back(Split(t.abbreviations, '|'));
            const std::string ordinal = OrdinalOf(b.name);
            // emplace keeps an existing entry, so a key shared by two books stays with the earlier
            // one.
            exact.emplace(NameKey(b.name), i);
            for (const std::string& a : abbreviations.back()) exact.emplace(NameKey(ordinal + " " + a), i);
        }
    }
};

const Canon& TheCanon() {
    // Built once, on the first call, even when several threads arrive together.
    static const Canon canon;
    return canon;
}

}  // namespace

std::span<const BibleBook> BibleBooks() { return TheCanon().books; }

// An index out of range throws std::out_of_range; a negative one does too, as it becomes a huge
// size_t.
const BibleBook& BibleBookAt(int index) { return TheCanon().books.at(static_cast<size_t>(index)); }

BookResolution ResolveBook(std::string_view name) {
    BookResolution r;
    const std::string key = NameKey(name);
    if (key.empty()) return r;
    const Canon& canon = TheCanon();
    if (auto it = canon.exact.find(key); it != canon.exact.end()) {
        r.book = it->second;
        return r;
    }
    // The start of names and abbreviations with the same ordinal.
    const bool hasOrdinal = key[0] >= '1' && key[0] <= '3';
    // A prefix needs at least two letters beside any ordinal: "1 S" has the key "1s", too short to
    // try.
    if (key.size() < (hasOrdinal ? 3u : 2u)) return r;
    // The map is sorted, so all keys with this prefix lie together and the first that differs ends
    // the search.
    for (auto it = canon.exact.lower_bound(key); it != canon.exact.end(); ++it) {
        if (it->first.compare(0, key.size(), key) != 0) break;
        // A book can match through its name and its abbreviations but is listed once.
        if (std::find(r.candidates.begin(), r.candidates.end(), it->second) == r.candidates.end())
            r.candidates.push_back(it->second);
    }
    // Matches arrive in alphabetical order of their keys; sorting by index puts them in canon
    // order.
    std::sort(r.candidates.begin(), r.candidates.end());
    // A single match becomes the answer and leaves the list empty, so candidates remain only for
    // an ambiguous name.
    if (r.candidates.size() == 1) {
        r.book = r.candidates.front();
        r.candidates.clear();
    }
    return r;
}

// An ambiguous name gives the same result as an unknown one, because the candidates are not passed
// on.
int BookOfName(std::string_view name) { return ResolveBook(name).book; }

std::vector<std::string> BookSpellings(int book) {
    const Canon& canon = TheCanon();
    // Throws for an index out of range, which also covers the unchecked access to abbreviations
    // below.
    const BibleBook& b = canon.books.at(static_cast<size_t>(book));
    const std::string ordinal = OrdinalOf(b.name);
    std::vector<std::string> bare = {ordinal.empty() ? b.name : b.name.substr(2)};
    for (const std::string& a : canon.abbreviations[static_cast<size_t>(book)]) bare.push_back(a);
    std::vector<std::string> prefixes = {""};
    if (!ordinal.empty()) {
        static const char* const kWords[] = {"First", "Second", "Third"};
        static const char* const kRoman[] = {"I", "II", "III"};
        static const char* const kNth[] = {"1st", "2nd", "3rd"};
        // OrdinalOf yields only "1" to "3" here, so n is 0 to 2 and fits the three arrays.
        const int n = ordinal[0] - '1';
        prefixes = {ordinal + " ", ordinal, std::string(kRoman[n]) + " ", std::string(kWords[n]) + " ",
                    std::string(kNth[n]) + " "};
    }
    std::vector<std::string> out;
    // Each prefix meets each bare name, with and without a stop. A book with an ordinal and two
    // abbreviations gives 5 x 3 x 2 = 30 spellings, among them "1Samuel" and "First Samuel.".
    for (const std::string& p : prefixes)
        for (const std::string& a : bare) {
            out.push_back(p + a);
            out.push_back(p + a + ".");
        }
    return out;
}

}  // namespace sarnovax
