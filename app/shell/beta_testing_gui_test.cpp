// The tester registration form on the offscreen platform: the details it
// loads, stores and prints, and the events of its Print button.
#include "shell/beta_testing.h"
#include "common/process_state.h"

#include "data/catalogue_tables.h"

#include "window_test_support.h"
#include "tsrun_settings.h"
#include "tsrun_window.h"

#include <QLineEdit>
#include <QTabBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

const char* const kForm = "BETATESTING$WINDOW";
// These repeat the control numbers of beta_testing.cpp, whose enum is local to that file. They
// must follow any change in its order.
enum : int32_t { kName = 14, kAddress = 16, kApt = 18, kState = 22, kPhone = 26, kFax = 28, kPrint = 31 };

void runForm(void*) { BetaTesting(); }

class BetaTestingGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { t::startGui(); }
    // The process id in the folder name keeps test processes running at the same time apart. The
    // variable must be set before the first INI access, and Tester is blanked because it is global
    // and would carry values from one test to the next.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sarnovax-beta-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        std::memset(&Tester, ' ', sizeof Tester);
    }
    void TearDown() override {
        // Some tests end with the form still open. It is closed before the folder goes, because
        // closing saves the window's geometry.
        EXPECT_TRUE(t::closeEverything());
        fs::remove_all(dir_);
    }
    // Runs the form as a procedure of its own and waits until it is idle before touching it. The
    // entry fields lie on the second tab, index 1, so that tab is chosen unless the caller asks
    // otherwise.
    TesWindow openForm(bool formTab = true) {
        EXPECT_EQ(Tes_START(runForm, nullptr, 25000), 0);
        EXPECT_TRUE(t::waitForWindow(kForm));
        TesWindow w = t::findWindow(kForm);
        EXPECT_TRUE(t::waitForIdle(w));
        if (formTab) {
            t::topWidget(w)->findChild<QTabBar*>()->setCurrentIndex(1);
            EXPECT_TRUE(t::waitForIdle(w));
        }
        return w;
    }
    void closeWith(TesWindow w, const char* button) {
        t::click(w, t::fieldWithText(w, button));
        // Waits for the procedure to end as well as the window, so that the INI file and
        // CallResponse are final when the test reads them. Any other procedure still running would
        // make this time out.
        ASSERT_TRUE(t::waitUntil([] { return t::windowsNamed(kForm).empty() && t::liveProcedures() == 0; }));
    }
    std::string ini(const char* key) { return tsrun::GetIni(kTesterSection, key, "<none>", kTesterIniFile); }
    QLineEdit* entry(TesWindow w, int field) { return qobject_cast<QLineEdit*>(t::control(w, field)); }
    fs::path dir_;
};

TEST_F(BetaTestingGui, ShowsStoredDetailsAndStoresTypedOnesOnOk) {
    ASSERT_EQ(Tes_PUTINI(kTesterSection, "Name", "Martha Quinn", kTesterIniFile), 0);
    ASSERT_EQ(Tes_PUTINI(kTesterSection, "Phone", "(937)555-0110", kTesterIniFile), 0);
    TesWindow w = openForm();
    EXPECT_EQ(entry(w, kName)->text(), "Martha Quinn");
    EXPECT_EQ(entry(w, kPhone)->text(), "(937)555-0110");
    EXPECT_EQ(entry(w, kName)->maxLength(), 50);
    EXPECT_EQ(entry(w, kState)->maxLength(), 2);
    // The pattern (###)###-#### has 13 characters, one less than the detail's width.
    EXPECT_EQ(entry(w, kFax)->maxLength(), 13) << "entered through the phone pattern";

    t::typeInto(w, kAddress, "14 Elm Road   ");
    t::typeInto(w, kApt, "Apt 2B");
    t::typeInto(w, kState, "Ohio");
    EXPECT_EQ(entry(w, kState)->text(), "Oh") << "no more than the detail's width";
    t::typeInto(w, kFax, "9375550111");
    ASSERT_TRUE(t::waitForIdle(w));
    closeWith(w, "OK");
    EXPECT_EQ(ini("Name"), "Martha Quinn");
    EXPECT_EQ(ini("Address"), "14 Elm Road") << "stored without trailing blanks";
    EXPECT_EQ(ini("AptSuite"), "Apt 2B");
    EXPECT_EQ(ini("State"), "Oh");
    EXPECT_EQ(ini("Fax"), "(937)555-0111") << "kept in its edited form";
    // City was not typed, yet its key exists: saving writes blank details too.
    EXPECT_EQ(ini("City"), "");
    EXPECT_EQ(CallResponse, kResponseCancelled);

    // Opening again reloads Tester from the INI file, so this checks the stored values.
    TesWindow again = openForm();
    EXPECT_EQ(entry(again, kAddress)->text(), "14 Elm Road");
    EXPECT_EQ(entry(again, kFax)->text(), "(937)555-0111");
}

TEST_F(BetaTestingGui, CancelWritesNothingUnlessThePrintButtonHadTheFocus) {
    TesWindow w = openForm();
    t::typeInto(w, kName, "Not Kept");
    ASSERT_TRUE(t::waitForIdle(w));
    closeWith(w, "Cancel");
    EXPECT_EQ(ini("Name"), "<none>");

    w = openForm();
    t::typeInto(w, kName, "Kept By Focus");
    // Focus alone, without a click, is enough to bring the form an event of the Print button.
    t::control(w, kPrint)->setFocus();
    ASSERT_TRUE(t::waitUntil([&] { return t::control(w, kPrint)->hasFocus(); }));
    ASSERT_TRUE(t::waitForIdle(w));
    closeWith(w, "Cancel");
    EXPECT_EQ(ini("Name"), "Kept By Focus") << "every event of the Print button writes the details";

    // Without the section the next opening shows the defaults (blank).
    ASSERT_EQ(Tes_PUTINI(kTesterSection, nullptr, nullptr, kTesterIniFile), 0);
    // Tester still holds "Kept By Focus" here, so a blank field proves that loading overwrote it.
    w = openForm();
    EXPECT_EQ(entry(w, kName)->text(), "");
}

TEST_F(BetaTestingGui, PrintStartsTheReportWithTheFormsDetails) {
    TesWindow w = openForm();
    t::typeInto(w, kName, "Printed Name");
    t::click(w, kPrint);
    ASSERT_TRUE(t::waitForWindow("REPORTPREVIEW$PREVIEWWINDOW", 10000));
    // The form saves before it starts the report, so the name is stored by the time the preview
    // shows.
    EXPECT_EQ(ini("Name"), "Printed Name");
    TesWindow preview = t::findWindow("REPORTPREVIEW$PREVIEWWINDOW");
    ASSERT_TRUE(t::waitForIdle(preview));
    EXPECT_EQ(t::property(preview, 4, TES_PROP_STATUS), "Page 1 of 1");
    EXPECT_TRUE(t::topWidget(w)->isVisible()) << "the form stays open beside the report";
    t::click(preview, 1);  // "&Cancel!"
    // The preview must be gone first, because closeWith waits until no procedure is left.
    ASSERT_TRUE(t::waitUntil([] { return t::windowsNamed("REPORTPREVIEW$PREVIEWWINDOW").empty(); }));
    closeWith(w, "OK");
}

}  // namespace
}  // namespace sarnovax
