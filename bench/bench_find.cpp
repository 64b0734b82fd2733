// Finding in the catalogue against SQLite in the same run: a catalogue of N
// sermons (10,000 and 100,000) with three references and two comments of
// about 500 characters each (the memo's limit) is stored through the
// driver, and the same rows in an SQLite database in the same folder.
//   Find by passage: "Rom 8:28" through the reference table's book key
//     (FindByPassage) against an indexed SQL query over precomputed
//     reference bounds.
//   Find words: a word found in a few comments (FindByWords over every
//     text of every sermon) against the same search as SQL LIKE over the
//     same texts: searches after the first find from the texts it kept
//     (word_texts.h); the first search after a change reads the tables.
//   Filtered browse page fill: the sermon list with a filter on (an
//     occasion and a date range; a book of the Bible) shows its first page
//     of 20 rows, filter collection included, and pages on; against the
//     same page as an SQL query over indexed columns (LIMIT 20, the next
//     page from the last row's title).
// Each figure is the median of five warm runs; ratio = ours / SQLite.
// Usage: bench_find [N ...]   (default 10000 100000)
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "browse/browse_test_support.h"
#include "data/sermon_filter.h"
#include "data/bible_canon.h"
#include "data/passage_finder.h"
#include "data/passage_parser.h"
#include "data/table_service.h"
#include "data/word_finder.h"
#include "data/word_texts.h"
#include "tsrun_file_statements.h"

namespace fs = std::filesystem;
using namespace sarnovax;

namespace {

// Holds z and b, letters in none of the syllables Make builds its words from, so the filler text
// cannot contain it by chance. The matches in the comments are the ones Make plants.
constexpr const char* kRareWord = "zerubbabelite";

// Fills a fixed-width field: blanks first, then the text over them, so a short text ends in spaces
// and has no terminating null. A text longer than the field is cut at its size.
void SetText(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}
// Writes the value as packed decimal, one digit per half byte, from the right. With size 2 and
// value 119, the 9 goes to the low half of byte 1, the 1 to its high half and the last 1 to the
// low half of byte 0, giving 01 19. The loop stops before half byte 0, which stays zero, so 2
// bytes hold up to 999 and 3 bytes up to 99999; higher digits are dropped. Zero leaves the field
// all zero.
void SetPacked(uint8_t* field, size_t size, int value) {
    std::memset(field, 0, size);
    for (size_t nibble = size * 2 - 1; nibble >= 1 && value > 0; --nibble, value /= 10) {
        const uint8_t d = static_cast<uint8_t>(value % 10);
        field[nibble / 2] |= (nibble & 1) ? d : static_cast<uint8_t>(d << 4);
    }
}

// One passage a sermon refers to, tied to its sermon by title. Make fills it by position, so the
// order of the members matters there.
struct Reference {
    std::string title, book;
    int c1, v1, c2, v2;
};

// The rows both databases are filled from, so that they hold the same catalogue. The first four
// vectors run in parallel: index i in them is one sermon. References and comments are kept apart
// and point back by title.
struct Data {
    std::vector<std::string> titles;
    std::vector<int32_t> dates;
    std::vector<std::string> occasions, themes;
    std::vector<Reference> refs;
    std::vector<std::pair<std::string, std::string>> comments;   // title, text
};

// The fixed seed gives the same rows for the same n on each run. Adding, removing or moving a draw
// changes the data that follows it, and with it the hit counts and timings compared between runs.
Data Make(int n) {
    std::mt19937 rng(1234);
    Data d;
    std::vector<std::string> vocabulary;
    const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "gra", "ce", "fa", "ith", "ho", "pe"};
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        // The bound is drawn again on each pass. Two syllables are certain, a third follows in two
        // cases of three, and a fourth after that in one of three, so words have two to four
        // syllables.
        for (int s = 0; s < 2 + static_cast<int>(rng() % 3); ++s) w += syllables[rng() % std::size(syllables)];
        vocabulary.push_back(w);
    }
    const auto books = BibleBooks();
    for (int i = 0; i < n; ++i) {
        char t[32];
        // The zero padding makes the order of the titles as text the same as their order by
        // number, and the titles are unique. Both matter for paging on from the last title shown.
        std::snprintf(t, sizeof t, "Sermon %07d", i);
        d.titles.push_back(t);
        // Dates run from 70000 to 79999; the date range in FilteredPageFill is chosen against
        // these limits.
        d.dates.push_back(70000 + static_cast<int32_t>(rng() % 10000));
        d.occasions.push_back("Occasion " + std::to_string(rng() % 20));
        d.themes.push_back("Theme " + std::to_string(rng() % 50));
        for (int r = 0; r < 3; ++r) {
            const BibleBook& b = books[rng() % books.size()];
            const int c = 1 + static_cast<int>(rng() % static_cast<unsigned>(b.Chapters()));
            const int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(b.VersesIn(c)));
            // The end verse lies 0 to 11 after the start but is held to the chapter's last verse.
            // In a chapter of 39 verses, a start at 35 and a draw of 9 give 39, not 44. Both ends
            // thus stay in one chapter.
            const int v2 = std::min(b.VersesIn(c), v + static_cast<int>(rng() % 12));
            d.refs.push_back({t, b.name, c, v, c, v2});
        }
        for (int c = 0; c < 2; ++c) {
            std::string text;
            while (text.size() < 480) text += vocabulary[rng() % vocabulary.size()] + " ";
            // About one comment in a thousand gets the rare word, so some 20 of the 20,000
            // comments of 10,000 sermons. It replaces as many characters as it has, so the length
            // does not change, and position 100 exists because the text has at least 480
            // characters by now.
            if (rng() % 1000 == 0) text.replace(100, std::strlen(kRareWord), kRareWord);
            text.resize(490);
            d.comments.emplace_back(t, text);
        }
    }
    return d;
}

