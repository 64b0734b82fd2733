// The nine declarations against the catalogue's record layouts: the field
// list streams as a driver reads them, record lengths, offsets and sizes,
// keys and their attributes, the memo, the driver binding, and the driver
// building a table handle from every declaration.
#include "catalogue_tables.h"

#include "tsrun_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace sarnovax {
namespace {

// Checks the declarations against layouts written out by hand, decoding each field list with a
// separate reader so that the encoder is not tested against itself. Two tests walk Layouts() and
// look tables up by id; the other two walk CatalogueTables() for what all declarations share. The
// last one calls the driver and so changes the process-wide declarations. It needs every handle to
// be null on entry and has each one discarded again.
struct Field {
    std::string name;
    uint32_t offset;
    int type;  // 18 text, 6 long, 10 packed decimal
    uint32_t size;
    // Compares name, offset, type and size together, which lets one EXPECT_EQ check a whole field
    // vector, order included.
    bool operator==(const Field&) const = default;
};

struct KeyLayout {
    std::string label;
    // Uses the numbering of a key's components: SER:KEYOCCASION has 3 because SER:OCCASION is the
    // third field of its record.
    int field;  // 1-based
    bool unique;
    bool omitBlank;
};

struct Layout {
    TableId id;
    std::string label, fileName;
    uint32_t recordLength;
    // Kept in declaration order, because the comparison with the stream and the key field numbers
    // both go by position.
    std::vector<Field> fields;
    std::vector<KeyLayout> keys;
};

// The catalogue's layouts as documented for its users.
const std::vector<Layout>& Layouts() {
    // Each offset is the sum of the sizes before it. For sermon: 50, 50+4=54, 54+30=84, 84+30=114,
    // 114+250=364, and 364+5=369 is the record length. A record change has to be entered here by
    // hand as well.
    static const std::vector<Layout> layouts = {
        {TableId::Sermon, "sermon", "sermon.dat", 369,
         {{"SER:TITLE", 0, 18, 50}, {"SER:DATE", 50, 6, 4}, {"SER:OCCASION", 54, 18, 30},
          {"SER:THEME", 84, 18, 30}, {"SER:FILENAME", 114, 18, 250}, {"SER:DISKNUMBER", 364, 10, 5}},
         {{"SER:KEYTITLE", 1, true, true}, {"SER:KEYOCCASION", 3, false, true},
          {"SER:KEYTHEME", 4, false, true}, {"SER:KEYDATE", 2, false, false}}},
        {TableId::Occassion, "Occassion", "occ.dat", 40, {{"OCC:OCCASSION", 0, 18, 40}},
         {{"OCC:KEY_OCCASSION", 1, true, true}}},
        {TableId::NewTest, "NewTest", "newtest.dat", 25, {{"NEW:NEWTESTBOOK", 0, 18, 25}},
         {{"NEW:KEYNEWTESTBOOK", 1, true, true}}},
        {TableId::OldTest, "OldTest", "oldtest.dat", 25, {{"OLD:OLDTESTBOOK", 0, 18, 25}},
         {{"OLD:KEYOLDTESTBOOK", 1, true, true}}},
        {TableId::MiscBook, "MiscBook", "miscbook.dat", 153,
         {{"MIS:MISCBOOK", 0, 18, 50}, {"MIS:AUTHOR", 50, 18, 30}, {"MIS:ISBN_NUMBER", 80, 18, 13},
          {"MIS:ISSUE", 93, 18, 20}, {"MIS:PUBLISHER", 113, 18, 20},
          {"MIS:RADIO_BUTTON", 133, 18, 20}},
         {{"MIS:KEYMISCBOOK", 1, true, true}, {"MIS:KEYAUTHOR", 2, false, false}}},
        {TableId::VerseNewTest, "VerseNewTest", "vnt.dat", 85,
         {{"VNT:TITLE", 0, 18, 50}, {"VNT:BOOK", 50, 18, 25}, {"VNT:CHAPTER", 75, 10, 2},
          {"VNT:VERSE", 77, 10, 3}, {"VNT:CHAPTER2", 80, 10, 2}, {"VNT:VERSE2", 82, 10, 3}},
         {{"VNT:KEYTITLE", 1, false, false}, {"VNT:KEYBOOK", 2, false, false}}},
        {TableId::VerseOldTest, "VerseOldTest", "vot.dat", 85,
         {{"VOT:TITLE", 0, 18, 50}, {"VOT:BOOK", 50, 18, 25}, {"VOT:CHAPTER", 75, 10, 2},
          {"VOT:VERSE", 77, 10, 3}, {"VOT:CHAPTER2", 80, 10, 2}, {"VOT:VERSE2", 82, 10, 3}},
         {{"VOT:KEYTITLE", 1, false, true}, {"VOT:KEYBOOK", 2, false, false}}},
        {TableId::UsedBooks, "UsedBooks", "usedbook.dat", 98,
         {{"USE:TITLE", 0, 18, 50}, {"USE:BOOK", 50, 18, 40}, {"USE:PAGE1", 90, 10, 4},
          {"USE:PAGE2", 94, 10, 4}},
         {{"USE:KEYTITLE", 1, false, false}, {"USE:KEYBOOK", 2, false, false}}},
        {TableId::Comments, "Comments", "comments.dat", 54,
         {{"COM:TITLE", 0, 18, 50}, {"COM:DATE", 50, 6, 4}},
         {{"COM:KEYTITLE", 1, false, false}}},
    };
    return layouts;
}

// Reads a field list stream the way a driver does; stops at the first byte
// it does not expect and says so.
struct StreamReader {
    const uint8_t* p = nullptr;
    size_t at = 0;
    // The declaration gives only a pointer and no length, so this cap ends a stream whose end byte
    // is never met.
    size_t limit = 4096;
    std::string fault;

