// Conversion of a record's text fields between the sets, guided by the
// field list stream of its declaration.
#include "tsrun_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds a field list stream.
class FieldList {
public:
    FieldList() { bytes_ += '\x16'; }
    FieldList& Field(uint32_t offset, const char* name, unsigned type, std::initializer_list<uint32_t> dims = {}) {
        bytes_ += '\x18';
        U32(offset);
        bytes_ += name;
        bytes_ += '\0';
        for (uint32_t d : dims) {
            bytes_ += '\x17';
            U32(d);
        }
        bytes_ += static_cast<char>(type);
        return *this;
    }
    FieldList& Text(uint32_t offset, const char* name, unsigned type, uint32_t length,
                    std::initializer_list<uint32_t> dims = {}) {
        Field(offset, name, type, dims);
        U32(length);
        bytes_ += "@s";
        bytes_ += '\0';
        return *this;
    }
    FieldList& Group(uint32_t offset, const char* name, std::initializer_list<uint32_t> dims = {}) {
        return Field(offset, name, 22, dims);
    }
    FieldList& End() {
        bytes_ += '\0';
        return *this;
    }
    const char* data() const { return bytes_.data(); }

private:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>(v >> (8 * i));
    }
    std::string bytes_;
};

TEST(RecordConversion, TextFieldsOnlyEachByteOnce) {
    // offset width  field
    //  0      6     T:NAME    fixed text
    //  6      6     T:NOTE    NUL-terminated text
    // 12      5     T:CODE    length-prefixed text (count byte + 4)
    // 17      4     T:NUMBER  long: never converted
    // 21      4     T:PAIR    group of one text[2] array of length 2
    // 25      2     T:CELLS   group array [2] of one text of length 1
    //  0      3     T:SHORT   text overlaying T:NAME: not converted again
    // 27      5     T:PAD     fixed text
    FieldList list;
    list.Text(0, "T:NAME", 18, 6)
        .Text(6, "T:NOTE", 19, 6)
        .Text(12, "T:CODE", 20, 5)
        .Field(17, "T:NUMBER", 6)
        .Group(21, "T:PAIR")
        .Text(0, "T:TWO", 18, 2, {2})
        .End()
        .Group(25, "T:CELLS", {2})
        .Text(0, "T:CELL", 18, 1)
        .End()
        .Text(0, "T:SHORT", 18, 3)
        .Text(27, "T:PAD", 18, 5)
        .End();
    const std::string ansi =
        std::string("\xE9t\xE9  \xE9") + std::string("n\xE9\0\xE9\xE9\xE9", 6) + std::string("\x02\xE9\xE9\xE9\xE9", 5) +
        std::string("\xE9\xE9\xE9\xE9", 4) + "\xE9\xE9\xE9\xE9" + "\xE9\xE9" + "\xFC\xFC   ";
    const std::string oem =
        std::string("\x82t\x82  \x82") + std::string("n\x82\0\xE9\xE9\xE9", 6) + std::string("\x02\x82\x82\xE9\xE9", 5) +
        std::string("\xE9\xE9\xE9\xE9", 4) + "\x82\x82\x82\x82" + "\x82\x82" + "\x81\x81   ";
    ASSERT_EQ(ansi.size(), 32u);
    ASSERT_EQ(oem.size(), 32u);

    std::string record = ansi;
    Tes_ANSITOOEMdesc(record.data(), 32, list.data());
    EXPECT_EQ(record, oem);
    Tes_OEMTOANSIdesc(record.data(), 32, list.data());
    // Bytes left alone one way (after the NUL, beyond the count, the long)
    // are left alone the other way too: the round trip is exact.
    EXPECT_EQ(record, ansi);
}

TEST(RecordConversion, NothingOutsideTheRecordIsTouched) {
    FieldList list;
    list.Text(0, "T:A", 18, 4).Text(4, "T:B", 18, 8).Text(2000000000u, "T:FAR", 18, 4).End();
    // The record is 8 bytes inside a larger buffer: T:B reaches past its end.
    std::string buffer = "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9" "\xE9\xE9\xE9\xE9";
    Tes_ANSITOOEMdesc(buffer.data(), 8, list.data());
    EXPECT_EQ(buffer, "\x82\x82\x82\x82\xE9\xE9\xE9\xE9" "\xE9\xE9\xE9\xE9");
}

TEST(RecordConversion, MalformedListStopsWhereItBreaks) {
    FieldList list;
    list.Text(0, "T:A", 18, 2).Field(2, "T:BAD", 99).Text(4, "T:C", 18, 2).End();
    std::string record = "\xE9\xE9\xE9\xE9\xE9\xE9";
    Tes_ANSITOOEMdesc(record.data(), 6, list.data());
    EXPECT_EQ(record, "\x82\x82\xE9\xE9\xE9\xE9");
    // A stream that does not start with the record's group byte: nothing.
    const char notAList[] = "\x18\0\0\0\0A\0\x12\x02\0\0\0\0\0";
    Tes_ANSITOOEMdesc(record.data(), 6, notAList);
    EXPECT_EQ(record, "\x82\x82\xE9\xE9\xE9\xE9");
}

}  // namespace
