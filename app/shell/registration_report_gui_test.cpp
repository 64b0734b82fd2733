// The registration report on the offscreen platform: one form over a real
// catalogue, the preview of its pages with navigation, zoom, facing pages
// and the jump window, and the printed result as a PDF file.
#include "common/process_state.h"
#include "shell/registration_report.h"
#include "shell/report_preview.h"

#include "data/catalogue_tables.h"
#include "data/table_service.h"

#include "report_images.h"
#include "window_test_support.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

// Runs the registration report, or the preview alone over made-up pages, on a procedure thread and
// works its window by field number. The fixture gives each test a scratch folder as current
// directory, a PDF path for the printer and known tester details. Tests click, wait for the window
// to settle, then read its status zones, actions and images. CallResponse is read after the live
// procedures have dropped to zero, because the procedure may write it last.
enum : int32_t { kCancel = 1, kPrint, kZoom, kPrevious, kNext, kJump, kFacing };
enum : int32_t { kLeftImage = 11, kRightImage = 13, kSingleImage = 15, kZoomImage = 16 };
const char* const kPreview = "REPORTPREVIEW$PREVIEWWINDOW";

// Tes_START wants a function that takes a void pointer, so this one takes it and ignores it.
void runReport(void*) { PRINTREGISTRATIONFORM(); }

// Collects the standard output of a shell command until it ends, joining lines longer than the
// buffer. A command that can't be started gives an empty string, and the exit status is not kept.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}
// The shell's "command -v" prints something when the tool is found and nothing when it is not, so
// empty output means missing.
bool have(const char* tool) { return !run(std::string("command -v ") + tool + " 2>/dev/null").empty(); }

class RegistrationReportGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    void SetUp() override {
        old_ = fs::current_path();
        // The process id and the test name keep test programs that run side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("sarnovax-report-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The sermon table is created in the current directory, which is why the tests look for
        // sermon.dat in this folder.
        fs::current_path(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        pdf_ = dir_ / "printed.pdf";
        setenv("TSRUN_PRINT_PDF", pdf_.c_str(), 1);
        // The fields are padded with blanks rather than ended by a null, so the copies below bring
        // exactly 12 and 13 characters and no terminator.
        std::memset(&Tester, ' ', sizeof Tester);
        std::memcpy(Tester.name, "Martha Quinn", 12);
        std::memcpy(Tester.phone, "(937)555-0110", 13);
    }
    void TearDown() override {
        // Windows are closed first, while the folder and the settings they may use are still
        // there.
        EXPECT_TRUE(t::closeEverything());
        unsetenv("TSRUN_PRINT_PDF");
        // Leaves the scratch folder before it is deleted, so that the process is not left in a
        // directory that no longer exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // count sermons in the real sermon table of the scratch folder.
    void addSermons(int count) {
        // The acquire is paired with the release after the loop, so a test can later expect a use
        // count of 0.
        AcquireTable(TableId::Sermon);
        for (int i = 0; i < count; ++i) {
            // memcpy writes the title's characters and nothing after them, so the record is
            // cleared before each sermon.
            ClearRecord(TableId::Sermon);
            std::string title = "Sermon " + std::to_string(i + 1);
            std::memcpy(sermonRecord.title, title.data(), title.size());
            ASSERT_EQ(Tes_FILE_ADDf(&sermonFile), 0) << i;
        }
        ReleaseTable(TableId::Sermon);
    }
    // Zone 2 shows the zoom state, zone 3 single or facing pages, and zone 4 the page position.
    QString zone(TesWindow w, int n) { return t::property(w, n, TES_PROP_STATUS); }
    // A field without an action counts as disabled instead of crashing the test.
    bool enabled(TesWindow w, int field) { return t::action(w, field) && t::action(w, field)->isEnabled(); }
    // Clicks and waits until the preview has shown the result.
    void press(TesWindow w, int field) {
        t::click(w, field);
        ASSERT_TRUE(t::waitForIdle(w));
    }
    // Returns 0 when the thread can't start, the window doesn't appear within ten seconds or it
    // never settles, so callers need just one check.
    TesWindow startReport() {
        if (Tes_START(runReport, nullptr, 25000) != 0) return 0;
        if (!t::waitForWindow(kPreview, 10000)) return 0;
        TesWindow w = t::findWindow(kPreview);
        return t::waitForIdle(w) ? w : 0;
    }

    fs::path old_, dir_, pdf_;
};

// Nine sermons in the catalogue once made five identical pages: the form
// was printed once per sermon. It is one form on one page.
TEST_F(RegistrationReportGui, NineSermonsPrintTheFormOnceOnOnePage) {
    addSermons(9);
    // Shows that the nine sermons really reached the disk, without which the page count below
    // would prove nothing.
    ASSERT_TRUE(fs::exists(dir_ / "sermon.dat"));
    TesWindow w = startReport();
    ASSERT_NE(w, 0);
    EXPECT_EQ(t::topWidget(w)->windowTitle(), "Print Preview");
    EXPECT_EQ(zone(w, 3), "Single Page");
    EXPECT_EQ(zone(w, 4), "Page 1 of 1");
    QPixmap page1 = t::imageShown(w, kSingleImage);
    ASSERT_FALSE(page1.isNull()) << "the page image is shown";
    EXPECT_GT(page1.height(), page1.width()) << "a portrait page";
    EXPECT_FALSE(enabled(w, kPrevious));
    EXPECT_FALSE(enabled(w, kNext));
    EXPECT_FALSE(enabled(w, kFacing)) << "one page cannot face another";
    EXPECT_EQ(t::action(w, kCancel)->text(), "&Cancel!");
    EXPECT_EQ(t::action(w, kJump)->statusTip(), "Jump to a selected page of the report");

    press(w, kSingleImage);  // a click on the page zooms it
    EXPECT_EQ(zone(w, 2), "ZOOM");
    EXPECT_FALSE(t::imageShown(w, kZoomImage).isNull());
    EXPECT_EQ(t::action(w, kZoom)->text(), "&Zoom Out!");
    EXPECT_EQ(t::action(w, kZoom)->statusTip(), "Zoom out to full page mode");
    press(w, kZoom);
    EXPECT_EQ(zone(w, 2), "");

    t::click(w, kPrint);
    ASSERT_TRUE(t::waitUntil([] { return t::openMessageBox() != nullptr; }, 10000));
    EXPECT_EQ(t::messageBoxText(), QString::fromStdString("The report was saved as a PDF file:\n" + pdf_.string()));
    ASSERT_TRUE(t::pressMessageBoxButton(TES_BUTTON_OK));
    // The message box holds up the procedure, so its end can be awaited only after OK has been
    // pressed.
    ASSERT_TRUE(t::waitUntil([] { return t::liveProcedures() == 0; }, 10000));
    ASSERT_TRUE(fs::exists(pdf_));
    EXPECT_EQ(CallResponse, kResponseCompleted);
    EXPECT_EQ(TableUseCount(TableId::Sermon), 0) << "the form reads no table";
    // The skip leaves the test here. The checks above have already run, and a failure among them
    // still counts.
    if (!have("pdfinfo") || !have("pdftotext")) GTEST_SKIP() << "poppler-utils not installed: the PDF is not checked";
    std::string info = run("pdfinfo '" + pdf_.string() + "'");
    size_t pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    // The 6 steps over "Pages:", and atoi passes the blanks before the number.
    EXPECT_EQ(std::atoi(info.c_str() + pagesAt + 6), 1) << info;
    // 612 by 792 points at 72 to the inch is 8.5 by 11 inches.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << "US Letter\n" << info;
    std::string text = run("pdftotext '" + pdf_.string() + "' -");
    size_t first = text.find("Martha Quinn");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Martha Quinn", first + 1), std::string::npos) << "the details stand once\n" << text;
    EXPECT_NE(text.find("Fax to:"), std::string::npos) << text;
    // At 50 dots per inch the name stands right of "Name:" (x 2.146 in,
    // y 2.104 in), and nothing where a second copy would stand.
    run("pdftoppm -r 50 -png '" + pdf_.string() + "' '" + (dir_ / "page").string() + "'");
    // pdftoppm adds the page number to the prefix it was given, so page 1 of this one-page file is
    // page-1.png.
    QImage image((dir_ / "page-1.png").c_str());
    ASSERT_FALSE(image.isNull());
    // 8.5 inches at 50 dots per inch make 425.
    EXPECT_EQ(image.width(), 425);
    // Counts the pixels darker than mid-grey in a box whose right and bottom edges are left out.
    auto inked = [](const QImage& img, int x0, int y0, int x1, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) dark += qGray(img.pixel(x, y)) < 128;
        return dark;
    };
    // 2.146 and 2.104 inches are about dots 107 and 105, so the box starts at the name's left edge
    // and spans its line of text.
    EXPECT_GT(inked(image, 107, 103, 200, 117), 20) << "the name";
    // The same box moved down by one detail band: 2927 units are about 146 dots, which turns 103
    // into 249 and 117 into 263.
    EXPECT_EQ(inked(image, 107, 249, 200, 263), 0) << "no second copy of the details";
    // The footer starts 9 inches down and its label 0.104 below that, which is about dot 455.
    // Across, 1.417 inches is about dot 71.
    EXPECT_GT(inked(image, 50, 452, 80, 462), 5) << "the footer's \"Fax to:\"";
}

