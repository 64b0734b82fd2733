// Memo values: cutting text and binary values into chunks, keeping chunks
// that did not change, and filling memo buffers back from chunks, with the
// OEM conversion of text and the damaged-chunk refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "memo_chunks.h"

namespace zvl {
namespace {

using Bytes = std::vector<uint8_t>;

// A space-filled memo buffer together with the MemoInfo that describes it. info.buffer points into
// bytes, so bytes must keep its size, and a copied TextMemo would still point at the buffer of the
// one it was copied from.
struct TextMemo {
    explicit TextMemo(uint32_t size, uint32_t flags = 0) : bytes(size, ' ') {
        info.buffer = bytes.data();
        info.size = size;
        info.flags = flags;
    }
    // Blanks the whole buffer first, so nothing of a longer earlier text survives behind a shorter
    // one. The text must fit in the buffer, since its length is not checked here.
    void Set(const std::string& text) {
        std::fill(bytes.begin(), bytes.end(), ' ');
        std::memcpy(bytes.data(), text.data(), text.size());
    }
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
    std::vector<char> bytes;
    MemoInfo info{};
};

// Cuts a value the way a writer does, asking for each payload's length before its bytes are
// written. The chunks are copies, so later changes to the memo buffer do not reach them. A value
// without chunks gives an empty vector.
std::vector<Bytes> Chunks(const MemoValue& value) {
    std::vector<Bytes> chunks;
    for (uint32_t i = 0; i < MemoChunkCount(value); ++i) {
        Bytes c(MemoChunkPayloadLength(value, i));
        WriteMemoChunk(value, i, c.data());
        chunks.push_back(c);
    }
    return chunks;
}

// Appends the chunks in order from 0. A refused chunk fails the test but returns only from this
// helper, before the fill is finished, and the calling test goes on.
void FillText(TextMemo& memo, const std::vector<Bytes>& chunks, bool oemTable = false) {
    MemoFill fill = BeginTextFill(memo.info, oemTable);
    for (size_t i = 0; i < chunks.size(); ++i) {
        ASSERT_TRUE(AppendMemoChunk(fill, uint16_t(i), chunks[i].data(), uint32_t(chunks[i].size())));
    }
    FinishMemoFill(fill);
}

TEST(MemoChunks, BinaryValueOf600Bytes) {
    Bytes blob(600);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = uint8_t(i * 7);
    const MemoValue value = BinaryMemoValue(blob.data(), 600);
    const std::vector<Bytes> chunks = Chunks(value);
    ASSERT_EQ(chunks.size(), 3u);
    // The four length bytes come on top of the 256 data bytes, so the split of the data stays 256
    // + 256 + 88 = 600.
    EXPECT_EQ(chunks[0].size(), 4u + 256);
    EXPECT_EQ(chunks[1].size(), 256u);
    EXPECT_EQ(chunks[2].size(), 88u);
    // 600 is 0x258, stored lowest byte first.
    EXPECT_EQ(Bytes(chunks[0].begin(), chunks[0].begin() + 4), (Bytes{0x58, 0x02, 0, 0}));
    EXPECT_TRUE(std::equal(chunks[0].begin() + 4, chunks[0].end(), blob.begin()));
    EXPECT_TRUE(std::equal(chunks[2].begin(), chunks[2].end(), blob.begin() + 512));

    uint32_t total = 0;
    // The length in chunk 0 gives the size of the destination, so it is read before the fill
    // begins.
    ASSERT_TRUE(BinaryMemoLength(chunks[0].data(), uint32_t(chunks[0].size()), &total));
    EXPECT_EQ(total, 600u);
    Bytes back(total, 0);
    MemoFill fill = BeginBinaryFill(back.data(), total);
    for (size_t i = 0; i < chunks.size(); ++i) {
        ASSERT_TRUE(AppendMemoChunk(fill, uint16_t(i), chunks[i].data(), uint32_t(chunks[i].size())));
    }
    FinishMemoFill(fill);
    EXPECT_EQ(back, blob);
}

TEST(MemoChunks, TextValueDropsTrailingSpaces) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<uint32_t> chunkSizes;
    };
    const Case cases[] = {
        {"only spaces", "", {}},
        {"short", "Hello  world", {12}},
        {"exactly one chunk", std::string(256, 'a'), {256}},
        {"several", std::string(600, 'b'), {256, 256, 88}},
        {"inner spaces kept", std::string(255, 'c') + "   d", {256, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextMemo memo(700);
        memo.Set(c.text);
        const std::vector<Bytes> chunks = Chunks(TextMemoValue(memo.info, false));
        std::vector<uint32_t> sizes;
        for (const Bytes& b : chunks) sizes.push_back(uint32_t(b.size()));
        EXPECT_EQ(sizes, c.chunkSizes);
        TextMemo back(700);
        std::fill(back.bytes.begin(), back.bytes.end(), 'z');  // a previous record's text
        // For the case of only spaces there is no chunk to append, so beginning and finishing the
        // fill must blank the old text by themselves.
        FillText(back, chunks);
        EXPECT_EQ(back.Text(), memo.Text());
    }
}

TEST(MemoChunks, UnchangedChunksCompareEqual) {
    TextMemo memo(600);
    memo.Set(std::string(300, 'x'));
    const MemoValue value = TextMemoValue(memo.info, false);
    const std::vector<Bytes> old = Chunks(value);
    EXPECT_TRUE(MemoChunkEquals(value, 0, old[0].data(), uint32_t(old[0].size())));
    EXPECT_TRUE(MemoChunkEquals(value, 1, old[1].data(), uint32_t(old[1].size())));
    // The 300 characters make chunks of 256 and 44 bytes; position 290 is byte 34 of chunk 1, so
    // chunk 0 still matches.
    memo.bytes[290] = 'y';
    const MemoValue changed = TextMemoValue(memo.info, false);
    EXPECT_TRUE(MemoChunkEquals(changed, 0, old[0].data(), uint32_t(old[0].size())));
    EXPECT_FALSE(MemoChunkEquals(changed, 1, old[1].data(), uint32_t(old[1].size())));
    memo.Set(std::string(301, 'x'));
    // Chunk 1 now has 45 bytes, of which the first 44 equal the old ones: a difference in length
    // alone makes chunks unequal.
    EXPECT_FALSE(MemoChunkEquals(TextMemoValue(memo.info, false), 1, old[1].data(),
                                 uint32_t(old[1].size())));
}

TEST(MemoChunks, OemTablesStoreTextInTheOemSetUnlessTheMemoSaysNot) {
    TextMemo memo(10);
    memo.Set("caf\xE9");  // é in Windows-1252, 0x82 in code page 437
    const std::vector<Bytes> oem = Chunks(TextMemoValue(memo.info, true));
    ASSERT_EQ(oem.size(), 1u);
    EXPECT_EQ(oem[0], (Bytes{'c', 'a', 'f', 0x82}));
    EXPECT_EQ(memo.Text(), std::string("caf\xE9      "));  // the buffer itself is unchanged
    TextMemo back(10);
    FillText(back, oem, true);
    EXPECT_EQ(back.Text(), memo.Text());

    TextMemo raw(10, kMemoNoConversion);
    raw.Set("caf\xE9");
    EXPECT_EQ(Chunks(TextMemoValue(raw.info, true))[0], (Bytes{'c', 'a', 'f', 0xE9}));
    EXPECT_EQ(Chunks(TextMemoValue(memo.info, false))[0], (Bytes{'c', 'a', 'f', 0xE9}));
}

TEST(MemoChunks, FillingPlacesNoMoreThanTheDestinationTakes) {
    // A value stored by a declaration with a larger memo.
    TextMemo big(600);
    big.Set(std::string(600, 'q'));
    const std::vector<Bytes> chunks = Chunks(TextMemoValue(big.info, false));
    TextMemo small(300);
    // Chunk 0 fits whole, 44 bytes of chunk 1 fill the rest and chunk 2 has no room. The surplus
    // is dropped without an append being refused.
    FillText(small, chunks);
    EXPECT_EQ(small.Text(), std::string(300, 'q'));

    // A binary value whose chunks hold fewer bytes than its length says.
    Bytes first{10, 0, 0, 0, 'a', 'b', 'c'};
    uint32_t total = 0;
    ASSERT_TRUE(BinaryMemoLength(first.data(), 7, &total));
    std::vector<uint8_t> value(total + 1, 0x77);  // one guard byte
    MemoFill fill = BeginBinaryFill(value.data(), total);
    ASSERT_TRUE(AppendMemoChunk(fill, 0, first.data(), 7));
    FinishMemoFill(fill);
    // Three bytes arrived for a length of 10, so seven spaces follow them, in a binary value too,
    // and the guard byte is untouched.
    EXPECT_EQ(std::string(value.begin(), value.end()), std::string("abc       \x77"));
}

TEST(MemoChunks, DamagedChunkSequencesAreRefused) {
    TextMemo memo(100);
    const uint8_t payload[4] = {1, 2, 3, 4};
    MemoFill fill = BeginTextFill(memo.info, false);
    EXPECT_FALSE(AppendMemoChunk(fill, 1, payload, 4));  // chunk 0 missing
    // The refusal of chunk 1 did not spoil the fill, which still accepts the chunk it was waiting
    // for.
    EXPECT_TRUE(AppendMemoChunk(fill, 0, payload, 4));
    EXPECT_FALSE(AppendMemoChunk(fill, 0, payload, 4));  // repeated
    // Only the accepted chunk counts. Text has no length in front, so all four bytes are data.
    EXPECT_EQ(fill.filled, 4u);

    uint32_t total = 0;
    // Three bytes cannot hold the four-byte length.
    EXPECT_FALSE(BinaryMemoLength(payload, 3, &total));
    const uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // All four length bytes are present here, but the length they give, 4294967295, is refused.
    EXPECT_FALSE(BinaryMemoLength(huge, 4, &total));
    Bytes value(8);
    MemoFill binary = BeginBinaryFill(value.data(), 8);
    EXPECT_FALSE(AppendMemoChunk(binary, 0, payload, 3));  // no room for the length
    EXPECT_EQ(binary.filled, 0u);
}

TEST(MemoChunks, RandomValuesRoundTrip) {
    // The fixed seed gives the same lengths and bytes in every run.
    std::mt19937 g(7);
    for (int round = 0; round < 50; ++round) {
        const uint32_t length = g() % 2000;
        Bytes blob(length);
        for (auto& b : blob) b = uint8_t(g());
        const MemoValue value = BinaryMemoValue(blob.data(), length);
        const std::vector<Bytes> chunks = Chunks(value);
        // Rounds up: 256 bytes give 1 chunk, 257 give 2 and an empty value none. The four length
        // bytes never add a chunk.
        EXPECT_EQ(chunks.size(), (length + 255) / 256);
        Bytes back(length);
        // Takes the length from the test, because an empty value has no chunk 0 to read it from.
        MemoFill fill = BeginBinaryFill(back.data(), length);
        for (size_t i = 0; i < chunks.size(); ++i) {
            ASSERT_TRUE(AppendMemoChunk(fill, uint16_t(i), chunks[i].data(), uint32_t(chunks[i].size())));
        }
        FinishMemoFill(fill);
        ASSERT_EQ(back, blob) << length;
    }
    // The limit itself is still allowed.
    EXPECT_TRUE(MemoValueFits(kMaxMemoValueLength));
    EXPECT_FALSE(MemoValueFits(kMaxMemoValueLength + 1));
}

}  // namespace
}  // namespace zvl
