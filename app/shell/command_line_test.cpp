// The catalogue's command line: options, values and mistakes.
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace sarnovax {
namespace {

// Passes argument lists to ParseCommandLine and checks the fields of the result, without starting
// the program. A null folder in the table means that dataFolder must stay unset, which differs
// from an empty value. Paths are expected back exactly as given, relative and non-ASCII ones
// included. The last case puts a positional argument before an option to show that the option is
// still recognised.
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

TEST(CommandLine, HelpAndVersionAreAskedForInEitherSpelling) {
    for (const char* flag : {"--help", "-h"}) {
        // A full path as the first argument shows that the usage line keeps only the file name.
        CommandLine line = ParseCommandLine({"/usr/bin/SARNOVAX", flag});
        ASSERT_TRUE(line.ok) << flag;
        EXPECT_TRUE(line.help);
        EXPECT_FALSE(line.version);
        EXPECT_NE(line.helpText.find("Usage: SARNOVAX"), std::string::npos) << line.helpText;
        EXPECT_NE(line.helpText.find("--data <DIR>"), std::string::npos) << line.helpText;
        EXPECT_NE(line.helpText.find("--version"), std::string::npos) << line.helpText;
    }
    for (const char* flag : {"--version", "-v"}) {
        CommandLine line = ParseCommandLine({"SARNOVAX", flag});
        ASSERT_TRUE(line.ok) << flag;
        EXPECT_TRUE(line.version);
        EXPECT_FALSE(line.help);
    }
    // Tied to the build's SARNOVAX_VERSION, so this line has to change with it.
    EXPECT_STREQ(ProgramVersion(), "1.3.0");
    CommandLine plain = ParseCommandLine({"SARNOVAX"});
    EXPECT_FALSE(plain.help || plain.version);
}

TEST(CommandLine, UnknownOptionAndMissingValueAreRefusedWithTheReason) {
    CommandLine unknown = ParseCommandLine({"SARNOVAX", "--colour"});
    EXPECT_FALSE(unknown.ok);
    // Only the option's name is looked for, because the rest of the message is Qt's own wording.
    EXPECT_NE(unknown.error.find("colour"), std::string::npos) << unknown.error;
    // Nothing follows --data, so the parser has no value to take.
    CommandLine missing = ParseCommandLine({"SARNOVAX", "--data"});
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("data"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace sarnovax
