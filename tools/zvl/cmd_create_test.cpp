// zvl create through the driver's dispatcher, with OPEN and CREATE played
// by handlers in the driver's table: a refused schema never reaches the
// driver, an existing table is kept unless --replace, the declaration
// handed to CREATE is the schema's with the create permission.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "commands.h"
#include "driver_test_support.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

// The handlers below capture nothing, so these globals are what links them to the tests. SetUp
// leaves this one alone: each test sets the code OPEN is to answer before its first Run.
int32_t g_openAnswer = 0;
std::vector<int32_t> g_calls;
std::string g_createdName;
uint32_t g_createdFields = 0;
bool g_createPermission = false;

class Create : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_createdName.clear();
        ReplaceHandlerForTesting(ZVL_OP_OPEN, [](Call& c) {
            g_calls.push_back(c.operation);
            return g_openAnswer;
        });
        // RunCreate closes the table after an OPEN that answered 0, so CLOSE needs a handler too;
        // after any other answer no CLOSE follows.
        ReplaceHandlerForTesting(ZVL_OP_CLOSE, [](Call& c) {
            g_calls.push_back(c.operation);
            return int32_t{0};
        });
        ReplaceHandlerForTesting(ZVL_OP_CREATE, [](Call& c) {
            g_calls.push_back(c.operation);
            // Copied while the call runs: the DriverTable is local to RunCreate, so the handle
            // cannot be looked at once Run has returned.
            g_createdName = c.handle->name;
            g_createdFields = c.handle->fieldCount;
            g_createPermission = (c.handle->flags & kFlagCreate) != 0;
            return int32_t{0};
        });
    }
    void TearDown() override {
        for (int32_t op : {ZVL_OP_OPEN, ZVL_OP_CLOSE, ZVL_OP_CREATE}) ReplaceHandlerForTesting(op, nullptr);
    }
    int Run(const std::string& schema, bool replace, std::string& out, std::string& err) {
        std::istringstream in(schema);
        std::ostringstream o, e;
        Streams io{in, o, e};
        // The "-" makes the schema come from the string stream in io, which is why its errors name
        // standard input.
        Invocation inv{*FindCommand("create"), io, {"books.zvl!Titles", "-"}, {}, {}, {}, {}};
        if (replace) inv.flags["replace"] = true;
        const int status = RunCreate(inv);
        out = o.str();
        err = e.str();
        return status;
    }
};

// TITLE takes bytes 0 to 29, so YEAR starts at 30; two fields in all.
constexpr const char* kSchema = R"({"fields": [{"name": "B:TITLE", "type": "string", "offset": 0, "size": 30},
                                              {"name": "B:YEAR", "type": "short", "offset": 30}]})";

TEST_F(Create, CreatesAMissingTableFromTheSchema) {
    // The one answer to the probe that lets RunCreate go on to CREATE without --replace.
    g_openAnswer = ZVL_ERR_FILE_NOT_FOUND;
    std::string out, err;
    EXPECT_EQ(Run(kSchema, false, out, err), kExitOk) << err;
    EXPECT_EQ(out, "books.zvl!TITLES created\n");
    EXPECT_EQ(g_calls, (std::vector<int32_t>{ZVL_OP_OPEN, ZVL_OP_CREATE}));
    // The driver is given the table's name as typed, Titles, with a backslash before the
    // exclamation mark, while messages show TITLES.
    EXPECT_EQ(g_createdName, "books.zvl\\!Titles");
    EXPECT_EQ(g_createdFields, 2u);
    EXPECT_TRUE(g_createPermission);
}

TEST_F(Create, KeepsAnExistingTableUnlessReplaceIsGiven) {
    for (int32_t answer : {0, int32_t{ZVL_ERR_INVALID_DECLARATION}}) {
        g_calls.clear();
        g_openAnswer = answer;
        std::string out, err;
        EXPECT_EQ(Run(kSchema, false, out, err), kExitFailed);
        EXPECT_EQ(err, "zvl: books.zvl!TITLES: the table exists; --replace re-creates it, discarding its records\n");
        // CREATE is counted instead of comparing the whole list, since the lists differ: OPEN,
        // CLOSE for answer 0, and OPEN alone for the other.
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), ZVL_OP_CREATE), 0);
    }
    g_calls.clear();
    std::string out, err;
    // OPEN would still answer that the definition differs, but --replace skips the probe, so
    // CREATE is the only call.
    EXPECT_EQ(Run(kSchema, true, out, err), kExitOk) << err;
    EXPECT_EQ(g_calls, (std::vector<int32_t>{ZVL_OP_CREATE}));
}

TEST_F(Create, ARefusedSchemaOrAnUnopenableFileStopsBeforeCreate) {
    g_openAnswer = ZVL_ERR_FILE_NOT_FOUND;
    std::string out, err;
    // A string without "size" fails in LoadSchemaFile, before a DriverTable exists, so not even
    // the probe is made.
    EXPECT_EQ(Run(R"({"fields": [{"name": "B:TITLE", "type": "string", "offset": 0}]})", false, out, err), kExitFailed);
    EXPECT_EQ(err, "zvl: standard input: field \"B:TITLE\" needs \"size\" (text and decimal fields have no fixed size)\n");
    EXPECT_TRUE(g_calls.empty());

    // Neither found nor missing: RunCreate cannot tell what the file holds, so it reports the
    // driver's error and stops with kExitCannotStart.
    g_openAnswer = ZVL_ERR_NOT_A_DATA_FILE;
    EXPECT_EQ(Run(kSchema, false, out, err), kExitCannotStart);
    EXPECT_EQ(err, "zvl: books.zvl!TITLES: error 36 (not a data file of this format, or the owner password is wrong)\n");
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), ZVL_OP_CREATE), 0);
}

}  // namespace
}  // namespace zvl::tool
