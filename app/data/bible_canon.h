/*
 * The books of the Bible in canonical order, and how their names are read.
 *
 * Contract
 *   Job:     the 66 books of the Protestant canon (bible_canon_data.cpp):
 *            canonical English name, abbreviations, chapters and the verses
 *            of each chapter; and the one rule by which a book name typed by
 *            a user or stored in a reference ("Romans", "ROM.", "1 Cor",
 *            "I Corinthians", "First Corinthians", "1Co") names a book.
 *   Owns:    static tables only, built on first use.
 *   Threads: any thread; the tables are read only once built (thread-safe
 *            static initialisation).
 *   Codes:   a book is its 0-based canonical index (Genesis 0 ... Revelation
 *            65); -1 is "no book".
 *
 * Names are compared without regard to letter case, blanks and full stops;
 * a leading ordinal may be a digit ("1", "1st"), a Roman numeral ("I", "II",
 * "III", followed by a blank or stop) or a word ("First", "Second", "Third").
 * A name that is neither a book's name nor one of its abbreviations may be
 * the start of exactly one of them ("Genes", "Philip"); a start shared by
 * several books names none (Resolve says which).
 */
#ifndef SARNOVAX_BIBLE_CANON_H
#define SARNOVAX_BIBLE_CANON_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sarnovax {

enum class Testament : uint8_t { Old, New };

constexpr int kBibleBookCount = 66;
constexpr int kOldTestamentBookCount = 39;

struct BibleBook {
    int index = 0;                       // canonical order, 0-based
    std::string name;                    // "1 Corinthians"
    Testament testament = Testament::Old;
    std::vector<uint8_t> verses;         // verses of chapter c at [c - 1]

    int Chapters() const { return static_cast<int>(verses.size()); }
    // Verses of a chapter; 0 for a chapter the book does not have.
    int VersesIn(int chapter) const {
        return chapter >= 1 && chapter <= Chapters() ? verses[static_cast<size_t>(chapter - 1)] : 0;
    }
};

std::span<const BibleBook> BibleBooks();
const BibleBook& BibleBookAt(int index);

// What a book name names.
struct BookResolution {
    int book = -1;                       // the book, -1 none
    std::vector<int> candidates;         // books a shared start could mean (>= 2)
};
BookResolution ResolveBook(std::string_view name);
// The book a name names, -1 when none or more than one.
int BookOfName(std::string_view name);

// The spellings under which references to a book are usually stored: its
// name and its abbreviations, with and without a stop, with each ordinal
// form. A table keyed by book name is read at each of these.
std::vector<std::string> BookSpellings(int book);

namespace bible_detail {
struct BookText {
    const char* name;
    const char* abbreviations;   // '|' separated, without ordinal
    const char* verses;          // blank separated, one count per chapter
};
extern const BookText kBookTexts[kBibleBookCount];
}  // namespace bible_detail

}  // namespace sarnovax

#endif
