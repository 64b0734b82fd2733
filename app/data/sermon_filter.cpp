// The sermon list's filter: the narrowest key read, the other criteria
// tested on each sermon, and the filter kept for the run.
#include "data/sermon_filter.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "data/bible_canon.h"
#include "data/kept_record.h"
#include "data/passage_finder.h"
#include "tsrun_file_statements.h"
#include "tsrun_picture.h"

namespace sarnovax {

using finder_detail::Folded;
using finder_detail::Trimmed;

namespace {

// A view over one table in one key, started at the key value in the
// record buffer; freed with the object.
class KeyView {
public:
    KeyView(void* declaration, void* key) : view_(Tes_VIEW_New(declaration)) {
        Tes_VIEW_SetOrder(view_, key);
        Tes_VIEW_SETkeyvalue(view_);
        Tes_VIEW_OPEN(view_);
    }
    ~KeyView() { Tes_VIEW_Free(view_); }
    KeyView(const KeyView&) = delete;
    KeyView& operator=(const KeyView&) = delete;
    int32_t Next() { return Tes_VIEW_NEXT(view_); }

private:
    TesView* view_;
};

void Put(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

std::string DateText(int32_t day) {
    static const TesPicture picture = [] {
        TesPicture p{};
        Tes_PictureCompile("@d2", &p);
        return p;
    }();
    char out[32] = "";
    Tes_PictureFormatNumber(&picture, day, out, sizeof out, nullptr);
    return out;
}

// The folded titles of the sermons whose references name the book, read
// through the reference table's book key at each stored spelling.
int32_t TitlesNamingBook(int book, std::set<std::string>& titles) {
    const bool old = BibleBookAt(book).testament == Testament::Old;
    const TableId verseTable = old ? TableId::VerseOldTest : TableId::VerseNewTest;
    VerseRecord& ref = old ? verseOldTestRecord : verseNewTestRecord;
    const CatalogueTable& verses = Table(verseTable);
    KeptRecords kept;
    kept.Keep(verseTable);
    kept.Keep(old ? TableId::OldTest : TableId::NewTest);
    for (const std::string& spelling : finder_detail::StoredSpellings(book, old ? TableId::OldTest : TableId::NewTest)) {
        const std::string folded = Folded(spelling);
        Put(ref.book, sizeof ref.book, spelling);
        KeyView byBook(verses.declaration, verses.keys[1]);
        for (;;) {
            const int32_t code = byBook.Next();
            if (code == 33) break;
            if (code != 0) return code;
            if (Folded(Trimmed(ref.book, sizeof ref.book)) != folded) break;
            titles.insert(Folded(Trimmed(ref.title, sizeof ref.title)));
        }
    }
    return 0;
}

std::optional<SermonFilter>& Current() {
    static std::optional<SermonFilter> current;
    return current;
}

}  // namespace

bool SermonFilter::KeepsBuffer() const {
    const int32_t day = sermonRecord.date;
    if (firstDay != 0 && day < firstDay) return false;
    if (lastDay != 0 && day > lastDay) return false;
    if (!occasion.empty() && Folded(Trimmed(sermonRecord.occasion, sizeof sermonRecord.occasion)) != Folded(occasion))
        return false;
    if (!theme.empty() && !StartsWith(Folded(Trimmed(sermonRecord.theme, sizeof sermonRecord.theme)), Folded(theme)))
        return false;
    return true;
}

std::string SermonFilter::Describe() const {
    std::vector<std::string> parts;
    if (!occasion.empty()) parts.push_back(occasion);
    if (!theme.empty()) parts.push_back(theme + "...");
    if (firstDay != 0 && lastDay != 0) parts.push_back(DateText(firstDay) + " to " + DateText(lastDay));
    else if (firstDay != 0) parts.push_back("from " + DateText(firstDay));
    else if (lastDay != 0) parts.push_back("until " + DateText(lastDay));
    if (book >= 0) parts.push_back(BibleBookAt(book).name);
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

int32_t ForEachFilteredSermon(const SermonFilter& filter, const std::function<void()>& visit) {
    if (!filter.On()) return 0;
    std::set<std::string> titles;
    if (filter.book >= 0)
        if (const int32_t code = TitlesNamingBook(filter.book, titles); code != 0) return code;
    auto keeps = [&] {
        return filter.KeepsBuffer() &&
               (filter.book < 0 || titles.count(Folded(Trimmed(sermonRecord.title, sizeof sermonRecord.title))) != 0);
    };
    // A key read from the filter's value: `inRange` says whether the
    // sermon just read still lies in the key's stretch.
    auto along = [&](ZvlKeyBlock* key, const std::function<bool()>& inRange) -> int32_t {
        KeyView view(&sermonFile, key);
        for (;;) {
            const int32_t code = view.Next();
            if (code == 33) return 0;
            if (code != 0) return code;
            if (!inRange()) return 0;
            if (keeps()) visit();
        }
    };
    if (filter.firstDay != 0 || filter.lastDay != 0) {
        sermonRecord.date = filter.firstDay;
        return along(&serKeyDate, [&] { return filter.lastDay == 0 || sermonRecord.date <= filter.lastDay; });
    }
    if (!filter.occasion.empty()) {
        Put(sermonRecord.occasion, sizeof sermonRecord.occasion, filter.occasion);
        const std::string wanted = Folded(filter.occasion);
        return along(&serKeyOccasion,
                     [&] { return Folded(Trimmed(sermonRecord.occasion, sizeof sermonRecord.occasion)) == wanted; });
    }
    if (!filter.theme.empty()) {
        Put(sermonRecord.theme, sizeof sermonRecord.theme, filter.theme);
        const std::string wanted = Folded(filter.theme);
        return along(&serKeyTheme, [&] {
            return StartsWith(Folded(Trimmed(sermonRecord.theme, sizeof sermonRecord.theme)), wanted);
        });
    }
    // Only the book: each title its references name, read by the title key
    // (a reference whose sermon is gone names nothing).
    for (const std::string& title : titles) {
        Put(sermonRecord.title, sizeof sermonRecord.title, title);
        const int32_t code = Tes_FILE_GETkey(&sermonFile, &serKeyTitle);
        if (code == 35 || code == 33) continue;
        if (code != 0) return code;
        visit();
    }
    return 0;
}

std::vector<std::string> FilteredSermonTitles(const SermonFilter& filter, int32_t* error) {
    KeptRecords kept;
    kept.Keep(TableId::Sermon);
    std::vector<std::string> titles;
    const int32_t code = ForEachFilteredSermon(
        filter, [&] { titles.push_back(Trimmed(sermonRecord.title, sizeof sermonRecord.title)); });
    if (error != nullptr) *error = code;
    return titles;
}

const SermonFilter* SermonListFilter() { return Current() ? &*Current() : nullptr; }

void SetSermonListFilter(const SermonFilter& filter) {
    if (filter.On()) Current() = filter;
    else Current().reset();
}

}  // namespace sarnovax
