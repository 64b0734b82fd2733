// Field values as text and back, by type; whole records as rows.
#include "values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "record_text.h"
#include "text_encoding.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

// Offset, elements and parent keep their FieldSchema defaults here; the record test fills them in
// itself.
FieldSchema Field(uint8_t type, uint32_t size, uint8_t decimals = 0, bool date = false) {
    FieldSchema f;
    f.name = "F";
    f.type = type;
    f.size = size;
    f.decimals = decimals;
    f.date = date;
    return f;
}

// Two digits a byte in storage order, so numbers read low byte first: the short -32768 is 0x8000
// and appears as "0080".
std::string Hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(d[p[i] >> 4]);
        s.push_back(d[p[i] & 15]);
    }
    return s;
}

// text and shown differ where the conversion normalises: "5" in a decimal with two decimals comes
// back as "5.00".
struct Case {
    FieldSchema field;
    std::string text;   // given
    std::string bytes;  // stored, as hex
    std::string shown;  // read back
};

// The stored bytes are compared as well as the text read back, so an error that the two directions
// share can't cancel itself out.
TEST(Values, ConvertByTypeAndReadBack) {
    // Two rows worked through: day 72687 is 0x00011BEF, stored as EF 1B 01 00. A 4-byte decimal
    // has eight half-bytes, one for the sign and seven for digits, so -123.45 with two decimals is
    // sign 8 and digits 0012345, or 80 01 23 45.
    const Case cases[] = {
        {Field(ZVL_TYPE_BYTE, 1), "255", "FF", "255"},
        {Field(ZVL_TYPE_BYTE, 1), "", "00", "0"},
        {Field(ZVL_TYPE_SHORT, 2), "-32768", "0080", "-32768"},
        {Field(ZVL_TYPE_SHORT, 2), " +12 ", "0C00", "12"},
        {Field(ZVL_TYPE_USHORT, 2), "65535", "FFFF", "65535"},
        {Field(ZVL_TYPE_LONG, 4), "-1", "FFFFFFFF", "-1"},
        {Field(ZVL_TYPE_ULONG, 4), "4294967295", "FFFFFFFF", "4294967295"},
        {Field(ZVL_TYPE_LONG, 4, 0, true), "2000-01-01", "EF1B0100", "2000-01-01"},  // day 72687
        {Field(ZVL_TYPE_LONG, 4, 0, true), "", "00000000", ""},
        {Field(ZVL_TYPE_LONG, 4, 0, true), "72688", "F01B0100", "2000-01-02"},
        {Field(ZVL_TYPE_LONG, 4, 0, true), "-5", "FBFFFFFF", "-5"},  // no date: kept as its number
        {Field(ZVL_TYPE_SREAL, 4), "0.1", "CDCCCC3D", "0.1"},
        {Field(ZVL_TYPE_REAL, 8), "-2.5", "00000000000004C0", "-2.5"},
        {Field(ZVL_TYPE_REAL, 8), "1e300", "9C7500883CE4377E", "1e+300"},
        {Field(ZVL_TYPE_REAL, 8), "inf", "000000000000F07F", "inf"},
        {Field(ZVL_TYPE_DECIMAL, 4, 2), "-123.45", "80012345", "-123.45"},
        {Field(ZVL_TYPE_DECIMAL, 4, 2), "5", "00000500", "5.00"},
        {Field(ZVL_TYPE_DECIMAL, 4, 2), "0.10", "00000010", "0.10"},
        {Field(ZVL_TYPE_DECIMAL, 4, 2), "-0", "00000000", "0.00"},
        {Field(ZVL_TYPE_DECIMAL, 3, 0), "99999", "099999", "99999"},
        {Field(ZVL_TYPE_DECIMAL, 3, 0), "  ", "000000", "0"},
        {Field(ZVL_TYPE_STRING, 6), "ab", "616220202020", "ab"},
        {Field(ZVL_TYPE_STRING, 6), " lead", "206C65616420", " lead"},
        {Field(ZVL_TYPE_STRING, 4), "caf\xC3\xA9", "636166E9", "caf\xC3\xA9"},
        {Field(ZVL_TYPE_STRING, 4), "\xE2\x82\xAC\xE2\x80\x9C", "80932020", "\xE2\x82\xAC\xE2\x80\x9C"},
        {Field(ZVL_TYPE_STRING, 3), "abc   ", "616263", "abc"},  // padding never makes it too long
        {Field(ZVL_TYPE_CSTRING, 4), "abc", "61626300", "abc"},
        {Field(ZVL_TYPE_PSTRING, 4), "ab", "02616200", "ab"},
    };
    for (const Case& c : cases) {
        // The filler is neither zero nor a blank, so a byte that TextToField leaves unwritten,
        // such as the tail of a short pstring, shows up as AA in the comparison.
        std::vector<uint8_t> bytes(c.field.size, 0xAA);
        std::string error;
        // A failed ASSERT leaves the whole test, so the rows after it don't run; a failed EXPECT
        // lets the loop go on.
        ASSERT_TRUE(TextToField(c.field, c.text, bytes.data(), error)) << c.text << ": " << error;
        EXPECT_EQ(Hex(bytes.data(), bytes.size()), c.bytes) << c.text;
        std::string shown;
        ASSERT_TRUE(FieldToText(c.field, bytes.data(), shown, error)) << error;
        EXPECT_EQ(shown, c.shown) << c.text;
    }
}

