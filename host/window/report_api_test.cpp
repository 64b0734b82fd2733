// The report calls of the C interface over the page model: page names in
// order and per report, declarations refused at open, nothing to print
// without pages (no GUI application here, so pages are laid out and named
// but not rendered).
#include "report_test_support.h"
#include "tsrun_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsrun::report {
namespace {

using test::Fixture;

// Five details, printed two to a page, give two finished pages and a third that counts only after
// Tes_ENDPAGE. A second report then checks that page names are unique across reports.
TEST(ReportApi, PagesAreNamedInOrderAndDroppedWithTheReport) {
    Fixture f;
    TesReport* r = Tes_OPENreport(&f.decl);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Tes_PRINTdetail(r, 1), TES_RPT_BADARG);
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
    // Four bytes hold three characters and the terminating null. The return value is still the
    // full length of the name, so a caller can tell that it was cut. Page 4 does not exist, which
    // gives 0 and an emptied buffer.
    char small[4];
    EXPECT_EQ(Tes_REPORTpageName(r, 1, small, sizeof small), static_cast<int32_t>(names[0].size()));
    EXPECT_EQ(std::string(small), names[0].substr(0, 3));
    EXPECT_EQ(Tes_REPORTpageName(r, 4, small, sizeof small), 0);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(Tes_REPORTtoPDF(r, ""), TES_RPT_BADARG);

    // The first report is still open here. Page images sit in one process-wide store keyed by
    // name, so equal names would make one report overwrite the other's pages.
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

TEST(ReportApi, AReportWithoutPagesHasNothingToPrint) {
    Fixture f;
    TesReport* r = Tes_OPENreport(&f.decl);
    EXPECT_EQ(Tes_REPORTpages(r), 0);
    EXPECT_EQ(Tes_REPORTprint(r), TES_RPT_NOPAGE);
    // The path is not empty, so the refusal comes from the missing pages and not from the
    // argument.
    EXPECT_EQ(Tes_REPORTtoPDF(r, "/tmp/never.pdf"), TES_RPT_NOPAGE);
    Tes_CLOSEreport(r);
}

TEST(ReportApi, ABadDeclarationOpensNoReport) {
    for (const test::SpoiledDeclaration& c : test::kSpoiledDeclarations) {
        // Each case spoils a new fixture, so an earlier defect cannot cause the refusal.
        Fixture g;
        c.spoil(g.decl);
        EXPECT_EQ(Tes_OPENreport(&g.decl), nullptr) << c.what;
    }
}

}  // namespace
}  // namespace tsrun::report
