// Windows-1252 text to and from the widgets' Unicode.
#include "window_text.h"

#include <gtest/gtest.h>

namespace tsrun {
namespace {

// Checks each sample in both directions, covering plain ASCII, accented letters and the 0x80-0x9F
// range, where 0x80 becomes U+20AC. Then come the edge cases: an unmappable character, null input
// and an explicit length.
TEST(WindowText, Windows1252RoundTrip) {
    struct {
        const char* ansi;
        const char16_t* unicode;
    } cases[] = {
        {"Advent", u"Advent"},
        {"P\xE2ques \x97 No\xEBl", u"P\u00E2ques \u2014 No\u00EBl"},
        {"\x80 5, \x93quoted\x94", u"\u20AC 5, \u201Cquoted\u201D"},
        {"\x8A\x9F", u"\u0160\u0178"},
    };
    for (const auto& c : cases) {
        QString u = QString::fromUtf16(c.unicode);
        EXPECT_EQ(fromAnsi(c.ansi), u) << c.ansi;
        EXPECT_EQ(toAnsi(u), QByteArray(c.ansi)) << c.ansi;
    }
    EXPECT_EQ(toAnsi(QString::fromUtf16(u"\u4E2D x")), QByteArray("? x")) << "outside the set";
    EXPECT_EQ(fromAnsi(nullptr), QString());
    // The given length wins over the terminator, so 'c' is left out.
    EXPECT_EQ(fromAnsi("abc", 2), QString("ab"));
}

}  // namespace
}  // namespace tsrun
