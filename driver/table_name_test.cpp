// Names of FILEs: the data file and table each one designates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_name.h"

namespace zvl {
namespace {

TEST(NormaliseName, SplitsDataFileAndTable) {
    struct Case {
        const char* name;
        int32_t error;
        const char* path;
        const char* table;
    };
    // Table names are upper-cased even beyond ASCII (\xE9 to \xC9) while the path keeps its case,
    // and .ZVL is added only where the name has no extension: sermon.dat stays as it is.
    const Case cases[] = {
        {"DATA\\!CLIENTS", 0, "DATA.ZVL", "CLIENTS"},
        {"DATA", 0, "DATA.ZVL", "UNNAMED"},
        {"sermon.dat", 0, "sermon.dat", "UNNAMED"},
        {"data\\!log", 0, "data.ZVL", "LOG"},
        {"dir\\sub\\data.zvl\\!Caf\xE9", 0, "dir/sub/data.zvl", "CAF\xC9"},
        {"dir\\sub", 0, "dir/sub.ZVL", "UNNAMED"},
        {"DATA\\!A\\!B", 0, "DATA.ZVL", "A\\!B"},  // only the first split counts
        {"DATA\\!", 45, "DATA.ZVL", ""},           // an empty table name
        {"\\!T", 45, "", "T"},                      // no data file
        {"da<ta\\!T", 45, "", "T"},                 // a name the runtime refuses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NormaliseName cuts and upper-cases in place, so each literal is copied to a writable
        // buffer, + 1 for its terminator; table may point into that buffer, which must outlive the
        // checks.
        std::vector<char> name(c.name, c.name + std::string(c.name).size() + 1);
        char path[kPathBufferSize];
        const char* table = nullptr;
        EXPECT_EQ(NormaliseName(name.data(), path, &table), c.error);
        EXPECT_STREQ(path, c.path);
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table, c.table);
    }
}

// Pins the limit from both sides: 15062 characters pass and 15063 give 45. The "D\!" in front does
// not count, since the length is taken from the table name alone.
TEST(NormaliseName, TableNamesTooLongForTheirEntryAreRefused) {
    std::string longest = "D\\!" + std::string(15062, 'T');
    char path[kPathBufferSize];
    const char* table = nullptr;
    EXPECT_EQ(NormaliseName(longest.data(), path, &table), 0);
    std::string over = "D\\!" + std::string(15063, 'T');
    EXPECT_EQ(NormaliseName(over.data(), path, &table), 45);
}

}  // namespace
}  // namespace zvl
