// Schema JSON: the declaration it becomes (as the driver reads it), its
// JSON form back, and schemas refused with a clear message.
#include "schema.h"

#include <gtest/gtest.h>

#include "declaration.h"
#include "table_handle.h"
#include "declaration_test_support.h"

namespace zvl::tool {
namespace {

// Checks how schema JSON becomes a TableSchema, how that becomes the driver's declaration and
// table handle, and which schemas are refused with which words. kSermon is the shared sample: the
// first test follows it through the field list stream and the built handle, the second through its
// JSON form and back. Parse serves schemas that must be accepted, Refusal those that must not. The
// expected sizes, offsets and indexes are worked out by hand from the JSON, so a change to the
// sample means changing them too.
constexpr const char* kSermon = R"({
  "fields": [
    {"name": "SER:TITLE", "type": "string", "offset": 0, "size": 40, "picture": "@s40"},
    {"name": "SER:DATE", "type": "long", "offset": 40, "date": true},
    {"name": "SER:DISK", "type": "group", "offset": 44, "fields": [
      {"name": "SER:DISKNUMBER", "type": "short", "offset": 44},
      {"name": "SER:SIDE", "type": "byte", "offset": 46}]},
    {"name": "SER:VERSES", "type": "ushort", "offset": 47, "elements": 6},
    {"name": "SER:COST", "type": "decimal", "offset": 59, "size": 4, "decimals": 2},
    {"name": "SER:DISKCODE", "type": "long", "offset": 44}
  ],
  "memos": [{"name": "SER:NOTES", "size": 100, "no_conversion": true}],
  "keys": [
    {"name": "SER:KEYTITLE", "components": [{"field": "ser:title"}], "case_insensitive": true},
    {"name": "SER:KEYDATE", "label": "By date", "duplicates": true,
     "components": [{"field": "SER:DATE", "descending": true}, {"field": "SER:TITLE"}]},
    {"name": "SER:RUNTIME", "index": true}
  ]
})";

// Uses EXPECT and not ASSERT because gtest's fatal checks need a function returning void. After a
// failure it therefore goes on and returns whatever schema it has, and the caller's own checks
// still run.
TableSchema Parse(const std::string& text) {
    JsonValue json;
    std::string error;
    EXPECT_TRUE(ParseJson(text, json, error)) << error;
    TableSchema s;
    EXPECT_TRUE(SchemaFromJson(json, s, error)) << error;
    return s;
}

// Gives the outcome as text so a table of cases can compare it. The "JSON: " prefix keeps a typing
// slip in a test's JSON from passing as a schema error, and "(accepted)" matches none of the
// expected messages.
std::string Refusal(const std::string& text) {
    JsonValue json;
    std::string error;
    if (!ParseJson(text, json, error)) return "JSON: " + error;
    TableSchema s;
    if (SchemaFromJson(json, s, error)) return "(accepted)";
    return error;
}

