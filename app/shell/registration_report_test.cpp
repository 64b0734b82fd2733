// The registration form's page: the tester details where the form places
// them, the program's header and the maker's addresses in the footer.
#include "shell/registration_report.h"

#include "shell/about_contact.h"
#include "common/process_state.h"

#include "report_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace sarnovax {
namespace {

// Fills the whole width with spaces before copying, so a short text ends in blanks and gets no
// terminating zero. Longer text is cut at the width: "OH" in a field five wide would become "OH"
// and three spaces.
void put(char* field, size_t width, const char* text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text, std::min(width, std::strlen(text)));
}

// Where each text stands on a page: (x, y) -> text.
using Texts = std::map<std::pair<int32_t, int32_t>, std::string>;
// Empty texts are left out, and when two texts share a position the later one in the page's list
// replaces the earlier.
Texts where(const tsrun::report::Page& page) {
    Texts out;
    for (const auto& t : page.texts)
        if (!t.text.empty()) out[{t.x, t.y}] = t.text;
    return out;
}
// Indexing adds an empty string for a position that is not there, so a missing text shows up as a
// failed comparison and not as an exception. This is also why the map is taken by non-const
// reference.
std::string at(Texts& texts, int32_t x, int32_t y) { return texts[{x, y}]; }

TEST(RegistrationReport, TheTesterDetailsStandInPlaceUnderTheHeaderAndAboveTheFooter) {
    // Tester is a global, so it is blanked as a whole first; fields this test does not fill then
    // hold spaces and nothing left over from earlier use.
    std::memset(&Tester, ' ', sizeof Tester);
    put(Tester.name, sizeof Tester.name, "Martha Quinn");
    put(Tester.address, sizeof Tester.address, "14 Elm Road");
    put(Tester.aptSuite, sizeof Tester.aptSuite, "Apt 2B");
    put(Tester.city, sizeof Tester.city, "Dayton");
    put(Tester.state, sizeof Tester.state, "OH");
    put(Tester.zipCode, sizeof Tester.zipCode, "45402");
    put(Tester.phone, sizeof Tester.phone, "(937)555-0110");
    put(Tester.fax, sizeof Tester.fax, "(937)555-0111");
    put(Tester.email, sizeof Tester.email, "mquinn@example.org");

    const TesReportDecl& decl = RegistrationReportDecl();
    // Asserted, not just expected, because the layout below is built from this declaration.
    ASSERT_TRUE(tsrun::report::ValidDeclaration(decl));
    EXPECT_STREQ(decl.name, "PRINTREGISTRATIONFORM$REPORT");
    tsrun::report::PageLayout layout(decl);
    ASSERT_TRUE(layout.printDetail(kRegistrationDetailBand));
    // The page is ended before the finished pages are read, and the single detail band must give
    // exactly one of them. The size is asserted since pages[0] is indexed from here on.
    layout.endPage();
    const auto& pages = layout.finishedPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].details, 1);

    // The detail area starts at (1000, 2000); band positions add to it.
    auto p1 = where(pages[0]);
    // "Name:" at (1490, 2104), for example, lies 490 across and 104 down inside the band. Only the
    // listed positions are compared, so extra text elsewhere would not fail the test.
    const std::map<std::pair<int32_t, int32_t>, std::string> firstBand = {
        {{1490, 2104}, "Name:"},          {{2146, 2104}, "Martha Quinn"},
        {{1260, 2521}, "Address:"},       {{2146, 2521}, "14 Elm Road"},
        {{2146, 2833}, "Apt 2B"},         {{2146, 3146}, "Dayton"},
        {{5688, 3146}, "OH"},             {{5688, 3458}, "45402"},
        {{1521, 3771}, "Email:"},         {{2146, 3771}, "mquinn@example.org"},
        {{1000, 4396}, "Phone Number:"},  {{2458, 4396}, "(937)555-0110"},
        {{4333, 4396}, "Fax Number:"},    {{5583, 4396}, "(937)555-0111"},
    };
    for (const auto& [pos, text] : firstBand)
        EXPECT_EQ(at(p1, pos.first, pos.second), text) << pos.first << "," << pos.second;
    // Header and footer positions are the same on each page, whatever the detail area holds.
    for (const auto& page : pages) {
        auto p = where(page);
        EXPECT_EQ(at(p, 1000, 1000), "Sarnovax");
        EXPECT_EQ(at(p, 1000, 1625), "Beta 1.3");
        EXPECT_EQ(at(p, 1417, 9104), "Fax to:");
        EXPECT_EQ(at(p, 1938, 9104), contact::kMakerFax);
        EXPECT_EQ(at(p, 4125, 9104), "Mail to:");
        EXPECT_EQ(at(p, 4750, 9104), contact::kMakerName);
        EXPECT_EQ(at(p, 4750, 9313), contact::kMakerStreet);
        EXPECT_EQ(at(p, 4750, 9500), contact::kMakerCityState);
        EXPECT_EQ(at(p, 5771, 9510), contact::kMakerZip);
        EXPECT_EQ(at(p, 1260, 9521), "E-Mail to:");
        EXPECT_EQ(at(p, 1938, 9521), contact::kMakerEmail);
    }
    // Relies on the title being the first text placed on the page.
    const auto& title = pages[0].texts.front();
    EXPECT_EQ(title.font.face, "Book Antiqua");
    EXPECT_EQ(title.font.points, 36);
    EXPECT_EQ(title.font.style, uint32_t{TES_FONT_BOLD | TES_FONT_ITALIC | TES_FONT_UNDERLINE});
    EXPECT_EQ(title.align, TES_ALIGN_CENTER);
    EXPECT_EQ(title.width, 6146);
    // The range picks out the detail area: the header texts stand at 1000 and 1625, the footer
    // starts at 9104.
    for (const auto& t : pages[0].texts)
        if (t.y >= 2000 && t.y < 9000) {
            EXPECT_EQ(t.font.points, 14) << t.text;
        }
}

}  // namespace
}  // namespace sarnovax