// The fixture adds no sermons, so the folder starts without a sermon table and must end without
// one.
TEST_F(RegistrationReportGui, AnEmptyCatalogueStillPreviewsTheFormAndCancelPrintsNothing) {
    TesWindow w = startReport();
    ASSERT_NE(w, 0) << "the form does not depend on the sermons";
    EXPECT_EQ(zone(w, 4), "Page 1 of 1");
    t::click(w, kCancel);
    ASSERT_TRUE(t::waitUntil([] { return t::liveProcedures() == 0; }, 10000));
    EXPECT_FALSE(fs::exists(pdf_));
    EXPECT_EQ(CallResponse, kResponseCompleted) << "the form was laid out; only the printing was cancelled";
    // Counts stored page images across the whole process, so a page left behind by the report
    // would show here.
    EXPECT_EQ(tsrun::StoredImageCount(), 0u) << "the pages went with the report";
    EXPECT_FALSE(fs::exists(dir_ / "sermon.dat")) << "no table was opened or made";
}

// Pages stored as images under "<prefix>:<n>" for the preview to show, and
// dropped again when the run ends.
struct PreviewRun {
    std::vector<std::string> pages;
    // Page i is filled with one colour whose red part is i * 40, so page 3 has red 120 and can be
    // told from its neighbours. Six pages are the limit, since a seventh would need 280 and a
    // colour part ends at 255.
    PreviewRun(const char* prefix, int count, QSize size) {
        for (int i = 1; i <= count; ++i) {
            QImage img(size, QImage::Format_RGB32);
            img.fill(QColor(i * 40, 255, 255));
            QString name = QString("%1:%2").arg(prefix).arg(i);
            tsrun::StoreImage(name, img);
            pages.push_back(name.toStdString());
        }
    }
    // Must not run while a preview still shows these pages. The tests therefore wait for the
    // procedures to end before the object leaves scope.
    ~PreviewRun() {
        for (const std::string& name : pages) tsrun::DropStoredImage(QString::fromStdString(name));
    }
};
// The argument is the test's own PreviewRun, borrowed and not owned by the thread.
void runPreview(void* arg) { REPORTPREVIEW(static_cast<PreviewRun*>(arg)->pages); }

