// Rendering report pages with a GUI application: page images at 96 dots
// per inch with the texts where the layout put them, the pages written to a
// PDF file, and printing without a printer going to a PDF file in the PDF
// folder, which the printer set-up proposes and chooses.
#include "report_images.h"
#include "report_output.h"
#include "window_test_support.h"
#include "tsrun_report.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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

// Without a printer a print is a PDF file in the PDF folder, named after
// the document; a second print does not replace the first; the report
// tells which file it wrote.
TEST_F(ReportRender, PrintingWithoutAPrinterSavesAPdfInThePdfFolderAndTellsWhich) {
    OneBandReport r;
    r.decl.documentName = "Sermon List";
    TesReport* report = Tes_OPENreport(&r.decl);
    Tes_PRINTdetail(report, 1);
    Tes_ENDPAGE(report);
    char file[512];
    EXPECT_EQ(Tes_REPORTprintedFile(report, file, sizeof file), 0) << "not printed yet";
    setenv("TSRUN_PRINT_PDF", (dir_ / "chosen.pdf").c_str(), 1);
    EXPECT_EQ(Tes_REPORTprint(report), 0);
    EXPECT_TRUE(fs::exists(dir_ / "chosen.pdf"));
    Tes_REPORTprintedFile(report, file, sizeof file);
    EXPECT_EQ(fs::path(file), dir_ / "chosen.pdf");
    unsetenv("TSRUN_PRINT_PDF");
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        Tes_CLOSEreport(report);
        GTEST_SKIP() << "this machine has a printer";
    }

    // The folder the program set; a missing folder falls back to the
    // user's documents folder, made when it does not exist yet.
    const fs::path reports = dir_ / "Reports";
    fs::create_directories(reports);
    Tes_REPORTsetPdfFolder(reports.c_str());
    EXPECT_EQ(Tes_REPORTprint(report), 0);
    EXPECT_EQ(Tes_REPORTprint(report), 0);
    EXPECT_TRUE(fs::exists(reports / "Sermon List.pdf"));
    EXPECT_TRUE(fs::exists(reports / "Sermon List (2).pdf")) << "the first print is kept";
    Tes_REPORTprintedFile(report, file, sizeof file);
    EXPECT_EQ(fs::path(file), reports / "Sermon List (2).pdf");
    EXPECT_FALSE(fs::exists(dir_ / "RENDER-REPORT.pdf")) << "nothing lands in the current directory";

    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "home" / ".config").c_str(), 1);
    fs::create_directories(dir_ / "home");
    Tes_REPORTsetPdfFolder((dir_ / "gone").c_str());
    EXPECT_EQ(Tes_REPORTprint(report), 0);
    Tes_REPORTpdfFolder(file, sizeof file);
    const std::string folderShown = file;
    Tes_REPORTprintedFile(report, file, sizeof file);
    EXPECT_EQ(fs::path(file), dir_ / "home" / "Documents" / "Sermon List.pdf");
    EXPECT_EQ(fs::path(folderShown), dir_ / "home" / "Documents");
    EXPECT_TRUE(fs::exists(fs::path(file)));
    setenv("HOME", savedHome.c_str(), 1);
    if (xdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    Tes_REPORTsetPdfFolder(nullptr);

    // A folder that cannot be written: the print fails and names no file.
    fs::create_directories(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    Tes_REPORTsetPdfFolder((dir_ / "locked").c_str());
    if (::access((dir_ / "locked").c_str(), W_OK) != 0) {
        EXPECT_EQ(Tes_REPORTprint(report), TES_RPT_PRINTFAILED);
        EXPECT_EQ(Tes_REPORTprintedFile(report, file, sizeof file), 0);
    }
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    Tes_REPORTsetPdfFolder(nullptr);
    Tes_CLOSEreport(report);
}

std::string chosenFolder;
void watch(const char* folder) { chosenFolder = folder; }

// The printer set-up proposes a file in the PDF folder instead of the
// current directory; accepting it as proposed chooses only the folder (each
// report keeps its own name), while a file the user named is used as named.
TEST_F(ReportRender, PrintSetupProposesThePdfFolderAndTakesTheChosenOne) {
    const fs::path reports = dir_ / "Reports", other = dir_ / "Elsewhere";
    fs::create_directories(reports);
    fs::create_directories(other);
    Tes_REPORTsetPdfFolder(reports.c_str());
    Tes_REPORTwatchPdfFolder(&watch);
    chosenFolder.clear();

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setDocName("Sermon List");
    tsrun::report::ProposeOutputFile(printer);
    EXPECT_EQ(fs::path(printer.outputFileName().toStdString()), reports / "Sermon List.pdf");
    tsrun::report::TakeChosenOutputFile(printer);
    EXPECT_EQ(fs::path(chosenFolder), reports);
    EXPECT_EQ(fs::path(tsrun::report::OutputFileFor(printer, "Registration Form").toStdString()),
              reports / "Registration Form.pdf")
        << "a proposal left as it was names no file";

    printer.setOutputFileName(QString::fromStdString((other / "mine.pdf").string()));
    tsrun::report::TakeChosenOutputFile(printer);
    EXPECT_EQ(fs::path(chosenFolder), other);
    char folder[512];
    Tes_REPORTpdfFolder(folder, sizeof folder);
    EXPECT_EQ(fs::path(folder), other) << "the chosen folder is the PDF folder now";
    EXPECT_EQ(fs::path(tsrun::report::OutputFileFor(printer, "Sermon List").toStdString()), other / "mine.pdf");
    tsrun::report::ProposeOutputFile(printer);
    EXPECT_EQ(fs::path(printer.outputFileName().toStdString()), other / "mine.pdf") << "the user's file stays";

    EXPECT_EQ(tsrun::report::PdfFileName("PRINTSERMONLIST$REPORT"), "PRINTSERMONLIST-REPORT.pdf");
    EXPECT_EQ(tsrun::report::PdfFileName("../a/b"), "-a-b.pdf");
    EXPECT_EQ(tsrun::report::PdfFileName(""), "report.pdf");
    Tes_REPORTwatchPdfFolder(nullptr);
    Tes_REPORTsetPdfFolder(nullptr);
}

}  // namespace
