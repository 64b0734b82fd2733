// Record images: OEM tables store their text fields in the OEM set and
// nothing else; stored payloads of the wrong length are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record_image.h"
#include "declaration_test_support.h"

namespace zvl {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the store and load pair on an 8-byte record, a 4-byte text field followed by a 4-byte
// number, with the OEM attribute on or off. Each test declares its table here first, since the
// handle it passes on is built from that declaration.
void Declare(test::TestTable& t, uint8_t attributes) {
    t.SetFields(test::FieldListBytes()
                    .Text(0, "T:NAME", 4)
                    .Scalar(4, "T:N", ZVL_TYPE_ULONG)
                    .End(),
                8);
    t.raw().attributes = attributes;
    ASSERT_EQ(BuildHandle(t.decl()), 0);
}

TEST(RecordImage, OemTablesConvertTextFieldsOnly) {
    test::TestTable t;
    Declare(t, ZVL_DECL_OEM);
    // 0xE9 is an accented e in the ANSI set and 0x82 in the OEM set. The number's bytes are 0xE9
    // too, so converting past the text field would show.
    const Bytes record = {'c', 'a', 'f', 0xE9, 0xE9, 0xE9, 0xE9, 0xE9};
    Bytes payload(8);
    StoreRecordImage(*t.handle(), record.data(), payload.data());
    EXPECT_EQ(payload, (Bytes{'c', 'a', 'f', 0x82, 0xE9, 0xE9, 0xE9, 0xE9}));
    Bytes back(8, 0);
    ASSERT_TRUE(LoadRecordImage(*t.handle(), payload.data(), 8, back.data()));
    EXPECT_EQ(back, record);

    test::TestTable ansi;
    Declare(ansi, 0);
    StoreRecordImage(*ansi.handle(), record.data(), payload.data());
    EXPECT_EQ(payload, record);
}

TEST(RecordImage, PayloadOfAnotherLengthIsRefused) {
    test::TestTable t;
    Declare(t, 0);
    Bytes record(8, 0x55);
    const Bytes shortPayload(7, 1), longPayload(9, 1);
    EXPECT_FALSE(LoadRecordImage(*t.handle(), shortPayload.data(), 7, record.data()));
    EXPECT_FALSE(LoadRecordImage(*t.handle(), longPayload.data(), 9, record.data()));
    // The payloads hold 1s, so even a partial copy would disturb the 0x55 fill.
    EXPECT_EQ(record, Bytes(8, 0x55));
}

}  // namespace
}  // namespace zvl