    // At the limit this yields 0 without advancing. Zero is also the end byte, so Read() leaves
    // its loop and then reports the overrun.
    uint8_t Byte() { return at < limit ? p[at++] : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        // Lowest byte first: 6C 01 00 00 gives 0x6C + 0x01 * 256 = 108 + 256 = 364, the offset of
        // SER:DISKNUMBER.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }
    std::string Text() {
        std::string s;
        while (at < limit && p[at] != 0) s += static_cast<char>(p[at++]);
        // Steps over the terminating NUL; otherwise the caller would take it for the type byte or
        // the next entry.
        Byte();
        return s;
    }
    // Decodes entries until the end byte or the first fault. One picture is pushed for each field,
    // empty for numbers, so that both vectors share an index.
    std::vector<Field> Read(std::vector<std::string>* pictures) {
        std::vector<Field> out;
        if (Byte() != ZVL_FL_GROUP_START) fault = "no group start";
        while (fault.empty()) {
            uint8_t b = Byte();
            if (b == ZVL_FL_END) break;
            if (b != ZVL_FL_ENTRY) {
                fault = "unexpected byte " + std::to_string(b);
                break;
            }
            Field f;
            f.offset = U32();
            f.name = Text();
            f.type = Byte();
            std::string picture;
            switch (f.type) {
                // A long has no size in the stream, so its four bytes are supplied here.
                case ZVL_TYPE_LONG: f.size = 4; break;
                case ZVL_TYPE_DECIMAL:
                    f.size = Byte();
                    if (Byte() != 0) fault = f.name + " has decimal places";
                    break;
                case ZVL_TYPE_STRING:
                    f.size = U32();
                    picture = Text();
                    break;
                // The bytes that follow an unknown type have no known length, so decoding cannot
                // find the next entry and stops.
                default: fault = f.name + " has type " + std::to_string(f.type);
            }
            pictures->push_back(picture);
            out.push_back(f);
        }
        if (at >= limit) fault = "runs past its end";
        return out;
    }
};

// Goes by the stored length rather than a NUL, so a wrong length in a declaration shows up as a
// different text.
std::string Of(const ZvlString& s) { return std::string(s.address, s.length); }

// A copy of a packed field, so that no test macro binds a reference to it.
template <class T>
T Copy(T value) {
    return value;
}

TEST(CatalogueTables, FieldListStreamsAgreeWithTheRecordLayouts) {
    // The loop visits only the tables listed in Layouts(), so a table missing from that list would
    // go unnoticed without this count.
    ASSERT_EQ(CatalogueTables().size(), Layouts().size());
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.label);
        const CatalogueTable& table = Table(layout.id);
        EXPECT_EQ(table.label, layout.label);
        const ZvlDeclaration& d = *table.declaration;
        EXPECT_EQ(Of(d.name), layout.fileName);
        EXPECT_EQ(table.fileName, layout.fileName);
        EXPECT_EQ(Copy(d.recordLength), layout.recordLength);
        EXPECT_EQ(table.recordLength, layout.recordLength);
        EXPECT_EQ(Copy(d.record), table.record);

        StreamReader reader;
        reader.p = d.fieldList;
        std::vector<std::string> pictures;
        std::vector<Field> fields = reader.Read(&pictures);
        EXPECT_EQ(reader.fault, "");
        EXPECT_EQ(fields, layout.fields);

        // The fields tile the record: no gap, no overlap, nothing beyond it.
        uint32_t end = 0;
        for (const Field& f : fields) {
            // Each field must start where the previous one ended. A verse record runs 0, 50, 75,
            // 77, 80, 82 and ends at 85.
            EXPECT_EQ(f.offset, end) << f.name;
            end = f.offset + f.size;
        }
        EXPECT_EQ(end, layout.recordLength);

        // The layout list the program binds by name matches the stream.
        ASSERT_EQ(table.fields.size(), fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(table.fields[i].name, fields[i].name);
            EXPECT_EQ(table.fields[i].offset, fields[i].offset);
            EXPECT_EQ(table.fields[i].size, fields[i].size);
            EXPECT_EQ(table.fields[i].picture, pictures[i]);
        }
    }
    // The loop compares pictures only with the stream built from them, so this one is pinned to a
    // literal. Without its P delimiters it is 13 characters, the width of MIS:ISBN_NUMBER.
    EXPECT_EQ(Table(TableId::MiscBook).fields[2].picture, std::string("P#-####-####-#P"));
}

