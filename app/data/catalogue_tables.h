/*
 * The catalogue's nine tables: record layouts, record buffers and the FILE
 * declarations handed to the ZARVELIN driver with every file statement.
 *
 * Contract
 *   Job:     static data only. Each table has a packed record struct (whose
 *            size and field offsets are fixed by static_asserts), one record
 *            buffer for the whole process, a field layout list in declaration
 *            order, the field list stream built from it at compile time, key
 *            blocks, memo blocks and the declaration block bound to ZARVELIN.
 *   Owns:    the process-wide record buffers and declaration blocks.
 *   Threads: the record buffers and declarations are shared by every thread
 *            without a lock; the runtime lock serialises procedure code.
 *   Codes:   none (nothing here runs).
 *   Layout:  text n is n blank-padded bytes; long a 4-byte little-endian
 *            signed integer (dates are day numbers); packed decimal n is n
 *            bytes, sign in the high half of byte 0, no decimal places; the
 *            memo of Comments lives outside the record in a buffer the
 *            driver allocates.
 * Every key has one ascending component and compares text without regard to
 * letter case. The declarations carry the create permission and no owner,
 * driver string or OEM flag; file names are bare, so the data files live in
 * the current directory, which the shell makes the data folder
 * (shell/data_folder.h).
 */
#ifndef SARNOVAX_CATALOGUE_TABLES_H
#define SARNOVAX_CATALOGUE_TABLES_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "zarvelin.h"

