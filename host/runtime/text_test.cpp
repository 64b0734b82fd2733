// Character sets, case folding and collation of stored text.
#include "tsrun_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

std::string Lower(const std::string& text) {
    std::string s = text;
    Tes_isflower(s.data(), static_cast<uint32_t>(s.size()));
    return s;
}
std::string Weights(const std::string& text) {
    std::string s = text;
    Tes_isfconvert(s.data(), static_cast<uint32_t>(s.size()));
    return s;
}
std::string OemWeights(const std::string& text) {
    std::string s = text;
    Tes_isfoemconvert(s.data(), static_cast<uint32_t>(s.size()));
    return s;
}
std::string ToOem(const std::string& s) {
    std::string d(s.size(), '\0');
    Tes_CharToOemBuff(s.data(), d.data(), static_cast<uint32_t>(s.size()));
    return d;
}
std::string ToAnsi(const std::string& s) {
    std::string d(s.size(), '\0');
    Tes_OemToCharBuff(s.data(), d.data(), static_cast<uint32_t>(s.size()));
    return d;
}

TEST(TextConversion, CharactersOfBothSets) {
    struct Case { unsigned char ansi, oem; } cases[] = {
        {0xE9, 0x82},  // é
        {0xC9, 0x90},  // É
        {0xFC, 0x81},  // ü
        {0xC7, 0x80},  // Ç
        {0xF1, 0xA4},  // ñ
        {0xDF, 0xE1},  // ß
        {0xA3, 0x9C},  // £
        {0xB5, 0xE6},  // µ
        {0xA0, 0xFF},  // no-break space
        {0x83, 0x9F},  // ƒ
        {'A', 'A'}, {'z', 'z'}, {' ', ' '}, {0x00, 0x00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<unsigned char>(ToOem(std::string(1, char(c.ansi)))[0]), c.oem) << int(c.ansi);
        EXPECT_EQ(static_cast<unsigned char>(ToAnsi(std::string(1, char(c.oem)))[0]), c.ansi) << int(c.oem);
    }
}

TEST(TextConversion, CharactersWithoutAnEquivalentGetTheirPlainForm) {
    struct Case { const char* from; const char* to; bool toOem; } cases[] = {
        {"\xC3\xD5\xC8", "AOE", true},       // Ã Õ È: base letters, case kept
        {"\xE3\xF5\xFD", "aoy", true},       // ã õ ý
        {"\x8A\x9A\x8E", "SsZ", true},       // Š š Ž
        {"\x93x\x94", "\"x\"", true},         // “x”
        {"\x91\x92\x96\x97\x85", "''--.", true},  // ‘ ’ – — …
        {"\x80\xA7", "??", true},            // € §: no plain form
        {"\xC4\xCD\xB3\xDA", "-=|+", false},  // box drawing
        {"\xE0\xB0", "??", false},           // α, shade
    };
    for (const Case& c : cases) EXPECT_EQ(c.toOem ? ToOem(c.from) : ToAnsi(c.from), c.to) << c.from;
}

TEST(TextConversion, RoundTripsKeepEveryCharacterBothSetsShare) {
    int shared = 0;
    for (int b = 0; b < 256; ++b) {
        std::string a(1, char(b));
        if (ToAnsi(ToOem(a)) == a) ++shared;
    }
    EXPECT_EQ(shared, 128 + 54);  // ASCII plus the characters both sets have
    // Conversion in place works too.
    std::string s = "Caf\xE9 \xFC";
    Tes_CharToOemBuff(s.data(), s.data(), static_cast<uint32_t>(s.size()));
    EXPECT_EQ(s, "Caf\x82 \x81");
}

// The conversion tables agree with the system's own code page tables.
TEST(TextConversion, AgreesWithIconvOnSharedCharacters) {
    iconv_t cd = iconv_open("CP437", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437/CP1252 conversion installed";
    int compared = 0;
    for (int b = 0x80; b < 256; ++b) {
        char in = char(b), out = 0;
        char* ip = &in;
        char* op = &out;
        size_t il = 1, ol = 1;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) continue;  // no equivalent
        EXPECT_EQ(ToOem(std::string(1, in)), std::string(1, out)) << "ANSI byte " << b;
        ++compared;
    }
    iconv_close(cd);
    EXPECT_EQ(compared, 54);
}