// Reports a failing driver call with its code and text and returns false, but does not stop the
// run. Exec, its counterpart for SQLite, ends the program.
bool Check(int32_t code, const char* what) {
    if (code != 0) std::fprintf(stderr, "%s failed: %d %s\n", what, code, Tes_ErrorText(code));
    return code == 0;
}

// Stores the rows through the driver, a few thousand per transaction.
void StoreOurs(const Data& d) {
    // A batch can run from one kind of row into the next, so the transaction names all four files
    // that rows are added to.
    void* const files[] = {&sermonFile, &verseOldTestFile, &verseNewTestFile, &commentsFile};
    int inBatch = 0;
    // Opens a transaction on the first row of a batch and commits on the 5000th. The count carries
    // over from one loop below to the next, so batches do not end where the kind of row changes.
    auto add = [&](void* file) {
        if (inBatch == 0) Check(Tes_LOGOUT(5, files, 4), "LOGOUT");
        Check(Tes_FILE_ADDf(file), "ADD");
        if (++inBatch == 5000) {
            Check(Tes_COMMIT(), "COMMIT");
            inBatch = 0;
        }
    };
    for (size_t i = 0; i < d.titles.size(); ++i) {
        // The record buffer is shared by all rows of its table; clearing it keeps fields not set
        // here from carrying over what an earlier row left.
        ClearRecord(TableId::Sermon);
        SetText(sermonRecord.title, sizeof sermonRecord.title, d.titles[i]);
        sermonRecord.date = d.dates[i];
        SetText(sermonRecord.occasion, sizeof sermonRecord.occasion, d.occasions[i]);
        SetText(sermonRecord.theme, sizeof sermonRecord.theme, d.themes[i]);
        add(&sermonFile);
    }
    for (const Reference& r : d.refs) {
        // The testament decides three things that must agree: the record filled, the table cleared
        // and the file added to. Book indexes below kOldTestamentBookCount go to the Old Testament
        // table.
        const bool old = BookOfName(r.book) < kOldTestamentBookCount;
        VerseRecord& v = old ? verseOldTestRecord : verseNewTestRecord;
        ClearRecord(old ? TableId::VerseOldTest : TableId::VerseNewTest);
        SetText(v.title, sizeof v.title, r.title);
        SetText(v.book, sizeof v.book, r.book);
        SetPacked(v.chapter, 2, r.c1);
        SetPacked(v.verse, 3, r.v1);
        SetPacked(v.chapter2, 2, r.c2);
        SetPacked(v.verse2, 3, r.v2);
        add(old ? static_cast<void*>(&verseOldTestFile) : static_cast<void*>(&verseNewTestFile));
    }
    for (const auto& [title, text] : d.comments) {
        ClearRecord(TableId::Comments);
        SetText(commentsRecord.title, sizeof commentsRecord.title, title);
        // The comment's text goes into the memo's own buffer, not into the record, and must be
        // there before the add.
        SetText(comComments.buffer, kCommentsMemoSize, text);
        add(&commentsFile);
    }
    // Commits the last, partly filled batch. 10,000 sermons make 60,000 rows, which divide evenly,
    // so nothing is left; 1,001 sermons make 6,006 rows and leave 1,006 for this commit.
    if (inBatch > 0) Check(Tes_COMMIT(), "COMMIT");
}

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error);
        sqlite3_free(error);
        std::exit(1);
    }
}

