// What each update form adds to the form engine: its table, window titles,
// unique key, the tables it uses, its lookup fields and field behaviours.
// The nine forms differ only in this data.
//
// Contract
//   Job:     what each update form adds to the form engine: table, titles,
//            unique key, tables used, lookups, field behaviours
//   Owns:    nothing: constant tables
//   Threads: constant data, any thread
//   Codes:   none
#ifndef SARNOVAX_FORM_MEMBER_H
#define SARNOVAX_FORM_MEMBER_H

#include <span>
#include <string_view>

#include "data/catalogue_tables.h"

namespace sarnovax {

// An entry whose value must exist in another table: the value is looked up
// by the lookup table's key and, when it is not there, chosen in the lookup
// browse (select mode) when the user leaves the entry, or kept or replaced
// as the user says when the form is saved.
struct LookupRule {
    const char* entryField;       // "USE:BOOK"
    TableId lookupTable;
    const char* keyField;         // "MIS:MISCBOOK"
    ZvlKeyBlock* key;
    const char* browseProcedure;  // "BrowseMiscBooks"
    const char* listName;         // "resources", in the message for a value not in it
};

// A range end (to-page, to-chapter, to-verse) that takes the range start's
// value when it is selected holding 0.
struct RangeEndRule {
    const char* endField;
    const char* startField;
};

struct FormMember {
    const char* procedure;        // also the INI section of its window
    TableId table;
    const char* insertTitle;
    const char* changeTitle;
    ZvlKeyBlock* uniqueKey;       // tested when an insert fails with 40; null: none
    const char* uniqueKeyName;    // as the duplicate message shows it
    std::span<const TableId> tables;  // acquired at entry, in this order
    std::span<const LookupRule> lookups;
    const char* todayField;       // a date entry that takes today's date; null: none
    std::span<const RangeEndRule> rangeEnds;
    // The field the table's browse lists the record by, and its name in the
    // message that refuses it blank; null: none.
    const char* listingField = nullptr;
    const char* listingName = nullptr;
    // A Bible reference (book, chapter, verse, last chapter, last verse):
    // one its book cannot hold is saved after a warning; null: none.
    const char* const* referenceFields = nullptr;
};

// The members: UpdateOccassions, UpdateMiscBook, EditOldTest, EditNewTest,
// UpdateComments, UpdateUsedBooks, UpdateVerseOldTest, UpdateVerseNewTest,
// Updatesermon. Null for another name (names ignore case).
const FormMember* FindFormMember(std::string_view procedure);
std::span<const FormMember> FormMembers();

}  // namespace sarnovax

#endif