TEST(Schema, BecomesTheDeclarationTheDriverReads) {
    const TableSchema s = Parse(kSermon);
    // The sample gives no record_length, so it comes from the field that ends last: SER:COST at 59
    // with 4 bytes ends at 63. SER:VERSES before it fills 47 to 58, six elements of 2 bytes.
    EXPECT_EQ(s.recordLength, 63u);
    // Groups are flattened with their members right after them, so six top-level fields and two
    // members give eight entries. SER:DISK is 2, its members are 3 and 4, and SER:VERSES is 5.
    ASSERT_EQ(s.fields.size(), 8u);
    EXPECT_EQ(s.fields[2].size, 3u);  // the group's size is its members'
    EXPECT_EQ(s.fields[3].parent, 2);
    EXPECT_TRUE(s.fields[7].overlay);  // SER:DISKCODE lies over SER:DISK
    EXPECT_FALSE(s.fields[5].overlay);

    // The field list stream is byte for byte what a compiler lays down.
    test::FieldListBytes expected;
    // Inside a group the stream counts offsets from the group's start: SER:SIDE, at 46 in the
    // JSON, becomes 46 - 44 = 2. The first End closes the group and the second closes the whole
    // list.
    expected.Text(0, "SER:TITLE", 40, "@s40")
        .Scalar(40, "SER:DATE", ZVL_TYPE_LONG)
        .Group(44, "SER:DISK")
        .Scalar(0, "SER:DISKNUMBER", ZVL_TYPE_SHORT)
        .Scalar(2, "SER:SIDE", ZVL_TYPE_BYTE)
        .End()
        .Scalar(47, "SER:VERSES", ZVL_TYPE_USHORT, {6})
        .Decimal(59, "SER:COST", 4, 2)
        .Scalar(44, "SER:DISKCODE", ZVL_TYPE_LONG)
        .End();
    EXPECT_EQ(FieldListStream(s), expected.bytes());

    OwnedDeclaration d(s, "sermon\\!SERMONS", "pw", true);
    // Must succeed before HandleOf is used, since the handle is what this call builds; the checks
    // below then see the declaration as the driver reads it, not as the schema holds it.
    ASSERT_EQ(BuildHandle(d.get()), 0);
    const TableHandle* h = HandleOf(d.get());
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->name, "sermon\\!SERMONS");
    EXPECT_STREQ(h->owner, "pw");
    EXPECT_TRUE(h->flags & kFlagCreate);
    EXPECT_EQ(h->recordLength, 63u);
    ASSERT_EQ(h->fieldCount, 8u);
    // The handle has absolute offsets again: the group's 44 plus the 2 in the stream.
    EXPECT_EQ(h->fields[4].offset, 46u);
    EXPECT_EQ(h->fields[5].elementCount, 6u);
    EXPECT_EQ(h->fields[6].decimalPlaces, 2);
    EXPECT_EQ(h->fields[7].overlay, 1u);
    ASSERT_EQ(h->keyCount, 3u);
    // Compares the whole flag value, so a stray duplicates or index bit on this key would fail the
    // test as well.
    EXPECT_EQ(h->keys[0].flags, kKeyNoCase);
    EXPECT_EQ(h->keys[1].flags, kKeyDuplicates);
    EXPECT_STREQ(h->keys[1].label, "By date");
    ASSERT_EQ(h->keys[1].componentCount, 2u);
    // Compares addresses: a component refers to an entry in the handle's own field array, not to a
    // copy of the field.
    EXPECT_EQ(h->keys[1].components[0].field, &h->fields[1]);
    EXPECT_EQ(h->keys[1].components[0].descending, 1u);
    // SER:RUNTIME is declared only as an index; having no components is what adds the runtime bit.
    EXPECT_EQ(h->keys[2].flags, kKeyIndex | kKeyRuntimeIndex);
    ASSERT_EQ(h->memoCount, 1u);
    EXPECT_EQ(h->memos[0].size, 100u);
    EXPECT_EQ(h->memos[0].flags, kMemoNoConversion);
    EXPECT_NE(d.memo(0)->buffer, nullptr);
}

TEST(Schema, JsonFormReadsBackEqual) {
    const TableSchema s = Parse(kSermon);
    const JsonValue once = SchemaToJson(s);
    const TableSchema again = Parse(WriteJson(once, true));
    // Comparing the two JSON forms covers whatever the writer puts out, but a property it left out
    // would be missing from both and go unnoticed here.
    EXPECT_EQ(SchemaToJson(again), once);
    // The schema holds fields as a flat list, so the writer has to put the two members back under
    // SER:DISK by their parent index.
    EXPECT_EQ(once.Find("fields")->items()[2].Find("fields")->items().size(), 2u);
    // The sample never states runtime_index; the writer adds it for an index without components,
    // and the reader must accept it on the way back.
    EXPECT_EQ(once.Find("keys")->items()[2].Find("runtime_index")->boolean(), true);
}