TEST_F(RegistrationReportGui, FacingPagesZoomAndJumpOverFourPages) {
    PreviewRun preview("TEST$PAGE", 4, QSize(85, 110));
    ASSERT_EQ(Tes_START(runPreview, &preview, 25000), 0);
    ASSERT_TRUE(t::waitForWindow(kPreview));
    TesWindow w = t::findWindow(kPreview);
    ASSERT_TRUE(t::waitForIdle(w));
    // True when the control is visible and the pixel in the middle of its image has the red of
    // that page. The page is a single colour, so scaling it doesn't disturb the test.
    auto shows = [&](int field, int page) {
        QImage img = t::imageShown(w, field).toImage();
        return !img.isNull() && t::control(w, field)->isVisible() && qRed(img.pixel(img.width() / 2, img.height() / 2)) == page * 40;
    };
    EXPECT_TRUE(shows(kSingleImage, 1));
    // In facing mode four pages fall into the groups 1, 2 and 3, and 4. Page 1 takes the right
    // side and page 4 the left, as in a bound book.
    press(w, kFacing);
    EXPECT_EQ(t::action(w, kFacing)->text(), "&Single Pages!");
    EXPECT_EQ(zone(w, 3), "Facing Pages");
    EXPECT_EQ(zone(w, 4), "Page 1 of 4");
    EXPECT_FALSE(t::control(w, kLeftImage)->isVisible()) << "page 1 stands alone on the right";
    EXPECT_TRUE(shows(kRightImage, 1));
    EXPECT_FALSE(t::control(w, kSingleImage)->isVisible());
    press(w, kNext);
    EXPECT_EQ(zone(w, 4), "Pages 2 and 3 of 4");
    EXPECT_TRUE(shows(kLeftImage, 2));
    EXPECT_TRUE(shows(kRightImage, 3));
    press(w, kNext);
    EXPECT_EQ(zone(w, 4), "Page 4 of 4");
    EXPECT_TRUE(shows(kLeftImage, 4));
    EXPECT_FALSE(t::control(w, kRightImage)->isVisible());
    EXPECT_FALSE(enabled(w, kNext));

    // The jump window starts at the left page and moves to the pair of 2.
    t::click(w, kJump);
    ASSERT_TRUE(t::waitForWindow("REPORTPREVIEW$JUMPWINDOW"));
    TesWindow jump = t::findWindow("REPORTPREVIEW$JUMPWINDOW");
    ASSERT_TRUE(t::waitForIdle(jump));
    EXPECT_EQ(t::topWidget(jump)->windowTitle(), "Jump to a Report Page");
    // Field 2 of the jump window is the page number and field 3 the button that accepts it.
    auto* spin = qobject_cast<QSpinBox*>(t::control(jump, 2));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 4);
    EXPECT_EQ(spin->maximum(), 4);
    // Page 2 is the left page of its pair, so the preview should come back to pages 2 and 3.
    spin->setValue(2);
    t::click(jump, 3);
    ASSERT_TRUE(t::waitUntil([] { return t::windowsNamed("REPORTPREVIEW$JUMPWINDOW").empty(); }));
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(zone(w, 4), "Pages 2 and 3 of 4");

    // Zooming from facing mode and back; a click on the left page zooms it.
    press(w, kZoom);
    EXPECT_EQ(t::action(w, kZoom)->statusTip(), "Zoom out to facing page mode");
    EXPECT_FALSE(enabled(w, kFacing));
    // From a pair, the Zoom action takes the right page, here 3. Clicking a page zooms that page,
    // which is how page 2 is reached below.
    EXPECT_TRUE(shows(kZoomImage, 3));
    press(w, kZoomImage);
    EXPECT_EQ(zone(w, 3), "Facing Pages");
    press(w, kLeftImage);
    EXPECT_EQ(zone(w, 2), "ZOOM");
    EXPECT_TRUE(shows(kZoomImage, 2));
    t::click(w, kCancel);
    ASSERT_TRUE(t::waitUntil([] { return t::liveProcedures() == 0; }));
    // The preview was started directly, so its own answer stands. Through PRINTREGISTRATIONFORM
    // the same click leaves kResponseCompleted.
    EXPECT_EQ(CallResponse, kResponseCancelled);
}