// Limits come from the storage: a 4-byte decimal with two decimals leaves 7 - 2 = 5 digits before
// the point, and a pstring of 300 bytes still holds only 255 characters because its length is one
// byte.
TEST(Values, RefusesBadValuesWithTheReason) {
    struct Bad {
        FieldSchema field;
        std::string text;
        // The start of the expected message; long values are quoted by their first 60 characters
        // and "...".
        std::string error;
    } cases[] = {
        {Field(ZVL_TYPE_SHORT, 2), "70000", "\"70000\" is out of range for a short (-32768 to 32767)"},
        {Field(ZVL_TYPE_BYTE, 1), "-1", "\"-1\" is out of range for a byte (0 to 255)"},
        {Field(ZVL_TYPE_ULONG, 4), "99999999999999999999999", "\"99999999999999999999999\" is out of range for a ulong (0 to 4294967295)"},
        {Field(ZVL_TYPE_LONG, 4), "12a", "\"12a\" is not a whole number"},
        {Field(ZVL_TYPE_LONG, 4), "1.5", "\"1.5\" is not a whole number"},
        {Field(ZVL_TYPE_LONG, 4), "-", "\"-\" is not a whole number"},
        {Field(ZVL_TYPE_LONG, 4, 0, true), "2023-02-30", "\"2023-02-30\" is not a date between 1800-12-29 and 9999-12-31"},
        {Field(ZVL_TYPE_LONG, 4, 0, true), "yesterday", "\"yesterday\" is not a date (YYYY-MM-DD) or a day number"},
        {Field(ZVL_TYPE_REAL, 8), "1,5", "\"1,5\" is not a number"},
        {Field(ZVL_TYPE_REAL, 8), "+-1", "\"+-1\" is not a number"},
        {Field(ZVL_TYPE_REAL, 8), "1e999", "\"1e999\" is out of range for a real"},
        {Field(ZVL_TYPE_SREAL, 4), "1e39", "\"1e39\" is out of range for an sreal"},
        {Field(ZVL_TYPE_DECIMAL, 4, 2), "1.234", "\"1.234\" has more than 2 decimals"},
        {Field(ZVL_TYPE_DECIMAL, 4, 2), "123456", "\"123456\" does not fit: at most 5 digits before the decimal point"},
        {Field(ZVL_TYPE_DECIMAL, 4, 2), "1.2.3", "\"1.2.3\" is not a decimal number"},
        {Field(ZVL_TYPE_DECIMAL, 4, 2), ".", "\".\" is not a decimal number"},
        {Field(ZVL_TYPE_STRING, 3), "abcd", "\"abcd\" is 4 characters long; the field holds 3"},
        {Field(ZVL_TYPE_CSTRING, 4), "abcd", "\"abcd\" is 4 characters long; the field holds 3"},
        {Field(ZVL_TYPE_PSTRING, 300), std::string(256, 'x'), "\"" + std::string(60, 'x') + "...\" is 256 characters long; the field holds 255"},
        {Field(ZVL_TYPE_STRING, 8), "\xE2\x98\x83", "\"\xE2\x98\x83\": character U+2603 is not in the Windows character set"},
        {Field(ZVL_TYPE_STRING, 8), "a\xFF", "\"a\xFF\": malformed UTF-8 at byte 2 of the text"},
    };
    for (const Bad& c : cases) {
        std::vector<uint8_t> bytes(c.field.size, 0);
        std::string error;
        EXPECT_FALSE(TextToField(c.field, c.text, bytes.data(), error)) << c.text;
        // rfind from position 0 can match only at the start, so this is a prefix test: a message
        // may continue after the expected words.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwant: " << c.error;
    }
    // Stored bytes that are no value are refused on the way out too.
    std::string out, error;
    // The first half-byte is the sign, 0; the second should be a digit but is A.
    const uint8_t badDecimal[2] = {0x0A, 0x00};
    EXPECT_FALSE(FieldToText(Field(ZVL_TYPE_DECIMAL, 2), badDecimal, out, error));
    EXPECT_EQ(error, "the stored packed decimal holds a half-byte that is not a digit");
    // The length byte claims 9, but only three bytes follow it in the field; believing it would
    // read past the end of this array.
    const uint8_t badLength[4] = {9, 'a', 'b', 'c'};
    EXPECT_FALSE(FieldToText(Field(ZVL_TYPE_PSTRING, 4), badLength, out, error));
    EXPECT_EQ(error, "the stored length byte says 9 characters but the field holds 3");
}

