// The stored definition the driver writes for a schema reads back as the
// same schema; damaged streams are refused without reading past their end.
#include "stored_definition.h"

#include <gtest/gtest.h>

#include <random>

#include "declaration.h"
#include "definition.h"
#include "table_handle.h"

namespace zvl::tool {
namespace {

// Every kind of field, a dimensioned group, overlays, memos, keys.
constexpr const char* kTable = R"({
  "fields": [
    {"name": "T:TITLE", "type": "string", "offset": 0, "size": 40, "picture": "@s40"},
    {"name": "T:DAY", "type": "long", "offset": 40},
    {"name": "T:DISK", "type": "group", "offset": 44, "elements": 2, "fields": [
      {"name": "T:NUMBER", "type": "short", "offset": 44},
      {"name": "T:SIDE", "type": "byte", "offset": 46}]},
    {"name": "T:DISKCODE", "type": "ulong", "offset": 44},
    {"name": "T:COST", "type": "decimal", "offset": 50, "size": 8, "decimals": 3, "elements": 2},
    {"name": "T:C", "type": "cstring", "offset": 58, "size": 9, "picture": "@s8"},
    {"name": "T:P", "type": "pstring", "offset": 67, "size": 5},
    {"name": "T:R", "type": "real", "offset": 72},
    {"name": "T:S", "type": "sreal", "offset": 80},
    {"name": "T:U", "type": "ushort", "offset": 84},
    {"name": "T:RAW", "type": 14, "offset": 72},
    {"name": "", "type": "string", "offset": 86, "size": 2}
  ],
  "memos": [{"name": "T:NOTES", "label": "Notes", "size": 500},
            {"name": "T:PIC", "size": 0, "binary": true, "no_conversion": true}],
  "keys": [
    {"name": "T:KEYTITLE", "components": [{"field": "T:TITLE"}], "case_insensitive": true, "omit_blank": true},
    {"name": "T:KEYDAY", "label": "", "duplicates": true,
     "components": [{"field": "T:DAY", "descending": true}, {"field": "T:U"}]},
    {"name": "T:IX", "index": true, "components": [{"field": "T:S"}]},
    {"name": "T:RUNTIME", "index": true},
    {"name": "T:KEYFILLER", "components": [{"field": 14}, {"field": "t:c"}]}
  ]
})";

struct Stored {
    std::vector<uint8_t> bytes;
    JsonValue json;  // the schema's JSON form
};

Stored Store(const std::string& text) {
    JsonValue json;
    std::string error;
    EXPECT_TRUE(ParseJson(text, json, error)) << error;
    TableSchema s;
    EXPECT_TRUE(SchemaFromJson(json, s, error)) << error;
    OwnedDeclaration d(s, "t\\!T", "", true);
    EXPECT_EQ(BuildHandle(d.get()), 0);
    DefinitionBytes bytes;
    EXPECT_EQ(WriteDefinition(*HandleOf(d.get()), &bytes), 0);
    return {std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.length()), SchemaToJson(s)};
}

TEST(StoredDefinition, ReadsBackTheSchemaItWasWrittenFrom) {
    // The empty name above is a field without a label, which the
    // definition keeps as an empty string; the rest is as declared.
    const Stored st = Store(kTable);
    TableSchema back;
    std::string error;
    ASSERT_TRUE(SchemaFromDefinition(st.bytes.data(), static_cast<uint32_t>(st.bytes.size()), back, error)) << error;
    EXPECT_EQ(WriteJson(SchemaToJson(back), true), WriteJson(st.json, true));
    ASSERT_GT(back.fields.size(), 4u);
    EXPECT_EQ(back.fields[3].parent, 2);  // group membership worked out from offsets
    EXPECT_EQ(back.fields[5].parent, -1);
    // The filler is known by its position, as a component and as a column.
    const JsonValue& filler = st.json.Find("keys")->items()[4];
    EXPECT_EQ(filler.Find("components")->items()[0].Find("field")->number(), 14);
    EXPECT_EQ(filler.Find("components")->items()[1].Find("field")->string(), "T:C");
}

// The driver stores a declaration whose overlaying text field reaches past
// the record; its stored definition reads back as that table.
TEST(StoredDefinition, AcceptsAnOverlayThatReachesPastTheRecord) {
    const Stored st = Store(R"({"record_length": 8, "fields": [
        {"name": "O:CODE", "type": "string", "offset": 0, "size": 8},
        {"name": "O:WIDE", "type": "string", "offset": 0, "size": 20}]})");
    TableSchema back;
    std::string error;
    ASSERT_TRUE(SchemaFromDefinition(st.bytes.data(), static_cast<uint32_t>(st.bytes.size()), back, error)) << error;
    ASSERT_EQ(back.fields.size(), 2u);
    EXPECT_TRUE(back.fields[1].overlay);
    EXPECT_EQ(back.recordLength, 8u);
    OwnedDeclaration d(back, "t\\!T", "", false);
    EXPECT_EQ(d.recordLength(), 8u);
    d.record()[19] = 'x';  // the buffer covers the overlay's last byte
}

TEST(StoredDefinition, RefusesDamagedStreamsWithoutReadingPastThem) {
    const Stored st = Store(kTable);
    // Every shorter stream ends early somewhere.
    for (size_t n = 0; n < st.bytes.size(); ++n) {
        std::vector<uint8_t> cut(st.bytes.begin(), st.bytes.begin() + static_cast<long>(n));
        TableSchema s;
        std::string error;
        EXPECT_FALSE(SchemaFromDefinition(cut.data(), static_cast<uint32_t>(cut.size()), s, error)) << n;
        EXPECT_EQ(error.rfind("the stored definition is damaged: ", 0), 0u) << error;
    }
    // Changed bytes either still read as a consistent table or are refused.
    std::mt19937 rng(7);
    int refused = 0;
    for (int round = 0; round < 5000; ++round) {
        std::vector<uint8_t> b = st.bytes;
        for (int k = 0; k < 3; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
        TableSchema s;
        std::string error;
        if (!SchemaFromDefinition(b.data(), static_cast<uint32_t>(b.size()), s, error)) {
            ++refused;
            continue;
        }
        for (const FieldSchema& f : s.fields) {
            if (!f.overlay) {
                EXPECT_LE(uint64_t(f.offset) + f.size, s.recordLength);
            }
        }
        for (const KeySchema& k : s.keys) {
            for (const KeyComponentSchema& c : k.components) EXPECT_LT(size_t(c.field), s.fields.size());
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zvl::tool
