// The member tables of the browse engine: the nine lists of the catalogue
// differ only in the data given here.
//
// Contract
//   Job:     the nine browses as data: table, keys, columns, buttons and
//            their forms
//   Owns:    nothing: constant tables
//   Threads: procedure threads, one at a time under the runtime lock (read
//            only)
//   Codes:   none
#ifndef SARNOVAX_BROWSE_MEMBERS_H
#define SARNOVAX_BROWSE_MEMBERS_H

#include <cstdint>
#include <span>
#include <string>

#include "data/catalogue_tables.h"

namespace sarnovax {

// One sort order of a list.
struct SortOrderDef {
    // The sheet's tab text that chooses this order; nullptr: any other text
    // (the order used when no tab text matches; single-order lists have only
    // this one).
    const char* tabText;
    ZvlKeyBlock* key;          // nullptr: the table's record order
    const char* keyField;      // the key's field (LocateByKey mode 2, thumb), nullptr none
    bool thumbTable;           // the thumb follows a sampled table of keyField
    // A typed locator: an entry of the window bound to keyField itself, which
    // every window refresh empties again (browse_locator.cpp).
    bool locator;
    // An order kept in memory instead of a key (key and keyField nullptr):
    // the sort bytes of the record in the buffer. The list reads every
    // record of its range once when the view opens, sorts their positions by
    // these bytes and then reads them one by one in that order.
    std::string (*memoryKey)() = nullptr;
    // The key leaves out records whose key field is blank; the list shows
    // them first, so that such a record (saved by an older version) can
    // still be opened and deleted (browse_blank.cpp).
    bool listsBlank = false;
};

// A child list shows only the children of the sermon on display: those whose
// title equals its range value, case ignored.
struct ChildRange {
    const char* valueName;     // the range value's name in filters
    const char* filter;        // the view's filter over the table and that name
    const char* titleField;    // the child's title field
};

struct BrowseMember {
    const char* name;          // procedure or list name
    TableId table;
    std::span<const char* const> projected;   // fields copied into each row
    std::span<const SortOrderDef> orders;     // sort order n is orders[n - 1]
    const ChildRange* child;                  // nullptr for browse procedures
    const char* changeText;                   // "&Change" or "View/&Change"
    bool quickScan;                           // sends QUICKSCAN around bulk reads
    // The table's update form: by name in the procedure table, unless a
    // function is given (tests); a name nobody registered runs nothing and
    // counts as a cancelled form.
    const char* formName;
    void (*updateForm)();
    // When set, the context menu offers "Open Document", which runs this
    // with the selected record in the buffer.
    void (*openDocument)() = nullptr;
    // When set, the context menu offers "Sort by Bible order", which switches
    // the list to this order (kept in memory) and back ("Sort as Entered").
    const SortOrderDef* bibleOrder = nullptr;
};

extern const BrowseMember kBrowseOccassions;
extern const BrowseMember kBrowseMiscBooks;
extern const BrowseMember kUpdateOldTest;
extern const BrowseMember kUpdateNewTest;
extern const BrowseMember kBrowsesermon;
extern const BrowseMember kCommentsList;
extern const BrowseMember kUsedBooksList;
extern const BrowseMember kVerseOldTestList;
extern const BrowseMember kVerseNewTestList;

// Looks up a field of a table by label, case ignored; nullptr when unknown.
const FieldLayout* FindField(TableId table, const char* label);

}  // namespace sarnovax

#endif