// The preview grows with its window: the page stays whole and in its
// shape, two facing pages stay side by side, and the zoomed page fills the
// window's width and scrolls. At the declared size the pages are as before.
TEST_F(RegistrationReportGui, ThePagesGrowWithThePreviewWindow) {
    PreviewRun preview("TEST$GROW", 3, QSize(816, 1056));  // letter pages at 96 dots per inch
    ASSERT_EQ(Tes_START(runPreview, &preview, 25000), 0);
    ASSERT_TRUE(t::waitForWindow(kPreview));
    TesWindow w = t::findWindow(kPreview);
    ASSERT_TRUE(t::waitForIdle(w));
    QWidget* top = t::topWidget(w);
    // The later sizes are multiples of this one, and the window returns to it at the end.
    const QSize declared = top->size();
    // Width over height, about 0.773 for a letter page. The 0.01 allowed around it covers rounding
    // to whole pixels.
    auto shape = [](const QPixmap& p) { return double(p.width()) / p.height(); };
    const QPixmap small = t::imageShown(w, kSingleImage);
    ASSERT_FALSE(small.isNull());
    // Taken before the window grows, to be compared with the doubled position afterwards.
    const QPoint centre = t::control(w, kSingleImage)->geometry().center();
    EXPECT_NEAR(shape(small), 816.0 / 1056.0, 0.01);

    top->resize(declared * 2);
    // The new image comes some time after the resize, so the test waits for it. It asks for more
    // than one and a half times the height, not for an exact double.
    ASSERT_TRUE(t::waitUntil([&] { return t::imageShown(w, kSingleImage).height() > small.height() * 3 / 2; }))
        << "the page grows with the window";
    const QPixmap big = t::imageShown(w, kSingleImage);
    EXPECT_NEAR(shape(big), 816.0 / 1056.0, 0.01) << "and keeps its shape";
    QWidget* single = t::control(w, kSingleImage);
    QWidget* content = single->parentWidget();
    EXPECT_LE(big.height(), single->height());
    EXPECT_NEAR(single->geometry().center().x(), centre.x() * 2, 3) << "the single page keeps its place";
    EXPECT_TRUE(content->rect().contains(single->geometry())) << "and whole";
    // The field just below the image's number, 14, is the frame drawn around it, and both must
    // cover the same rectangle.
    EXPECT_EQ(t::control(w, kSingleImage - 1)->geometry(), single->geometry()) << "its frame goes with it";

    press(w, kFacing);
    // Page 1 stands alone in facing mode, so one step forward is needed to get two images side by
    // side.
    press(w, kNext);  // pages 2 and 3
    QWidget* left = t::control(w, kLeftImage);
    QWidget* right = t::control(w, kRightImage);
    EXPECT_FALSE(left->geometry().intersects(right->geometry())) << "facing pages never overlap";
    EXPECT_LT(left->geometry().center().x(), right->geometry().center().x());
    EXPECT_GT(t::imageShown(w, kLeftImage).height(), small.height() * 3 / 2);
    EXPECT_TRUE(content->rect().contains(right->geometry()));

    press(w, kZoom);
    auto* area = qobject_cast<QScrollArea*>(t::control(w, kZoomImage));
    ASSERT_NE(area, nullptr);
    const int wide = t::imageShown(w, kZoomImage).width();
    // The tenth left over gives room for the scroll bar and the border. The next check keeps the
    // page within the viewport, so it need not scroll sideways.
    EXPECT_GT(wide, area->width() * 9 / 10) << "the zoomed page fills the width";
    EXPECT_LE(wide, area->viewport()->width());
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "and scrolls down its length";
    // The height stays at twice the declared one while the width goes from two to three times, so
    // the growth comes from the width alone. That is half as much again, and the wait asks for a
    // quarter.
    top->resize(declared.width() * 3, declared.height() * 2);
    ASSERT_TRUE(t::waitUntil([&] { return t::imageShown(w, kZoomImage).width() > wide * 5 / 4; }))
        << "a wider window, a wider zoomed page";
    EXPECT_NEAR(shape(t::imageShown(w, kZoomImage)), 816.0 / 1056.0, 0.01);

    // Back at the declared size the pages stand where they are declared.
    press(w, kZoom);
    press(w, kFacing);
    top->resize(declared);
    // Asks for exactly the first height, so the way up and back must not leave even one pixel of
    // difference.
    ASSERT_TRUE(t::waitUntil([&] { return t::imageShown(w, kSingleImage).height() == small.height(); }));
    t::click(w, kCancel);
    ASSERT_TRUE(t::waitUntil([] { return t::liveProcedures() == 0; }));
}

}  // namespace
}  // namespace sarnovax
