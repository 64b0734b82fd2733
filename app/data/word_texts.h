/*
 * The texts a word search looks in: every sermon's title, theme and
 * occasion, its comments' memo texts, the book names of its references, and
 * the titles and authors of the resources it used.
 *
 * Contract
 *   Job:     EachWordText hands every such text to a sink with the title of
 *            the sermon it belongs to and where in the sermon it stands. It
 *            reads the tables in kWordTables once, record by record, and
 *            keeps what it read (within a byte budget); the next call hands
 *            on the kept texts instead of reading again as long as no table
 *            changed: every table's change count (the driver's "CHANGES",
 *            raised by any station's commit) and its file's identity (a
 *            restore puts new files in place) are what they were before the
 *            reading began. A table this program is changing in a stream or
 *            a transaction has no count, and then nothing is kept or used.
 *   Owns:    the kept texts, in one buffer for the process. A reading puts
 *            the record buffers, memo texts and current records of the
 *            tables back as they were (kept_record.h).
 *   Threads: procedure code, under the runtime lock. Progress callbacks run
 *            on the same thread, between records (reading) or every few
 *            thousand texts (kept texts); they may let other procedures run.
 *   Codes:   a read error ends the reading (error: the file statement's
 *            code; the texts handed on so far stand, nothing is kept); a
 *            progress callback that returns false stops it (cancelled).
 */
#ifndef SARNOVAX_WORD_TEXTS_H
#define SARNOVAX_WORD_TEXTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "data/catalogue_tables.h"

namespace sarnovax {

inline constexpr std::array kWordTables = {TableId::Sermon,       TableId::Comments,  TableId::VerseOldTest,
                                           TableId::VerseNewTest, TableId::UsedBooks, TableId::MiscBook};

// Where in a sermon a text stands, least telling first.
enum class WordPlace : uint8_t { Comment = 1, Resource, Reference, Occasion, Theme, Title };

// One text. title: the sermon's title as the text's record holds it; text:
// as stored, trailing blanks removed, never empty; date: the sermon's date
// for its own texts (title, theme, occasion), else 0.
struct WordText {
    std::string_view title, text;
    WordPlace place;
    int32_t date;
};
inline bool IsSermonsOwn(WordPlace p) { return p >= WordPlace::Occasion; }
// Texts come table by table; a sermon's own texts come last, after every
// text that names a sermon by its title, and each sermon's together.
using WordTextSink = std::function<void(const WordText& text)>;
// done and total count records (reading) or texts (kept texts); false stops.
using WordTextProgress = std::function<bool(int done, int total)>;

struct WordTextsOutcome {
    int32_t error = 0;
    bool cancelled = false;
    bool fromKept = false;   // the kept texts were handed on; no table was read
    bool keptNow = false;    // the texts are kept: the next call reads no table unless one changes
};

WordTextsOutcome EachWordText(const WordTextSink& sink, const WordTextProgress& progress = {});
// Reads the tables and keeps their texts unless the kept texts are still
// current; hands nothing on.
WordTextsOutcome KeepWordTexts(const WordTextProgress& progress = {});

// The bytes the kept texts may take (default 128 MiB: the texts of about
// 100,000 sermons with two comments each). A reading whose texts exceed it
// keeps nothing; 0 keeps nothing ever; at most 4 GiB. Setting it drops what
// is kept.
inline constexpr size_t kDefaultWordTextBudget = size_t{128} << 20;
void SetWordTextBudget(size_t bytes);
size_t WordTextBudget();
// Drops the kept texts (the next EachWordText reads the tables).
void DropKeptWordTexts();

}  // namespace sarnovax

#endif