TEST(CatalogueTables, KeysNameExistingFieldsWithTheirAttributes) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.label);
        const ZvlDeclaration& d = *Table(layout.id).declaration;
        ASSERT_EQ(d.keyCount, layout.keys.size());
        ASSERT_NE(Copy(d.keys), nullptr);
        for (size_t i = 0; i < layout.keys.size(); ++i) {
            const KeyLayout& expected = layout.keys[i];
            const ZvlKeyBlock& k = *d.keys[i];
            SCOPED_TRACE(expected.label);
            EXPECT_EQ(Of(k.label), expected.label);
            EXPECT_EQ(Of(k.name), expected.label);
            // Must hold before the first component is read as the key's only one.
            ASSERT_EQ(k.componentCount, 1);
            const int32_t component = k.components[0];
            EXPECT_EQ(component, expected.field);  // ascending: positive
            ASSERT_GE(component, 1);
            ASSERT_LE(static_cast<size_t>(component), layout.fields.size());
            const uint32_t attributes = k.attributes;
            // Uniqueness is the absence of the duplicates bit, whereas blank exclusion below is
            // the presence of its bit.
            EXPECT_EQ((attributes & ZVL_KEY_DUPLICATES) == 0, expected.unique);
            EXPECT_EQ((attributes & ZVL_KEY_EXCLUDE_BLANK) != 0, expected.omitBlank);
            EXPECT_NE(attributes & ZVL_KEY_NOCASE, 0u);
            EXPECT_EQ(attributes & ZVL_KEY_INDEX, 0u);
        }
    }
}

TEST(CatalogueTables, DeclarationsAreAlikeBoundToTheDriverAndOnlyCommentsHasAMemo) {
    // The create and OEM bits are tested on sermon alone; the equality check in the loop carries
    // the result to the other tables.
    const uint8_t attributes = sermonFile.attributes;
    EXPECT_NE(attributes & ZVL_DECL_CREATE, 0);
    EXPECT_EQ(attributes & ZVL_DECL_OEM, 0);
    for (const CatalogueTable& t : CatalogueTables()) {
        SCOPED_TRACE(t.label);
        const ZvlDeclaration& d = *t.declaration;
        EXPECT_EQ(Copy(d.driverEntry), reinterpret_cast<void*>(&ZARVELIN));
        EXPECT_EQ(d.attributes, attributes);
        EXPECT_EQ(Copy(d.owner.length), 0u);
        EXPECT_EQ(Copy(d.driverString.length), 0u);
        // The memo of Comments is checked after the loop; the checks above still apply to it.
        if (t.id == TableId::Comments) continue;
        EXPECT_EQ(d.memoCount, 0);
        EXPECT_EQ(Copy(d.memos), nullptr);
    }
    ASSERT_EQ(commentsFile.memoCount, 1);
    const ZvlMemoBlock& memo = *commentsFile.memos[0];
    EXPECT_EQ(Of(memo.label), "COM:COMMENTS");
    EXPECT_EQ(Copy(memo.size), 500u);
    EXPECT_EQ(memo.attributes, 0);  // text, converted like the record
}

// NAME on a closed FILE builds the handle and answers the declared name;
// CLOSE of the closed FILE then fails with 37 and discards the handle.
TEST(CatalogueTables, TheDriverBuildsAHandleFromEveryDeclaration) {
    for (const CatalogueTable& t : CatalogueTables()) {
        SCOPED_TRACE(t.label);
        ZvlDeclaration* d = t.declaration;
        // A handle left by an earlier test would make the check after the call meaningless, so the
        // table must start without one.
        ASSERT_EQ(Copy(d->driverObject), nullptr);
        // Emptied first, so that the depth of 1 expected below can only come from this call.
        Tes_ClearStringStack();
        Tes_clearerror();
        intptr_t slots[3] = {0, 0, 0};
        ZARVELIN(23, d, slots);
        EXPECT_EQ(Tes_ERRCODE(), 0);
        ASSERT_NE(Copy(d->driverObject), nullptr);
        char name[20];
        ASSERT_EQ(Tes_StringStackDepth(), 1u);
        Tes_PopString(name, sizeof name);
        // Only as many characters as the declared name has are compared; the rest of the 20-byte
        // buffer is not looked at.
        EXPECT_EQ(std::string(name, std::strlen(t.fileName)), t.fileName);
        for (size_t i = 0; i < d->keyCount; ++i) EXPECT_NE(Copy(d->keys[i]->keyInfo), nullptr);
        if (t.id == TableId::Comments) {
            // The driver allocates this buffer while building the handle, so it can be read only
            // between the two driver calls. It must hold 500 blanks although no record was read.
            const char* buffer = commentsFile.memos[0]->buffer;
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(std::string(buffer, kCommentsMemoSize), std::string(kCommentsMemoSize, ' '));
        }

        // Comes last because it discards the handle that the checks above rely on, and it leaves
        // the declaration as the test found it.
        ZARVELIN(7, d, slots);
        EXPECT_EQ(Tes_ERRCODE(), 37);
        EXPECT_EQ(Copy(d->driverObject), nullptr);
    }
}

}  // namespace
}  // namespace sarnovax
