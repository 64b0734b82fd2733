/*
 * "Have I preached on this passage?": the sermons whose Old or New
 * Testament references overlap a passage.
 *
 * Contract
 *   Job:     FindByPassage reads the reference table of the passage's
 *            Testament through its book key (VOT:KEYBOOK / VNT:KEYBOOK) at
 *            every spelling that names the passage's book (the canon's
 *            spellings and those of the Testament's book table), keeps the
 *            references that overlap the passage, and reads each of their
 *            sermons by its title key. One hit per sermon, in Bible order of
 *            its first matching reference, then date, then title.
 *   Owns:    nothing; the tables in kPassageTables must be open (the caller
 *            opens them: the catalogue acquires them, the command line opens
 *            them for reading). The record buffers and current records of
 *            the tables it reads are put back as they were (kept_record.h).
 *   Threads: procedure code, under the runtime lock for the whole search.
 *   Codes:   a read error other than end of data ends the search: the hits
 *            so far are returned with `error` set to the file statement's
 *            code.
 */
#ifndef SARNOVAX_PASSAGE_FINDER_H
#define SARNOVAX_PASSAGE_FINDER_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/catalogue_tables.h"
#include "data/scripture_passage.h"

namespace sarnovax {

// One sermon found, its texts as stored (Windows-1252, trailing blanks
// removed).
struct SermonHit {
    std::string title;
    int32_t date = 0;
    std::string occasion, theme;
    std::string matched;      // what matched: the reference(s), or the text in context
    // Bible order of the matching reference (passage hits).
    int book = -1;
    ScripturePlace place = 0;
};

struct SermonHits {
    std::vector<SermonHit> hits;
    int32_t error = 0;
};

inline constexpr std::array kPassageTables = {TableId::Sermon, TableId::OldTest, TableId::NewTest,
                                       TableId::VerseOldTest, TableId::VerseNewTest};

SermonHits FindByPassage(const Passage& passage);

// Bible order, then date, then title.
bool InBibleOrder(const SermonHit& a, const SermonHit& b);

namespace finder_detail {
// A text field without its trailing blanks.
std::string Trimmed(const char* field, size_t size);
// Upper-case ASCII copy, for comparing the names the keys compare alike.
std::string Folded(std::string_view text);
void FoldInto(std::string_view text, std::string& out);   // the same into out, reusing its room
// Reads a sermon by its title into hit (date, occasion, theme and the
// title as the sermon has it); false when there is none.
bool ReadSermon(const std::string& title, SermonHit& hit);
// The spellings under which the book's references may be stored: the
// canon's, and every name in the Testament's book table that names the
// book; one per spelling as the book key compares them.
std::vector<std::string> StoredSpellings(int book, TableId bookTable);
}  // namespace finder_detail

}  // namespace sarnovax

#endif
