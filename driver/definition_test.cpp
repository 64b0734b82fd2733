// Stored table definitions: the exact stream of a small declaration, the
// round trip through 512-byte chunks, which declaration differences refuse
// the open and which are tolerated, and damaged streams (truncated,
// garbage, broken strings, broken chunk sequences) refused without reading
// outside them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "definition.h"
#include "declaration_test_support.h"

namespace zvl {
namespace {

using Bytes = std::vector<uint8_t>;
using test::FieldListBytes;
using test::TestTable;

// The declaration the stored stream was written from, with the knobs the
// cases below turn.
struct Declared {
    uint32_t recordLength = 63;
    std::string titleName = "SER:TITLE";
    uint32_t titleLength = 40;
    std::string picture = "@s40";
    uint8_t dateType = ZVL_TYPE_LONG;
    uint32_t dateOffset = 40;
    uint8_t sideOffset = 2;
    enum Shape { k3x2, k2x2, k6 } verses = k3x2;  // SER:VERSES dimensions
    uint8_t places = 2;
    bool extraField = false;
    std::vector<std::pair<uint32_t, std::vector<int32_t>>> keys = {
        {ZVL_KEY_NOCASE, {1}}, {ZVL_KEY_DUPLICATES, {-2, 1}}, {ZVL_KEY_INDEX, {}}};
    std::string keyName = "SER:KEYTITLE";
    bool memo = true;
    std::string memoName = "SER:NOTES";
    uint8_t memoFlags = ZVL_MEMO_NO_CONVERSION;
    uint32_t memoSize = 100;
};

void Declare(TestTable& t, const Declared& d) {
    FieldListBytes f;
    f.Text(0, d.titleName.c_str(), d.titleLength, d.picture.c_str())
        .Scalar(d.dateOffset, "SER:DATE", d.dateType)
        .Group(44, "SER:DISK")
        .Scalar(0, "SER:DISKNUMBER", ZVL_TYPE_SHORT)
        .Scalar(d.sideOffset, "SER:SIDE", ZVL_TYPE_BYTE)
        .End()
        ;
    if (d.verses == Declared::k3x2) f.Scalar(47, "SER:VERSES", ZVL_TYPE_USHORT, {3, 2});
    if (d.verses == Declared::k2x2) f.Scalar(47, "SER:VERSES", ZVL_TYPE_USHORT, {2, 2});
    if (d.verses == Declared::k6) f.Scalar(47, "SER:VERSES", ZVL_TYPE_USHORT, {6});
    f.Decimal(59, "SER:COST", 4, d.places);
    if (d.extraField) f.Scalar(62, "SER:EXTRA", ZVL_TYPE_BYTE);
    f.End();
    t.SetFields(f, d.recordLength);
    for (size_t i = 0; i < d.keys.size(); ++i) {
        t.AddKey(i == 0 ? d.keyName.c_str() : ("SER:K" + std::to_string(i)).c_str(),
                 d.keys[i].first, d.keys[i].second);
    }
    if (d.memo) t.AddMemo(d.memoName.c_str(), d.memoFlags, d.memoSize);
    ASSERT_EQ(BuildHandle(t.decl()), 0);
}

Bytes Stream(const Declared& d) {
    TestTable t;
    Declare(t, d);
    DefinitionBytes out;
    EXPECT_EQ(WriteDefinition(*t.handle(), &out), 0);
    return Bytes(out.data(), out.data() + out.length());
}

int32_t Check(const Declared& declared, const Bytes& stored) {
    TestTable t;
    Declare(t, declared);
    // An exact-size copy, so that a read past the end shows under ASan.
    std::vector<uint8_t> exact(stored);
    return CheckDefinition(*t.handle(), exact.empty() ? nullptr : exact.data(),
                           uint32_t(exact.size()));
}

TEST(WriteDefinition, ExactStreamOfASmallDeclaration) {
    TestTable t;
    t.SetFields(FieldListBytes()
                    .Text(0, "T:S", 3, "@s3")
                    .Decimal(3, "T:D", 2, 1)
                    .End(),
                5);
    t.AddKey("T:K", ZVL_KEY_DUPLICATES, {-2});
    t.AddMemo("M", ZVL_MEMO_BINARY, 10);
    t.memo(0).label = {nullptr, 0};  // an absent label
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    DefinitionBytes out;
    ASSERT_EQ(WriteDefinition(*t.handle(), &out), 0);
    const Bytes expected = {
        2, 0, 5, 0, 2, 0, 1, 0, 1, 0,                     // version 2 (binary memo), counts
        18, 0, 0, 'T', ':', 'S', 0, 1, 0, 3, 0, 0, 0, 0, 0,  // T:S at 0, 1 x 3, index 0
        3, 0, '@', 's', '3', 0,                           //   length 3, picture
        10, 3, 0, 'T', ':', 'D', 0, 1, 0, 2, 0, 0, 0, 1, 0,  // T:D at 3, index 1
        1, 2,                                             //   places, byte size
        'M', 0, 0, 1, 10, 0, 4, 0,                        // memo M, absent label, size, flags
        'T', ':', 'K', 0, 'T', ':', 'K', ':', 'L', 'A', 'B', 'E', 'L', 0,
        1, 1, 0, 1, 0, 1, 0,                              // flags, 1 component: field 1 descending
    };
    EXPECT_EQ(Bytes(out.data(), out.data() + out.length()), expected);
    EXPECT_EQ(out.ChunkCount(), 1u);
}

TEST(WriteDefinition, RoundTripThroughChunks) {
    // Enough fields for a stream of several chunks.
    TestTable t;
    FieldListBytes f;
    for (int i = 0; i < 120; ++i) {
        f.Scalar(uint32_t(i * 4), ("WIDE:FIELD_NUMBER_" + std::to_string(i)).c_str(), ZVL_TYPE_LONG);
    }
    f.End();
    t.SetFields(f, 480);
    t.AddKey("WIDE:K", 0, {1, -120});
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    DefinitionBytes out;
    ASSERT_EQ(WriteDefinition(*t.handle(), &out), 0);
    ASSERT_GT(out.length(), 1024u);
    DefinitionBytes stored;
    for (uint32_t i = 0; i < out.ChunkCount(); ++i) {
        const uint8_t* bytes;
        uint32_t length;
        out.Chunk(i, &bytes, &length);
        EXPECT_EQ(length, i + 1 < out.ChunkCount() ? 512u : out.length() % 512);
        ASSERT_EQ(stored.AppendChunk(bytes, length), 0);
    }
    ASSERT_EQ(stored.length(), out.length());
    EXPECT_EQ(CheckDefinition(*t.handle(), stored.data(), stored.length()), 0);

    // A lost middle chunk leaves a stream that does not describe the table.
    DefinitionBytes gap;
    for (uint32_t i = 0; i < out.ChunkCount(); ++i) {
        if (i == 1) continue;
        const uint8_t* bytes;
        uint32_t length;
        out.Chunk(i, &bytes, &length);
        ASSERT_EQ(gap.AppendChunk(bytes, length), 0);
    }
    EXPECT_EQ(CheckDefinition(*t.handle(), gap.data(), gap.length()), 2);
}

TEST(DefinitionBytes, ChunkSequencesMustBeFullChunksThenOneShortOne) {
    const Bytes full(512, 1), shortChunk(100, 2), tooLong(513, 3);
    DefinitionBytes a;
    EXPECT_EQ(a.AppendChunk(full.data(), 512), 0);
    EXPECT_EQ(a.AppendChunk(shortChunk.data(), 100), 0);
    EXPECT_EQ(a.AppendChunk(full.data(), 512), 47);  // nothing may follow a short chunk
    EXPECT_EQ(a.AppendChunk(nullptr, 0), 0);         // an empty last chunk adds nothing
    EXPECT_EQ(a.length(), 612u);
    DefinitionBytes b;
    EXPECT_EQ(b.AppendChunk(tooLong.data(), 513), 47);
    EXPECT_EQ(b.length(), 0u);
}

TEST(CheckDefinition, StructuralDifferencesRefuseTheOpen) {
    const Bytes stored = Stream(Declared{});
    ASSERT_EQ(Check(Declared{}, stored), 0);
    struct Case {
        const char* what;
        void (*change)(Declared&);
    };
    const Case cases[] = {
        {"record length", [](Declared& d) { d.recordLength = 64; }},
        {"one more field", [](Declared& d) { d.extraField = true; }},
        {"field type", [](Declared& d) { d.dateType = ZVL_TYPE_ULONG; }},
        {"field offset", [](Declared& d) { d.dateOffset = 41; d.recordLength = 64; }},
        {"text length (its size)", [](Declared& d) { d.titleLength = 39; }},
        {"array shape (element count)", [](Declared& d) { d.verses = Declared::k2x2; }},
        {"overlay flag", [](Declared& d) { d.sideOffset = 0; }},
        {"one more key", [](Declared& d) { d.keys.push_back({0, {2}}); }},
        {"one key less", [](Declared& d) { d.keys.pop_back(); }},
        {"key flags", [](Declared& d) { d.keys[0].first |= ZVL_KEY_DUPLICATES; }},
        {"component field", [](Declared& d) { d.keys[0].second = {2}; }},
        {"component direction", [](Declared& d) { d.keys[1].second = {2, 1}; }},
        {"component count", [](Declared& d) { d.keys[1].second = {-2}; }},
        {"binary memo (version)", [](Declared& d) { d.memoFlags = ZVL_MEMO_BINARY; }},
        {"no memo", [](Declared& d) { d.memo = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Declared d;
        c.change(d);
        EXPECT_EQ(Check(d, stored), 2);
        // Either side may be the stored one.
        EXPECT_EQ(Check(Declared{}, Stream(d)), 2);
    }
}

TEST(CheckDefinition, NamesPicturesAndMemoSizesMayDiffer) {
    const Bytes stored = Stream(Declared{});
    struct Case {
        const char* what;
        void (*change)(Declared&);
        int32_t expected;
    };
    const Case cases[] = {
        {"field name", [](Declared& d) { d.titleName = "SER:HEADING"; }, 1},
        {"picture", [](Declared& d) { d.picture = "@s20"; }, 1},
        {"decimal places", [](Declared& d) { d.places = 3; }, 1},
        {"key name", [](Declared& d) { d.keyName = "SER:BYTITLE"; }, 1},
        {"memo name", [](Declared& d) { d.memoName = "SER:TEXT"; }, 1},
        {"memo size", [](Declared& d) { d.memoSize = 2000; }, 1},
        {"memo conversion flag", [](Declared& d) { d.memoFlags = 0; }, 1},
        {"same storage, other dimensions", [](Declared& d) { d.verses = Declared::k6; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Declared d;
        c.change(d);
        EXPECT_EQ(Check(d, stored), c.expected);
    }
}

TEST(CheckDefinition, DamagedStreamsAreRefused) {
    const Bytes stored = Stream(Declared{});
    // Every truncation, down to nothing.
    for (size_t n = 0; n < stored.size(); ++n) {
        ASSERT_EQ(Check(Declared{}, Bytes(stored.begin(), stored.begin() + n)), 2) << n;
    }
    // Trailing bytes after a complete stream are not read.
    Bytes longer = stored;
    longer.resize(stored.size() + 30, 0xAB);
    EXPECT_EQ(Check(Declared{}, longer), 0);

    // A string marker other than empty or absent.
    Bytes badMarker = stored;
    const size_t firstName = 10 + 3;  // header, then type and offset of field 0
    ASSERT_EQ(badMarker[firstName], 'S');
    badMarker[firstName] = 0;
    badMarker[firstName + 1] = 7;
    EXPECT_EQ(Check(Declared{}, badMarker), 2);

    // A last string without its terminator: the stream ends inside it.
    Bytes unterminated = stored;
    while (unterminated.back() != 0 || unterminated[unterminated.size() - 2] == 0) {
        unterminated.pop_back();
    }
    unterminated.pop_back();
    EXPECT_EQ(Check(Declared{}, unterminated), 2);

    // Every single damaged byte is noticed (every byte of the stream is a
    // compared value or part of one), and none makes the check read outside
    // the stream. Damage inside a name is tolerated; a NUL there shifts the
    // rest of the stream.
    for (size_t i = 0; i < stored.size(); ++i) {
        for (uint8_t value : {uint8_t(0), uint8_t(stored[i] ^ 0x5A)}) {
            if (value == stored[i]) continue;
            Bytes damaged = stored;
            damaged[i] = value;
            const int32_t result = Check(Declared{}, damaged);
            ASSERT_TRUE(result == 1 || result == 2) << i;
            if (i < 10) {
                ASSERT_EQ(result, 2) << i;  // the header is all structure
            }
        }
    }

    // Garbage of many lengths.
    std::mt19937 g(99);
    for (int round = 0; round < 200; ++round) {
        Bytes garbage(g() % 400);
        for (auto& b : garbage) b = uint8_t(g());
        ASSERT_EQ(Check(Declared{}, garbage), 2) << round;
    }
    // Garbage behind a valid header.
    for (int round = 0; round < 200; ++round) {
        Bytes mixed(stored.begin(), stored.begin() + 10);
        mixed.resize(10 + g() % 400);
        for (size_t i = 10; i < mixed.size(); ++i) mixed[i] = uint8_t(g());
        ASSERT_EQ(Check(Declared{}, mixed), 2) << round;
    }
}

}  // namespace
}  // namespace zvl