namespace sarnovax {

#pragma pack(push, 1)
struct SermonRecord {
    char title[50];          // SER:TITLE
    int32_t date;            // SER:DATE
    char occasion[30];       // SER:OCCASION
    char theme[30];          // SER:THEME
    char fileName[250];      // SER:FILENAME
    uint8_t diskNumber[5];   // SER:DISKNUMBER, packed decimal
};
struct OccassionRecord {
    char occassion[40];      // OCC:OCCASSION
};
struct NewTestRecord {
    char newTestBook[25];    // NEW:NEWTESTBOOK
};
struct OldTestRecord {
    char oldTestBook[25];    // OLD:OLDTESTBOOK
};
struct MiscBookRecord {
    char miscBook[50];       // MIS:MISCBOOK
    char author[30];         // MIS:AUTHOR
    char isbnNumber[13];     // MIS:ISBN_NUMBER, edited form
    char issue[20];          // MIS:ISSUE
    char publisher[20];      // MIS:PUBLISHER
    char radioButton[20];    // MIS:RADIO_BUTTON, "Book" or "Magazine"
};
// VerseNewTest and VerseOldTest share this layout.
struct VerseRecord {
    char title[50];          // xxx:TITLE
    char book[25];           // xxx:BOOK
    uint8_t chapter[2];      // xxx:CHAPTER, packed decimal
    uint8_t verse[3];        // xxx:VERSE
    uint8_t chapter2[2];     // xxx:CHAPTER2
    uint8_t verse2[3];       // xxx:VERSE2
};
struct UsedBooksRecord {
    char title[50];          // USE:TITLE
    char book[40];           // USE:BOOK
    uint8_t page1[4];        // USE:PAGE1, packed decimal
    uint8_t page2[4];        // USE:PAGE2
};
struct CommentsRecord {
    char title[50];          // COM:TITLE
    int32_t date;            // COM:DATE
};
#pragma pack(pop)

static_assert(sizeof(SermonRecord) == 369);
static_assert(offsetof(SermonRecord, date) == 50 && offsetof(SermonRecord, occasion) == 54);
static_assert(offsetof(SermonRecord, theme) == 84 && offsetof(SermonRecord, fileName) == 114);
static_assert(offsetof(SermonRecord, diskNumber) == 364);
static_assert(sizeof(OccassionRecord) == 40);
static_assert(sizeof(NewTestRecord) == 25 && sizeof(OldTestRecord) == 25);
static_assert(sizeof(MiscBookRecord) == 153);
static_assert(offsetof(MiscBookRecord, author) == 50 && offsetof(MiscBookRecord, isbnNumber) == 80);
static_assert(offsetof(MiscBookRecord, issue) == 93 && offsetof(MiscBookRecord, publisher) == 113);
static_assert(offsetof(MiscBookRecord, radioButton) == 133);
static_assert(sizeof(VerseRecord) == 85);
static_assert(offsetof(VerseRecord, book) == 50 && offsetof(VerseRecord, chapter) == 75);
static_assert(offsetof(VerseRecord, verse) == 77 && offsetof(VerseRecord, chapter2) == 80);
static_assert(offsetof(VerseRecord, verse2) == 82);
static_assert(sizeof(UsedBooksRecord) == 98);
static_assert(offsetof(UsedBooksRecord, book) == 50 && offsetof(UsedBooksRecord, page1) == 90);
static_assert(offsetof(UsedBooksRecord, page2) == 94);
static_assert(sizeof(CommentsRecord) == 54 && offsetof(CommentsRecord, date) == 50);

// The record buffers, one per table for the whole process.
extern SermonRecord sermonRecord;
extern OccassionRecord occassionRecord;
extern NewTestRecord newTestRecord;
extern OldTestRecord oldTestRecord;
extern MiscBookRecord miscBookRecord;
extern VerseRecord verseNewTestRecord;
extern VerseRecord verseOldTestRecord;
extern UsedBooksRecord usedBooksRecord;
extern CommentsRecord commentsRecord;

// One field of a record as declared: label with prefix, offset, field list
// type code (ZVL_TYPE_*), size in bytes and picture ("" for none).
struct FieldLayout {
    const char* name;
    uint32_t offset;
    uint8_t type;
    uint32_t size;
    const char* picture;
};

enum class TableId : uint8_t {
    Sermon, Occassion, NewTest, OldTest, MiscBook, VerseNewTest, VerseOldTest, UsedBooks, Comments
};
constexpr size_t kTableCount = 9;

struct CatalogueTable {
    TableId id;
    const char* label;      // "sermon", "Occassion", ...
    const char* prefix;     // "SER", "OCC", ...
    const char* fileName;   // "sermon.dat", ...
    ZvlDeclaration* declaration;
    void* record;
    uint32_t recordLength;
    std::span<const FieldLayout> fields;
    std::span<ZvlKeyBlock* const> keys;
    std::span<ZvlMemoBlock* const> memos;
};

// The tables in the order above (TableId is the index).
std::span<const CatalogueTable> CatalogueTables();
const CatalogueTable& Table(TableId id);

// The declarations.
extern ZvlDeclaration sermonFile, occassionFile, newTestFile, oldTestFile, miscBookFile,
    verseNewTestFile, verseOldTestFile, usedBooksFile, commentsFile;

// The keys (the driver writes its descriptor address into each block).
extern ZvlKeyBlock serKeyTitle, serKeyOccasion, serKeyTheme, serKeyDate;
extern ZvlKeyBlock occKeyOccassion, newKeyNewTestBook, oldKeyOldTestBook;
extern ZvlKeyBlock misKeyMiscBook, misKeyAuthor;
extern ZvlKeyBlock vntKeyTitle, vntKeyBook, votKeyTitle, votKeyBook;
extern ZvlKeyBlock useKeyTitle, useKeyBook, comKeyTitle;

// The memo of Comments, COM:COMMENTS (500 characters).
extern ZvlMemoBlock comComments;
constexpr uint32_t kCommentsMemoSize = 500;

// Clears a table's record buffer: every text field to blanks, every number
// (long, packed decimal) to 0. The memo is left alone.
void ClearRecord(TableId id);

// A packed decimal field's value: sign in the high half of byte 0 (any
// non-zero half reads as negative), then the digits, most significant first;
// a digit half above 9 reads as 0, and only the lowest nine digits of a wider
// value are kept.
int32_t PackedValue(const uint8_t* bytes, uint32_t size);

// Makes a table's fields known by name to the expression service in scope
// (TES_BIND_THREAD or TES_BIND_PROCESS): texts as fixed-width strings, longs
// (dates included) as longs, packed decimals as decimals. For Comments the
// memo is bound too, as "COM:Comments", when the driver has allocated its
// buffer (after the table was opened); the memo's binding must be removed
// with UnbindTableFields before the table is closed, because the driver
// frees that buffer when it discards the table's handle. Returns 0 or the
// expression service's code.
int32_t BindTableFields(TableId id, int32_t scope);
void UnbindTableFields(TableId id, int32_t scope);

}  // namespace sarnovax

#endif
