// FindByPassage: the reference table read at each spelling of the book
// through its book key, the overlapping references grouped by sermon.
#include "data/passage_finder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "data/bible_canon.h"
#include "data/kept_record.h"
#include "tsrun_file_statements.h"
#include "tsrun_text.h"

namespace sarnovax {

namespace finder_detail {

std::string Trimmed(const char* field, size_t size) {
    size_t n = size;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
    return std::string(field, n);
}

void FoldInto(std::string_view text, std::string& out) {
    // The runtime's upper case of every Windows-1252 byte, asked once: a
    // call into the runtime per character would cost more than the search.
    static const std::array<char, 256> upper = [] {
        std::array<char, 256> t{};
        for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<char>(Tes_isftoupper(c));
        return t;
    }();
    out.assign(text);
    for (char& c : out) c = upper[static_cast<unsigned char>(c)];
}

std::string Folded(std::string_view text) {
    std::string out;
    FoldInto(text, out);
    return out;
}

bool ReadSermon(const std::string& title, SermonHit& hit) {
    std::memset(sermonRecord.title, ' ', sizeof sermonRecord.title);
    std::memcpy(sermonRecord.title, title.data(), std::min(title.size(), sizeof sermonRecord.title));
    if (Tes_FILE_GETkey(&sermonFile, &serKeyTitle) != 0) return false;
    hit.title = Trimmed(sermonRecord.title, sizeof sermonRecord.title);
    hit.date = sermonRecord.date;
    hit.occasion = Trimmed(sermonRecord.occasion, sizeof sermonRecord.occasion);
    hit.theme = Trimmed(sermonRecord.theme, sizeof sermonRecord.theme);
    return true;
}

}  // namespace finder_detail

using finder_detail::Folded;
using finder_detail::StoredSpellings;
using finder_detail::Trimmed;

namespace {

// A view over one table, freed with the object.
class View {
public:
    View(void* declaration, void* key) : view_(Tes_VIEW_New(declaration)) { Tes_VIEW_SetOrder(view_, key); }
    ~View() { Tes_VIEW_Free(view_); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    // Starts at the key value in the record buffer (record order: the start).
    void StartAtKeyValue() {
        Tes_VIEW_CLOSE(view_);
        Tes_VIEW_SETkeyvalue(view_);
        Tes_VIEW_OPEN(view_);
    }
    int32_t Next() { return Tes_VIEW_NEXT(view_); }

private:
    TesView* view_;
};

int Number(const uint8_t* bytes, uint32_t size) { return PackedValue(bytes, size); }

}  // namespace

namespace finder_detail {

// The spellings under which the book's references may be stored: the
// canon's, and every name in the Testament's book table that names the book
// (references take their book from that table). One per spelling as the
// book key compares them.
std::vector<std::string> StoredSpellings(int book, TableId bookTable) {
    std::vector<std::string> candidates = BookSpellings(book);
    const CatalogueTable& t = Table(bookTable);
    View all(t.declaration, nullptr);
    all.StartAtKeyValue();
    while (all.Next() == 0) {
        std::string name = Trimmed(static_cast<const char*>(t.record), t.recordLength);
        if (BookOfName(name) == book) candidates.push_back(std::move(name));
    }
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (std::string& s : candidates)
        if (seen.insert(Folded(s)).second) out.push_back(std::move(s));
    return out;
}

}  // namespace finder_detail

bool InBibleOrder(const SermonHit& a, const SermonHit& b) {
    const int ab = a.book < 0 ? kBibleBookCount : a.book;
    const int bb = b.book < 0 ? kBibleBookCount : b.book;
    if (ab != bb) return ab < bb;
    if (a.place != b.place) return a.place < b.place;
    if (a.date != b.date) return a.date < b.date;
    return Folded(a.title) < Folded(b.title);
}

SermonHits FindByPassage(const Passage& passage) {
    SermonHits out;
    if (passage.book < 0) return out;
    const bool old = BibleBookAt(passage.book).testament == Testament::Old;
    const TableId verseTable = old ? TableId::VerseOldTest : TableId::VerseNewTest;
    const TableId bookTable = old ? TableId::OldTest : TableId::NewTest;
    VerseRecord& ref = old ? verseOldTestRecord : verseNewTestRecord;
    const CatalogueTable& verses = Table(verseTable);

    KeptRecords kept;
    kept.Keep(verseTable);
    kept.Keep(bookTable);
    kept.Keep(TableId::Sermon);

    const ScriptureSpan wanted = SpanOf(passage);
    std::map<std::string, SermonHit> bySermon;   // folded title -> hit
    View byBook(verses.declaration, verses.keys[1]);
    for (const std::string& spelling : StoredSpellings(passage.book, bookTable)) {
        const std::string folded = Folded(spelling);
        std::memset(ref.book, ' ', sizeof ref.book);
        std::memcpy(ref.book, spelling.data(), std::min(spelling.size(), sizeof ref.book));
        byBook.StartAtKeyValue();
        for (;;) {
            const int32_t code = byBook.Next();
            if (code == 33) break;
            if (code != 0) {
                out.error = code;
                break;
            }
            const std::string book = Trimmed(ref.book, sizeof ref.book);
            if (Folded(book) != folded) break;
            const int c1 = Number(ref.chapter, sizeof ref.chapter), v1 = Number(ref.verse, sizeof ref.verse);
            const int c2 = Number(ref.chapter2, sizeof ref.chapter2), v2 = Number(ref.verse2, sizeof ref.verse2);
            const ScriptureSpan span = SpanOfReference(passage.book, c1, v1, c2, v2);
            if (!Overlaps(wanted, span)) continue;
            const std::string title = Trimmed(ref.title, sizeof ref.title);
            const std::string written = FormatReference(book, c1, v1, c2, v2);
            auto [it, added] = bySermon.try_emplace(Folded(title));
            SermonHit& hit = it->second;
            if (added) {
                hit.title = title;
                hit.book = passage.book;
                hit.place = span.begin;
                hit.matched = written;
            } else if (span.begin < hit.place) {
                hit.place = span.begin;
                hit.matched = written + "; " + hit.matched;
            } else {
                hit.matched += "; " + written;
            }
        }
        if (out.error != 0) break;
    }
    for (auto& [key, hit] : bySermon) {
        // A reference whose sermon is gone names no sermon to show.
        if (finder_detail::ReadSermon(hit.title, hit)) out.hits.push_back(std::move(hit));
    }
    std::sort(out.hits.begin(), out.hits.end(), InBibleOrder);
    return out;
}

}  // namespace sarnovax
