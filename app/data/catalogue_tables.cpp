// The nine tables' declarations: field layouts, field list streams, key and
// memo blocks, record buffers and declaration blocks bound to ZARVELIN.
#include "catalogue_tables.h"

#include "field_list_stream.h"

namespace sarnovax {
namespace {

using detail::FieldListStream;

// Builds as static data all that the driver and the generic table code need, joined by addresses.
// A field layout yields its field list stream at compile time, key blocks refer to fields by
// position in that layout, and each declaration gathers stream, keys, memos and record buffer.
// kTables then lists the same pieces once more for code that works on any table. Moving a field in
// a layout therefore also affects the key components, the offsets after it and the matching record
// struct. The declarations, key blocks and buffers are mutable globals shared by all users of a
// table.
constexpr uint8_t kText = ZVL_TYPE_STRING;
constexpr uint8_t kLong = ZVL_TYPE_LONG;
constexpr uint8_t kDecimal = ZVL_TYPE_DECIMAL;

// Key attributes: unique or duplicates, blank values left out or kept; every
// key compares text without regard to case.
constexpr uint32_t kUniqueOmitBlank = ZVL_KEY_NOCASE | ZVL_KEY_EXCLUDE_BLANK;
constexpr uint32_t kDuplicatesOmitBlank = ZVL_KEY_NOCASE | ZVL_KEY_DUPLICATES | ZVL_KEY_EXCLUDE_BLANK;
constexpr uint32_t kDuplicates = ZVL_KEY_NOCASE | ZVL_KEY_DUPLICATES;

// Every declaration carries the create permission and nothing else.
constexpr uint8_t kFileAttributes = ZVL_DECL_CREATE;

// Keeps the pointer and does not copy the text, so s must live as long as the block that holds it,
// as a string literal does.
constexpr ZvlString Str(const char* s) { return {s, static_cast<uint32_t>(detail::Length(s))}; }

// Each offset is the previous offset plus the previous size: 50 + 4 = 54, 54 + 30 = 84, up to 364
// + 5 = 369 bytes in all. The offsets are written by hand and must agree with SermonRecord, which
// can have no padding before the date at 50. Five packed bytes hold a sign and nine digits.
constexpr std::array kSermonFields = {
    FieldLayout{"SER:TITLE", 0, kText, 50, ""},
    FieldLayout{"SER:DATE", 50, kLong, 4, ""},
    FieldLayout{"SER:OCCASION", 54, kText, 30, ""},
    FieldLayout{"SER:THEME", 84, kText, 30, ""},
    FieldLayout{"SER:FILENAME", 114, kText, 250, ""},
    FieldLayout{"SER:DISKNUMBER", 364, kDecimal, 5, ""},
};
constexpr std::array kOccassionFields = {FieldLayout{"OCC:OCCASSION", 0, kText, 40, ""}};
constexpr std::array kNewTestFields = {FieldLayout{"NEW:NEWTESTBOOK", 0, kText, 25, ""}};
constexpr std::array kOldTestFields = {FieldLayout{"OLD:OLDTESTBOOK", 0, kText, 25, ""}};
// Only the ISBN has a text in the last column. Between its two P marks stand 13 places
// (1+1+4+1+4+1+1), the same as the field's size, so the two must change together.
constexpr std::array kMiscBookFields = {
    FieldLayout{"MIS:MISCBOOK", 0, kText, 50, ""},
    FieldLayout{"MIS:AUTHOR", 50, kText, 30, ""},
    FieldLayout{"MIS:ISBN_NUMBER", 80, kText, 13, "P#-####-####-#P"},
    FieldLayout{"MIS:ISSUE", 93, kText, 20, ""},
    FieldLayout{"MIS:PUBLISHER", 113, kText, 20, ""},
    FieldLayout{"MIS:RADIO_BUTTON", 133, kText, 20, ""},
};
// Two packed bytes hold three digits and three bytes hold five, enough for chapter 150 or verse
// 176. This layout and the next must stay alike except for the prefix, because both describe a
// VerseRecord.
constexpr std::array kVerseNewTestFields = {
    FieldLayout{"VNT:TITLE", 0, kText, 50, ""},   FieldLayout{"VNT:BOOK", 50, kText, 25, ""},
    FieldLayout{"VNT:CHAPTER", 75, kDecimal, 2, ""}, FieldLayout{"VNT:VERSE", 77, kDecimal, 3, ""},
    FieldLayout{"VNT:CHAPTER2", 80, kDecimal, 2, ""}, FieldLayout{"VNT:VERSE2", 82, kDecimal, 3, ""},
};
constexpr std::array kVerseOldTestFields = {
    FieldLayout{"VOT:TITLE", 0, kText, 50, ""},   FieldLayout{"VOT:BOOK", 50, kText, 25, ""},
    FieldLayout{"VOT:CHAPTER", 75, kDecimal, 2, ""}, FieldLayout{"VOT:VERSE", 77, kDecimal, 3, ""},
    FieldLayout{"VOT:CHAPTER2", 80, kDecimal, 2, ""}, FieldLayout{"VOT:VERSE2", 82, kDecimal, 3, ""},
};
// Four packed bytes hold seven digits, so a page number can go up to 9999999.
constexpr std::array kUsedBooksFields = {
    FieldLayout{"USE:TITLE", 0, kText, 50, ""},
    FieldLayout{"USE:BOOK", 50, kText, 40, ""},
    FieldLayout{"USE:PAGE1", 90, kDecimal, 4, ""},
    FieldLayout{"USE:PAGE2", 94, kDecimal, 4, ""},
};
// The comment text is absent here because it is a memo with its own block, comComments; the record
// holds just these 54 bytes.
constexpr std::array kCommentsFields = {
    FieldLayout{"COM:TITLE", 0, kText, 50, ""},
    FieldLayout{"COM:DATE", 50, kLong, 4, ""},
};

// The layout is a template argument, so the stream and its length are worked out by the compiler
// and follow a change of the layout without further edits.
constexpr auto kSermonStream = FieldListStream<kSermonFields>();
constexpr auto kOccassionStream = FieldListStream<kOccassionFields>();
constexpr auto kNewTestStream = FieldListStream<kNewTestFields>();
constexpr auto kOldTestStream = FieldListStream<kOldTestFields>();
constexpr auto kMiscBookStream = FieldListStream<kMiscBookFields>();
constexpr auto kVerseNewTestStream = FieldListStream<kVerseNewTestFields>();
constexpr auto kVerseOldTestStream = FieldListStream<kVerseOldTestFields>();
constexpr auto kUsedBooksStream = FieldListStream<kUsedBooksFields>();
constexpr auto kCommentsStream = FieldListStream<kCommentsFields>();

// Key components: 1-based field numbers in declaration order.
constexpr int32_t kField1[] = {1};
// What a number means depends on the table: 2 is the date in the sermon table but the author in
// MiscBook. A field inserted ahead of a key's field shifts its number.
constexpr int32_t kField2[] = {2};
constexpr int32_t kField3[] = {3};
constexpr int32_t kField4[] = {4};

// A key block: the key's label serves as its name too.
constexpr ZvlKeyBlock Key(const char* label, uint32_t attributes, const int32_t* component) {
    // The 1 goes with the one-element kField arrays. The block stores the component pointer, which
    // is why those arrays are static and not local to a function.
    return ZvlKeyBlock{Str(label), Str(label), nullptr, attributes, 1, component};
}

// The stream is taken by reference and only its address is kept, so it must be a static object; a
// temporary would leave the declaration pointing at dead storage. keyCount and memoCount are given
// by hand and must equal the lengths of the arrays passed.
template <size_t N>
ZvlDeclaration Declaration(const char* fileName, uint8_t keyCount, uint8_t memoCount,
                           uint32_t recordLength, const std::array<uint8_t, N>& stream,
                           ZvlKeyBlock* const* keys, ZvlMemoBlock* const* memos, void* record) {
    return ZvlDeclaration{reinterpret_cast<void*>(&ZARVELIN),
                          Str(fileName),
                          {nullptr, 0},
                          {nullptr, 0},
                          kFileAttributes,
                          keyCount,
                          memoCount,
                          recordLength,
                          stream.data(),
                          keys,
                          memos,
                          record,
                          nullptr,
                          {0, 0, 0, 0, 0}};
}

}  // namespace

// One buffer per table, not one per thread, so a table has a single current record for the whole
// process. Nothing here blanks the text fields; ClearRecord does that.
SermonRecord sermonRecord;
OccassionRecord occassionRecord;
NewTestRecord newTestRecord;
OldTestRecord oldTestRecord;
MiscBookRecord miscBookRecord;
// The two verse tables share a type but not a buffer, so a record of each can be held at the same
// time.
VerseRecord verseNewTestRecord;
VerseRecord verseOldTestRecord;
UsedBooksRecord usedBooksRecord;
CommentsRecord commentsRecord;

// Unique without regard to case: "Advent Hope" and "ADVENT HOPE" count as the same title.
ZvlKeyBlock serKeyTitle = Key("SER:KEYTITLE", kUniqueOmitBlank, kField1);
ZvlKeyBlock serKeyOccasion = Key("SER:KEYOCCASION", kDuplicatesOmitBlank, kField3);
ZvlKeyBlock serKeyTheme = Key("SER:KEYTHEME", kDuplicatesOmitBlank, kField4);
// Blank values are kept in this key, unlike the other sermon keys, so sermons without a date also
// appear in date order.
ZvlKeyBlock serKeyDate = Key("SER:KEYDATE", kDuplicates, kField2);
ZvlKeyBlock occKeyOccassion = Key("OCC:KEY_OCCASSION", kUniqueOmitBlank, kField1);
ZvlKeyBlock newKeyNewTestBook = Key("NEW:KEYNEWTESTBOOK", kUniqueOmitBlank, kField1);
ZvlKeyBlock oldKeyOldTestBook = Key("OLD:KEYOLDTESTBOOK", kUniqueOmitBlank, kField1);
ZvlKeyBlock misKeyMiscBook = Key("MIS:KEYMISCBOOK", kUniqueOmitBlank, kField1);
ZvlKeyBlock misKeyAuthor = Key("MIS:KEYAUTHOR", kDuplicates, kField2);
ZvlKeyBlock vntKeyTitle = Key("VNT:KEYTITLE", kDuplicates, kField1);
ZvlKeyBlock vntKeyBook = Key("VNT:KEYBOOK", kDuplicates, kField2);
// Leaves out blank titles, while vntKeyTitle keeps them: a row with no title is reached by title
// in the one table but not in the other.
ZvlKeyBlock votKeyTitle = Key("VOT:KEYTITLE", kDuplicatesOmitBlank, kField1);
ZvlKeyBlock votKeyBook = Key("VOT:KEYBOOK", kDuplicates, kField2);
ZvlKeyBlock useKeyTitle = Key("USE:KEYTITLE", kDuplicates, kField1);
ZvlKeyBlock useKeyBook = Key("USE:KEYBOOK", kDuplicates, kField2);
ZvlKeyBlock comKeyTitle = Key("COM:KEYTITLE", kDuplicates, kField1);

// A text memo (stored with character-set conversion, not binary).
ZvlMemoBlock comComments = {Str("COM:COMMENTS"), Str("COM:COMMENTS"), nullptr, nullptr, 0, 0,
                            kCommentsMemoSize};

namespace {
// The pointers are const but the blocks they lead to are not. Each array's length is repeated as a
// count in the declaration below, so a new key means changing both.
ZvlKeyBlock* const kSermonKeys[] = {&serKeyTitle, &serKeyOccasion, &serKeyTheme, &serKeyDate};
ZvlKeyBlock* const kOccassionKeys[] = {&occKeyOccassion};
ZvlKeyBlock* const kNewTestKeys[] = {&newKeyNewTestBook};
ZvlKeyBlock* const kOldTestKeys[] = {&oldKeyOldTestBook};
ZvlKeyBlock* const kMiscBookKeys[] = {&misKeyMiscBook, &misKeyAuthor};
ZvlKeyBlock* const kVerseNewTestKeys[] = {&vntKeyTitle, &vntKeyBook};
ZvlKeyBlock* const kVerseOldTestKeys[] = {&votKeyTitle, &votKeyBook};
ZvlKeyBlock* const kUsedBooksKeys[] = {&useKeyTitle, &useKeyBook};
ZvlKeyBlock* const kCommentsKeys[] = {&comKeyTitle};
ZvlMemoBlock* const kCommentsMemos[] = {&comComments};
}  // namespace

// The 4 counts kSermonKeys, and a memo count of 0 goes with the null memo array. The record length
// comes from the struct, so it stays right only while struct and layout agree.
ZvlDeclaration sermonFile = Declaration("sermon.dat", 4, 0, sizeof(SermonRecord), kSermonStream,
                                        kSermonKeys, nullptr, &sermonRecord);
ZvlDeclaration occassionFile = Declaration("occ.dat", 1, 0, sizeof(OccassionRecord),
                                           kOccassionStream, kOccassionKeys, nullptr,
                                           &occassionRecord);
ZvlDeclaration newTestFile = Declaration("newtest.dat", 1, 0, sizeof(NewTestRecord),
                                         kNewTestStream, kNewTestKeys, nullptr, &newTestRecord);
ZvlDeclaration oldTestFile = Declaration("oldtest.dat", 1, 0, sizeof(OldTestRecord),
                                         kOldTestStream, kOldTestKeys, nullptr, &oldTestRecord);
ZvlDeclaration miscBookFile = Declaration("miscbook.dat", 2, 0, sizeof(MiscBookRecord),
                                          kMiscBookStream, kMiscBookKeys, nullptr,
                                          &miscBookRecord);
// Same record length as the declaration after it, but its own file, keys and buffer; passing the
// other table's buffer would still compile.
ZvlDeclaration verseNewTestFile = Declaration("vnt.dat", 2, 0, sizeof(VerseRecord),
                                              kVerseNewTestStream, kVerseNewTestKeys, nullptr,
                                              &verseNewTestRecord);
ZvlDeclaration verseOldTestFile = Declaration("vot.dat", 2, 0, sizeof(VerseRecord),
                                              kVerseOldTestStream, kVerseOldTestKeys, nullptr,
                                              &verseOldTestRecord);
ZvlDeclaration usedBooksFile = Declaration("usedbook.dat", 2, 0, sizeof(UsedBooksRecord),
                                           kUsedBooksStream, kUsedBooksKeys, nullptr,
                                           &usedBooksRecord);
// The one declaration with a memo, hence the count of 1 and the memo array. The memo's size is not
// part of the record length.
ZvlDeclaration commentsFile = Declaration("comments.dat", 1, 1, sizeof(CommentsRecord),
                                          kCommentsStream, kCommentsKeys, kCommentsMemos,
                                          &commentsRecord);

namespace {
// The rows must stand in the order of the TableId values, because Table() uses the id as an index
// and does not look at the id stored in the row. File names appear here and in the declarations,
// so renaming a file means changing both places.
const CatalogueTable kTables[kTableCount] = {
    {TableId::Sermon, "sermon", "SER", "sermon.dat", &sermonFile, &sermonRecord,
     sizeof(SermonRecord), kSermonFields, kSermonKeys, {}},
    {TableId::Occassion, "Occassion", "OCC", "occ.dat", &occassionFile, &occassionRecord,
     sizeof(OccassionRecord), kOccassionFields, kOccassionKeys, {}},
    {TableId::NewTest, "NewTest", "NEW", "newtest.dat", &newTestFile, &newTestRecord,
     sizeof(NewTestRecord), kNewTestFields, kNewTestKeys, {}},
    {TableId::OldTest, "OldTest", "OLD", "oldtest.dat", &oldTestFile, &oldTestRecord,
     sizeof(OldTestRecord), kOldTestFields, kOldTestKeys, {}},
    {TableId::MiscBook, "MiscBook", "MIS", "miscbook.dat", &miscBookFile, &miscBookRecord,
     sizeof(MiscBookRecord), kMiscBookFields, kMiscBookKeys, {}},
    {TableId::VerseNewTest, "VerseNewTest", "VNT", "vnt.dat", &verseNewTestFile,
     &verseNewTestRecord, sizeof(VerseRecord), kVerseNewTestFields, kVerseNewTestKeys, {}},
    {TableId::VerseOldTest, "VerseOldTest", "VOT", "vot.dat", &verseOldTestFile,
     &verseOldTestRecord, sizeof(VerseRecord), kVerseOldTestFields, kVerseOldTestKeys, {}},
    {TableId::UsedBooks, "UsedBooks", "USE", "usedbook.dat", &usedBooksFile, &usedBooksRecord,
     sizeof(UsedBooksRecord), kUsedBooksFields, kUsedBooksKeys, {}},
    {TableId::Comments, "Comments", "COM", "comments.dat", &commentsFile, &commentsRecord,
     sizeof(CommentsRecord), kCommentsFields, kCommentsKeys, kCommentsMemos},
};
}  // namespace

std::span<const CatalogueTable> CatalogueTables() { return kTables; }
// The id must be one of the table values below kTableCount, as it becomes the index directly. With
// a row out of place, a caller would get another table's fields and buffer.
const CatalogueTable& Table(TableId id) { return kTables[static_cast<size_t>(id)]; }

}  // namespace sarnovax
