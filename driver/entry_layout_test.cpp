// Entry bytes: the key of every entry kind, their order in the tree, the
// record-count payload, position strings, and the entry-size limits that
// refuse a declaration the tree could not store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "entry_layout.h"
#include "key_value.h"
#include "position_string.h"
#include "declaration_test_support.h"

namespace zvl {
namespace {

using Bytes = std::vector<uint8_t>;
// Ids are stored high byte first, so these images stand for table 0x102 and record 0x2A. The
// expected bytes in the tests below repeat them literally.
const uint8_t kTable[4] = {0x00, 0x00, 0x01, 0x02};
const uint8_t kRecord[4] = {0x00, 0x00, 0x00, 0x2A};

// Orders keys by unsigned bytes. When the common part is equal the shorter key comes first, so a
// key sorts directly before its own extensions.
bool KeyLess(const Bytes& a, const Bytes& b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), n);
    return c != 0 ? c < 0 : a.size() < b.size();
}

TEST(EntryKeys, BytesOfEveryKind) {
    Bytes name(NameKeyLength("CLIENTS"));
    WriteNameKey(name.data(), "CLIENTS");
    EXPECT_EQ(name, (Bytes{0xFE, 'C', 'L', 'I', 'E', 'N', 'T', 'S'}));

    // Nine bytes: the table id, the kind byte 0xF3, then the record id. Records of one table
    // therefore lie together in id order.
    Bytes data(kDataKeyLength);
    WriteDataKey(data.data(), kTable, kRecord);
    EXPECT_EQ(data, (Bytes{0, 0, 1, 2, 0xF3, 0, 0, 0, 0x2A}));

    // The last byte says what is counted: kTableCountIndex gives 0xF3 here, while the ordering
    // test below passes index 0.
    Bytes count(kCountKeyLength);
    WriteCountKey(count.data(), kTable, kTableCountIndex);
    EXPECT_EQ(count, (Bytes{0, 0, 1, 2, 0xF6, 0xF3}));

    // The number goes in low byte first, so 0x0102 ends as 02 01. The memo key below writes its
    // chunk high byte first; the two must not share a helper.
    Bytes definition(kDefinitionKeyLength);
    WriteDefinitionKey(definition.data(), kTable, 0x0102);
    EXPECT_EQ(definition, (Bytes{0, 0, 1, 2, 0xFA, 0x02, 0x01}));

    // Memo number and chunk follow the record id, and with the chunk high byte first the pieces of
    // one memo sort in numeric order, chunk 255 before chunk 256.
    Bytes memo(kMemoKeyLength);
    WriteMemoKey(memo.data(), kTable, kRecord, 3, 0x0102);
    EXPECT_EQ(memo, (Bytes{0, 0, 1, 2, 0xFC, 0, 0, 0, 0x2A, 3, 0x01, 0x02}));
    uint8_t memoNumber = 0;
    uint16_t chunk = 0;
    ASSERT_TRUE(ReadMemoKey(memo.data(), 12, kTable, kRecord, &memoNumber, &chunk));
    EXPECT_EQ(memoNumber, 3);
    EXPECT_EQ(chunk, 0x0102);
    const uint8_t otherRecord[4] = {0, 0, 0, 0x2B};
    // A scan past the last chunk lands on a foreign key, so the reader has to reject another
    // record id, a key one byte short, and a data key whose kind is 0xF3.
    EXPECT_FALSE(ReadMemoKey(memo.data(), 12, kTable, otherRecord, &memoNumber, &chunk));
    EXPECT_FALSE(ReadMemoKey(memo.data(), 11, kTable, kRecord, &memoNumber, &chunk));
    EXPECT_FALSE(ReadMemoKey(data.data(), 9, kTable, kRecord, &memoNumber, &chunk));

    // The prefix must match the start of the full memo key byte for byte, or a search by record
    // would miss that record's memos.
    Bytes prefix(kMemoRecordPrefixLength);
    WriteMemoRecordPrefix(prefix.data(), kTable, kRecord);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), memo.begin()));
    EXPECT_EQ(EntryKind(memo.data(), 12), 0xFC);
    // The kind sits at index 4, right after the table id, so a four-byte key has none and yields
    // -1 instead of a read past the length.
    EXPECT_EQ(EntryKind(memo.data(), 4), -1);
}

