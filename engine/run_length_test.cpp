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

// The segment rule one byte at a time: every run of four or more equal bytes
// becomes a segment, scanning from the left. The compressor must produce
// exactly these bytes whatever shortcuts it takes.
Bytes CompressByteByByte(const Bytes& src) {
    Bytes out;
    auto put = [&](size_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<uint8_t>(v));
    };
    size_t litStart = 0, i = 0;
    while (i < src.size()) {
        size_t j = i + 1;
        while (j < src.size() && src[j] == src[i]) ++j;
        if (j - i >= 4) {
            put(i + 1 - litStart);
            out.insert(out.end(), src.begin() + static_cast<std::ptrdiff_t>(litStart), src.begin() + static_cast<std::ptrdiff_t>(i + 1));
            put(j - i - 1);
            litStart = j;
        }
        i = j;
    }
    if (litStart == 0) return {};
    put(src.size() - litStart);
    out.insert(out.end(), src.begin() + static_cast<std::ptrdiff_t>(litStart), src.end());
    return out;
}

TEST(RunLength, SameBytesAsTheByteByByteRule) {
    std::mt19937 rng(11);
    // A run of every length from 1 to 40 at every offset 0..40 (past two
    // steps of every stride the search takes), between random neighbours
    // that may or may not equal the run's byte, and at the very end of the
    // input.
    for (size_t offset = 0; offset <= 40; ++offset) {
        for (size_t run = 1; run <= 40; ++run) {
            for (size_t tail : {size_t{0}, size_t{1}, size_t{3}, size_t{9}, size_t{20}}) {
                Bytes src;
                for (size_t k = 0; k < offset; ++k) src.push_back(static_cast<uint8_t>(rng() % 3));
                src.insert(src.end(), run, 0x01);
                for (size_t k = 0; k < tail; ++k) src.push_back(static_cast<uint8_t>(rng() % 3));
                ASSERT_EQ(Compress(src), CompressByteByByte(src)) << "offset " << offset << " run " << run << " tail " << tail;
            }
        }
    }
    // Random streams of short and long runs over a small alphabet.
    for (int round = 0; round < 2000; ++round) {
        Bytes src;
        const size_t n = rng() % 600;
        while (src.size() < n) {
            const uint8_t b = static_cast<uint8_t>(rng() % (round % 2 == 0 ? 2 : 5));
            const size_t run = rng() % 4 == 0 ? 1 + rng() % 70 : 1 + rng() % 4;
            src.insert(src.end(), run, b);
        }
        ASSERT_EQ(Compress(src), CompressByteByByte(src)) << "round " << round;
    }
    // Page-sized streams of varied bytes with a rare run, as entry streams
    // mostly are: long stretches where no start qualifies.
    for (int round = 0; round < 200; ++round) {
        Bytes src;
        const size_t n = 1 + rng() % 8000;
        while (src.size() < n) {
            const uint8_t b = static_cast<uint8_t>(rng() % 256);
            const size_t run = rng() % 60 == 0 ? 1 + rng() % 200 : 1 + (rng() % 8 == 0 ? rng() % 3 : 0);
            src.insert(src.end(), run, b);
        }
        ASSERT_EQ(Compress(src), CompressByteByByte(src)) << "long round " << round;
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
