// EachWordText: the word tables read record by record, or the texts kept
// from the last reading while no station has committed to any of them.
#include "data/word_texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/kept_record.h"
#include "data/passage_finder.h"
#include "data/table_stamps.h"
#include "tsrun_file_statements.h"

namespace sarnovax {
namespace {

// A field without its trailing blanks, where it stands.
std::string_view TrimmedView(const char* field, size_t size) {
    size_t n = size;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
    return {field, n};
}

using Stamps = std::vector<TableStamp>;

// The records of each word table as a reading begins (indexed by TableId):
// the room the kept texts set aside, and the total of the progress.
struct RecordCounts {
    std::array<size_t, kTableCount> of{};
    RecordCounts() {
        for (TableId id : kWordTables)
            of[static_cast<size_t>(id)] = static_cast<size_t>(std::max(0, Tes_FILE_RECORDS(Table(id).declaration)));
    }
    size_t operator[](TableId id) const { return of[static_cast<size_t>(id)]; }
    size_t Total() const {
        size_t n = 0;
        for (size_t c : of) n += c;
        return n;
    }
};

// The texts of one reading, in one buffer; once kept, never changed.
//
//   bytes   the titles and texts back to back, each once (a text's title is
//           stored again only when it differs from the text before's)
//   items   per text: offsets and lengths into bytes, its place and date
class KeptTexts {
public:
    struct Item {
        uint32_t title, titleLength, text, textLength;
        int32_t date;
        WordPlace place;
    };

    // Room for the texts the tables can hold at most is set aside at once
    // (a reservation the texts do not fill costs no memory until written),
    // so that growing never copies what was read.
    KeptTexts(Stamps stamps, size_t budget, const RecordCounts& records)
        : stamps_(std::move(stamps)), budget_(budget) {
        const size_t texts = 3 * records[TableId::Sermon] + records[TableId::VerseOldTest] +
                             records[TableId::VerseNewTest] + 2 * records[TableId::UsedBooks] + records[TableId::Comments];
        const size_t bytes = records[TableId::Sermon] * (sizeof sermonRecord.title + sizeof sermonRecord.theme +
                                                         sizeof sermonRecord.occasion) +
                             (records[TableId::VerseOldTest] + records[TableId::VerseNewTest]) * sizeof(VerseRecord) +
                             records[TableId::UsedBooks] * (sizeof(UsedBooksRecord) + sizeof miscBookRecord.author) +
                             records[TableId::Comments] * (sizeof commentsRecord.title + kCommentsMemoSize);
        if (bytes + texts * sizeof(Item) > budget_) return;   // it may still fit: texts are trimmed
        bytes_.reserve(bytes);
        items_.reserve(texts);
    }

    // False once the texts exceed the budget.
    bool Add(const WordText& t) {
        const std::string_view title = t.title, text = t.text;
        Item item{};
        if (!items_.empty() && std::string_view(bytes_).substr(items_.back().title, items_.back().titleLength) == title)
            item.title = items_.back().title;
        else
            item.title = Append(title);
        item.titleLength = static_cast<uint32_t>(title.size());
        item.text = Append(text);
        item.textLength = static_cast<uint32_t>(text.size());
        item.date = t.date;
        item.place = t.place;
        items_.push_back(item);
        return bytes_.size() + items_.size() * sizeof(Item) <= budget_;
    }

    bool Serves(const Stamps& now) const { return stamps_ == now; }

    WordTextsOutcome HandOn(const WordTextSink& sink, const WordTextProgress& progress) const {
        constexpr size_t kProgressStep = 4096;
        WordTextsOutcome out;
        out.fromKept = out.keptNow = true;
        const std::string_view all(bytes_);
        const int total = static_cast<int>(items_.size());
        for (size_t i = 0; i < items_.size(); ++i) {
            const Item& item = items_[i];
            sink({all.substr(item.title, item.titleLength), all.substr(item.text, item.textLength), item.place, item.date});
            if ((i + 1) % kProgressStep == 0 && progress && !progress(static_cast<int>(i + 1), total)) {
                out.cancelled = true;
                break;
            }
        }
        return out;
    }

private:
    uint32_t Append(std::string_view s) {
        const auto at = static_cast<uint32_t>(bytes_.size());
        bytes_.append(s);
        return at;
    }