TEST(EntryKeys, IdsAreBigEndianImages) {
    uint8_t image[4];
    // High byte first makes byte comparison agree with numeric order. IdNumber is the exact
    // inverse.
    IdImage(0x01020304, image);
    EXPECT_EQ(Bytes(image, image + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(IdNumber(image), 0x01020304u);
}

// One table's entries in the tree order the rest of the driver relies on.
TEST(EntryKeys, TableEntriesSortByKindThenNamesAfterEveryTable) {
    test::TestTable t;
    test::MakeSermonTable(t);
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    TableHandle* h = t.handle();
    // WriteKeyEntry puts keyNumber in the byte after the table id, so distinct ascending numbers
    // are needed for the two keys to sort as expected.
    for (uint32_t i = 0; i < h->keyCount; ++i) h->keys[i].keyNumber = i;
    auto* record = static_cast<uint8_t*>(h->record);
    std::memset(record, ' ', 40);

    auto keyEntry = [&](uint32_t k, const uint8_t* id) {
        // The buffer has to hold the whole entry, but only its key part is returned. For the
        // unique key that drops the four payload bytes, which take no part in tree order.
        Bytes e(KeyEntryTotalLength(h->keys[k]));
        WriteKeyEntry(e.data(), h->keys[k], kTable, record, id);
        return Bytes(e.begin(), e.begin() + KeyEntryKeyLength(h->keys[k]));
    };
    // Both entries of key 1 encode the same record buffer, so only the trailing record id, 0x2A
    // against 0x50, can order them.
    const uint8_t later[4] = {0, 0, 0, 0x50};
    Bytes data(9), count(6), definition(7), memo(12), otherTable(9), name(NameKeyLength("A"));
    WriteDataKey(data.data(), kTable, kRecord);
    WriteCountKey(count.data(), kTable, 0);
    WriteDefinitionKey(definition.data(), kTable, 0);
    WriteMemoKey(memo.data(), kTable, kRecord, 0, 0);
    // Table 0x103 has to follow even the memo entries of table 0x102, because the id is compared
    // before the kind byte.
    const uint8_t nextTable[4] = {0, 0, 1, 3};
    WriteDataKey(otherTable.data(), nextTable, kRecord);
    WriteNameKey(name.data(), "A");
    // Within the table the fifth byte decides: key numbers 0 and 1, then 0xF3, 0xF6, 0xFA and
    // 0xFC. The name comes last because its first byte, 0xFE, is compared with the high byte of a
    // table id.
    const std::vector<Bytes> inOrder = {keyEntry(0, kRecord), keyEntry(1, kRecord),
                                        keyEntry(1, later),   data,
                                        count,                definition,
                                        memo,                 otherTable,
                                        name};
    // Comparing neighbours is enough, since a strict byte order is transitive.
    for (size_t i = 0; i + 1 < inOrder.size(); ++i) {
        EXPECT_TRUE(KeyLess(inOrder[i], inOrder[i + 1])) << i;
    }
}

TEST(KeyEntry, UniqueCarriesTheRecordAsPayloadDuplicatesInTheKey) {
    test::TestTable t;
    test::MakeSermonTable(t);
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    TableHandle* h = t.handle();
    h->keys[0].keyNumber = 0;
    h->keys[1].keyNumber = 1;
    const KeyInfo& unique = h->keys[0];     // title, 40 bytes
    const KeyInfo& duplicates = h->keys[1]; // date and title, 44 bytes
    // 4 table bytes + 1 key number + 40 value bytes = 45, with the record id as payload. Equal
    // values thus give equal keys, which is how a second record with the same value shows up.
    EXPECT_EQ(KeyEntryKeyLength(unique), 45u);
    EXPECT_EQ(KeyEntryPayloadLength(unique), 4u);
    // 5 + 44 + 4 = 53: the record id moves into the key, so equal values remain distinct entries
    // and no payload is left.
    EXPECT_EQ(KeyEntryKeyLength(duplicates), 53u);
    EXPECT_EQ(KeyEntryPayloadLength(duplicates), 0u);
    EXPECT_EQ(KeyEntryTotalLength(duplicates), 53u);

    auto* record = static_cast<uint8_t*>(h->record);
    std::memset(record, ' ', 40);
    Bytes e(KeyEntryTotalLength(unique), 0xEE);
    WriteKeyEntry(e.data(), unique, kTable, record, kRecord);
    EXPECT_EQ(Bytes(e.begin(), e.begin() + 5), (Bytes{0, 0, 1, 2, 0}));
    Bytes value(40);
    EncodeKeyValue(unique, value.data(), record);
    EXPECT_TRUE(std::equal(value.begin(), value.end(), e.begin() + 5));
    EXPECT_EQ(Bytes(e.end() - 4, e.end()), Bytes(kRecord, kRecord + 4));

    // Without a record the value is left alone: a search entry the caller
    // fills.
    Bytes bare(KeyEntryTotalLength(unique), 0xEE);
    // The null id leaves the four payload bytes alone too: all 44 bytes after the five-byte prefix
    // keep the 0xEE fill.
    WriteKeyEntry(bare.data(), unique, kTable, nullptr, nullptr);
    EXPECT_TRUE(std::all_of(bare.begin() + 5, bare.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST(RecordCount, PayloadAndBuildFromRule) {
    uint8_t payload[8];
    WriteCountPayload(payload, {0x01020304, 7});
    // Unlike the ids in keys, both counters are stored low byte first, entries before buildFrom.
    EXPECT_EQ(Bytes(payload, payload + 8), (Bytes{4, 3, 2, 1, 7, 0, 0, 0}));
    RecordCount c{};
    ASSERT_TRUE(ReadCountPayload(payload, 8, &c));
    EXPECT_EQ(c.entries, 0x01020304u);
    EXPECT_EQ(c.buildFrom, 7u);
    // Only a payload of exactly eight bytes is accepted; a longer one is refused as well as a
    // shorter one.
    EXPECT_FALSE(ReadCountPayload(payload, 7, &c));
    EXPECT_FALSE(ReadCountPayload(payload, 9, &c));

    struct Case { uint32_t current, number, merged; };
    // Zero means no number is set, so the other side wins; otherwise the smaller is kept. A plain
    // minimum would turn 0 and 9 into 0 and lose the 9.
    const Case cases[] = {{0, 0, 0}, {0, 9, 9}, {9, 0, 9}, {9, 4, 4}, {4, 9, 4}, {5, 5, 5}};
    for (const Case& k : cases) {
        EXPECT_EQ(MergeBuildFrom(k.current, k.number), k.merged) << k.current << "," << k.number;
    }
}

TEST(PositionString, LengthsAndTheKeyValueOfTheSavedRecord) {
    test::TestTable t;
    test::MakeSermonTable(t);
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    TableHandle* h = t.handle();
    const KeyInfo* key = &h->keys[1];  // 44 bytes of value
    // Without a key a position is the record id alone; with one, the 44 value bytes follow: 4 + 44
    // = 48.
    EXPECT_EQ(PositionLength(nullptr), 4u);
    EXPECT_EQ(PositionLength(key), 48u);

    // A buffer apart from the handle's own record shows that the value is encoded from the record
    // passed in.
    Bytes saved(h->recordLength, ' ');
    const int32_t date = 1234;
    std::memcpy(saved.data() + 40, &date, 4);
    Bytes position(48);
    WritePosition(position.data(), kRecord, key, saved.data());
    Bytes value(44);
    EncodeKeyValue(*key, value.data(), saved.data());
    EXPECT_EQ(Bytes(position.begin(), position.begin() + 4), Bytes(kRecord, kRecord + 4));
    EXPECT_TRUE(std::equal(value.begin(), value.end(), position.begin() + 4));

    // Read back, also from a longer token.
    Bytes token = position;
    token.resize(512, ' ');
    ParsedPosition p{};
    ASSERT_EQ(ReadPosition(token.data(), 512, key, &p), 0);
    EXPECT_EQ(Bytes(p.recordId, p.recordId + 4), Bytes(kRecord, kRecord + 4));
    // The parsed value points into the token and is not a copy, so the token must outlive it.
    EXPECT_EQ(p.keyValue, token.data() + 4);
    EXPECT_EQ(p.keyValueLength, 44u);
    // p still holds the pointer from the call before, so this also checks that a read without a
    // key clears it.
    ASSERT_EQ(ReadPosition(token.data(), 4, nullptr, &p), 0);
    EXPECT_EQ(p.keyValue, nullptr);
}

TEST(PositionString, ShortStringsAreRefusedWithoutReadingPastThem) {
    test::TestTable t;
    test::MakeSermonTable(t);
    ASSERT_EQ(BuildHandle(t.decl()), 0);
    const KeyInfo* key = &t.handle()->keys[1];
    ParsedPosition p{};
    // Each string is exactly as long as its buffer, so the sanitizer build
    // catches any read past its end.
    for (uint32_t length : {0u, 3u, 4u, 47u}) {
        // 0 and 3 are too short for the record id; 4 and 47 hold the id but not the whole value,
        // which needs 48. Without a key, 4 is enough, hence the narrower check below.
        SCOPED_TRACE(length);
        std::vector<uint8_t> exact(length, 0x11);
        EXPECT_EQ(ReadPosition(exact.data(), length, key, &p), 35);
        if (length < 4) {
            EXPECT_EQ(ReadPosition(exact.data(), length, nullptr, &p), 35);
        }
    }
    // A null string gets the same code even when the stated length would do.
    EXPECT_EQ(ReadPosition(nullptr, 48, key, &p), 35);
}

// The tree holds entries of at most 15076 bytes, keys of at most 15063.
TEST(EntryLimits, RecordsAndKeysTheTreeCannotHoldAreRefused) {
    struct Case {
        const char* what;
        uint32_t recordLength;
        uint32_t textLength;  // one text field at offset 0, the key's only component
        uint32_t keyAttributes;
        int32_t expected;
    };
    // A data entry adds 9 key bytes to the record: 15067 + 9 = 15076. A unique key adds 5 to its
    // value: 15058 + 5 = 15063. With duplicates the record id adds 4 more, so the largest value is
    // 15054.
    const Case cases[] = {
        {"largest record", 15067, 10, 0, 0},
        {"record one byte over", 15068, 10, 0, 47},
        {"largest unique key", 15067, 15058, 0, 0},
        {"unique key one over", 15067, 15059, 0, 47},
        {"largest key with duplicates", 15067, 15054, ZVL_KEY_DUPLICATES, 0},
        {"key with duplicates one over", 15067, 15055, ZVL_KEY_DUPLICATES, 47},
        {"record too long, no key", 20000, 10, 0, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestTable t;
        t.SetFields(test::FieldListBytes().Text(0, "T:TEXT", c.textLength).End(), c.recordLength);
        t.AddKey("T:KEY", c.keyAttributes, {1});
        EXPECT_EQ(BuildHandle(t.decl()), c.expected);
        // A refused declaration must leave no handle behind, and an accepted one must have it.
        EXPECT_EQ(t.handle() == nullptr, c.expected != 0);
        if (c.expected == 0) {
            const KeyInfo& k = t.handle()->keys[0];
            EXPECT_LE(KeyEntryTotalLength(k), kLeafEntryLimit);
            EXPECT_LE(KeyEntryKeyLength(k), kSeparatorKeyLimit);
            EXPECT_LE(kDataKeyLength + t.handle()->recordLength, kLeafEntryLimit);
        }
    }
    // A key over overlaid fields can be longer than the record itself.
    test::TestTable t;
    // Both fields start at offset 0, so the record is 10000 bytes and its data entry of 10009
    // fits. The key joins both fields to 20000 bytes, so the key limit must be checked on its own.
    t.SetFields(test::FieldListBytes()
                    .Text(0, "T:A", 10000)
                    .Text(0, "T:B", 10000)
                    .End(),
                10000);
    t.AddKey("T:KEY", 0, {1, 2});
    EXPECT_EQ(BuildHandle(t.decl()), 47);
    EXPECT_TRUE(KeyValueFits(15058, false));
    EXPECT_FALSE(KeyValueFits(15059, false));
}

}  // namespace
}  // namespace zvl
