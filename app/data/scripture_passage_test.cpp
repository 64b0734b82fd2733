// Overlap of a passage and a stored reference over a table of cases: same
// chapter, verse ranges touching or apart, ranges across chapters, whole
// chapter and whole book references, stored quirks, other books; and the
// written form of stored references.
#include "data/scripture_passage.h"

#include <gtest/gtest.h>

#include "data/bible_canon.h"
#include "data/passage_parser.h"

namespace sarnovax {
namespace {

struct OverlapCase {
    const char* passage;                  // as typed
    const char* book;                     // the reference as stored
    int c1, v1, c2, v2;
    bool overlaps;
};

const OverlapCase kOverlaps[] = {
    // Same chapter, single verses and verse ranges.
    {"Rom 8:28", "Romans", 8, 28, 0, 0, true},
    {"Rom 8:28", "Romans", 8, 27, 0, 0, false},
    {"Rom 8:28", "Romans", 8, 28, 8, 39, true},
    {"Rom 8:28", "Romans", 8, 18, 8, 27, false},
    {"Rom 8:28", "Romans", 8, 18, 8, 28, true},          // touching at the last verse
    {"Rom 8:28-30", "Romans", 8, 30, 8, 39, true},       // touching at the first verse
    {"Rom 8:28-30", "Romans", 8, 31, 8, 39, false},
    {"Rom 8:1-4", "Romans", 8, 28, 8, 0, false},         // a start verse alone
    // Across chapters.
    {"Rom 8:28", "Romans", 7, 1, 9, 5, true},
    {"Rom 8:28", "Romans", 7, 14, 8, 27, false},
    {"Rom 8:28", "Romans", 8, 39, 9, 5, false},
    {"John 3:16-4:2", "John", 4, 1, 4, 42, true},
    {"John 3:16-4:2", "John", 4, 3, 4, 42, false},
    {"John 3:16-4:2", "John", 3, 1, 3, 15, false},
    {"John 3:16-4:2", "John", 2, 1, 3, 16, true},
    // References without verses cover their whole chapters.
    {"Rom 8:28", "Romans", 8, 0, 0, 0, true},
    {"Rom 8:28", "Romans", 8, 0, 8, 0, true},
    {"Rom 8:28", "Romans", 7, 0, 8, 0, true},
    {"Rom 8:28", "Romans", 9, 0, 10, 0, false},
    {"Rom 8:28", "Romans", 8, 30, 9, 0, false},          // 8:30 to the end of 9
    {"Rom 8:28", "Romans", 7, 10, 8, 0, true},           // 7:10 to the end of 8
    {"Rom 8", "Romans", 8, 39, 0, 0, true},
    {"Rom 8", "Romans", 9, 1, 0, 0, false},
    {"Rom 8-9", "Romans", 9, 33, 10, 4, true},
    {"Rom 8:28", "Romans", 0, 0, 0, 0, true},            // no chapter: the whole book
    {"Romans", "Romans", 16, 27, 0, 0, true},
    // Stored quirks: an end before the start is the start alone.
    {"Rom 8:28", "Romans", 8, 28, 7, 1, true},
    {"Rom 8:29", "Romans", 8, 28, 7, 1, false},
    {"Rom 8:28", "Romans", 8, 30, 8, 2, false},
    // Other books, and how the book is spelt.
    {"Rom 8:28", "1 Corinthians", 8, 28, 0, 0, false},
    {"Rom 8:28", "Revelation", 8, 28, 0, 0, false},
    {"Rom 8:28", "ROMANS", 8, 28, 0, 0, true},
    {"Rom 8:28", "Rom.", 8, 28, 0, 0, true},
    {"1 Cor 13:4", "I Cor", 13, 1, 13, 13, true},
    {"1 Cor 13:4", "2 Cor", 13, 1, 13, 13, false},
    {"Jude 3", "Jude", 1, 3, 1, 3, true},
    {"Jude 3", "Judges", 1, 3, 1, 3, false},
    {"Rom 8:28", "Hezekiah", 8, 28, 0, 0, false},
};

TEST(ScripturePassage, PassageAndStoredReferenceOverlap) {
    for (const OverlapCase& c : kOverlaps) {
        SCOPED_TRACE(std::string(c.passage) + " / " + c.book + " " + std::to_string(c.c1) + ":" +
                     std::to_string(c.v1) + "-" + std::to_string(c.c2) + ":" + std::to_string(c.v2));
        const PassageParse p = ParsePassage(c.passage);
        ASSERT_TRUE(p.ok) << p.error;
        const ScriptureSpan reference = SpanOfReference(BookOfName(c.book), c.c1, c.v1, c.c2, c.v2);
        EXPECT_EQ(Overlaps(SpanOf(p.passage), reference), c.overlaps);
        EXPECT_EQ(Overlaps(reference, SpanOf(p.passage)), c.overlaps);
    }
}

TEST(ScripturePassage, StoredReferencesAreWrittenUnderTheirStoredBookName) {
    const struct {
        const char* book;
        int c1, v1, c2, v2;
        const char* written;
    } cases[] = {
        {"Rom.", 8, 28, 8, 39, "Rom. 8:28-39"},  {"ROMANS", 8, 28, 0, 0, "ROMANS 8:28"},
        {"Romans", 8, 0, 0, 0, "Romans 8"},      {"Romans", 8, 0, 9, 0, "Romans 8-9"},
        {"Romans", 1, 0, 16, 0, "Romans 1-16"},  {"John", 3, 16, 4, 2, "John 3:16-4:2"},
        {"Jude", 1, 3, 1, 5, "Jude 3-5"},        {"Romans", 0, 0, 0, 0, "Romans"},
        {"Romans", 8, 28, 7, 1, "Romans 8:28"},  {"Romans", 8, 28, 9, 0, "Romans 8:28-9:33"},
        {"Nowhere", 8, 28, 9, 0, "Nowhere 8:28-9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatReference(c.book, c.c1, c.v1, c.c2, c.v2), c.written) << c.written;
}

TEST(ScripturePassage, AReferenceBeyondItsBookIsNamed) {
    const struct {
        const char* book;
        int c1, v1, c2, v2;
        const char* warning;
    } cases[] = {
        {"Romans", 8, 28, 8, 39, ""},
        {"Rom.", 17, 0, 0, 0, "Romans has 16 chapters: there is no chapter 17."},
        {"Romans", 8, 0, 17, 0, "Romans has 16 chapters: there is no chapter 17."},
        {"Romans", 8, 40, 0, 0, "Romans 8 has 39 verses: there is no verse 40."},
        {"Jude", 2, 0, 0, 0, "Jude has 1 chapter: there is no chapter 2."},
        {"Jude", 1, 25, 0, 0, ""},
        {"Romans", 0, 0, 0, 0, ""},
        {"Hezekiah", 99, 0, 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReferenceWarning(c.book, c.c1, c.v1, c.c2, c.v2), c.warning) << c.book << " " << c.c1;
}

}  // namespace
}  // namespace sarnovax
