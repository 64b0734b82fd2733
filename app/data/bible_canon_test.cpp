// The canonical book table: its size and counts, and book names read by
// one rule (every name and abbreviation names its own book and no other).
#include "data/bible_canon.h"

#include <gtest/gtest.h>

#include <numeric>

namespace sarnovax {
namespace {

// Checks the book table's totals against fixed figures, then runs names through BookOfName and
// ResolveBook. One test feeds back the spellings the table itself produces, the next a
// hand-written list that includes names which must fail. The totals come from a single pass over
// BibleBooks(), so one mistyped verse count breaks the grand total without saying which book holds
// it.
TEST(BibleCanon, HoldsTheSixtySixBooksWithTheirChaptersAndVerses) {
    const auto books = BibleBooks();
    ASSERT_EQ(books.size(), 66u);
    int chapters = 0, verses = 0, old = 0;
    for (const BibleBook& b : books) {
        EXPECT_GT(b.Chapters(), 0) << b.name;
        chapters += b.Chapters();
        for (uint8_t v : b.verses) {
            EXPECT_GT(v, 0) << b.name;
            verses += v;
        }
        if (b.testament == Testament::Old) ++old;
    }
    EXPECT_EQ(old, 39);
    EXPECT_EQ(chapters, 1189);
    EXPECT_EQ(verses, 31102);
    EXPECT_EQ(books[0].name, "Genesis");
    EXPECT_EQ(books[38].name, "Malachi");
    EXPECT_EQ(books[39].name, "Matthew");
    EXPECT_EQ(books[65].name, "Revelation");
    EXPECT_EQ(BibleBookAt(BookOfName("Psalms")).VersesIn(119), 176);
    // Romans has 16 chapters, so asking for the 17th must give 0 and not index past the end of the
    // verse vector.
    EXPECT_EQ(BibleBookAt(BookOfName("Romans")).VersesIn(17), 0);
}

TEST(BibleCanon, EveryStoredSpellingNamesItsOwnBook) {
    for (const BibleBook& b : BibleBooks()) {
        EXPECT_EQ(BookOfName(b.name), b.index) << b.name;
        // Abbreviations such as "Cor" or "Sam" stand in the data of two books, so a spelling
        // passes here only if its ordinal tells them apart.
        for (const std::string& s : BookSpellings(b.index)) EXPECT_EQ(BookOfName(s), b.index) << s;
    }
}

TEST(BibleCanon, NamesAreReadWithoutCaseBlanksOrStops) {
    const struct {
        const char* name;
        const char* book;  // nullptr: none
    } cases[] = {
        {"ROMANS", "Romans"},       {"rom.", "Romans"},         {" Rom ", "Romans"},
        {"1 cor", "1 Corinthians"}, {"1Cor.", "1 Corinthians"}, {"i cor", "1 Corinthians"},
        {"II Kings", "2 Kings"},    {"iii john", "3 John"},     {"Isaiah", "Isaiah"},
        {"Song of songs", "Song of Solomon"}, {"Ps", "Psalms"}, {"Jud", "Jude"},
        {"Judg", "Judges"},         {"Phil", "Philippians"},    {"Philem", "Philemon"},
        {"Jo", nullptr},            {"J", nullptr},             {"Rom8", nullptr},
        {"", nullptr},              {"4 John", nullptr},        {"Romans!", nullptr},
    };
    for (const auto& c : cases) {
        // The expected index comes from BookOfName as well; these rows lean on the test above,
        // which ties each canonical name to its own index.
        const int book = BookOfName(c.name);
        if (c.book == nullptr) EXPECT_EQ(book, -1) << c.name;
        else EXPECT_EQ(book, BookOfName(c.book)) << c.name;
    }
    const BookResolution jo = ResolveBook("Jo");
    // Joshua, Job, Joel, Jonah and John start with "Jo". The letters of John are not counted,
    // although "Jo" is one of their abbreviations, because they need an ordinal.
    EXPECT_EQ(jo.candidates.size(), 5u);
}

}  // namespace
}  // namespace sarnovax
