// Test support: a scratch folder for one test — its own configuration
// folder (SARNOVAX.INI), a message seam that fails the test on any standard
// message or halt, and the current directory put back afterwards (entering
// a data folder changes it).
#ifndef SARNOVAX_SCRATCH_FOLDER_TEST_SUPPORT_H
#define SARNOVAX_SCRATCH_FOLDER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/standard_messages.h"
#include "tsrun_window.h"

namespace sarnovax::test_scratch {

inline int32_t FailOnMessage(const StandardMessage& m) {
    ADD_FAILURE() << "message " << m.id << ": " << m.text;
    return TES_BUTTON_OK;
}
inline void FailOnHalt(const char* text) { ADD_FAILURE() << "halt: " << text; }
inline const MessageSeam kFailingSeam = {&FailOnMessage, &FailOnHalt};

class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        root_ = std::filesystem::temp_directory_path() /
                ("sarnovax-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                 std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "config");
        setenv("SARNOVAX_CONFIG_DIR", (root_ / "config").c_str(), 1);
        setenv("ZVL_TCF", (root_ / "zarvelin.tcf").c_str(), 1);
        SetMessageSeam(&kFailingSeam);
    }
    void TearDown() override {
        SetMessageSeam(nullptr);
        std::filesystem::current_path(home_);
        unsetenv("ZVL_TCF");
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path home_, root_;
};

}  // namespace sarnovax::test_scratch

#endif