void StoreSqlite(sqlite3* db, const Data& d) {
    // Titles and books compare without regard to case, also in the joins. The columns b and e hold
    // the bounds of a reference as single numbers, so a passage query needs only two integer
    // comparisons.
    Exec(db, "CREATE TABLE sermon(title TEXT COLLATE NOCASE PRIMARY KEY, date INT, occasion TEXT, theme TEXT);"
             "CREATE TABLE refs(title TEXT COLLATE NOCASE, book TEXT COLLATE NOCASE, c1 INT, v1 INT, c2 INT, v2 INT,"
             " b INT, e INT);"
             "CREATE TABLE comments(title TEXT COLLATE NOCASE, text TEXT);"
             "CREATE INDEX refs_book ON refs(book);"
             "CREATE INDEX sermon_date ON sermon(date); CREATE INDEX sermon_occasion ON sermon(occasion COLLATE NOCASE);"
             "CREATE INDEX sermon_theme ON sermon(theme COLLATE NOCASE);");
    // One transaction around all the inserts; without it SQLite would commit after each row, and
    // loading would take far longer.
    Exec(db, "BEGIN");
    sqlite3_stmt* s;
    sqlite3_prepare_v2(db, "INSERT INTO sermon VALUES(?,?,?,?)", -1, &s, nullptr);
    for (size_t i = 0; i < d.titles.size(); ++i) {
        // SQLITE_STATIC makes SQLite use the string in place without copying it. That holds
        // because d outlives the step and each parameter is bound anew for the next row.
        sqlite3_bind_text(s, 1, d.titles[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 2, d.dates[i]);
        sqlite3_bind_text(s, 3, d.occasions[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 4, d.themes[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "INSERT INTO refs VALUES(?,?,?,?,?,?,?,?)", -1, &s, nullptr);
    for (const Reference& r : d.refs) {
        // The bounds come from the catalogue's own span function, so both sides measure a
        // reference on the same scale.
        const ScriptureSpan span = SpanOfReference(BookOfName(r.book), r.c1, r.v1, r.c2, r.v2);
        sqlite3_bind_text(s, 1, r.title.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, r.book.c_str(), -1, SQLITE_STATIC);
        for (int k = 0; k < 4; ++k) sqlite3_bind_int(s, 3 + k, (&r.c1)[k]);
        sqlite3_bind_int64(s, 7, static_cast<sqlite3_int64>(span.begin));
        sqlite3_bind_int64(s, 8, static_cast<sqlite3_int64>(span.end));
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "INSERT INTO comments VALUES(?,?)", -1, &s, nullptr);
    for (const auto& [title, text] : d.comments) {
        sqlite3_bind_text(s, 1, title.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, text.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    Exec(db, "COMMIT");
}

// Rows of a prepared statement, run to its end.
int Rows(sqlite3_stmt* s) {
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) ++rows;
    sqlite3_reset(s);
    return rows;
}

// What Find Sermons costs before any text is looked at: every record of
// its tables read as it reads them (a view in record order inside a
// stream, memos and all). Returns the records read.
int ReadWordTables() {
    int records = 0;
    for (TableId id : kWordTables) {
        const CatalogueTable& t = Table(id);
        // Each table gets a view of its own, read until the first nonzero result. The tables must
        // already be acquired, as they are when RunSize calls this.
        TesView* view = Tes_VIEW_New(t.declaration);
        Tes_VIEW_SET(view);
        Tes_VIEW_OPEN(view);
        Tes_FILE_STREAM(t.declaration);
        while (Tes_VIEW_NEXT(view) == 0) ++records;
        Tes_FILE_FLUSH(t.declaration);
        Tes_VIEW_Free(view);
    }
    return records;
}

// Runs once untimed, then five times timed, and returns the middle time in seconds: 5, 3, 9, 4 and
// 4 sort to 3, 4, 4, 5, 9 and give 4. One slow run therefore does not move the figure. The count
// is that of the last run. Whatever the untimed run leaves cached benefits the timed ones.
double Median(const std::function<int()>& run, int& count) {
    std::vector<double> times;
    run();   // warm
    for (int i = 0; i < 5; ++i) {
        bench::Stopwatch w;
        count = run();
        times.push_back(w.Seconds());
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

// The sermon list with a filter on: the first page (the filter's records
// collected, then 20 rows read), and the pages after it.
void FilteredPageFill(int n, sqlite3* db) {
    constexpr int kRows = 20;
    const int32_t first = 72500, last = 77499;   // half of the dates
    // One occasion in 20 and half of the dates leave about one sermon in 40: some 250 of 10,000.
    const SermonFilter byOccasion{first, last, "Occasion 7", "", -1};
    const SermonFilter byBook{0, 0, "", "", BookOfName("Romans")};
    testing::FakeList list;
    // Must agree with the LIMIT 20 in the queries below, or the two sides would fill pages of
    // different length.
    list.visible = kRows;
    testing::FakeOwner owner;
    owner.sheet = "By Title";
    int ours = 0, theirs = 0;
    // Builds a new list on each call, so each timed run includes collecting the filter's records.
    // The source is set before RefreshList so that the first fill already goes through the filter.
    auto firstPage = [&](const SermonFilter& f) {
        BrowseList b(kBrowsesermon, list, owner);
        b.SetRecordSource([&f](const std::function<void()>& visit) { return ForEachFilteredSermon(f, visit); });
        b.RefreshList();
        return b.RowCount();
    };
    sqlite3_stmt* page;
    // Pages by key: the next page starts after the title in ?4 instead of skipping rows by number.
    // An empty ?4 sorts before the stored titles and so gives the first page.
    sqlite3_prepare_v2(db,
                       "SELECT title, date, occasion, theme FROM sermon WHERE occasion = ?1 AND date BETWEEN ?2 AND ?3 "
                       "AND title > ?4 ORDER BY title LIMIT 20",
                       -1, &page, nullptr);
    sqlite3_bind_text(page, 1, "Occasion 7", -1, SQLITE_STATIC);
    sqlite3_bind_int(page, 2, first);
    sqlite3_bind_int(page, 3, last);
    // SQLITE_TRANSIENT makes SQLite copy the text. The paging loop needs this, since it changes
    // lastTitle between pages. The other three parameters stay bound, because the reset in Rows
    // does not clear them.
    sqlite3_bind_text(page, 4, "", -1, SQLITE_TRANSIENT);
    const double ourFirst = Median([&] { return firstPage(byOccasion); }, ours);
    const double sqlFirst = Median([&] { return Rows(page); }, theirs);
    // Counted outside the timed runs, only to show how many sermons the filter keeps.
    const size_t kept = FilteredSermonTitles(byOccasion).size();
    std::printf("filtered page   %-12s ours %8.2f ms (%d)  sqlite %8.2f ms (%d)  ratio %.2f  (%zu kept)\n",
                "occasion+date", ourFirst * 1e3, ours, sqlFirst * 1e3, theirs, ourFirst / sqlFirst, kept);
    bench::Figure("catalogue, " + std::to_string(n) + " sermons: filtered browse first page (occasion, dates)",
                  ourFirst * 1e3, sqlFirst * 1e3, 0, "ms");

    // Paging on: one PageDown of the filtered list, against the next page
    // from the last title shown.
    BrowseList b(kBrowsesermon, list, owner);
    b.SetRecordSource([&](const std::function<void()>& visit) { return ForEachFilteredSermon(byOccasion, visit); });
    b.RefreshList();
    std::vector<double> ourPages, sqlPages;
    std::string lastTitle;
    // Pages down at most five times and stops once the list shows less than a full page. With a
    // small N the first page may already be short; then no page is timed and no figure is printed.
    for (int p = 0; p < 5 && b.RowCount() == kRows; ++p) {
        // Taken before the scroll, so that both sides are asked for the page after the same row.
        // Rows count from 1 here, so RowCount() is the last one.
        lastTitle = b.CellText(b.RowCount(), 0);
        bench::Stopwatch w;
        b.OnScroll(ScrollRequest::PageDown);
        ourPages.push_back(w.Seconds());
        while (!lastTitle.empty() && lastTitle.back() == ' ') lastTitle.pop_back();
        // The blanks that pad the cell are stripped by now. Stripping and binding both lie between
        // the two stopwatches and count for neither side.
        sqlite3_bind_text(page, 4, lastTitle.c_str(), -1, SQLITE_TRANSIENT);
        bench::Stopwatch s;
        Rows(page);
        sqlPages.push_back(s.Seconds());
    }
    if (!ourPages.empty()) {
        std::sort(ourPages.begin(), ourPages.end());
        std::sort(sqlPages.begin(), sqlPages.end());
        // For an even number of pages this takes the upper of the two middle times: index 2 of 4.
        const double ourPage = ourPages[ourPages.size() / 2], sqlPage = sqlPages[sqlPages.size() / 2];
        std::printf("filtered page   %-12s ours %8.3f ms       sqlite %8.3f ms       ratio %.2f\n", "page down",
                    ourPage * 1e3, sqlPage * 1e3, ourPage / sqlPage);
        bench::Figure("catalogue, " + std::to_string(n) + " sermons: filtered browse page down", ourPage * 1e3,
                      sqlPage * 1e3, 0, "ms");
    }
    sqlite3_finalize(page);

    sqlite3_stmt* byBookPage;
    // IN gives a sermon once even when two of its references are to Romans, as a list of sermons
    // must. Make stores a book under one name only, so the other spellings find nothing in this
    // data.
    sqlite3_prepare_v2(db,
                       "SELECT title, date, occasion, theme FROM sermon WHERE title IN (SELECT title FROM refs "
                       "WHERE book IN ('Romans', 'Rom', 'Rom.', 'Ro', 'Rm')) ORDER BY title LIMIT 20",
                       -1, &byBookPage, nullptr);
    const double ourBook = Median([&] { return firstPage(byBook); }, ours);
    const double sqlBook = Median([&] { return Rows(byBookPage); }, theirs);
    std::printf("filtered page   %-12s ours %8.2f ms (%d)  sqlite %8.2f ms (%d)  ratio %.2f  (%zu kept)\n", "Romans",
                ourBook * 1e3, ours, sqlBook * 1e3, theirs, ourBook / sqlBook, FilteredSermonTitles(byBook).size());
    bench::Figure("catalogue, " + std::to_string(n) + " sermons: filtered browse first page (book)", ourBook * 1e3,
                  sqlBook * 1e3, 0, "ms");
    sqlite3_finalize(byBookPage);
}

// Measures one catalogue size from start to end. The folder is entered before the tables are
// acquired, and each size has its own, so the rows of one size do not mix with those of another.
void RunSize(int n, const fs::path& root) {
    const fs::path dir = root / std::to_string(n);
    fs::create_directories(dir);
    fs::current_path(dir);
    std::printf("\n== %d sermons, %d references, %d comments of %zu characters\n", n, 3 * n, 2 * n,
                static_cast<size_t>(490));
    const Data d = Make(n);
    // Both lists are acquired in full and released in full at the end, so a table standing in both
    // is acquired twice and released twice.
    for (TableId t : kWordTables) AcquireTable(t);
    for (TableId t : kPassageTables) AcquireTable(t);
    bench::Stopwatch load;
    StoreOurs(d);
    std::printf("stored through the driver in %.1f s\n", load.Seconds());
    sqlite3* db = nullptr;
    sqlite3_open((dir / "bench.sqlite").c_str(), &db);
    StoreSqlite(db, d);

    const Passage passage = ParsePassage("Rom 8:28").passage;
    const ScriptureSpan span = SpanOf(passage);
    sqlite3_stmt* byPassage;
    // Two spans overlap when each begins no later than the other ends. For Rom 8:28, a reference
    // to 8:25-30 passes both tests, while 8:1-12 ends too early and fails on r.e. A sermon with
    // two matching references gives two rows.
    sqlite3_prepare_v2(db,
                       "SELECT s.title, s.date, s.occasion, r.book, r.c1, r.v1, r.c2, r.v2 FROM refs r "
                       "JOIN sermon s ON s.title = r.title WHERE r.book IN ('Romans', 'Rom', 'Rom.', 'Ro', 'Rm') "
                       "AND r.b <= ?2 AND r.e >= ?1 ORDER BY r.b, s.date",
                       -1, &byPassage, nullptr);
    sqlite3_bind_int64(byPassage, 1, static_cast<sqlite3_int64>(span.begin));
    sqlite3_bind_int64(byPassage, 2, static_cast<sqlite3_int64>(span.end));
    int ours = 0, theirs = 0;
    const double ourPassage = Median([&] { return static_cast<int>(FindByPassage(passage).hits.size()); }, ours);
    const double sqlPassage = Median([&] { return Rows(byPassage); }, theirs);
    std::printf("find by passage %-12s ours %8.2f ms (%d)  sqlite %8.2f ms (%d)  ratio %.2f\n", "Rom 8:28",
                ourPassage * 1e3, ours, sqlPassage * 1e3, theirs, ourPassage / sqlPassage);
    bench::Figure("catalogue, " + std::to_string(n) + " sermons: find by passage", ourPassage * 1e3, sqlPassage * 1e3,
                  0, "ms");

    sqlite3_stmt* byWords;
    // The one pattern ?1 serves all five columns. UNION and IN bring a sermon down to one row
    // however many of its texts match. LIKE ignores the case of ASCII letters by default.
    sqlite3_prepare_v2(db,
                       "SELECT s.title, s.date, s.occasion FROM sermon s WHERE s.title IN ("
                       "SELECT title FROM sermon WHERE title LIKE ?1 OR theme LIKE ?1 OR occasion LIKE ?1 "
                       "UNION SELECT title FROM refs WHERE book LIKE ?1 "
                       "UNION SELECT title FROM comments WHERE text LIKE ?1) ORDER BY s.date DESC",
                       -1, &byWords, nullptr);
    const std::string like = std::string("%") + kRareWord + "%";
    sqlite3_bind_text(byWords, 1, like.c_str(), -1, SQLITE_STATIC);
    // The first search after a change reads the tables; the searches after
    // it find from the texts that reading kept, until a station commits.
    const double ourWords = Median([&] { return static_cast<int>(FindByWords(kRareWord).hits.size()); }, ours);
    const double sqlWords = Median([&] { return Rows(byWords); }, theirs);
    std::printf("find words      %-12s ours %8.2f ms (%d)  sqlite %8.2f ms (%d)  ratio %.2f  (texts kept)\n", kRareWord,
                ourWords * 1e3, ours, sqlWords * 1e3, theirs, ourWords / sqlWords);
    bench::Figure("catalogue, " + std::to_string(n) + " sermons: find words", ourWords * 1e3, sqlWords * 1e3, 0, "ms");
    // Dropping the kept texts inside the timed function makes all its runs, the untimed one too,
    // read the tables again. The SQL time it is set against is the one measured above.
    const double ourFirst = Median(
        [&] {
            DropKeptWordTexts();
            return static_cast<int>(FindByWords(kRareWord).hits.size());
        },
        ours);
    std::printf("find words      %-12s ours %8.2f ms (%d)  sqlite %8.2f ms (%d)  ratio %.2f  (first search: tables read)\n",
                kRareWord, ourFirst * 1e3, ours, sqlWords * 1e3, theirs, ourFirst / sqlWords);
    bench::Figure("catalogue, " + std::to_string(n) + " sermons: find words, first after a change", ourFirst * 1e3,
                  sqlWords * 1e3, 0, "ms");
    // One letter, as the first key typed into Find Sermons: nearly every
    // sermon matches, so what costs is making the hits.
    const std::string letter = "%e%";
    // A new pattern can be bound because Rows has reset the statement; SQLite refuses to bind
    // while a statement is still being stepped.
    sqlite3_bind_text(byWords, 1, letter.c_str(), -1, SQLITE_STATIC);
    const double ourLetter = Median([&] { return static_cast<int>(FindByWords("e").hits.size()); }, ours);
    const double sqlLetter = Median([&] { return Rows(byWords); }, theirs);
    std::printf("find words      %-12s ours %8.2f ms (%d)  sqlite %8.2f ms (%d)  ratio %.2f  (texts kept)\n", "e",
                ourLetter * 1e3, ours, sqlLetter * 1e3, theirs, ourLetter / sqlLetter);
    bench::Figure("catalogue, " + std::to_string(n) + " sermons: find words, one letter", ourLetter * 1e3,
                  sqlLetter * 1e3, 0, "ms");
    int records = 0;
    // Set against the SQL time for the rare word, not the one for the single letter.
    const double ourReads = Median(ReadWordTables, records);
    std::printf("  of which reading the %d records alone: %.2f ms (%.2f x the whole SQL search); matching the rest\n",
                records, ourReads * 1e3, ourReads / sqlWords);

    // Needs the tables still acquired and the database still open, so it comes before the
    // clean-up.
    FilteredPageFill(n, db);

    // The statements go first: sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    sqlite3_finalize(byPassage);
    sqlite3_finalize(byWords);
    sqlite3_close(db);
    for (TableId t : kPassageTables) ReleaseTable(t);
    for (TableId t : kWordTables) ReleaseTable(t);
    fs::current_path(root);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    // Each argument is one size, run in the order given. Text that is not a number becomes 0.
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000};
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("sarnovax-bench-find-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const fs::path home = fs::current_path();
    fs::current_path(root);
    for (int n : sizes) RunSize(n, root);
    // Goes back to the starting folder first, so that the process does not stand in the tree being
    // removed.
    fs::current_path(home);
    fs::remove_all(root);
    return 0;
}
