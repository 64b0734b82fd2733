// Rendering report pages with a GUI application: page images at 96 dots
// per inch with the texts where the layout put them, the pages written to a
// PDF file, and printing without a printer going to a PDF file.
#include "report_images.h"
#include "window_test_support.h"
#include "tsrun_report.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinterInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace {

struct OneBandReport {
    TesReportItem items[2]{};
    TesReportBand bands[1]{};
    TesReportDecl decl{};
    OneBandReport() {
        // A black block of text one inch from the left, two from the top.
        items[0].x = 0;
        items[0].y = 0;
        items[0].text = "XXXXXXXX";
        items[0].fontFace = "Arial";
        items[0].fontPoints = 24;
        items[0].fontStyle = TES_FONT_BOLD;
        bands[0] = {TES_BAND_DETAIL, 0, 0, 0, 3000, items, 1};
        decl.name = "RENDER$REPORT";
        decl.unitsPerInch = 1000;
        decl.detailX = 1000;
        decl.detailY = 2000;
        decl.detailWidth = 6000;
        decl.detailHeight = 7000;
        decl.fontFace = "Arial";
        decl.fontPoints = 10;
        decl.bands = bands;
        decl.bandCount = 1;
    }
};

int dark(const QImage& img, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += qGray(img.pixel(x, y)) < 100;
    return n;
}

class ReportRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("tsrun-render-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        unsetenv("TSRUN_PRINT_PDF");
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path old_, dir_;
};

TEST_F(ReportRender, PagesBecomeImagesWithTheTextsInPlace) {
    OneBandReport r;
    TesReport* report = Tes_OPENreport(&r.decl);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(Tes_PRINTdetail(report, 1), 0);
    ASSERT_EQ(Tes_PRINTdetail(report, 1), 0);
    ASSERT_EQ(Tes_PRINTdetail(report, 1), 0);  // the third breaks to page 2
    ASSERT_EQ(Tes_ENDPAGE(report), 0);
    ASSERT_EQ(Tes_REPORTpages(report), 2);
    char name[81];
    Tes_REPORTpageName(report, 2, name, sizeof name);
    QImage page = tsrun::StoredImage(name);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(816, 1056)) << "8.5 by 11 inches at 96 dots per inch";
    // The text's line starts at (96, 192); nothing stands left of it or in
    // the place of a second band.
    EXPECT_GT(dark(page, QRect(96, 192, 150, 30)), 200);
    EXPECT_EQ(dark(page, QRect(0, 150, 90, 100)), 0);
    EXPECT_EQ(dark(page, QRect(96, 480, 150, 30)), 0);
    Tes_REPORTpageName(report, 1, name, sizeof name);
    EXPECT_GT(dark(tsrun::StoredImage(name), QRect(96, 480, 150, 30)), 200) << "page 1 holds two bands";

    EXPECT_EQ(Tes_REPORTtoPDF(report, (dir_ / "out.pdf").c_str()), 0);
    QFile pdf(QString::fromStdString((dir_ / "out.pdf").string()));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_EQ(Tes_REPORTtoPDF(report, "/nonexistent-dir/out.pdf"), TES_RPT_PRINTFAILED);
    Tes_CLOSEreport(report);
    EXPECT_TRUE(tsrun::StoredImage(name).isNull()) << "closing drops the images";
}

TEST_F(ReportRender, PrintingGoesToAPdfFileWithoutAPrinter) {
    OneBandReport r;
    TesReport* report = Tes_OPENreport(&r.decl);
    Tes_PRINTdetail(report, 1);
    Tes_ENDPAGE(report);
    setenv("TSRUN_PRINT_PDF", (dir_ / "chosen.pdf").c_str(), 1);
    EXPECT_EQ(Tes_REPORTprint(report), 0);
    EXPECT_TRUE(fs::exists(dir_ / "chosen.pdf"));
    unsetenv("TSRUN_PRINT_PDF");
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        Tes_CLOSEreport(report);
        GTEST_SKIP() << "this machine has a printer";
    }
    EXPECT_EQ(Tes_REPORTprint(report), 0);
    EXPECT_TRUE(fs::exists(dir_ / "RENDER-REPORT.pdf")) << "named after the report, in the current directory";
    Tes_CLOSEreport(report);
}

}  // namespace
