// Passages as stretches of their book, overlap, and their written form.
#include "data/scripture_passage.h"

#include <algorithm>

#include "data/bible_canon.h"

namespace sarnovax {
namespace {

// A stored reference with its quirks settled: a last chapter that is
// missing or before the first is the first; without a last verse a single
// chapter's reference that starts at a verse is that verse alone.
struct Settled {
    int c1, v1, c2, v2;     // v2 0: to the end of c2
};

Settled Settle(int c1, int v1, int c2, int v2) {
    if (c2 == 0 || c2 < c1) {
        v2 = c2 == 0 ? v2 : v1;
        c2 = c1;
    }
    if (c2 == c1 && v1 > 0 && (v2 == 0 || v2 < v1)) v2 = v1;
    return {c1, v1, c2, v2};
}

std::string Number(int n) { return std::to_string(n); }

// The numbers of a passage: "8", "8-9", "8:28", "8:28-39", "3:16-4:2"; for a
// book of one chapter only its verses. A verse 0 at the end is the last
// verse of its chapter when the book is known.
std::string Numbers(int book, const Settled& s) {
    const BibleBook* b = book >= 0 ? &BibleBookAt(book) : nullptr;
    const bool oneChapter = b != nullptr && b->Chapters() == 1 && s.c1 == 1 && s.c2 == 1;
    if (s.v1 == 0 && s.v2 == 0) {
        if (oneChapter) return {};
        if (b != nullptr && s.c1 == 1 && s.c2 == b->Chapters() && s.c2 > 1) return {};
        return s.c1 == s.c2 ? Number(s.c1) : Number(s.c1) + "-" + Number(s.c2);
    }
    const int v1 = std::max(s.v1, 1);
    int v2 = s.v2;
    if (v2 == 0 && b != nullptr) v2 = b->VersesIn(s.c2);
    const std::string start = oneChapter ? Number(v1) : Number(s.c1) + ":" + Number(v1);
    if (s.c1 == s.c2 && v2 == v1) return start;
    if (s.c1 == s.c2) return start + "-" + Number(v2);
    return start + "-" + Number(s.c2) + (v2 > 0 ? ":" + Number(v2) : std::string{});
}

std::string Join(const std::string& book, const std::string& numbers) {
    return numbers.empty() ? book : book + " " + numbers;
}

}  // namespace

ScriptureSpan SpanOf(const Passage& p) {
    return {p.book, Place(p.chapter1, p.verse1), p.verse2 == 0 ? ChapterEnd(p.chapter2) : Place(p.chapter2, p.verse2)};
}

ScriptureSpan SpanOfReference(int book, int chapter1, int verse1, int chapter2, int verse2) {
    if (chapter1 <= 0) return {book, Place(0, 0), ChapterEnd(0x7fffffff)};
    const Settled s = Settle(chapter1, verse1, chapter2, verse2);
    return {book, Place(s.c1, s.v1), s.v2 == 0 ? ChapterEnd(s.c2) : Place(s.c2, s.v2)};
}

bool Overlaps(const ScriptureSpan& a, const ScriptureSpan& b) {
    return a.book >= 0 && a.book == b.book && a.begin <= b.end && b.begin <= a.end;
}

std::string FormatPassage(const Passage& p) {
    if (p.book < 0) return {};
    return Join(BibleBookAt(p.book).name, Numbers(p.book, {p.chapter1, p.verse1, p.chapter2, p.verse2}));
}

std::string FormatReference(const std::string& book, int chapter1, int verse1, int chapter2,
                            int verse2) {
    if (chapter1 <= 0) return book;
    const int known = BookOfName(book);
    // A whole-book shortening would hide what is stored: keep its chapters.
    const Settled s = Settle(chapter1, verse1, chapter2, verse2);
    if (known >= 0 && s.v1 == 0 && s.v2 == 0 && BibleBookAt(known).Chapters() > 1)
        return Join(book, s.c1 == s.c2 ? Number(s.c1) : Number(s.c1) + "-" + Number(s.c2));
    return Join(book, Numbers(known, s));
}

std::string ReferenceWarning(const std::string& book, int chapter1, int verse1, int chapter2, int verse2) {
    const int known = BookOfName(book);
    if (known < 0) return {};
    const BibleBook& b = BibleBookAt(known);
    for (auto [c, v] : {std::pair{chapter1, verse1}, std::pair{chapter2, verse2}}) {
        if (c > b.Chapters())
            return b.name + " has " + Number(b.Chapters()) + (b.Chapters() == 1 ? " chapter" : " chapters") +
                   ": there is no chapter " + Number(c) + ".";
        if (c >= 1 && v > b.VersesIn(c))
            return b.name + " " + Number(c) + " has " + Number(b.VersesIn(c)) + " verses: there is no verse " +
                   Number(v) + ".";
    }
    return {};
}

}  // namespace sarnovax
