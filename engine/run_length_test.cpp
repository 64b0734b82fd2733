// Run-length compression: the segment format on known vectors, round trips
// of mixed data, and expansion of damaged streams ending in the stream check.
#include "run_length.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "btree_test_support.h"
#include "format.h"

namespace zvl {
namespace {

using Bytes = std::vector<uint8_t>;

// The compressed bytes, or {} when nothing was compressed (result n and the
// destination untouched). A stream that compresses to exactly n bytes still
// shows in the destination.
Bytes Compress(const Bytes& src) {
    Bytes dst(src.size() + 10, 0xEE);
    size_t n = CompressRuns(src.data(), src.size(), dst.data());
    if (n == src.size() && dst == Bytes(src.size() + 10, 0xEE)) return {};
    dst.resize(n);
    return dst;
}

TEST(RunLength, KnownVectors) {
    struct Case {
        Bytes in, out;  // out empty: nothing compressed
    } cases[] = {
        {{0x41, 0x41, 0x41, 0x41, 0x41, 0x42}, {0x01, 0x41, 0x04, 0x01, 0x42}},
        {{0x41, 0x42, 0x43}, {}},
        {{0x41, 0x41, 0x41, 0x41}, {0x01, 0x41, 0x03, 0x00}},
        {{0x41, 0x41, 0x41, 0x42}, {}},  // a run of three stays literal
        {{0x07, 0x41, 0x41, 0x41, 0x41, 0x08, 0x08, 0x08, 0x08, 0x08}, {0x02, 0x07, 0x41, 0x03, 0x01, 0x08, 0x04, 0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(Compress(c.in), c.out);
}

TEST(RunLength, NothingCompressedLeavesDestinationUntouched) {
    Bytes src = {1, 2, 3, 4, 5};
    Bytes dst(15, 0xEE);
    EXPECT_EQ(CompressRuns(src.data(), src.size(), dst.data()), src.size());
    EXPECT_EQ(dst, Bytes(15, 0xEE));
}

TEST(RunLength, LongCountsUseSevenBitGroups) {
    Bytes src(300, 0x55);
    src.push_back(0x01);
    // literal 1 (55), repeat 299 = 0xAB 0x02, final literal 1 (01)
    EXPECT_EQ(Compress(src), (Bytes{0x01, 0x55, 0xAB, 0x02, 0x01, 0x01}));
}

TEST(RunLength, RoundTripsMixedData) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        Bytes src;
        size_t n = rng() % 20000;
        while (src.size() < n) {
            uint8_t b = static_cast<uint8_t>(rng() % 4);
            size_t run = rng() % 3 == 0 ? rng() % 300 : 1 + rng() % 3;
            src.insert(src.end(), run, b);
        }
        Bytes dst(src.size() + 10);
        size_t c = CompressRuns(src.data(), src.size(), dst.data());
        ASSERT_LE(c, src.size() + 10);
        if (c == src.size()) continue;
        Bytes back(src.size());
        ExpandRuns(dst.data(), c, back.data(), back.size());
        ASSERT_EQ(back, src);
    }
}

TEST(RunLength, DamagedStreamsAreStreamErrors) {
    struct Case {
        const char* what;
        Bytes stream;
        size_t n;
    } cases[] = {
        {"literal past the end of the source", {0x05, 0x41, 0x42}, 5},
        {"literal longer than the output", {0x09, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49}, 4},
        {"repeat longer than the output", {0x01, 0x41, 0x7F}, 10},
        {"repeat with no byte before it", {0x00, 0x05}, 5},
        {"source ends before the repeat count", {0x01, 0x41}, 5},
        {"unterminated varint", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 5},
        {"empty source", {}, 3},
        {"zero segments forever", {0x00, 0x00, 0x00, 0x00}, 3},
    };
    for (const Case& c : cases) {
        Bytes out(c.n);
        EXPECT_EQ(test::FatalTextOf([&] { ExpandRuns(c.stream.data(), c.stream.size(), out.data(), c.n); }),
                  test::ErrorText(check::kBadStream))
            << c.what;
    }
}

}  // namespace
}  // namespace zvl