// Windows-1252 assigns no character to a few bytes, such as 0x81, yet these must also come back
// unchanged, or rewriting a record would alter it.
TEST(Values, EveryWindowsByteSurvivesUtf8) {
    std::string all;
    // b is an int because an 8-bit counter could never reach 256 and the loop would not end. Byte
    // 0 is left out.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string utf8 = Win1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    std::string back, error;
    ASSERT_TRUE(Utf8ToWin1252(utf8, back, error)) << error;
    EXPECT_EQ(back, all);
}

TEST(Values, MemosAndBase64) {
    MemoSchema text;
    text.name = "NOTES";
    text.size = 8;
    MemoSchema blob;
    blob.name = "PIC";
    blob.binary = true;
    std::string value, error;
    // The line break counts as a character: seven characters go in, and one blank pads them to the
    // memo's size of 8.
    ASSERT_TRUE(TextToMemo(text, "line1\nx", value, error));
    EXPECT_EQ(value, "line1\nx ");
    EXPECT_EQ(MemoToText(text, value), "line1\nx");
    EXPECT_FALSE(TextToMemo(text, "123456789", value, error));
    EXPECT_EQ(error, "the text is 9 characters long; memo \"NOTES\" holds 8");

    // The length is given explicitly because the first byte is NUL, which would otherwise end the
    // string at once.
    const std::string bytes("\x00\xFF\x10 binary\x00", 10);
    // Lengths 0 to 10 cover the empty value and each remainder of division by three, so encodings
    // with no, one and two padding signs are all decoded.
    for (size_t n = 0; n <= bytes.size(); ++n) {
        const std::string encoded = Base64Encode(bytes.substr(0, n));
        EXPECT_EQ(encoded.size() % 4, 0u);
        ASSERT_TRUE(TextToMemo(blob, encoded, value, error)) << encoded;
        EXPECT_EQ(value, bytes.substr(0, n));
    }
    EXPECT_EQ(Base64Encode("Man"), "TWFu");
    EXPECT_EQ(Base64Encode("Ma"), "TWE=");
    // In turn: a length that is no multiple of four, padding before a digit, a single digit (6
    // bits, too few for a byte), data after the padding, and a character outside the alphabet.
    for (const char* bad : {"TWE", "TW=u", "T===", "TWE=TWFu", "TW!u"}) {
        EXPECT_FALSE(Base64Decode(bad, value)) << bad;
    }
    // The line break splits a group of four digits, so white space has to be dropped before the
    // digits are grouped.
    EXPECT_TRUE(Base64Decode("TW\r\nFu", value));
    EXPECT_EQ(value, "Man");
}