TEST(Schema, RefusesWhatTheDriverOrTheLayoutWouldNotTake) {
    auto one = [](const std::string& field) { return "{\"fields\": [" + field + "]}"; };
    std::string manyKeys = R"({"fields":[{"name":"A","type":"long","offset":0}],"keys":[)";
    // Makes keys K0 to K240, which is 241, one more than the limit of 240. The names differ so
    // that the duplicate-name check is not what refuses them.
    for (int i = 0; i < 241; ++i) manyKeys += std::string(i ? "," : "") + "{\"name\":\"K" + std::to_string(i) + "\",\"components\":[{\"field\":\"A\"}]}";
    manyKeys += "]}";
    // Each case should break one rule only, so that no other check answers first. The two key
    // length cases show this: B overlays A at offset 0 and adds nothing to the record, so records
    // of 15055 and 15059 bytes pass the 15067 limit and only the key is too long, by one byte each
    // time (15054 with duplicates, 15058 without).
    struct Case {
        std::string json;
        std::string error;
    } cases[] = {
        {"[]", "the schema must be a JSON object"},
        {"{}", "the schema needs \"fields\""},
        {R"({"fields": [], "extra": 1})", "the schema has an unknown member \"extra\""},
        {one(R"({"name":"A","type":"strng","offset":0,"size":4})"), "field \"A\" has an unknown type \"strng\""},
        {one(R"({"name":"A","type":"string","offset":0})"), "field \"A\" needs \"size\""},
        {one(R"({"name":"A","type":"long","offset":0,"size":2})"), "field \"A\" has size 2 but its type and elements make it 4"},
        {one(R"({"name":"A","type":"long","offset":0,"sise":4})"), "field \"A\" has an unknown member \"sise\""},
        {one(R"({"name":"A","type":"long","offset":-1})"), "field \"A\" \"offset\" must be a whole number"},
        {one(R"({"type":"long","offset":0})"), "field 1 needs \"name\""},
        {one(R"({"name":"A","type":"long","offset":0},{"name":"B","type":"short","offset":0,"overlay":false})"),
         "field \"B\" overlays earlier fields by its offset, but says \"overlay\": false"},
        {one(R"({"name":"A","type":4,"offset":0})"), "field \"A\" has type 4, which the driver keeps only in a field that overlays another"},
        {one(R"({"name":"A","type":"string","offset":0,"size":64001})"), "field \"A\" is longer than 64000 bytes"},
        {R"({"record_length":10,"fields":[{"name":"A","type":"string","offset":0,"size":40}]})",
         "field \"A\" ends at byte 40, past the record length 10"},
        {one(R"({"name":"A","type":"string","offset":0,"size":60000},{"name":"B","type":"string","offset":60000,"size":5000})"),
         "the record is 65000 bytes long; the driver takes at most 64000"},
        {one(R"({"name":"A","type":"long","offset":0},{"name":"a","type":"long","offset":4})"), "the name \"a\" is used by more than one field"},
        {one(R"({"name":"A","type":"decimal","offset":0,"size":2,"decimals":4})"), "field \"A\" has 4 decimals but only 3 digits"},
        {one(R"({"name":"A","type":"long","offset":0,"picture":"@n9"})"), "field \"A\" has a picture, which only text fields carry"},
        {one(R"({"name":"A","type":"string","offset":0,"size":8,"date":true})"), "field \"A\" is marked as a date but only long and ulong fields hold day numbers"},
        {one(R"({"name":"G","type":"group","offset":4,"size":9,"fields":[{"name":"M","type":"long","offset":4}]})"),
         "field \"G\" has size 9 but its members make it 4"},
        {one(R"({"name":"G","type":"group","offset":4,"fields":[{"name":"M","type":"long","offset":0}]})"),
         "field \"M\" starts before its group \"G\""},
        {one(R"({"name":"A","type":"long","offset":0,"fields":[]})"), "field \"A\" has member fields but is not a group"},
        {R"({"fields":[{"name":"A","type":"long","offset":0}],"memos":[{"name":"M","size":64001}]})",
         "memo \"M\" is larger than 64000 bytes"},
        {R"({"fields":[{"name":"A","type":"long","offset":0}],"memos":[{"name":"a","size":10}]})",
         "the name \"a\" is used by more than one field or memo"},
        {R"({"fields":[{"name":"A","type":"long","offset":0}],"keys":[{"name":"K","components":[{"field":"B"}]}]})",
         "key \"K\" names a field \"B\" that the table does not have"},
        {R"({"fields":[{"name":"A","type":"long","offset":0,"elements":2}],"keys":[{"name":"K","components":[{"field":"A"}]}]})",
         "key \"K\" uses the array \"A\" as a component"},
        {R"({"fields":[{"name":"A","type":"long","offset":0}],"keys":[{"name":"K"}]})",
         "key \"K\" has no components (only an index may be declared without, as a runtime index)"},
        {R"({"fields":[{"name":"A","type":"long","offset":0}],"keys":[{"name":"K","index":true,"runtime_index":true,"components":[{"field":"A"}]}]})",
         "key \"K\" is marked as a runtime index but is not an index without components"},
        {R"({"fields":[{"name":"A","type":"long","offset":0}],"keys":[{"name":"K","components":[{"field":"A","up":true}]}]})",
         "component 1 of key \"K\" has an unknown member \"up\""},
        {R"({"fields":[{"name":"A","type":"long","offset":0}],"keys":[{"name":"K","components":[{"field":"A"}]},{"name":"k","components":[{"field":"A"}]}]})",
         "the key name \"k\" is used twice"},
        {manyKeys, "a table has at most 240 keys"},
        {one(R"({"name":"A","type":"string","offset":0,"size":16000})"),
         "the record is 16000 bytes long; a data file holds records of at most 15067 bytes"},
        {R"({"fields":[{"name":"A","type":"string","offset":0,"size":15055},{"name":"B","type":"byte","offset":0}],"keys":[{"name":"K","duplicates":true,"components":[{"field":"A"}]}]})",
         "key \"K\" is 15055 bytes long; a key allowing duplicates holds at most 15054"},
        {R"({"fields":[{"name":"A","type":"string","offset":0,"size":15059},{"name":"B","type":"byte","offset":0}],"keys":[{"name":"K","components":[{"field":"A"}]}]})",
         "key \"K\" is 15059 bytes long; a unique key holds at most 15058"},
    };
    for (const Case& c : cases) {
        const std::string got = Refusal(c.json);
        // rfind at position 0 tests for a prefix, so a message may carry more detail after the
        // expected words; an expected text cut too short would let a different message pass.
        EXPECT_EQ(got.rfind(c.error, 0), 0u) << "schema: " << c.json << "\n got: " << got << "\nwant: " << c.error;
    }
}

