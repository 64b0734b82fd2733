// Pictures: compiling, display of text, numbers, dates and patterns, and
// parsing typed text back with what each picture refuses.
#include "tsrun_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Drives the picture calls with tables of input and expected output, comparing return codes, shown
// text and parsed values. Pic compiles a picture text into the TesPicture that the format and
// parse calls take, while ShowNumber and ShowText add the format step and return the result as a
// string. Pic only records a failed compile and still returns, so one bad picture does not stop
// the rest of a table. Date rows and the round-trip test rest on the same day count, in which day
// 4 is 1 January 1801.
TesPicture Pic(const char* text) {
    TesPicture p;
    EXPECT_EQ(Tes_PictureCompile(text, &p), 0) << text;
    return p;
}

// The reported full length must equal the length that landed in buf. That holds only while the
// shown text and its terminator fit in 80 bytes, so a wider picture needs a larger buffer here.
std::string ShowNumber(const char* picture, double v) {
    TesPicture p = Pic(picture);
    char buf[80];
    size_t full = 0;
    EXPECT_EQ(Tes_PictureFormatNumber(&p, v, buf, sizeof buf, &full), 0);
    EXPECT_EQ(full, std::strlen(buf));
    return buf;
}

std::string ShowText(const char* picture, const char* v) {
    TesPicture p = Pic(picture);
    char buf[80];
    EXPECT_EQ(Tes_PictureFormatText(&p, v, std::strlen(v), buf, sizeof buf, nullptr), 0);
    return buf;
}

TEST(Picture, CompileKnownAndUnknownPictures) {
    struct Case {
        const char* text;
        int32_t kind, width;
    } good[] = {
        {"@s50", TES_PIC_STRING, 50}, {"@S1", TES_PIC_STRING, 1}, {"@n10", TES_PIC_NUMBER, 10},
        {"@N-8.2B", TES_PIC_NUMBER, 8}, {"@n05", TES_PIC_NUMBER, 5}, {"@n10_", TES_PIC_NUMBER, 10},
        {"@d2", TES_PIC_DATE, 10}, {"@d1", TES_PIC_DATE, 8}, {"@D2B", TES_PIC_DATE, 10},
        {"(###)###-####", TES_PIC_PATTERN, 13}, {"P#-####-####-#P", TES_PIC_PATTERN, 13},
        {"@P###-##P", TES_PIC_PATTERN, 6},
    };
    // The width counts the characters shown, so the enclosing P marks are left out:
    // P#-####-####-#P has 15 characters and width 13. Decimals lie inside the width, which is why
    // @N-8.2B expects 8 and not 10.
    for (const Case& c : good) {
        TesPicture p = Pic(c.text);
        EXPECT_EQ(p.kind, c.kind) << c.text;
        EXPECT_EQ(p.width, c.width) << c.text;
    }
    // This string has to outlive the table below, which keeps only the pointer from c_str().
    const std::string tooLong(70, '#');
    const char* bad[] = {"", "@", "@s", "@s0", "@s4097", "@sx", "@n", "@n3.3", "@n10.x", "@n10Q", "@d",
                         "@d3", "@d2x", "@x5", "abc", "@P##", "PP", tooLong.c_str()};
    for (const char* b : bad) {
        TesPicture p;
        EXPECT_EQ(Tes_PictureCompile(b, &p), TES_PIC_BADPICTURE) << b;
    }
    EXPECT_EQ(Tes_PictureCompile(nullptr, nullptr), TES_PIC_BADPICTURE);
}

TEST(Picture, NumbersShowRightAlignedGroupedAndRounded) {
    // The rows sit on the edges of each width. In @n3 the value -99 just fits, while -100 needs
    // four characters and shows as ### instead of losing a digit. Halves round away from zero, so
    // -12.5 gives -13. Rounding comes before the sign and the blank-when-zero test: -0.4 shows 0
    // without a minus, and 0.4 under @n6B is blank. Day numbers outside 1 to 2994626 show as ten
    // blanks.
    struct Case {
        const char* picture;
        double value;
        const char* want;
    } cases[] = {
        {"@n10", 1234, "     1,234"}, {"@n10", 0, "         0"}, {"@n10", -1234567, "-1,234,567"},
        {"@n3", 999, "999"},           {"@n3", 1000, "###"},        {"@n3", -99, "-99"},
        {"@n3", -100, "###"},          {"@n8", 12.6, "      13"},  {"@n8", -12.5, "     -13"},
        {"@n10_", 1234567, "   1234567"}, {"@n-8.2", -3.14159, "   -3.14"}, {"@n8.2", 0.005, "    0.01"},
        {"@n05", 42, "00042"},         {"@n05", -42, "-0042"},      {"@n6B", 0, "      "},
        {"@n6B", 0.4, "      "},       {"@n6.1B", 0.04, "      "},  {"@n6", -0.4, "     0"},
        {"@n12.2", 1234567.891, "1,234,567.89"},
        // dates through a number call
        {"@d2", 4, "01/01/1801"}, {"@d2", 72687, "01/01/2000"}, {"@d2", 72746, "02/29/2000"},
        {"@d1", 82535, "12/18/26"}, {"@d2", 0, "          "}, {"@d2", -5, "          "},
        {"@d2", 2994626, "12/31/9999"}, {"@d2", 2994627, "          "},
        // a number through a text picture
        {"@s20", 1234, "1234                "}, {"@s3", 12.5, "12."},
    };
    for (const Case& c : cases) EXPECT_EQ(ShowNumber(c.picture, c.value), c.want) << c.picture << " " << c.value;
}

