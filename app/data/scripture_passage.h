/*
 * A passage of one book of the Bible, the stretch of text it covers, and
 * whether two passages share a verse.
 *
 * Contract
 *   Job:     Passage is a parsed passage (passage_parser.h) or a stored
 *            reference (VerseOldTest / VerseNewTest) turned into the stretch
 *            [begin, end] of its book it covers; Overlaps compares two; the
 *            Format functions write them as "Romans 8:28-39".
 *   Owns:    values only.
 *   Threads: any.
 *   Codes:   none.
 *
 * Verse 0 is "no verse": a start without a verse starts at the chapter's
 * beginning, an end without a verse runs to the chapter's end, so a stored
 * reference without verses covers its whole chapters. A reference without a
 * chapter covers its whole book. Stored references are taken as users left
 * them: a missing last chapter (0) is the first chapter, and an end before
 * the start is read as the start alone.
 */
#ifndef SARNOVAX_SCRIPTURE_PASSAGE_H
#define SARNOVAX_SCRIPTURE_PASSAGE_H

#include <cstdint>
#include <string>

namespace sarnovax {

struct Passage {
    int book = -1;          // canonical index (bible_canon.h), -1 unknown
    int chapter1 = 0, verse1 = 0;
    int chapter2 = 0, verse2 = 0;
    bool operator==(const Passage&) const = default;
};

// A place in a book: chapter and verse in one ordered number. The end of a
// chapter is the highest verse number of that chapter.
using ScripturePlace = uint64_t;
constexpr ScripturePlace Place(int chapter, int verse) {
    return (static_cast<uint64_t>(chapter) << 32) | static_cast<uint32_t>(verse);
}
constexpr ScripturePlace ChapterEnd(int chapter) { return Place(chapter, 0x7fffffff); }

struct ScriptureSpan {
    int book = -1;
    ScripturePlace begin = 0, end = 0;
};

// The stretch a passage covers (its fields as a parsed passage has them:
// chapter2 and verse2 set).
ScriptureSpan SpanOf(const Passage& passage);
// A stored reference: book already resolved (-1 when its name names none),
// the four numbers as stored.
ScriptureSpan SpanOfReference(int book, int chapter1, int verse1, int chapter2, int verse2);
// Same book and at least one verse in common.
bool Overlaps(const ScriptureSpan& a, const ScriptureSpan& b);

// "Romans 8:28-39", "Romans 8", "Romans 8-9", "John 3:16-4:2", "Jude 3",
// "Jude" (the whole book); the book's canonical name.
std::string FormatPassage(const Passage& passage);
// A stored reference under its stored book name: "Rom. 8:28-39"; as
// FormatPassage, with a missing or earlier end left out.
std::string FormatReference(const std::string& book, int chapter1, int verse1, int chapter2,
                            int verse2);

// A stored reference to a chapter or verse its book does not have, in the
// user's words ("Romans has 16 chapters: there is no chapter 17."); "" when
// the reference fits its book or the book is not one of the canon's. The
// reference form warns with it and keeps what was typed.
std::string ReferenceWarning(const std::string& book, int chapter1, int verse1, int chapter2, int verse2);

}  // namespace sarnovax

#endif
