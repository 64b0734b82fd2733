// The registration record's bytes and its capability lists, as the runtime
// reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "table_handle.h"
#include "zarvelin.h"

namespace zvl {
namespace {

// Compares the driver's exported registration record with literal bytes at fixed offsets, so a
// moved, resized or padded field fails even if the struct still compiles. The record is copied
// into a byte vector, which the helpers slice into text and integers. The capability lists lie
// outside the record and are checked separately through its pointer.
std::vector<uint8_t> RecordBytes() {
    std::vector<uint8_t> b(sizeof ZVL_DrvReg);
    std::memcpy(b.data(), &ZVL_DrvReg, b.size());
    return b;
}

// Keeps all width bytes, NULs included, so that stray bytes after the text count as a difference.
std::string Padded(const std::vector<uint8_t>& b, size_t off, size_t width) {
    return std::string(reinterpret_cast<const char*>(b.data() + off), width);
}

std::string Pad(const char* text, size_t width) {
    std::string s(text);
    s.resize(width, '\0');
    return s;
}

// Assembles the value low byte first, so 04 F0 FF 00 reads as 0x00FFF004. Going byte by byte also
// suits offsets such as 106 that are not aligned.
uint32_t U32(const std::vector<uint8_t>& b, size_t off) {
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
           uint32_t(b[off + 3]) << 24;
}

uint64_t U64(const std::vector<uint8_t>& b, size_t off) {
    return uint64_t(U32(b, off)) | uint64_t(U32(b, off + 4)) << 32;
}

TEST(Registration, RecordBytes) {
    const std::vector<uint8_t> b = RecordBytes();
    ASSERT_EQ(b.size(), 176u);
    EXPECT_EQ(Padded(b, 0, 21), Pad("ZARVELIN", 21));
    EXPECT_EQ(Padded(b, 21, 13), Pad("TSZVL16.DLL", 13));
    // The notice is free text, NUL-padded and terminated inside its field.
    EXPECT_NE(b[34], 0);
    // The notice fills bytes 34 to 74, so a zero in the last one keeps the strlen below inside the
    // field.
    EXPECT_EQ(b[74], 0);
    const size_t noticeLength = std::strlen(reinterpret_cast<const char*>(&b[34]));
    for (size_t i = 34 + noticeLength; i < 75; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(Padded(b, 75, 31), Pad("Zarvelin (ZVL) Driver 1.00", 31));
    EXPECT_EQ(U64(b, 106), reinterpret_cast<uint64_t>(&ZARVELIN));
    const std::vector<uint8_t> capability = {0xBF, 0xEF, 0xBD, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 114, b.begin() + 118), capability);
    const std::vector<uint8_t> limits = {0x00, 0x00, 0xFA, 0x00, 0x00, 0xFF, 0xF9,
                                         0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x04,
                                         0xF0, 0xFF, 0x00, 0xFA, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 118, b.begin() + 138), limits);
    EXPECT_EQ(U32(b, 138), sizeof(FieldInfo));
    EXPECT_EQ(U32(b, 142), sizeof(KeyInfo));
    EXPECT_EQ(U32(b, 146), sizeof(MemoInfo));
    EXPECT_EQ(U32(b, 150), sizeof(TableHandle));
    // Twelve zero bytes separate the four sizes, which end at 154, from the list pointer at 166.
    for (size_t i = 154; i < 166; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(U64(b, 166), reinterpret_cast<uint64_t>(ZVL_DrvReg.capabilityLists));
    EXPECT_EQ(b[174], 0);
    EXPECT_EQ(b[175], 0);
}

TEST(Registration, CapabilityLists) {
    const std::vector<uint8_t> expected = {
        65,
        1, 4, 2, 5, 3, 6, 52, 14, 7, 8, 9, 10, 11, 12, 57, 13, 29, 15, 16, 17, 18, 19,
        20, 21, 22, 23, 24, 65, 25, 26, 27, 28, 61, 62, 31, 30, 54, 32, 33, 66, 67, 36,
        37, 38, 63, 64, 40, 60, 41, 42, 43, 44, 47, 45, 46, 48, 49, 56, 50, 58, 34, 75,
        76, 77, 78,
        79,
        15, 1, 2, 3, 6, 7, 8, 9, 10, 18, 19, 20, 21, 26, 22, 23,
        0};
    const uint8_t* lists = ZVL_DrvReg.capabilityLists;
    ASSERT_NE(lists, nullptr);
    // The pointer carries no length, so the expected list decides how much is read: 1 + 65 + 1 + 1
    // + 15 + 1 = 84 bytes.
    EXPECT_EQ(std::vector<uint8_t>(lists, lists + expected.size()), expected);
}

}  // namespace
}  // namespace zvl