TEST(Picture, TypedNumbersAndDatesParseOrAreRefused) {
    // Typed input is stricter than display: 3.257 is refused under @n8.2, not rounded. An empty
    // entry succeeds with 0, which a date picture shows as blank. Two-digit years land in
    // different centuries: 26 gives day 82535 in 2026, and 50 gives day 54425 in 1950. The row
    // 2/29/1900 is refused because 1900 was no leap year.
    struct Case {
        const char* picture;
        const char* typed;
        int32_t code;
        double value;
    } cases[] = {
        {"@n10", "1234", 0, 1234}, {"@n10", " 1,234 ", 0, 1234}, {"@n10", "-5", 0, -5},
        {"@n10", "", 0, 0},        {"@n10", "+7", 0, 7},         {"@n8.2", "3.25", 0, 3.25},
        {"@n8.2", "3.257", TES_PIC_INVALID, 0}, {"@n10", "1.5", TES_PIC_INVALID, 0},
        {"@n10", "12a", TES_PIC_INVALID, 0},    {"@n10", "1 2", TES_PIC_INVALID, 0},
        {"@n10", "-", TES_PIC_INVALID, 0},      {"@n10", ".", TES_PIC_INVALID, 0},
        {"@n10", ",5", TES_PIC_INVALID, 0},     {"@n10", "5,", TES_PIC_INVALID, 0},
        {"@n3", "1000", TES_PIC_TOOLONG, 0},    {"@n3", "-99", 0, -99},
        {"@n10", "99999999999999999999", TES_PIC_TOOLONG, 0},
        {"@d2", "01/01/1801", 0, 4},  {"@d2", "1/1/2000", 0, 72687}, {"@d2", "02-29-2000", 0, 72746},
        {"@d2", "2/29/1900", TES_PIC_INVALID, 0}, {"@d2", "13/01/2000", TES_PIC_INVALID, 0},
        {"@d2", "12/18/26", 0, 82535}, {"@d2", "1/1/50", 0, 54425}, {"@d2", "", 0, 0},
        {"@d2", "1/1", TES_PIC_INVALID, 0}, {"@d2", "1/1/200", TES_PIC_INVALID, 0},
        {"@d2", "1/1-2000", TES_PIC_INVALID, 0}, {"@d2", "00/10/2000", TES_PIC_INVALID, 0},
        {"@d2", "1/1/0001", TES_PIC_INVALID, 0}, {"@d2", "x", TES_PIC_INVALID, 0},
        {"@s5", "12", 0, 12}, {"@s2", "123", TES_PIC_TOOLONG, 0},
    };
    for (const Case& c : cases) {
        TesPicture p = Pic(c.picture);
        // No row expects -12345, so the value reveals both a success that forgot to store its
        // result and a refusal that stored one.
        double v = -12345;
        EXPECT_EQ(Tes_PictureParseNumber(&p, c.typed, &v), c.code) << c.picture << " '" << c.typed << "'";
        if (c.code == 0) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.picture << " '" << c.typed << "'";
        } else {
            EXPECT_EQ(v, -12345) << "value untouched on error";
        }
    }
}

TEST(Picture, DayNumbersRoundTripOverTheWholeRange) {
    // The step of 997 samples 3004 days and ends at 2993992, so the last valid day is not reached
    // here; the 12/31/9999 row of the number test covers it.
    for (int32_t day = 1; day <= 2994626; day += 997) {
        int32_t y, m, d;
        ASSERT_EQ(Tes_DayToDate(day, &y, &m, &d), 0);
        ASSERT_EQ(Tes_DateToDay(y, m, d), day) << y << "-" << m << "-" << d;
    }
    int32_t y = 0, m = 0, d = 0;
    ASSERT_EQ(Tes_DayToDate(1, &y, &m, &d), 0);
    // Packing the parts into one integer checks all three at once: 1800 * 10000 + 12 * 100 + 29 is
    // 18001229.
    EXPECT_EQ(y * 10000 + m * 100 + d, 18001229);
    EXPECT_EQ(Tes_DayToDate(0, &y, &m, &d), TES_PIC_INVALID);
    EXPECT_EQ(Tes_DayToDate(2994627, &y, &m, &d), TES_PIC_INVALID);
    EXPECT_EQ(Tes_DateToDay(1800, 12, 28), 0);  // day 0 is no date
    EXPECT_EQ(Tes_DateToDay(2000, 2, 30), 0);
    EXPECT_EQ(Tes_DateToDay(2001, 2, 29), 0);
    // This is 1461 days, or four years with one leap day, after 29 February 2000, which is day
    // 72746.
    EXPECT_EQ(Tes_DateToDay(2004, 2, 29), 74207);
}

