// Record fields by label and the number conversions the form windows show
// packed decimals through.
#include "forms/record_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace sarnovax {
namespace {

// Exercises label lookup, packed decimal conversion and text copying directly on the global record
// buffers, without opening a table. The tests get their fields from FindRecordField; the two that
// check values fill the field's raw bytes through its data pointer and compare what the value
// operations leave or read. The buffers are not restored afterwards, so those tests set the bytes
// they depend on first.
TEST(RecordFields, LabelsIgnoreCaseAndPointIntoTheRecordBuffer) {
    const std::optional<RecordField> f = FindRecordField("vot:Chapter2");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->table, TableId::VerseOldTest);
    EXPECT_EQ(f->data, reinterpret_cast<char*>(&verseOldTestRecord) + offsetof(VerseRecord, chapter2));
    EXPECT_FALSE(FindRecordField("VOT:NOSUCH").has_value());
}

TEST(RecordFields, PackedDecimalsRoundTripThroughIntegers) {
    struct Case {
        const char* field;
        int32_t value;
        std::vector<uint8_t> bytes;
    };
    // The sign takes one half byte, so n bytes hold 2n-1 digits: 150 just fills the two bytes of
    // VOT:CHAPTER as 01 50.
    const std::vector<Case> cases = {
        {"USE:PAGE1", 0, {0x00, 0x00, 0x00, 0x00}},
        {"USE:PAGE1", 12, {0x00, 0x00, 0x00, 0x12}},
        {"USE:PAGE1", 1234567, {0x01, 0x23, 0x45, 0x67}},
        {"USE:PAGE1", -305, {0xF0, 0x00, 0x03, 0x05}},
        {"VOT:CHAPTER", 150, {0x01, 0x50}},
        {"VOT:VERSE", 17, {0x00, 0x00, 0x17}},
        {"SER:DISKNUMBER", 987654321, {0x09, 0x87, 0x65, 0x43, 0x21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        const RecordField f = *FindRecordField(c.field);
        ASSERT_EQ(f.layout->size, c.bytes.size());
        // Filled with nines first, so that a byte SetNumber fails to write shows up in the
        // comparison, even for the value 0.
        std::memset(f.data, 0x99, f.layout->size);
        SetNumber(f, c.value);
        EXPECT_EQ(std::vector<uint8_t>(f.data, f.data + f.layout->size), c.bytes);
        EXPECT_EQ(NumberValue(f), c.value);
        EXPECT_EQ(IsZero(f), c.value == 0);
    }
    // Too wide for the field: the lowest digits stay.
    const RecordField chapter = *FindRecordField("VOT:CHAPTER");
    // Two bytes hold three digits, so 12345 is stored as 03 45.
    SetNumber(chapter, 12345);
    EXPECT_EQ(NumberValue(chapter), 345);
    // A negative zero is zero; a stray half above 9 reads as 0.
    const uint8_t negativeZero[2] = {0xF0, 0x00};
    std::memcpy(chapter.data, negativeZero, 2);
    EXPECT_TRUE(IsZero(chapter));
    const uint8_t stray[2] = {0x0A, 0x15};
    std::memcpy(chapter.data, stray, 2);
    EXPECT_EQ(NumberValue(chapter), 15);
}

TEST(RecordFields, TextCopiesAreCutOrPadded) {
    const RecordField occasion = *FindRecordField("OCC:OCCASSION");   // 40
    const RecordField sermonOccasion = *FindRecordField("SER:OCCASION");  // 30
    std::memset(occasion.data, 'o', 40);
    CopyValue(sermonOccasion, occasion);
    EXPECT_EQ(std::string(sermonOccasion.data, 30), std::string(30, 'o'));
    // The target still holds 40 times 'o', so its last ten blanks can only come from the padding.
    std::memset(sermonOccasion.data, 's', 30);
    CopyValue(occasion, sermonOccasion);
    EXPECT_EQ(std::string(occasion.data, 40), std::string(30, 's') + std::string(10, ' '));
}

}  // namespace
}  // namespace sarnovax
