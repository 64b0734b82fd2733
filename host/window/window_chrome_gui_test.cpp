// A window other than the frame with commands on its own menu bar and its
// own status bar, fixed texts, stored images that answer clicks, entries
// limited by their pictures, and control fonts and tips set at run time.
#include "report_images.h"
#include "window_test_support.h"
#include "tsrun_window.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace t = tsrun::test;

namespace {

// These are control numbers. A status zone is passed in the same argument, so a 2 there means the
// second zone and not CMD_TWO.
enum { CMD_ONE = 1, CMD_TWO, TEXT, IMAGE, ENTRY, PATTERN };
const int32_t kZones[] = {-1, 40, 40};
const TesControlDecl kControls[] = {
    {TES_CTL_ITEM, CMD_ONE, 0, 0, 0, 0, 0, "&First!", nullptr, "The first command", 0, 0},
    {TES_CTL_ITEM, CMD_TWO, 0, 0, 0, 0, 0, "&Second!", nullptr, "The second command", 0, 0},
    {TES_CTL_STRING, TEXT, 0, 0, 4, 160, 10, "Drag & Drop", "C", nullptr, 0, 0},
    {TES_CTL_IMAGE, IMAGE, 0, 10, 20, 40, 40, "TEST$STORED:1", nullptr, nullptr, 0, 0},
    {TES_CTL_ENTRY, ENTRY, 0, 60, 20, 60, 0, nullptr, "@s5", nullptr, 0, 0},
    {TES_CTL_ENTRY, PATTERN, 0, 60, 36, 60, 0, nullptr, "@P(###)###-####P", nullptr, 0, 0},
};

// The procedure's thread adds to the list while the test's thread counts in it, so both take this
// lock.
std::mutex mutex;
std::vector<int> accepted;
std::atomic<bool> ended{false};

void procedure(void*) {
    TesWindowDecl d{};
    d.name = "CHROME$WINDOW";
    d.title = "Chrome";
    d.kind = TES_WK_DIALOG;
    d.x = -1;
    d.y = -1;
    d.width = 160;
    d.height = 80;
    d.flags = TES_WF_STATUS;
    d.statusZones = kZones;
    d.statusZoneCount = 3;
    d.controls = kControls;
    d.controlCount = static_cast<int32_t>(std::size(kControls));
    TesWindow w = Tes_OPENwindow(&d);
    while (Tes_NextEvent(w)) {
        if (Tes_EVENT() == TES_EV_OPENWINDOW) {
            // Set while the opening event is handled, so the test sees all three once the window
            // is idle.
            Tes_SetPropS(w, 2, TES_PROP_STATUS, "zone two");
            Tes_SetPropS(w, CMD_TWO, TES_PROP_TIP, "Changed tip");
            Tes_SetPropS(w, TEXT, TES_PROP_FONT, "Arial,14,bold,italic");
        }
        if (Tes_EVENT() == TES_EV_ACCEPTED) {
            // The new picture is set before the click is recorded. The call waits for the GUI
            // thread, so once the test counts the click the image has been told its new name.
            if (Tes_FIELD() == CMD_ONE) Tes_SetPropS(w, IMAGE, TES_PROP_TEXT, "TEST$STORED:2");
            std::lock_guard<std::mutex> g(mutex);
            accepted.push_back(Tes_FIELD());
        }
    }
    Tes_CLOSEwindow(w);
    ended = true;
}

// Takes the lock anew for each poll, so that the procedure can record between two of them.
int acceptedCount(int field) {
    std::lock_guard<std::mutex> g(mutex);
    return static_cast<int>(std::count(accepted.begin(), accepted.end(), field));
}

TEST(WindowChrome, MenuCommandsStatusZonesTextsImagesAndLimits) {
    t::startGui();
    QImage red(20, 20, QImage::Format_RGB32), blue(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    // Stored before the procedure starts, since the window's image names the first one when it
    // opens. Plain colours let a single pixel tell which picture is shown.
    tsrun::StoreImage("TEST$STORED:1", red);
    tsrun::StoreImage("TEST$STORED:2", blue);
    ASSERT_EQ(Tes_START(procedure, nullptr, 0), 0);
    ASSERT_TRUE(t::waitForWindow("CHROME$WINDOW"));
    TesWindow w = t::findWindow("CHROME$WINDOW");
    // Without this wait the checks could run before the opening event has set the zone, the tip
    // and the font.
    ASSERT_TRUE(t::waitForIdle(w));

    auto* main = qobject_cast<QMainWindow*>(t::topWidget(w));
    ASSERT_NE(main, nullptr) << "the window carries its own menu and status bar";
    QList<QAction*> bar = main->menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), "&First!");
    EXPECT_EQ(bar[0]->menu(), nullptr) << "a command, not a drop-down menu";
    EXPECT_EQ(t::property(w, 2, TES_PROP_STATUS), "zone two");
    EXPECT_EQ(t::action(w, CMD_TWO)->statusTip(), "Changed tip");
    EXPECT_EQ(t::property(w, CMD_TWO, TES_PROP_TIP), "Changed tip");

    auto* text = qobject_cast<QLabel*>(t::control(w, TEXT));
    // In a fixed text the ampersand stands as it is, whereas in the menu texts above it marks a
    // letter.
    EXPECT_EQ(text->text(), "Drag & Drop");
    EXPECT_TRUE(text->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(text->font().pointSize(), 14);
    EXPECT_TRUE(text->font().bold());
    EXPECT_TRUE(text->font().italic());

    EXPECT_EQ(qobject_cast<QLineEdit*>(t::control(w, ENTRY))->maxLength(), 5);
    // The limit is the length of the formatted text: "(###)" takes 5 places and "###-####" takes
    // 8, together 13.
    EXPECT_EQ(qobject_cast<QLineEdit*>(t::control(w, PATTERN))->maxLength(), 13);

    QImage shown = t::imageShown(w, IMAGE).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(Qt::red));
    t::click(w, CMD_ONE);
    ASSERT_TRUE(t::waitUntil([] { return acceptedCount(CMD_ONE) == 1; }));
    ASSERT_TRUE(t::waitForIdle(w));
    EXPECT_EQ(QColor(t::imageShown(w, IMAGE).toImage().pixel(5, 5)), QColor(Qt::blue)) << "a new name loads its image";

    t::click(w, IMAGE);
    ASSERT_TRUE(t::waitUntil([] { return acceptedCount(IMAGE) == 1; }));
    Tes_DISABLE(w, IMAGE);
    t::click(w, IMAGE);
    // The second command is clicked after the disabled image to mark the end of the wait: once it
    // is counted, an image click sent before it would have been counted too. This needs no fixed
    // delay.
    t::click(w, CMD_TWO);
    ASSERT_TRUE(t::waitUntil([] { return acceptedCount(CMD_TWO) == 1; }));
    EXPECT_EQ(acceptedCount(IMAGE), 1) << "a disabled image takes no click";

    t::closeByUser(w);
    // The flag is set after Tes_CLOSEwindow returns, so the stored images are dropped when the
    // window no longer shows them.
    ASSERT_TRUE(t::waitUntil([] { return ended.load(); }));
    tsrun::DropStoredImage("TEST$STORED:1");
    tsrun::DropStoredImage("TEST$STORED:2");
}

}  // namespace