TEST(TextCase, FoldingAndUpperCase) {
    EXPECT_EQ(Lower("ABC xyz 123 \xC9\xC0\xD6\xDE\x8A\x8C\x8E\x9F"), "abc xyz 123 \xE9\xE0\xF6\xFE\x9A\x9C\x9E\xFF");
    EXPECT_EQ(Lower("\xD7\xDF\xB5"), "\xD7\xDF\xB5");  // × ß µ have no other case
    struct Case { int in, out; } upper[] = {
        {'a', 'A'}, {'Z', 'Z'}, {'1', '1'}, {0xE9, 0xC9}, {0xFF, 0x9F}, {0x9A, 0x8A},
        {0xDF, 0xDF}, {0xF7, 0xF7}, {0xB5, 0xB5}, {-1, -1}, {300, 300},
    };
    for (const Case& c : upper) EXPECT_EQ(Tes_isftoupper(c.in), c.out) << c.in;
    char text[] = "Sermon \xE9t\xE9 d\xFC";
    EXPECT_STREQ(drv_Strup(text), "SERMON \xC9T\xC9 D\xDC");
    EXPECT_EQ(drv_Strup(nullptr), nullptr);
}

TEST(TextCollation, WeightsAreAPermutationOfTheAnsiSet) {
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[b] = char(b);
    std::string w = Weights(all);
    std::vector<int> seen(256, 0);
    for (unsigned char c : w) ++seen[c];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
}

TEST(TextCollation, OrderOfWords) {
    // Each list is in collation order (strings compare as unsigned bytes).
    const std::vector<std::vector<std::string>> orders = {
        {"", "\x01", " ", "\xA0", "!", "\xD7", "1", "9", "A", "a", "\xC0", "\xE0", "\xC1", "B", "b"},
        {"Abel", "Abraham", "Abr\xE9g\xE9", "Acts"},  // é between e and f
        {"cote", "cot\xE9", "cotf"},
        {"zeal", "\xDE" "orn"},                       // thorn after z
        {"Nahum", "Na\xEFve", "Nb"},
        {"ss", "s\xDF", "st"},
        {"10", "9A", "A10"},                          // digits before letters
        {"Oz", "\x8Cuvre", "P"},                      // Œ with the O's
    };
    for (const auto& words : orders)
        for (size_t i = 1; i < words.size(); ++i)
            EXPECT_LT(Weights(words[i - 1]), Weights(words[i])) << words[i - 1] << " / " << words[i];
    // Case-insensitive keys: fold first, so case variants become equal.
    EXPECT_EQ(Weights(Lower("Psalm \xC9T\xC9")), Weights(Lower("psalm \xE9t\xE9")));
    EXPECT_NE(Weights("Psalm"), Weights("psalm"));
}

TEST(TextCollation, OemKeysWeighTheOemFormOfTheText) {
    // Characters code page 437 has keep their order.
    const std::vector<std::string> order = {" ", "!", "1", "A", "a", "\xC4", "\xE4", "\xE9", "f", "s\xDF", "st",
                                            "\xDC", "\xFC", "y", "\xFF", "z"};
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(OemWeights(order[i - 1]), OemWeights(order[i])) << order[i - 1] << " / " << order[i];
    // A character 437 lacks weighs as its stand-in there: Ã as A.
    EXPECT_EQ(OemWeights("\xC3"), OemWeights("A"));
    EXPECT_NE(Weights("\xC3"), Weights("A"));
    // The two sets number their characters differently, so their weights
    // differ even where the order agrees.
    EXPECT_NE(OemWeights("Caf\xE9"), Weights("Caf\xE9"));
}

// The weights are stored in every key: a change of the tables is a change
// of the file format. These fingerprints catch one.
uint32_t Fingerprint(std::string (*weigh)(const std::string&)) {
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[b] = char(b);
    std::string w = weigh(all);
    uint32_t h = 2166136261u;
    for (unsigned char c : w) h = (h ^ c) * 16777619u;
    return h;
}

TEST(TextCollation, TablesAreFixed) {
    EXPECT_EQ(Fingerprint(Weights), 576846399u);
    EXPECT_EQ(Fingerprint(OemWeights), 2462758215u);
    EXPECT_EQ(Fingerprint(Lower), 2354648053u);
    EXPECT_EQ(Fingerprint(ToOem), 3700603379u);
    EXPECT_EQ(Fingerprint(ToAnsi), 3850822760u);
}

}  // namespace
