// The strict JSON reader on valid documents and on garbage, and the writer.
#include "json.h"

#include <gtest/gtest.h>

#include <random>

namespace zvl::tool {
namespace {

// Checks the JSON reader and writer against each other and against fixed results. Valid documents
// are read and their values compared, values built in code are written and read back, and broken
// documents must give an exact message with its position. The last test feeds mutated and random
// bytes to the reader and sends whatever it accepts through the writer and back, so it needs no
// expected values of its own.
TEST(Json, ReadsValidDocuments) {
    JsonValue v;
    std::string error;
    ASSERT_TRUE(ParseJson(R"( {"a": [1, -2.5, 3e2, true, false, null],
        "s": "q\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00", "o": {}, "e": [] } )", v, error)) << error;
    const JsonValue* a = v.Find("a");
    // Stops the test on a missing member, since the lines below go through this pointer.
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->items().size(), 6u);
    int64_t n = 0;
    EXPECT_TRUE(a->items()[0].integer(n));
    EXPECT_EQ(n, 1);
    EXPECT_DOUBLE_EQ(a->items()[1].number(), -2.5);
    EXPECT_FALSE(a->items()[1].integer(n));
    // An exponent does not rule out an integer: 3e2 is exactly 300, while -2.5 above has a
    // fraction and is refused.
    EXPECT_TRUE(a->items()[2].integer(n));
    EXPECT_EQ(n, 300);
    EXPECT_TRUE(a->items()[3].boolean());
    EXPECT_TRUE(a->items()[5].isNull());
    // The surrogate pair d83d de00 joins into the single character U+1F600, four bytes in UTF-8,
    // and 00e9 becomes the two bytes C3 A9.
    EXPECT_EQ(v.Find("s")->string(), "q\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_TRUE(v.Find("o")->isObject());
    EXPECT_TRUE(v.Find("e")->isArray());
    // Large integers keep every digit.
    ASSERT_TRUE(ParseJson("9007199254740993", v, error));
    // The value is 2^53 + 1, which a double cannot hold, so this passes only if the integer is
    // kept beside the double.
    EXPECT_TRUE(v.integer(n));
    EXPECT_EQ(n, 9007199254740993LL);
}

TEST(Json, WriterOutputReadsBackEqual) {
    JsonValue root = JsonValue::Object();
    root.Set("text", JsonValue::String(std::string("ctl\x01\x1f quote\" back\\ \xC3\xA9", 19)));
    root.Set("n", JsonValue::Integer(-42));
    root.Set("d", JsonValue::Number(0.1));
    JsonValue list = JsonValue::Array();
    list.Push(JsonValue::Bool(true));
    list.Push(JsonValue());
    list.Push(JsonValue::Object());
    root.Set("list", list);
    for (bool pretty : {true, false}) {
        const std::string text = WriteJson(root, pretty);
        JsonValue back;
        std::string error;
        ASSERT_TRUE(ParseJson(text, back, error)) << error << "\n" << text;
        EXPECT_EQ(back, root);
        // Pretty output must contain a line break and compact output none, or it would not fit on
        // one line of a JSON lines file.
        EXPECT_EQ(text.find('\n') == std::string::npos, !pretty);
    }
    // Member order does not make objects differ; values do.
    JsonValue a = JsonValue::Object(), b = JsonValue::Object();
    a.Set("x", JsonValue::Integer(1));
    a.Set("y", JsonValue::Integer(2));
    b.Set("y", JsonValue::Integer(2));
    b.Set("x", JsonValue::Integer(1));
    EXPECT_EQ(a, b);
    // Set replaces x, so both objects still have the same two names and differ in one value only.
    b.Set("x", JsonValue::Integer(3));
    EXPECT_FALSE(a == b);
    // Malformed UTF-8 is never written through.
    std::string out;
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xFF escape. The byte FF comes out as EF BF BD, which is U+FFFD.
    AppendJsonString(out, "a\xFF" "b");
    EXPECT_EQ(out, "\"a\xEF\xBF\xBD" "b\"");
}

TEST(Json, RefusesGarbageWithLineAndColumn) {
    // Columns count from 1. In 01 the number ends after the 0, so the fault is the 1 at column 2;
    // an out-of-range number is reported at its start instead. With 101 opening brackets and a
    // depth limit of 64, the 65th is refused.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "line 1, column 1: the document ends where a value should be"},
        {"{\"a\": 1,}", "line 1, column 9: expected a member name in quotes"},
        {"[1 2]", "line 1, column 4: expected ',' or ']' in an array"},
        {"{\"a\" 1}", "line 1, column 6: expected ':' after a member name"},
        {"{\"a\":1,\n \"a\":2}", "line 2, column 2: member \"a\" appears twice"},
        {"01", "line 1, column 2: unexpected text after the end of the value"},
        {"1.", "line 1, column 3: a number needs digits after its decimal point"},
        {"-", "line 1, column 2: a number needs digits"},
        {"1e999", "line 1, column 1: a number outside the range of a double"},
        {"\"abc", "line 1, column 5: a string is never closed"},
        {"\"a\x01\"", "line 1, column 3: a control character inside a string must be escaped"},
        {"\"\\x\"", "line 1, column 3: unknown escape in a string"},
        {"\"\\ud800\"", "line 1, column 8: a high surrogate without its low half"},
        {"\"\\udc00\"", "line 1, column 8: a lone low surrogate in a \\u escape"},
        {"\"\\u12g4\"", "line 1, column 6: a \\u escape needs four hex digits"},
        {"\"\xC0\x80\"", "line 1, column 2: malformed UTF-8 inside a string"},
        {"tru", "line 1, column 1: unknown word (expected a value)"},
        {"[1] x", "line 1, column 5: unexpected text after the end of the value"},
        {"{'a': 1}", "line 1, column 2: expected a member name in quotes"},
        {"[" + std::string(100, '['), "line 1, column 65: values nested too deeply"},
    };
    for (const Case& c : cases) {
        JsonValue v;
        std::string error;
        EXPECT_FALSE(ParseJson(c.text, v, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    JsonLimits small;
    small.maxItems = 3;
    JsonValue v;
    std::string error;
    // The array counts as a value itself: with 1 and 2 it uses up the three allowed, so the 3 at
    // column 6 is one too many.
    EXPECT_FALSE(ParseJson("[1,2,3]", v, error, small));
    EXPECT_EQ(error, "line 1, column 6: too many values in the document");
}

TEST(Json, NeverCrashesOnRandomOrMutatedInput) {
    const std::string seed = R"({"fields":[{"name":"A","type":"string","size":10,"offset":0}],"k":[1,2.5e3,"\u00e9",null]})";
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    // Mostly characters with a meaning in JSON, so that edits reach deep into the parser, plus
    // bytes that break UTF-8.
    const std::string alphabet = "{}[]\",:\\u0123456789eE+-.truefalsn \n\t\x80\xC3\xFF";
    for (int round = 0; round < 20000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // The position may be one past the end, which lets an insert append; erasing and
            // replacing check for it.
            const size_t at = rng() % (text.size() + 1);
            switch (rng() % 3) {
                case 0: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                case 1: if (at < text.size()) text.erase(at, 1); break;
                default: if (at < text.size()) text[at] = alphabet[rng() % alphabet.size()]; break;
            }
        }
        // Every fourth round drops the edited text for 0 to 63 arbitrary bytes, so the empty
        // document turns up as well.
        if (round % 4 == 0) {
            text.clear();
            const size_t n = rng() % 64;
            for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(rng() & 0xFF));
        }
        JsonValue v;
        std::string error;
        if (ParseJson(text, v, error)) {
            // Whatever is accepted writes out and reads back equal.
            JsonValue back;
            // Even rounds write pretty and odd rounds compact, so both layouts are read back.
            ASSERT_TRUE(ParseJson(WriteJson(v, round % 2 == 0), back, error)) << text;
            EXPECT_EQ(back, v);
        } else {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix that carries the position.
            EXPECT_EQ(error.rfind("line ", 0), 0u) << text;
        }
    }
}

}  // namespace
}  // namespace zvl::tool
