/*
 * Finding sermons by words: "grace", "Holy Spirit", "\"living water\"".
 *
 * Contract
 *   Job:     FindByWords looks at every text of every sermon once
 *            (word_texts.h: read from the tables, or kept from the last
 *            search while no station has changed them) and keeps the
 *            sermons in whose texts every term of the query appears: title,
 *            theme, occasion, comments, the book names of its references,
 *            and the titles and authors of the resources it used. Terms are words, or phrases in double quotes; letter
 *            case and accents are ignored ("é" finds "e", "CAFE" finds
 *            "café"). Best matches first: a term in the title counts most,
 *            then theme, occasion, references, resources, comments; then
 *            date, the latest first. Each hit shows where its best term was
 *            found, in context.
 *   Owns:    nothing; the tables in kWordTables must be open. It reads them
 *            only through word_texts.h, which puts their record buffers
 *            back as they were.
 *   Threads: procedure code, under the runtime lock; the progress callback
 *            runs on the same thread between records (or texts).
 *   Codes:   a read error ends the search (`error` set, hits so far kept);
 *            a progress callback that returns false cancels it (`cancelled`).
 */
#ifndef SARNOVAX_WORD_FINDER_H
#define SARNOVAX_WORD_FINDER_H

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/passage_finder.h"
#include "data/word_texts.h"

namespace sarnovax {

// The terms of a query, folded: words and quoted phrases (Windows-1252).
std::vector<std::string> QueryTerms(std::string_view query);
// Windows-1252 text in lower case without accents, one byte for one byte.
std::string FoldText(std::string_view text);
// Where a folded term (FoldText) first begins in text as stored, letter case
// and accents ignored; npos when nowhere. The text is neither copied nor
// folded as a whole.
size_t FindFoldedTerm(std::string_view text, const std::string& term);

struct WordHits : SermonHits {
    bool cancelled = false;
    // This search read the tables and kept their texts: the next one reads
    // no table unless a station changes one (word_texts.h).
    bool keptForNext = false;
};

// progress(done, total) is called every 32 records read (total: the
// records of all tables), or every 4096 kept texts (total: the texts).
WordHits FindByWords(std::string_view query, const std::function<bool(int, int)>& progress = {});

}  // namespace sarnovax

#endif