    Stamps stamps_;
    size_t budget_;
    std::string bytes_;
    std::vector<Item> items_;
};

// The process's kept texts. A search holds its own reference while it
// hands them on: a procedure that its progress callback lets run may start
// another search, which replaces or drops these.
std::shared_ptr<const KeptTexts>& Kept() {
    static std::shared_ptr<const KeptTexts> kept;
    return kept;
}

size_t& Budget() {
    static size_t budget = kDefaultWordTextBudget;
    return budget;
}

constexpr int kRecordsPerProgress = 32;

// One table read in record order; read() for each record. Returns 0 or the
// read error; sets cancelled when progress said stop.
//
// The reads are one stream: without it every read is an access bracket of
// its own (locks taken and given back, the file's header read again), which
// costs more than the search. The stream is ended before other procedures
// may run (progress reports let them), so that no write of theirs to the
// table waits for this stream's end to be committed.
class TableReader {
public:
    TableReader(const WordTextProgress& progress, size_t total)
        : progress_(progress), total_(static_cast<int>(total)) {}

    template <typename Read>
    int32_t ReadAll(TableId id, bool& cancelled, Read read) {
        const CatalogueTable& t = Table(id);
        TesView* view = Tes_VIEW_New(t.declaration);
        Tes_VIEW_SET(view);
        Tes_VIEW_OPEN(view);
        Tes_FILE_STREAM(t.declaration);
        int32_t error = 0;
        for (;;) {
            const int32_t code = Tes_VIEW_NEXT(view);
            if (code == 33) break;
            if (code != 0) {
                error = code;
                break;
            }
            read();
            if (++done_ % kRecordsPerProgress == 0 && progress_) {
                Tes_FILE_FLUSH(t.declaration);
                const bool goOn = progress_(done_, total_);
                Tes_FILE_STREAM(t.declaration);
                if (!goOn) {
                    cancelled = true;
                    break;
                }
            }
        }
        Tes_FILE_FLUSH(t.declaration);
        Tes_VIEW_Free(view);
        return error;
    }

private:
    const WordTextProgress& progress_;
    int done_ = 0;
    const int total_;
};

// Every text of the word tables, read record by record. The tables' record
// buffers and current records are put back afterwards: a form may be open
// on one of them (kept_record.h).
WordTextsOutcome ReadTables(const RecordCounts& records, const WordTextSink& sink, const WordTextProgress& progress) {
    KeptRecords kept;
    for (TableId id : kWordTables) kept.Keep(id);
    WordTextsOutcome out;
    TableReader reader(progress, records.Total());
    const auto hand = [&sink](std::string_view title, std::string_view text, WordPlace place, int32_t date = 0) {
        if (!text.empty()) sink({title, text, place, date});
    };
    // Resource authors by the resource title as a used resource holds it
    // (its first 40 characters).
    std::unordered_map<std::string, std::string> authors;
    out.error = reader.ReadAll(TableId::MiscBook, out.cancelled, [&] {
        const std::string_view title = TrimmedView(miscBookRecord.miscBook, sizeof usedBooksRecord.book);
        authors[finder_detail::Folded(title)] = std::string(TrimmedView(miscBookRecord.author, sizeof miscBookRecord.author));
    });
    const auto sermonText = [&] {
        const std::string_view title = TrimmedView(sermonRecord.title, sizeof sermonRecord.title);
        const int32_t date = sermonRecord.date;
        hand(title, title, WordPlace::Title, date);
        hand(title, TrimmedView(sermonRecord.theme, sizeof sermonRecord.theme), WordPlace::Theme, date);
        hand(title, TrimmedView(sermonRecord.occasion, sizeof sermonRecord.occasion), WordPlace::Occasion, date);
    };
    const auto commentText = [&] {
        if (comComments.buffer == nullptr) return;
        hand(TrimmedView(commentsRecord.title, sizeof commentsRecord.title),
             TrimmedView(comComments.buffer, comComments.size), WordPlace::Comment);
    };
    const auto referenceText = [&](const VerseRecord& r) {
        return [&r, &hand] { hand(TrimmedView(r.title, sizeof r.title), TrimmedView(r.book, sizeof r.book), WordPlace::Reference); };
    };
    const auto resourceText = [&] {
        const std::string_view title = TrimmedView(usedBooksRecord.title, sizeof usedBooksRecord.title);
        const std::string_view book = TrimmedView(usedBooksRecord.book, sizeof usedBooksRecord.book);
        hand(title, book, WordPlace::Resource);
        if (auto it = authors.find(finder_detail::Folded(book)); it != authors.end())
            hand(title, it->second, WordPlace::Resource);
    };
    // The sermons last: a finder then knows, at each sermon, whether any
    // other text of it matched.
    const std::pair<TableId, std::function<void()>> passes[] = {
        {TableId::VerseOldTest, referenceText(verseOldTestRecord)},
        {TableId::VerseNewTest, referenceText(verseNewTestRecord)},
        {TableId::UsedBooks, resourceText},
        {TableId::Comments, commentText},
        {TableId::Sermon, sermonText},
    };
    for (const auto& [id, read] : passes) {
        if (out.error != 0 || out.cancelled) break;
        out.error = reader.ReadAll(id, out.cancelled, read);
    }
    return out;
}

// The kept texts when no table changed since they were read (stamped into
// now either way); null otherwise.
std::shared_ptr<const KeptTexts> CurrentKept(Stamps& now, bool& vouched) {
    // The stamps are taken before anything is read: a commit during a
    // reading then leaves texts newer than their stamps, never older.
    vouched = TakeTableStamps(kWordTables, now);
    std::shared_ptr<const KeptTexts> kept = Kept();
    return vouched && kept && kept->Serves(now) ? kept : nullptr;
}

// Reads the tables, keeping their texts when the stamps vouch for them and
// they fit the budget.
WordTextsOutcome ReadAndKeep(Stamps now, bool vouched, const WordTextSink& sink, const WordTextProgress& progress) {
    Kept().reset();   // out of date: its memory goes before the reading takes more
    const RecordCounts records;
    std::shared_ptr<KeptTexts> reading;
    if (vouched && Budget() > 0) reading = std::make_shared<KeptTexts>(std::move(now), Budget(), records);
    WordTextsOutcome out = ReadTables(
        records,
        [&](const WordText& t) {
            if (reading && !reading->Add(t)) reading.reset();
            sink(t);
        },
        progress);
    if (reading && out.error == 0 && !out.cancelled) {
        Kept() = std::move(reading);
        out.keptNow = true;
    }
    return out;
}

}  // namespace

WordTextsOutcome KeepWordTexts(const WordTextProgress& progress) {
    Stamps now;
    bool vouched = false;
    if (CurrentKept(now, vouched)) {
        WordTextsOutcome out;
        out.fromKept = out.keptNow = true;
        return out;
    }
    return ReadAndKeep(std::move(now), vouched, [](const WordText&) {}, progress);
}

WordTextsOutcome EachWordText(const WordTextSink& sink, const WordTextProgress& progress) {
    Stamps now;
    bool vouched = false;
    if (const std::shared_ptr<const KeptTexts> kept = CurrentKept(now, vouched)) return kept->HandOn(sink, progress);
    return ReadAndKeep(std::move(now), vouched, sink, progress);
}

void SetWordTextBudget(size_t bytes) {
    Budget() = std::min<size_t>(bytes, UINT32_MAX);   // the kept texts' offsets are 32 bits
    DropKeptWordTexts();
}

size_t WordTextBudget() { return Budget(); }

void DropKeptWordTexts() { Kept().reset(); }

}  // namespace sarnovax
