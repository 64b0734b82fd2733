// The file header: byte positions of its fields, the data end, and the
// bounds check that keeps a damaged header from sending reads anywhere.
#include "file_header.h"

#include <gtest/gtest.h>

#include <functional>

#include "btree_test_support.h"
#include "regions.h"

namespace zvl {
namespace {

// Builds a header that also passes CheckFileHeader: class 59 holds one page, 3 to 61, so the data
// ends at 512 + 62 * 256 = 0x4000, exactly where the log starts.
TEST(FileHeader, FieldsSitWhereTheLayoutSays) {
    FileHeader h;
    SetMagic(h);
    h.logStart = 0x4000;
    h.logEnd = 0x4200;
    h.lastId[0] = 0x00; h.lastId[1] = 0x01; h.lastId[2] = 0x02; h.lastId[3] = 0x03;
    h.changeCount = 9;
    h.rootPage = 3;
    h.regionStart[1] = 0; h.regionEnd[1] = 3;
    // Empty classes still need start and end at the running boundary, since a start below the
    // previous region's end is refused.
    for (int c = 2; c <= 58; ++c) h.regionStart[c] = h.regionEnd[c] = 3;
    h.regionStart[59] = 3; h.regionEnd[59] = 62;
    uint8_t raw[512];
    EncodeFileHeader(h, raw);
    EXPECT_EQ(Get16(raw + 4), 512u);
    EXPECT_EQ(Get32(raw + 6), 0x4000u);
    EXPECT_EQ(Get32(raw + 10), 0x4200u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 14), 4), "zArV");
    EXPECT_EQ(raw[20], 0x00);
    EXPECT_EQ(raw[23], 0x03);
    EXPECT_EQ(Get32(raw + 24), 9u);
    EXPECT_EQ(Get32(raw + 28), 3u);
    EXPECT_EQ(Get32(raw + 36), 0u);
    // Byte 268, the last slot before regionEnd[0] at 272, so an off-by-one in either table would
    // show here.
    EXPECT_EQ(Get32(raw + 36 + 4 * 58), 3u);    // regionStart[59]
    EXPECT_EQ(Get32(raw + 276), 3u);            // regionEnd[1]
    EXPECT_EQ(Get32(raw + 276 + 4 * 58), 62u);  // regionEnd[59]
    FileHeader back;
    DecodeFileHeader(raw, &back);
    EXPECT_TRUE(HasMagic(back));
    EXPECT_EQ(back.regionEnd[59], 62);
    EXPECT_EQ(back.lastId[1], 0x01);
    EXPECT_EQ(CheckFileHeader(back, -1), 0);
}

// DataEnd scans down from class 59 and skips regions whose start equals their end; with all of
// them empty it falls back to regionEnd[0], giving 512.
TEST(FileHeader, DataEndFollowsTheHighestNonEmptyRegion) {
    FileHeader h;
    EXPECT_EQ(DataEnd(h), 512);
    h.regionStart[5] = 0; h.regionEnd[5] = 5;
    for (int c = 6; c <= 59; ++c) h.regionStart[c] = h.regionEnd[c] = 5;
    EXPECT_EQ(DataEnd(h), 512 + 5 * 256);
    EXPECT_EQ(ClassOfPage(h, 0), 5);
    // The region end is exclusive, so page 5 already belongs to no class.
    EXPECT_EQ(ClassOfPage(h, 5), 0);
    EXPECT_EQ(ClassOfPage(h, -3), 0);
}

// The base header puts pages 0 to 3 in class 1, with an empty log at the data end, 1536.
TEST(FileHeader, CheckRefusesHeadersThatPointOutside) {
    auto valid = [] {
        FileHeader h;
        SetMagic(h);
        h.changeCount = 3;
        h.rootPage = 2;
        h.regionStart[1] = 0; h.regionEnd[1] = 4;
        for (int c = 2; c <= 59; ++c) h.regionStart[c] = h.regionEnd[c] = 4;
        h.logStart = h.logEnd = 512 + 4 * 256;
        return h;
    };
    // The check returns its first violation, so order matters: a length of 1024 cuts off both data
    // and log, yet the region code is reported. The class 3 case also moves the later classes to
    // 5, leaving 1 % 3 as the only fault.
    struct Case {
        const char* what;
        int expected;
        std::function<void(FileHeader&)> edit;
        // A negative length skips the comparisons with the file size.
        int64_t length = -1;
    } cases[] = {
        {"valid", 0, [](FileHeader&) {}},
        {"valid, file long enough", 0, [](FileHeader&) {}, 512 + 4 * 256},
        {"image length", check::kHeaderFraming, [](FileHeader& h) { h.imageLength = 256; }},
        {"region ends before it starts", check::kHeaderRegions, [](FileHeader& h) { h.regionEnd[1] = -1; }},
        {"region overlaps the next", check::kHeaderRegions, [](FileHeader& h) { h.regionStart[2] = 2; }},
        {"region not whole pages", check::kHeaderRegions,
         [](FileHeader& h) { h.regionEnd[3] = 5; for (int c = 4; c <= 59; ++c) h.regionStart[c] = h.regionEnd[c] = 5; }},
        {"region beyond 2 GB", check::kHeaderRegions,
         [](FileHeader& h) { h.regionEnd[59] = 0x7FFFFFFF; }},
        {"root outside every region", check::kHeaderRoot, [](FileHeader& h) { h.rootPage = 4; }},
        {"negative root", check::kHeaderRoot, [](FileHeader& h) { h.rootPage = -7; }},
        {"log inside the data", check::kHeaderLog, [](FileHeader& h) { h.logStart = 512; }},
        {"log end before start", check::kHeaderLog, [](FileHeader& h) { h.logEnd = h.logStart - 256; }},
        {"data beyond the file", check::kHeaderRegions, [](FileHeader&) {}, 512 + 2 * 256},
        {"log beyond the file", check::kHeaderLog, [](FileHeader& h) { h.logEnd += 512; }, 512 + 4 * 256},
    };
    for (const Case& c : cases) {
        FileHeader h = valid();
        c.edit(h);
        EXPECT_EQ(CheckFileHeader(h, c.length), c.expected) << c.what;
    }
    FileHeader bad = valid();
    bad.rootPage = 99;
    EXPECT_EQ(test::FatalTextOf([&] { ValidateFileHeader(bad, -1); }), test::ErrorText(check::kHeaderRoot));

    // Before the first commit's pages are placed the root is page -1.
    FileHeader fresh;
    SetMagic(fresh);
    fresh.changeCount = 1;
    // Page -1 is accepted only while every region is empty. The log may then start at 512, and its
    // end may equal the file length.
    fresh.rootPage = -1;
    fresh.logStart = 512;
    fresh.logEnd = 1024;
    EXPECT_EQ(CheckFileHeader(fresh, 1024), 0);
}

}  // namespace
}  // namespace zvl