TEST(Schema, LayoutAgreesWithTheDriverOnOverlaysAndGroups) {
    // An overlaying group makes its members overlays; a text over 64000
    // bytes is no error while it only overlays (the record bounds it here).
    const TableSchema s = Parse(R"({"fields": [
        {"name": "A", "type": "string", "offset": 0, "size": 8},
        {"name": "G", "type": "group", "offset": 0, "fields": [
            {"name": "G1", "type": "long", "offset": 0},
            {"name": "G2", "type": "long", "offset": 4}]},
        {"name": "H", "type": "group", "offset": 8, "elements": 2, "fields": [
            {"name": "H1", "type": "short", "offset": 8}]},
        {"name": "B", "type": 13, "offset": 0}
    ]})");
    // Flattened order is A, G, G1, G2, H, H1, B, which gives the indexes 0 to 6 used below.
    ASSERT_EQ(s.fields.size(), 7u);
    EXPECT_TRUE(s.fields[1].overlay);
    EXPECT_TRUE(s.fields[2].overlay);
    EXPECT_TRUE(s.fields[3].overlay);
    // H starts at 8, exactly where A ends, so it touches the earlier fields without overlapping
    // them.
    EXPECT_FALSE(s.fields[4].overlay);
    // One short is 2 bytes per element, times 2 elements; the size covers the whole array, not one
    // element.
    EXPECT_EQ(s.fields[4].size, 4u);
    // B gives its type as a number. The refusal cases above turn down type 4 in a field that
    // overlays nothing, so B depends on sharing offset 0 with A.
    EXPECT_TRUE(s.fields[6].overlay);
    // H ends last, at 8 + 4 = 12. G lies within A's 8 bytes and adds nothing to the length.
    EXPECT_EQ(s.recordLength, 12u);
}

}  // namespace
}  // namespace zvl::tool
