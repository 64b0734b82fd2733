// The sermon list's filter: the narrowest key read, the other criteria
// tested on each sermon, and the filter kept for the run.
#include "data/sermon_filter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "data/bible_canon.h"
#include "data/kept_record.h"
#include "data/message_text.h"
#include "data/passage_finder.h"
#include "tsrun_file_statements.h"

namespace sarnovax {

using finder_detail::Folded;
using finder_detail::Trimmed;

namespace {

// A view over one table in one key, started at the key value in the
// record buffer; freed with the object.
class KeyView {
public:
    KeyView(void* declaration, void* key, bool open = true) : view_(Tes_VIEW_New(declaration)) {
        Tes_VIEW_SetOrder(view_, key);
        if (open) Open();
    }
    void Open() {
        Tes_VIEW_CLOSE(view_);
        Tes_VIEW_SETkeyvalue(view_);
        Tes_VIEW_OPEN(view_);
    }
    ~KeyView() { Tes_VIEW_Free(view_); }
    KeyView(const KeyView&) = delete;
    KeyView& operator=(const KeyView&) = delete;
    int32_t Next() { return Tes_VIEW_NEXT(view_); }
    // The current record's place in the view's key, and the sequence put
    // back at such a place (its next read returns that record again).
    std::string Place() {
        std::string place(512, ' ');
        uint32_t length = 0;
        Tes_VIEW_POSITION(view_, place.data(), static_cast<uint32_t>(place.size()), &length);
        return place;
    }
    int32_t ResetTo(const std::string& place) {
        return Tes_VIEW_RESET(view_, place.data(), static_cast<uint32_t>(place.size()));
    }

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

// A stretch of sermons to read: Next makes the next one current (0), or
// ends it (33), or fails with the read's code.
// The views of one table share the table's read sequence, so a stretch
// read in turn with others is paused (its place kept) and resumed (the
// sequence put back there, the record at the place read once more).
class Stretch {
public:
    virtual ~Stretch() = default;
    virtual int32_t Next() = 0;
    virtual int32_t Resume() { return 0; }
    virtual void Pause() {}
};

// Along a key from the value in the buffer, while inRange holds.
class KeyStretch final : public Stretch {
public:
    // start puts the stretch's first value into the buffer; the view opens
    // there at the first Resume.
    KeyStretch(ZvlKeyBlock* key, std::function<void()> start, std::function<bool()> inRange)
        : view_(&sermonFile, key, false), start_(std::move(start)), inRange_(std::move(inRange)) {}
    int32_t Next() override {
        if (ended_) return 33;
        const int32_t code = view_.Next();
        if (code == 0 && inRange_()) {
            read_ = true;
            return 0;
        }
        ended_ = true;
        return code == 0 ? 33 : code;
    }
    void Pause() override {
        if (read_ && !ended_) place_ = view_.Place();
    }
    int32_t Resume() override {
        if (!opened_) {
            opened_ = true;
            start_();
            view_.Open();
            return 0;
        }
        if (place_.empty() || ended_) return 0;
        if (const int32_t code = view_.ResetTo(place_); code != 0) return code;
        const int32_t code = view_.Next();
        return code == 33 ? 0 : code;
    }

private:
    KeyView view_;
    std::function<void()> start_;
    std::function<bool()> inRange_;
    bool opened_ = false;
    bool ended_ = false;
    bool read_ = false;
    std::string place_;
};

// The sermons of a list of titles, each read by the title key (a title
// whose sermon is gone is passed over).
class TitleStretch final : public Stretch {
public:
    explicit TitleStretch(const std::set<std::string>& titles) : at_(titles.begin()), end_(titles.end()) {}
    int32_t Next() override {
        for (; at_ != end_; ++at_) {
            Put(sermonRecord.title, sizeof sermonRecord.title, *at_);
            const int32_t code = Tes_FILE_GETkey(&sermonFile, &serKeyTitle);
            if (code == 35 || code == 33) continue;
            ++at_;
            return code;
        }
        return 33;
    }

private:
    std::set<std::string>::const_iterator at_, end_;
};

// Record positions of the Sermon table's current record, and the re-read
// of one.
class RecordPositions {
public:
    RecordPositions() : view_(Tes_VIEW_New(&sermonFile)) {}
    ~RecordPositions() { Tes_VIEW_Free(view_); }
    RecordPositions(const RecordPositions&) = delete;
    RecordPositions& operator=(const RecordPositions&) = delete;
    std::string Current() {
        char position[64];
        uint32_t length = 0;
        Tes_VIEW_POSITION(view_, position, sizeof position, &length);
        return std::string(position, std::min<uint32_t>(length, sizeof position));
    }
    int32_t Reget(const std::string& at) { return Tes_VIEW_REGET(view_, at.data(), static_cast<uint32_t>(at.size())); }

private:
    TesView* view_;
};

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
    if (firstDay != 0 && lastDay != 0) parts.push_back(Message("%1 to %2", {DateText(firstDay), DateText(lastDay)}));
    else if (firstDay != 0) parts.push_back(Message("from %1", {DateText(firstDay)}));
    else if (lastDay != 0) parts.push_back(Message("until %1", {DateText(lastDay)}));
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
    // Each criterion gives a stretch of sermons to read: the date key from
    // the first day, the occasion or theme key at the value, the titles the
    // book's references name.
    std::vector<std::unique_ptr<Stretch>> stretches;
    if (filter.firstDay != 0 || filter.lastDay != 0)
        stretches.push_back(std::make_unique<KeyStretch>(
            &serKeyDate, [first = filter.firstDay] { sermonRecord.date = first; },
            [last = filter.lastDay] { return last == 0 || sermonRecord.date <= last; }));
    if (!filter.occasion.empty())
        stretches.push_back(std::make_unique<KeyStretch>(
            &serKeyOccasion, [&] { Put(sermonRecord.occasion, sizeof sermonRecord.occasion, filter.occasion); },
            [wanted = Folded(filter.occasion)] {
                return Folded(Trimmed(sermonRecord.occasion, sizeof sermonRecord.occasion)) == wanted;
            }));
    if (!filter.theme.empty())
        stretches.push_back(std::make_unique<KeyStretch>(
            &serKeyTheme, [&] { Put(sermonRecord.theme, sizeof sermonRecord.theme, filter.theme); },
            [wanted = Folded(filter.theme)] {
                return StartsWith(Folded(Trimmed(sermonRecord.theme, sizeof sermonRecord.theme)), wanted);
            }));
    if (filter.book >= 0) stretches.push_back(std::make_unique<TitleStretch>(titles));
    auto keeps = [&] {
        return filter.KeepsBuffer() &&
               (filter.book < 0 || titles.count(Folded(Trimmed(sermonRecord.title, sizeof sermonRecord.title))) != 0);
    };
    if (stretches.size() == 1) {
        if (const int32_t code = stretches[0]->Resume(); code != 0) return code;
        for (;;) {
            const int32_t code = stretches[0]->Next();
            if (code == 33) return 0;
            if (code != 0) return code;
            if (keeps()) visit();
        }
    }
    // Which stretch is the shortest is not known beforehand (a month of
    // dates or the occasion "Sunday"?): they are read in turn, a batch of
    // sermons each, and the first to end holds every kept sermon. Its kept sermons
    // are read once more, by record position, to visit them. The reads are
    // at most the number of stretches times the shortest stretch (rounded
    // up to a turn).
    // Turns of a batch of reads keep the re-reads of resuming small.
    constexpr int kTurn = 64;
    RecordPositions positions;
    std::vector<std::vector<std::string>> kept(stretches.size());
    for (;;) {
        for (size_t i = 0; i < stretches.size(); ++i) {
            Stretch& stretch = *stretches[i];
            if (const int32_t code = stretch.Resume(); code != 0) return code;
            for (int n = 0; n < kTurn; ++n) {
                const int32_t code = stretch.Next();
                if (code != 0 && code != 33) return code;
                if (code == 33) {
                    for (const std::string& at : kept[i]) {
                        const int32_t read = positions.Reget(at);
                        if (read != 0) return read;
                        visit();
                    }
                    return 0;
                }
                if (keeps()) kept[i].push_back(positions.Current());
            }
            stretch.Pause();
        }
    }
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
