/*
 * Reading a passage as people write it: "Romans 8", "Rom 8:28", "Ro 8:28-39",
 * "1 Cor 13:4–7", "1Co 13", "Ps 23", "Psalm 119:105", "John 3:16-4:2",
 * "Song of Songs 2", "Jude 3".
 *
 * Contract
 *   Job:     ParsePassage turns one passage typed in UTF-8 into a Passage
 *            (scripture_passage.h) checked against the book's chapters and
 *            verses, or into a message naming the part it could not read.
 *   Owns:    nothing.
 *   Threads: any.
 *   Codes:   none: a passage that does not read gives the message instead.
 *
 * Ours, not a library's: no Debian-packaged library reads English Bible
 * references, and the catalogue's own book table (bible_canon.h) decides
 * what a name means.
 *
 * The forms read: book alone (the whole book); chapter; chapter:verse;
 * chapter:verse-verse; chapter:verse-chapter:verse; chapter-chapter;
 * chapter-chapter:verse. A stop may stand for the colon ("8.28"), "v" or
 * "vv" may come before verses ("8 v 28"), a verse may carry a letter for
 * its part ("28a"), "f" means the next verse too and "ff" to the chapter's
 * end. Dashes are any of - – — ‒ −, and "to". In a book of one chapter a
 * lone number is a verse ("Jude 3"); "Jude 1:3" reads too.
 */
#ifndef SARNOVAX_PASSAGE_PARSER_H
#define SARNOVAX_PASSAGE_PARSER_H

#include <string>
#include <string_view>

#include "data/scripture_passage.h"

namespace sarnovax {

struct PassageParse {
    bool ok = false;
    Passage passage;        // when ok: chapter1 >= 1, chapter2 >= chapter1,
                            // verse 0 the chapter's beginning (verse1) or end (verse2)
    std::string error;      // when not ok: what could not be read, in the user's words
};

PassageParse ParsePassage(std::string_view text);

}  // namespace sarnovax

#endif
