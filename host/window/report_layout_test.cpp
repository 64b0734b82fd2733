// The report's page logic without painting: details stacked in the detail
// area, page breaks, header and footer on every page, values taken when a
// band prints, and the C interface's page list (no GUI application here, so
// pages are laid out and named but not rendered).
#include "report_layout.h"
#include "tsrun_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tsrun::report {
namespace {

// A declaration whose pointers lead into the fixture's own arrays: decl to bands, bands to items,
// and one item to value. A copied fixture would still point into the original, so each test builds
// its own. Changing an array member after construction changes what the declaration describes.
struct Fixture {
    char value[10];
    TesReportItem headerItems[1]{};
    TesReportItem detailItems[2]{};
    TesReportItem footerItems[1]{};
    TesReportBand bands[4]{};
    TesReportDecl decl{};

    // Detail area 1000 high at y 2000; detail band 400 high (two fit, the
    // third breaks); band 4 is a detail taller than the whole area.
    Fixture() {
        // Ten characters fill the array and leave no terminating null; the item gives the length
        // instead. The padding blanks do not print, so the tests expect "first".
        std::memcpy(value, "first     ", 10);
        headerItems[0].text = "Title";
        headerItems[0].width = 500;
        headerItems[0].height = 100;
        headerItems[0].align = TES_ALIGN_CENTER;
        detailItems[0].x = 10;
        detailItems[0].y = 20;
        detailItems[0].text = "Label:";
        detailItems[1].x = 300;
        detailItems[1].y = 20;
        detailItems[1].variable = value;
        detailItems[1].variableLength = sizeof value;
        detailItems[1].fontFace = "Arial";
        detailItems[1].fontPoints = 14;
        footerItems[0].text = "Footer";
        bands[0] = {TES_BAND_HEADER, 100, 200, 500, 100, headerItems, 1};
        // The details leave their own placement at 0, because the detail area decides where they
        // go.
        bands[1] = {TES_BAND_DETAIL, 0, 0, 0, 400, detailItems, 2};
        bands[2] = {TES_BAND_FOOTER, 100, 9000, 500, 100, footerItems, 1};
        // This band shares detailItems but counts only one item, so it prints the label without
        // the value.
        bands[3] = {TES_BAND_DETAIL, 0, 0, 0, 1500, detailItems, 1};
        decl.name = "TEST$REPORT";
        decl.unitsPerInch = 1000;
        decl.detailX = 1000;
        decl.detailY = 2000;
        decl.detailWidth = 6000;
        decl.detailHeight = 1000;
        decl.fontFace = "Times New Roman";
        decl.fontPoints = 10;
        decl.bands = bands;
        decl.bandCount = 4;
    }
};

// Keeps the order in which the layout placed the texts, so comparing the lists also checks that
// the header comes first and the footer last.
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
    // Two bands of 400 below the area's top at 2000 give 2800. A third would end at 3200, past the
    // area's end at 3000, so it has to break.
    EXPECT_EQ(layout.nextDetailY(), 2800);
    ASSERT_TRUE(layout.printDetail(2));
    ASSERT_EQ(layout.finishedPages().size(), 1u) << "the third detail starts page 2";
    ASSERT_TRUE(layout.endPage());
    // The layout reports false when no page is open, whereas Tes_ENDPAGE answers 0 in the same
    // situation.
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
    // An item's position adds to the area's origin: 1000 + 10 across and 2000 + 20 down. The
    // second detail lies one band height lower, 2000 + 400 + 20 = 2420, and its value starts at
    // 1000 + 300 = 1300.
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

// Changes the variable between prints. Each detail must keep the text it had at its own
// printDetail call, so a program can reuse one buffer for all its records.
TEST(ReportLayout, ValuesAreTakenWhenTheirBandPrints) {
    Fixture f;
    PageLayout layout(f.decl);
    layout.printDetail(2);
    std::memcpy(f.value, "second    ", 10);
    layout.printDetail(2);
    // This value is written after the last detail but before the page ends. It must not show up,
    // which proves that ending a page does not read the detail variables again.
    std::memcpy(f.value, "late      ", 10);
    layout.endPage();
    EXPECT_EQ(textsOf(layout.finishedPages()[0]),
              (std::vector<std::string>{"Title", "Label:", "first", "Label:", "second", "Footer"}));
}

// A band of 1500 units can never fit in an area of 1000. It is still printed on an empty page
// instead of being refused, and whatever follows, even the smaller band 2, has to start a new
// page.
TEST(ReportLayout, ABandTallerThanTheAreaPrintsAloneOnItsPage) {
    Fixture f;
    PageLayout layout(f.decl);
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
    // Band numbers start at 1: number 1 is the header, 0 lies before the first band and 5 after
    // the last of four. None of these refused calls may start a page, as the pageStarted check
    // confirms.
    EXPECT_FALSE(layout.printDetail(1)) << "the header is no detail band";
    EXPECT_FALSE(layout.printDetail(0));
    EXPECT_FALSE(layout.printDetail(5));
    EXPECT_FALSE(layout.pageStarted());

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(TesReportDecl&);
    };
    // Each case breaks one rule. The second, for example, starts at 2000 and is 20000 high, so it
    // ends at 22000, far below the default page height of 11000.
    const Case cases[] = {
        {"no units", [](TesReportDecl& d) { d.unitsPerInch = 0; }},
        {"area below the page", [](TesReportDecl& d) { d.detailHeight = 20000; }},
        {"empty area", [](TesReportDecl& d) { d.detailWidth = 0; }},
        {"bands counted but missing", [](TesReportDecl& d) { d.bands = nullptr; }},
    };
    for (const Case& c : cases) {
        Fixture g;
        c.spoil(g.decl);
        EXPECT_FALSE(ValidDeclaration(g.decl)) << c.what;
        // The C interface must refuse the same declarations as ValidDeclaration, with a null
        // report as the answer.
        EXPECT_EQ(Tes_OPENreport(&g.decl), nullptr) << c.what;
    }
    Fixture h;
    // The declaration points at this array, so changing the member is enough to spoil it.
    h.bands[1].kind = 9;
    EXPECT_FALSE(ValidDeclaration(h.decl)) << "unknown band kind";
}