TEST(Values, RecordsBecomeRowsAndBack) {
    TableSchema s;
    s.recordLength = 20;
    // size covers all elements together, so T:N with size 2 and two elements has one byte each.
    // parent is an index into s.fields, or -1 for none, so the order of the calls below matters.
    auto add = [&](const char* name, uint8_t type, uint32_t offset, uint32_t size, uint32_t elements, int parent) {
        FieldSchema f = Field(type, size);
        f.name = name;
        f.offset = offset;
        f.elements = elements;
        f.parent = parent;
        s.fields.push_back(f);
    };
    add("T:NAME", ZVL_TYPE_STRING, 0, 6, 1, -1);
    add("T:PAIR", ZVL_TYPE_GROUP, 6, 12, 2, -1);  // two elements of 6 bytes
    // Offsets of a group's members are those in its first element; parent 1 is T:PAIR, the second
    // field added.
    add("T:A", ZVL_TYPE_SHORT, 6, 2, 1, 1);
    add("T:B", ZVL_TYPE_STRING, 8, 4, 1, 1);
    add("T:N", ZVL_TYPE_BYTE, 18, 2, 2, -1);
    add("T:OVER", ZVL_TYPE_LONG, 0, 4, 1, -1);
    // back() is the field just added, T:OVER, which shares bytes 0 to 3 with T:NAME. As an overlay
    // it gets no column.
    s.fields.back().overlay = true;
    MemoSchema m;
    m.name = "T:NOTES";
    m.size = 5;
    s.memos.push_back(m);

    const std::vector<Column> columns = TableColumns(s);
    std::vector<std::string> headers;
    for (const Column& c : columns) headers.push_back(c.header);
    // The group has no column of its own; its members repeat together for each of its elements,
    // and memos follow the fields.
    EXPECT_EQ(headers, (std::vector<std::string>{"T:NAME", "T:A[1]", "T:B[1]", "T:A[2]", "T:B[2]", "T:N[1]", "T:N[2]",
                                                 "T:NOTES"}));
    // T:A[2] lies one group element of 6 bytes after T:A[1]: 6 + 6 = 12. T:B[2] is likewise at 8 +
    // 6 = 14.
    EXPECT_EQ(columns[3].offset, 12u);
    EXPECT_EQ(columns[4].offset, 14u);

    std::vector<int> order;
    std::string error;
    // A header may list columns in any order and letter case and may leave some out; order carries
    // the match to RowToRecord.
    ASSERT_TRUE(MatchHeader(columns, {"t:notes", "T:B[2]", "T:n[1]", "T:NAME"}, order, error)) << error;
    std::vector<uint8_t> record(20);
    // Must come before RowToRecord, since the row fills only four of the eight columns and the
    // others keep their blank values.
    BlankRecord(s, columns, record.data());
    std::vector<std::string> memos = {std::string(5, ' ')};
    ASSERT_TRUE(RowToRecord(s, columns, order, {"memo", "xy", "7", "Ann"}, record.data(), memos, error)) << error;
    std::vector<std::string> row;
    ASSERT_TRUE(RecordToRow(s, columns, record.data(), memos, row, error)) << error;
    // Back in table order, not header order; the columns the row didn't supply show as "0" or as
    // empty text.
    EXPECT_EQ(row, (std::vector<std::string>{"Ann", "0", "", "0", "xy", "7", "0", "memo"}));

    // A refused value names its column; bad headers are refused whole.
    EXPECT_FALSE(RowToRecord(s, columns, order, {"", "", "300"}, record.data(), memos, error));
    // The third cell belongs to the third header name, given as "T:n[1]"; the message uses the
    // table's spelling.
    EXPECT_EQ(error, "T:N[1]: \"300\" is out of range for a byte (0 to 255)");
    // T:OVER is a field of the table but, as an overlay, not a column, so it is refused along with
    // the unknown names, all in one message.
    EXPECT_FALSE(MatchHeader(columns, {"T:NAME", "nope", "T:OVER", "x"}, order, error));
    EXPECT_EQ(error, "the table has no column \"nope\", \"T:OVER\", \"x\"");
    // Duplicates are found regardless of case, and the message quotes the second spelling as the
    // header gave it.
    EXPECT_FALSE(MatchHeader(columns, {"T:NAME", "t:name"}, order, error));
    EXPECT_EQ(error, "the column \"t:name\" appears twice in the header");
}

}  // namespace
}  // namespace zvl::tool