TEST(Picture, TextAndPatternsShowAndParse) {
    EXPECT_EQ(ShowText("@s5", "abcdefg"), "abcde");
    EXPECT_EQ(ShowText("@s5", "ab"), "ab   ");
    EXPECT_EQ(ShowText("(###)###-####", "(555)123-4567"), "(555)123-4567");
    // The ten bare digits are spread over the mask again and the trailing blanks are ignored.
    EXPECT_EQ(ShowText("(###)###-####", "5551234567   "), "(555)123-4567");
    EXPECT_EQ(ShowText("(###)###-####", "             "), "(   )   -    ");
    EXPECT_EQ(ShowText("P#-####-####-#P", "0-1234-5678-9"), "0-1234-5678-9");

    // An accepted pattern is stored with its punctuation at full width, so an empty entry becomes
    // 13 blanks. Digits decide the outcome: nine are invalid, eleven are too long, and dashes may
    // stand where the mask has parentheses, though dots may not. Plain text loses trailing blanks
    // but keeps leading ones. In refused rows the stored text is a filler that is not compared.
    struct Case {
        const char* picture;
        const char* typed;
        int32_t code;
        const char* stored;
    } cases[] = {
        {"@s5", "abc  ", 0, "abc"}, {"@s5", "abcde", 0, "abcde"}, {"@s5", "abcdef", TES_PIC_TOOLONG, ""},
        {"@s5", "  x", 0, "  x"},
        {"(###)###-####", "(555)123-4567", 0, "(555)123-4567"},
        {"(###)###-####", "5551234567", 0, "(555)123-4567"},
        {"(###)###-####", "555-123-4567", 0, "(555)123-4567"},
        {"(###)###-####", " (555) 123-4567 ", 0, "(555)123-4567"},
        {"(###)###-####", "", 0, "             "},
        {"(###)###-####", "()-", 0, "             "},  // an emptied masked entry
        {"(###)###-####", "(   )   -    ", 0, "             "},
        {"(###)###-####", "555123456", TES_PIC_INVALID, ""},
        {"(###)###-####", "55512345678", TES_PIC_TOOLONG, ""},
        {"(###)###-####", "(555)123-456x", TES_PIC_INVALID, ""},
        {"(###)###-####", "555.123.4567", TES_PIC_INVALID, ""},
        {"P#-####-####-#P", "0-1234-5678-9", 0, "0-1234-5678-9"},
        {"P#-####-####-#P", "0123456789", 0, "0-1234-5678-9"},
        {"P#-####-####-#P", "0-1234-5678-X", TES_PIC_INVALID, ""},
    };
    for (const Case& c : cases) {
        TesPicture p = Pic(c.picture);
        char buf[40] = "";
        EXPECT_EQ(Tes_PictureParseText(&p, c.typed, buf, sizeof buf, nullptr), c.code)
            << c.picture << " '" << c.typed << "'";
        if (c.code == 0) {
            EXPECT_STREQ(buf, c.stored) << c.picture << " '" << c.typed << "'";
        }
    }
}

TEST(Picture, WrongKindsAndSmallBuffers) {
    TesPicture n = Pic("@n10"), s = Pic("@s20"), d = Pic("@d2"), pat = Pic("(###)###-####");
    char buf[4];
    // The fill makes buf[3] a guard byte: the call below that is told the buffer has 3 bytes must
    // leave its Z in place.
    std::memset(buf, 'Z', sizeof buf);
    size_t full = 0;
    EXPECT_EQ(Tes_PictureFormatText(&n, "1", 1, buf, sizeof buf, nullptr), TES_PIC_WRONGKIND);
    EXPECT_EQ(Tes_PictureFormatText(&d, "1", 1, buf, sizeof buf, nullptr), TES_PIC_WRONGKIND);
    EXPECT_EQ(Tes_PictureParseText(&n, "1", buf, sizeof buf, nullptr), TES_PIC_WRONGKIND);
    double v;
    EXPECT_EQ(Tes_PictureParseNumber(&pat, "1", &v), TES_PIC_WRONGKIND);
    EXPECT_EQ(Tes_PictureFormatNumber(&pat, 1, buf, sizeof buf, nullptr), TES_PIC_WRONGKIND);
    // Truncation is no error. Two characters and the terminator fit, and full reports the padded
    // width of the picture, 20, not the 8 characters passed in.
    EXPECT_EQ(Tes_PictureFormatText(&s, "abcdefgh", 8, buf, 3, &full), 0);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(buf[3], 'Z');
    EXPECT_EQ(full, 20u);
    EXPECT_EQ(Tes_PictureFormatText(&s, nullptr, 5, buf, sizeof buf, nullptr), 0);  // NULL value: blank
    EXPECT_STREQ(buf, "   ");
}

}  // namespace