TEST(ReportLayout, PicturesFormatValuesAndBlankValuesPrintNothing) {
    char phone[14];
    TesReportItem item{};
    item.variable = phone;
    item.variableLength = sizeof phone;
    item.picture = "@P(###)###-####P";
    // Thirteen characters and one blank fill the array exactly. The value already carries its
    // punctuation, which must appear once in the result, and the trailing blank must go.
    std::memcpy(phone, "(503)555-0199 ", 14);
    EXPECT_EQ(ItemText(item), "(503)555-0199");
    std::memset(phone, ' ', sizeof phone);
    EXPECT_EQ(ItemText(item), "") << "a blank pattern value is no bare pattern";
    item.picture = nullptr;
    // Only 13 bytes are copied; the last one keeps the blank from the memset above. Without a
    // picture the trailing blanks are cut, but the two blanks between the words stay.
    std::memcpy(phone, "text  with   ", 13);
    EXPECT_EQ(ItemText(item), "text  with");
}

TEST(ReportApi, PagesAreNamedInOrderAndDroppedWithTheReport) {
    Fixture f;
    TesReport* r = Tes_OPENreport(&f.decl);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Tes_PRINTdetail(r, 1), TES_RPT_BADARG);
    // Details one and two fill page 1, three and four page 2, and the fifth opens page 3. A page
    // is finished by the detail that no longer fits or by Tes_ENDPAGE, hence 2 pages here and 3
    // after the call.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Tes_PRINTdetail(r, 2), 0);
    EXPECT_EQ(Tes_REPORTpages(r), 2) << "the third page is not finished yet";
    EXPECT_EQ(Tes_ENDPAGE(r), 0);
    EXPECT_EQ(Tes_ENDPAGE(r), 0) << "ending no page changes nothing";
    ASSERT_EQ(Tes_REPORTpages(r), 3);
    std::vector<std::string> names;
    for (int p = 1; p <= 3; ++p) {
        char name[81];
        int32_t n = Tes_REPORTpageName(r, p, name, sizeof name);
        ASSERT_GT(n, 0);
        EXPECT_LE(n, 80);
        names.emplace_back(name);
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    // Room for three characters and the terminating null: the name is cut, yet its full length is
    // returned. Asking for page 4 of 3 returns 0 and leaves an empty string.
    char small[4];
    EXPECT_EQ(Tes_REPORTpageName(r, 1, small, sizeof small), static_cast<int32_t>(names[0].size()));
    EXPECT_EQ(std::string(small), names[0].substr(0, 3));
    EXPECT_EQ(Tes_REPORTpageName(r, 4, small, sizeof small), 0);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(Tes_REPORTtoPDF(r, ""), TES_RPT_BADARG);

    // Opened while the first report still exists, from the same declaration, so the names cannot
    // be told apart by the declaration's name alone.
    TesReport* other = Tes_OPENreport(&f.decl);
    Tes_PRINTdetail(other, 2);
    Tes_ENDPAGE(other);
    char otherName[81];
    Tes_REPORTpageName(other, 1, otherName, sizeof otherName);
    EXPECT_NE(names[0], otherName) << "two reports of one declaration do not share page names";
    EXPECT_EQ(Tes_REPORTprint(nullptr), TES_RPT_BADARG);
    Tes_CLOSEreport(other);
    Tes_CLOSEreport(r);
    Tes_CLOSEreport(nullptr);
}

// Opening a report starts no page, so both ways of output answer TES_RPT_NOPAGE, not a bad
// argument.
TEST(ReportApi, AReportWithoutPagesHasNothingToPrint) {
    Fixture f;
    TesReport* r = Tes_OPENreport(&f.decl);
    EXPECT_EQ(Tes_REPORTpages(r), 0);
    EXPECT_EQ(Tes_REPORTprint(r), TES_RPT_NOPAGE);
    EXPECT_EQ(Tes_REPORTtoPDF(r, "/tmp/never.pdf"), TES_RPT_NOPAGE);
    Tes_CLOSEreport(r);
}

}  // namespace
}  // namespace tsrun::report
