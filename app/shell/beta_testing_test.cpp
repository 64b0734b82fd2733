// The tester details in the INI file: stored without trailing blanks, read
// back cut to their widths, blank when their keys are missing.
#include "shell/beta_testing.h"

#include "shell/main_frame.h"
#include "common/process_state.h"

#include "tsrun_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sarnovax {
namespace {

class TesterDetailsIni : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sarnovax-tester-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
        // Tester is global, so each test starts it from blanks; the tests then copy in text
        // without a terminating null.
        std::memset(&Tester, ' ', sizeof Tester);
    }
    void TearDown() override {
        // Later tests in the same process must not be pointed at the removed folder.
        unsetenv("SARNOVAX_CONFIG_DIR");
        fs::remove_all(dir_);
    }
    // The fields have no terminating null, so the length must be given.
    static std::string field(const char* p, size_t n) { return std::string(p, n); }
    fs::path dir_;
};

TEST_F(TesterDetailsIni, DetailsRoundTripWithoutTrailingBlanks) {
    std::memcpy(Tester.name, "Martha Quinn", 12);
    std::memcpy(Tester.state, "OH", 2);
    std::memcpy(Tester.phone, "(937)555-0110", 13);
    std::memcpy(Tester.fax, "(937)555-0111", 13);
    std::memcpy(Tester.email, "  lead blanks", 13);
    ASSERT_EQ(SaveTesterDetails(), 0);
    // One file for both spellings of its name, the geometry's too.
    EXPECT_EQ(tsrun::GetIni("Beta Registration", "Name", "?", "SARNOVAX.INI"), "Martha Quinn");
    EXPECT_EQ(tsrun::GetIni("Beta Registration", "Fax", "?", kIniFile), "(937)555-0111");
    // The default "?" would show a missing key; an empty result means the blank detail was
    // written.
    EXPECT_EQ(tsrun::GetIni("Beta Registration", "AptSuite", "?", kTesterIniFile), "");
    EXPECT_EQ(tsrun::GetIni("Beta Registration", "Email", "?", kTesterIniFile), "  lead blanks");

    // Filling the record with x makes any byte that loading leaves alone show up.
    std::memset(&Tester, 'x', sizeof Tester);
    LoadTesterDetails();
    // Two more than the 12 letters, so the padding is checked as well.
    EXPECT_EQ(field(Tester.name, 14), "Martha Quinn  ");
    EXPECT_EQ(field(Tester.aptSuite, sizeof Tester.aptSuite), std::string(20, ' '));
    EXPECT_EQ(field(Tester.fax, sizeof Tester.fax), "(937)555-0111 ");
    EXPECT_EQ(field(Tester.email, 14), "  lead blanks ");
}

TEST_F(TesterDetailsIni, LongValuesAreCutAndAMissingSectionReadsBlank) {
    // Written directly, since SaveTesterDetails cannot produce a value longer than its field.
    ASSERT_EQ(Tes_PUTINI("Beta Registration", "State", "Ohio", kTesterIniFile), 0);
    ASSERT_EQ(Tes_PUTINI("Beta Registration", "Name", std::string(70, 'n').c_str(), kTesterIniFile), 0);
    LoadTesterDetails();
    EXPECT_EQ(field(Tester.state, 2), "Oh");
    // 70 characters were stored; the first 50 fill the field, leaving no padding.
    EXPECT_EQ(field(Tester.name, sizeof Tester.name), std::string(50, 'n'));
    EXPECT_EQ(field(Tester.aptSuite, 1), " ") << "the struct's next field is untouched";

    // A null key with a null value removes the whole section.
    ASSERT_EQ(Tes_PUTINI("Beta Registration", nullptr, nullptr, kTesterIniFile), 0);
    LoadTesterDetails();
    // Compares every byte of the record, so the 50 letters loaded before must be gone too.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Tester), sizeof Tester), std::string(sizeof Tester, ' '));

    size_t count = 0;
    const TesterDetail* table = TesterDetailTable(&count);
    ASSERT_EQ(count, 9u);
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) total += table[i].width;
    // A field added to Tester without a row in the table would make the sum fall short.
    EXPECT_EQ(total, sizeof Tester) << "the nine details cover the whole record";
    EXPECT_STREQ(table[6].key, "Phone");
    EXPECT_EQ(table[7].width, 14u);
}

}  // namespace
}  // namespace sarnovax
