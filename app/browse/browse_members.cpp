// The nine lists of the catalogue as data: tables, projected fields, orders,
// child ranges and the names of their update forms.
#include "browse_members.h"

#include <strings.h>

#include <cstdio>

#include "data/bible_canon.h"
#include "data/sermon_document.h"
#include "common/program_files.h"

namespace sarnovax {
namespace {

// These arrays are constexpr at namespace scope, so they last for the whole run; the spans in the
// members below only point at them.
constexpr const char* kOccassionColumns[] = {"OCC:OCCASSION"};
// The nullptr before the last true fills the memoryKey slot so that listsBlank can be set: this
// order reads through a key, yet records with a blank occasion are still listed.
constexpr SortOrderDef kOccassionOrders[] = {
    {nullptr, &occKeyOccassion, "OCC:OCCASSION", true, false, nullptr, true}};

constexpr const char* kMiscBookColumns[] = {"MIS:MISCBOOK", "MIS:AUTHOR"};
// Any tab text other than "Author" selects the second entry, which has neither key nor key field
// and so gives the record order, without sampled thumb or locator.
constexpr SortOrderDef kMiscBookOrders[] = {
    {"Author", &misKeyAuthor, "MIS:AUTHOR", true, false},
    {nullptr, nullptr, nullptr, false, false}};

// Bible order of a book name: the canonical place of the book it names, then
// the name itself (upper case); names that name no book (or several) last.
std::string CanonKey(const char* name, size_t size) {
    // The field is a fixed-size, space-padded buffer without a terminator, so its length is passed
    // in and the padding cut off before the lookup.
    std::string text(name, size);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const int book = BookOfName(text);
    char place[12];
    // Three digits with leading zeros make byte order equal number order: place 7 becomes "007"
    // and sorts before "044". A negative result from the lookup becomes 999, which puts the name
    // last.
    std::snprintf(place, sizeof place, "%03d", book >= 0 ? book : 999);
    std::string key(place);
    // Only a to z are raised; accented and other bytes keep their values. Names at the same place,
    // above all those at 999, are ordered by this part.
    for (char c : text) key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return key;
}

// Bible order of a reference in the buffer: its book, then first chapter and
// verse, then last chapter and verse.
std::string ReferenceKey(const VerseRecord& r) {
    // Starts with exactly three place digits, which the split at the end relies on; a wider place
    // number in CanonKey would need the same change here.
    std::string key = CanonKey(r.book, sizeof r.book);
    char numbers[48];
    // Five digits per number keep chapter 10 after chapter 9 in a byte comparison. For a book at
    // place 44 spelled "Rom.", 8:28 to 8:30 gives "044|00008000280000800030ROM.". The buffer holds
    // even four ints of full width: 1 + 4 * 11 + 1 = 46 bytes.
    std::snprintf(numbers, sizeof numbers, "|%05d%05d%05d%05d",
                  static_cast<int>(PackedValue(r.chapter, sizeof r.chapter)),
                  static_cast<int>(PackedValue(r.verse, sizeof r.verse)),
                  static_cast<int>(PackedValue(r.chapter2, sizeof r.chapter2)),
                  static_cast<int>(PackedValue(r.verse2, sizeof r.verse2)));
    // The numbers come before the name's spelling: "Rom. 8" and "Romans 9"
    // keep their chapter order.
    return key.substr(0, 3) + numbers + key.substr(3);
}
// Kept out of kVotOrders, so it has no sort order number; the list reaches it through the member's
// bibleOrder. The function reads the shared record buffer, so the record to be sorted must be
// loaded there first.
constexpr SortOrderDef kVotBibleOrder = {"", nullptr, nullptr, false, false,
                                         [] { return ReferenceKey(verseOldTestRecord); }};
constexpr SortOrderDef kVntBibleOrder = {"", nullptr, nullptr, false, false,
                                         [] { return ReferenceKey(verseNewTestRecord); }};

constexpr const char* kOldTestColumns[] = {"OLD:OLDTESTBOOK"};
// The memory order is sort order 1 and serves only its own tab; any other text falls to the key
// order, which also lists blank book names.
constexpr SortOrderDef kOldTestOrders[] = {
    {"Bible Order", nullptr, nullptr, false, false,
     [] { return CanonKey(oldTestRecord.oldTestBook, sizeof oldTestRecord.oldTestBook); }},
    {nullptr, &oldKeyOldTestBook, "OLD:OLDTESTBOOK", true, false, nullptr, true}};

constexpr const char* kNewTestColumns[] = {"NEW:NEWTESTBOOK"};
constexpr SortOrderDef kNewTestOrders[] = {
    {"Bible Order", nullptr, nullptr, false, false,
     [] { return CanonKey(newTestRecord.newTestBook, sizeof newTestRecord.newTestBook); }},
    {nullptr, &newKeyNewTestBook, "NEW:NEWTESTBOOK", true, false, nullptr, true}};

// The position here is the cell's column: the title is column 0, which the locator tests read
// through CellText.
constexpr const char* kSermonColumns[] = {"SER:TITLE", "SER:DATE", "SER:OCCASION",
                                          "SER:THEME", "SER:FILENAME", "SER:DISKNUMBER"};
// Until the sheet has a value the title order with a sampled thumb is used
// (the last order); the "By Title" tab gives the fixed thumb.
constexpr SortOrderDef kSermonOrders[] = {
    {"By Occasion", &serKeyOccasion, "SER:OCCASION", true, true},
    {"By Theme", &serKeyTheme, "SER:THEME", true, true},
    {"By Date", &serKeyDate, "SER:DATE", true, true},
    {"By Title", &serKeyTitle, "SER:TITLE", false, true},
    {nullptr, &serKeyTitle, "SER:TITLE", true, false}};

// COM:COMMENTS is not looked up among the table's fields: FindField answers it with kCommentsMemo.
constexpr const char* kCommentsColumns[] = {"COM:DATE", "COM:COMMENTS", "COM:TITLE"};
constexpr SortOrderDef kCommentsOrders[] = {{nullptr, &comKeyTitle, "COM:TITLE", true, false}};
// The value name stands both alone and inside the filter text, and the two must stay identical.
// UPPER on both sides lets a child titled "EASTER" show under the sermon "Easter".
constexpr ChildRange kCommentsRange = {"BRW2::Sort1:Reset:SER:Title",
                                       "UPPER(COM:Title) = UPPER(BRW2::Sort1:Reset:SER:Title)",
                                       "COM:TITLE"};

constexpr const char* kUsedBooksColumns[] = {"USE:BOOK", "USE:PAGE1", "USE:PAGE2", "USE:TITLE"};
constexpr SortOrderDef kUsedBooksOrders[] = {{nullptr, &useKeyTitle, "USE:TITLE", true, false}};
constexpr ChildRange kUsedBooksRange = {"BRW4::Sort1:Reset:SER:Title",
                                        "UPPER(USE:Title) = UPPER(BRW4::Sort1:Reset:SER:Title)",
                                        "USE:TITLE"};

constexpr const char* kVotColumns[] = {"VOT:BOOK", "VOT:CHAPTER", "VOT:VERSE",
                                       "VOT:CHAPTER2", "VOT:VERSE2", "VOT:TITLE"};
constexpr SortOrderDef kVotOrders[] = {{nullptr, &votKeyTitle, "VOT:TITLE", true, false}};
constexpr ChildRange kVotRange = {"BRW6::Sort1:Reset:SER:Title",
                                  "UPPER(VOT:Title) = UPPER(BRW6::Sort1:Reset:SER:Title)",
                                  "VOT:TITLE"};

constexpr const char* kVntColumns[] = {"VNT:BOOK", "VNT:CHAPTER", "VNT:VERSE",
                                       "VNT:CHAPTER2", "VNT:VERSE2", "VNT:TITLE"};
// The only order has no tab text, so it applies whatever the sheet says; Bible order comes from
// the context menu instead.
constexpr SortOrderDef kVntOrders[] = {{nullptr, &vntKeyTitle, "VNT:TITLE", true, false}};
constexpr ChildRange kVntRange = {"BRW8::Sort1:Reset:SER:Title",
                                  "UPPER(VNT:Title) = UPPER(BRW8::Sort1:Reset:SER:Title)",
                                  "VNT:TITLE"};

// The memo of Comments is projected as a 500-character text.
constexpr FieldLayout kCommentsMemo = {"COM:COMMENTS", 0, ZVL_TYPE_STRING, kCommentsMemoSize, ""};

}  // namespace

// The extern declarations in the header give these const objects external linkage; without them
// each would be local to this file. The closing nullptr leaves updateForm unset, so the form is
// found by its name.
const BrowseMember kBrowseOccassions = {"BrowseOccassions", TableId::Occassion, kOccassionColumns,
                                        kOccassionOrders, nullptr, "&Change", false, "UpdateOccassions", nullptr};
const BrowseMember kBrowseMiscBooks = {"BrowseMiscBooks", TableId::MiscBook, kMiscBookColumns,
                                       kMiscBookOrders, nullptr, "&Change", false, "UpdateMiscBook", nullptr};
// This is a list although it is called UpdateOldTest; the form that edits one of its records is
// EditOldTest.
const BrowseMember kUpdateOldTest = {"UpdateOldTest", TableId::OldTest, kOldTestColumns,
                                     kOldTestOrders, nullptr, "&Change", false, "EditOldTest", nullptr};
const BrowseMember kUpdateNewTest = {"UpdateNewTest", TableId::NewTest, kNewTestColumns,
                                     kNewTestOrders, nullptr, "&Change", false, "EditNewTest", nullptr};
// The one member that sets quickScan and openDocument. The lambda takes no record: the selected
// sermon must already be in the buffer when it runs.
const BrowseMember kBrowsesermon = {"Browsesermon", TableId::Sermon, kSermonColumns,
                                    kSermonOrders, nullptr, "View/&Change", true, "Updatesermon", nullptr,
                                    [] { OpenSermonDocument(kIniFile); }};
const BrowseMember kCommentsList = {"Comments", TableId::Comments, kCommentsColumns,
                                    kCommentsOrders, &kCommentsRange, "&Change", false, "UpdateComments", nullptr};
const BrowseMember kUsedBooksList = {"UsedBooks", TableId::UsedBooks, kUsedBooksColumns,
                                     kUsedBooksOrders, &kUsedBooksRange, "&Change", false, "UpdateUsedBooks", nullptr};
// The extra nullptr skips openDocument so that the Bible order lands in bibleOrder.
const BrowseMember kVerseOldTestList = {"VerseOldTest", TableId::VerseOldTest, kVotColumns,
                                        kVotOrders, &kVotRange, "&Change", false, "UpdateVerseOldTest", nullptr,
                                        nullptr, &kVotBibleOrder};
const BrowseMember kVerseNewTestList = {"VerseNewTest", TableId::VerseNewTest, kVntColumns,
                                        kVntOrders, &kVntRange, "&Change", false, "UpdateVerseNewTest", nullptr,
                                        nullptr, &kVntBibleOrder};

const FieldLayout* FindField(TableId table, const char* label) {
    // Orders without a key field carry a null label, and strcasecmp must not be given one.
    if (label == nullptr) return nullptr;
    // Tested before the table's own fields, so the memo layout wins for this label, and only for
    // the Comments table.
    if (table == TableId::Comments && strcasecmp(label, kCommentsMemo.name) == 0)
        return &kCommentsMemo;
    // The first match is returned as a pointer to the layout itself, not a copy; the caller does
    // not own it.
    for (const FieldLayout& f : Table(table).fields)
        if (strcasecmp(f.name, label) == 0) return &f;
    return nullptr;
}

}  // namespace sarnovax
