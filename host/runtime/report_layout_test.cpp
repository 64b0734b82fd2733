// The report's page logic without painting: details stacked in the detail
// area, page breaks, header and footer on every page, values taken when a
// band prints.
#include "report_layout.h"
#include "report_test_support.h"
#include "tsrun_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tsrun::report {
namespace {

using test::Fixture;

// Runs PageLayout over the shared Fixture declaration and checks the pages it yields. textsOf
// reduces a page to its strings in the order they were placed, so one list comparison covers
// header, details and footer as well as their sequence. Each test keeps its Fixture alive beside
// the layout, which refers to the declaration and reads the item variables while printing. The
// last page can be inspected only after endPage.
std::vector<std::string> textsOf(const Page& p) {
    std::vector<std::string> out;
    for (const PlacedText& t : p.texts) out.push_back(t.text);
    return out;
}

TEST(ReportLayout, DetailsStackInTheAreaAndBreakToANewPageWithHeaderAndFooterOnEach) {
    Fixture f;
    ASSERT_TRUE(ValidDeclaration(f.decl));
    PageLayout layout(f.decl);
    EXPECT_EQ(layout.pageWidth(), 8500);  // US Letter by default
    EXPECT_EQ(layout.pageHeight(), 11000);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(layout.printDetail(2));
    EXPECT_TRUE(layout.finishedPages().empty()) << "two details fit in 1000 units";
    EXPECT_EQ(layout.nextDetailY(), 2800);
    // After two bands of 400 the next would end at 2800 + 400 = 3200, past the area's end at 3000.
    ASSERT_TRUE(layout.printDetail(2));
    ASSERT_EQ(layout.finishedPages().size(), 1u) << "the third detail starts page 2";
    ASSERT_TRUE(layout.endPage());
    EXPECT_FALSE(layout.endPage()) << "no page is started any more";

    const auto& pages = layout.finishedPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].details, 2);
    EXPECT_EQ(pages[1].details, 1);
    EXPECT_EQ(textsOf(pages[0]), (std::vector<std::string>{"Title", "Label:", "first", "Label:", "first", "Footer"}));
    EXPECT_EQ(textsOf(pages[1]), (std::vector<std::string>{"Title", "Label:", "first", "Footer"}));

    // Positions: header and footer at their placement, details from the
    // area's top, one band height apart.
    const auto& t = pages[0].texts;
    EXPECT_EQ(t[0].x, 100);
    EXPECT_EQ(t[0].y, 200);
    EXPECT_EQ(t[0].align, TES_ALIGN_CENTER);
    // Item offsets add to the band's origin: 1000 + 10 across and 2000 + 20 down. The second
    // detail's label, t[3], lies one band lower, at 2000 + 400 + 20 = 2420.
    EXPECT_EQ(t[1].x, 1010);
    EXPECT_EQ(t[1].y, 2020);
    EXPECT_EQ(t[3].y, 2420);
    EXPECT_EQ(t[4].x, 1300);
    EXPECT_EQ(t[5].y, 9000);
    EXPECT_EQ(pages[1].texts[1].y, 2020) << "page 2 starts again at the top of the area";
    // Fonts: the report's default unless the item names its own.
    EXPECT_EQ(t[1].font.face, "Times New Roman");
    EXPECT_EQ(t[1].font.points, 10);
    EXPECT_EQ(t[2].font.face, "Arial");
    EXPECT_EQ(t[2].font.points, 14);
}

TEST(ReportLayout, ValuesAreTakenWhenTheirBandPrints) {
    Fixture f;
    PageLayout layout(f.decl);
    layout.printDetail(2);
    std::memcpy(f.value, "second    ", 10);
    layout.printDetail(2);
    // No band printed after this reads the variable, as the footer has fixed text, so "late" must
    // not appear on the page.
    std::memcpy(f.value, "late      ", 10);
    layout.endPage();
    EXPECT_EQ(textsOf(layout.finishedPages()[0]),
              (std::vector<std::string>{"Title", "Label:", "first", "Label:", "second", "Footer"}));
}

TEST(ReportLayout, ABandTallerThanTheAreaPrintsAloneOnItsPage) {
    Fixture f;
    PageLayout layout(f.decl);
    // Band 4 is 1500 high in an area of 1000. The first one prints because its page has no detail
    // yet; each later band finds the area used up and opens another page.
    ASSERT_TRUE(layout.printDetail(4));
    ASSERT_TRUE(layout.printDetail(4));
    ASSERT_TRUE(layout.printDetail(2));
    layout.endPage();
    ASSERT_EQ(layout.finishedPages().size(), 3u);
    for (const Page& p : layout.finishedPages()) EXPECT_EQ(p.details, 1);
}

TEST(ReportLayout, OnlyDetailBandsPrintAndBadDeclarationsAreRefused) {
    Fixture f;
    PageLayout layout(f.decl);
    EXPECT_FALSE(layout.printDetail(1)) << "the header is no detail band";
    EXPECT_FALSE(layout.printDetail(0));
    EXPECT_FALSE(layout.printDetail(5));
    // A refused band must not open a page as a side effect.
    EXPECT_FALSE(layout.pageStarted());

    for (const test::SpoiledDeclaration& c : test::kSpoiledDeclarations) {
        // Each case spoils a fresh fixture, so a refusal can come only from that one change.
        Fixture g;
        c.spoil(g.decl);
        EXPECT_FALSE(ValidDeclaration(g.decl)) << c.what;
    }
    Fixture h;
    h.bands[1].kind = 9;
    EXPECT_FALSE(ValidDeclaration(h.decl)) << "unknown band kind";
}

TEST(ReportLayout, PicturesFormatValuesAndBlankValuesPrintNothing) {
    char phone[14];
    TesReportItem item{};
    item.variable = phone;
    item.variableLength = sizeof phone;
    item.picture = "@P(###)###-####P";
    // The number has 13 characters and the variable 14, so the copy ends in a blank and carries no
    // terminator.
    std::memcpy(phone, "(503)555-0199 ", 14);
    EXPECT_EQ(ItemText(item), "(503)555-0199");
    std::memset(phone, ' ', sizeof phone);
    EXPECT_EQ(ItemText(item), "") << "a blank pattern value is no bare pattern";
    item.picture = nullptr;
    // Thirteen bytes are copied; the fourteenth is still blank from the memset above. Only the
    // blanks at the end go, and the double one inside stays.
    std::memcpy(phone, "text  with   ", 13);
    EXPECT_EQ(ItemText(item), "text  with");
}

}  // namespace
}  // namespace tsrun::report
