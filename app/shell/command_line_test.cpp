// The catalogue's command line: options, values and mistakes.
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace sarnovax {
namespace {

TEST(CommandLine, DataFolderInEitherSpellingAndPositionalsKept) {
    struct Case {
        std::vector<std::string> args;
        const char* folder;
    } cases[] = {
        {{"SARNOVAX"}, nullptr},
        {{"SARNOVAX", "--data", "/srv/sermons"}, "/srv/sermons"},
        {{"SARNOVAX", "--data=./data"}, "./data"},
        {{"SARNOVAX", "--data", "Predigten äöü"}, "Predigten äöü"},
    };
    for (const Case& c : cases) {
        CommandLine line = ParseCommandLine(c.args);
        ASSERT_TRUE(line.ok) << line.error;
        if (c.folder) {
            ASSERT_TRUE(line.dataFolder.has_value());
            EXPECT_EQ(*line.dataFolder, c.folder);
        } else {
            EXPECT_FALSE(line.dataFolder.has_value());
        }
    }
    CommandLine line = ParseCommandLine({"SARNOVAX", "extra", "--data", "d"});
    ASSERT_TRUE(line.ok);
    EXPECT_EQ(line.positional, std::vector<std::string>{"extra"});
}

TEST(CommandLine, UnknownOptionAndMissingValueAreRefusedWithTheReason) {
    CommandLine unknown = ParseCommandLine({"SARNOVAX", "--colour"});
    EXPECT_FALSE(unknown.ok);
    EXPECT_NE(unknown.error.find("colour"), std::string::npos) << unknown.error;
    CommandLine missing = ParseCommandLine({"SARNOVAX", "--data"});
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("data"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace sarnovax
