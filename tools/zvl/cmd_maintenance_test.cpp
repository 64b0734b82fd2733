// zvl build, pack, empty, remove, copy and rename against the driver's
// dispatcher, the operations played by handlers that note what they got.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "commands.h"
#include "driver_test_support.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

// Runs the maintenance commands in this process against handlers put into the driver's dispatcher,
// and checks the operations sent, the arguments that came with them, the text printed and the exit
// status. The handlers leave what they saw in the globals below, which a test reads once Run has
// returned. SetUp installs the handlers and writes a schema file, and TearDown undoes both. No
// data file exists, so a command that must read a stored definition fails before it reaches the
// driver.
std::vector<int32_t> g_ops;
int32_t g_mode = -1;
int32_t g_answer = 0;  // what the operation after OPEN answers
std::string g_newName;
uint32_t g_fields = 0;
bool g_keyIsFirst = false;

// OPEN and CLOSE answer 0 whatever g_answer holds, so a failure set by a test strikes the
// operation between them: with ZVL_ERR_TRANSACTION_ACTIVE, OPEN succeeds, PACK fails and CLOSE
// succeeds.
int32_t Note(Call& c) {
    g_ops.push_back(c.operation);
    return c.operation == ZVL_OP_OPEN || c.operation == ZVL_OP_CLOSE ? 0 : g_answer;
}

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override {
        g_ops.clear();
        g_answer = 0;
        g_newName.clear();
        Put(ZVL_OP_OPEN, [](Call& c) {
            g_mode = NumberArgument(c, 0);
            return Note(c);
        });
        for (int32_t op : {ZVL_OP_CLOSE, ZVL_OP_BUILD, ZVL_OP_PACK, ZVL_OP_EMPTY, ZVL_OP_REMOVE}) Put(op, Note);
        Put(ZVL_OP_BUILDKEY, [](Call& c) {
            // Compares addresses, not names: the key argument must lead to the handle's own first
            // key.
            g_keyIsFirst = KeyArgument(c, 0) == &c.handle->keys[0];
            return Note(c);
        });
        for (int32_t op : {ZVL_OP_COPY, ZVL_OP_RENAME}) {
            Put(op, [](Call& c) {
                // Copied by address and length, because the test reads it after the command, and
                // with it the string it passed, is gone.
                g_newName.assign(c.strings[0].address, c.strings[0].length);
                // Shows whether the command declared the table: 0 fields for a whole file, 2 with
                // the schema written below.
                g_fields = c.handle->fieldCount;
                return Note(c);
            });
        }
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/zvl-maint-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        schema_ = dir_ + "/s.json";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a command reads it.
        std::ofstream(schema_) << R"({"fields": [{"name": "V:BOOK", "type": "string", "offset": 0, "size": 20},
                                                 {"name": "V:CHAPTER", "type": "short", "offset": 20}],
                                     "keys": [{"name": "V:KEYBOOK", "components": [{"field": "V:BOOK"}]}]})";
    }
    void TearDown() override {
        for (int32_t op : ops_) ReplaceHandlerForTesting(op, nullptr);
        // The file goes first, since rmdir removes only an empty directory.
        unlink(schema_.c_str());
        rmdir(dir_.c_str());
    }
    // Notes the operation as well, so that TearDown can undo each replacement; the dispatcher
    // outlives the fixture.
    void Put(int32_t op, Handler h) {
        ReplaceHandlerForTesting(op, h);
        ops_.push_back(op);
    }
    // Calls the command function directly with a hand-made Invocation, so no command line is
    // parsed. The command name must be one FindCommand knows, and out and err are replaced, not
    // appended to.
    int Run(CommandRun run, const char* command, std::vector<std::string> args, std::map<std::string, std::string> values,
            std::vector<std::string> flags, std::string& out, std::string& err) {
        std::istringstream in;
        std::ostringstream o, e;
        Streams io{in, o, e};
        Invocation inv{*FindCommand(command), io, std::move(args), std::move(values), {}, {}, {}};
        for (const std::string& f : flags) inv.flags[f] = true;
        const int status = run(inv);
        out = o.str();
        err = e.str();
        return status;
    }
    std::string dir_, schema_;
    std::vector<int32_t> ops_;
};

TEST_F(Maintenance, EachCommandIsItsOperationOnTheRightlyOpenedTable) {
    struct Case {
        CommandRun run;
        const char* command;
        std::vector<std::string> flags;
        std::map<std::string, std::string> extra;
        std::vector<int32_t> ops;
        const char* out;
    } cases[] = {
        {RunBuild, "build", {}, {}, {ZVL_OP_OPEN, ZVL_OP_BUILD, ZVL_OP_CLOSE}, "vot.zvl!UNNAMED: keys built\n"},
        {RunBuild, "build", {}, {{"key", "v:keybook"}}, {ZVL_OP_OPEN, ZVL_OP_BUILDKEY, ZVL_OP_CLOSE},
         "vot.zvl!UNNAMED: key V:KEYBOOK built\n"},
        {RunPack, "pack", {}, {}, {ZVL_OP_OPEN, ZVL_OP_PACK, ZVL_OP_CLOSE}, "vot.zvl!UNNAMED: packed\n"},
        {RunEmpty, "empty", {"yes"}, {}, {ZVL_OP_OPEN, ZVL_OP_EMPTY, ZVL_OP_CLOSE}, "vot.zvl!UNNAMED: emptied\n"},
        {RunRemove, "remove", {"yes"}, {}, {ZVL_OP_REMOVE}, "vot.zvl!UNNAMED: removed\n"},
    };
    for (const Case& c : cases) {
        g_ops.clear();
        // -1 is no open mode, so a command that never sent OPEN cannot pass on the mode of the
        // case before.
        g_mode = -1;
        std::map<std::string, std::string> values = c.extra;
        values["schema"] = schema_;
        std::string out, err;
        EXPECT_EQ(Run(c.run, c.command, {"vot.zvl"}, values, c.flags, out, err), kExitOk) << c.command << err;
        EXPECT_EQ(g_ops, c.ops) << c.command;
        EXPECT_EQ(out, c.out);
        // REMOVE works by name and sends no OPEN, so there is no mode to compare.
        if (c.run != RunRemove) {
            EXPECT_EQ(g_mode, 0x22) << c.command;  // read-write, deny write
        }
    }
    // Only the case with a key sends BUILDKEY, and the flag keeps its answer until here.
    EXPECT_TRUE(g_keyIsFirst);
}

TEST_F(Maintenance, DestructiveCommandsWantYesAndFailuresAreDescribed) {
    std::string out, err;
    EXPECT_EQ(Run(RunEmpty, "empty", {"vot.zvl"}, {{"schema", schema_}}, {}, out, err), kExitCannotStart);
    EXPECT_EQ(err, "zvl: emptying a table cannot be undone; give --yes to confirm\n");
    EXPECT_EQ(Run(RunRemove, "remove", {"vot.zvl!T"}, {}, {}, out, err), kExitCannotStart);
    EXPECT_EQ(err, "zvl: removing a table cannot be undone; give --yes to confirm\n");
    // Both refusals come before the dispatcher is called, even for OPEN.
    EXPECT_TRUE(g_ops.empty());

    g_answer = ZVL_ERR_TRANSACTION_ACTIVE;
    EXPECT_EQ(Run(RunPack, "pack", {"vot.zvl"}, {{"schema", schema_}}, {}, out, err), kExitFailed);
    EXPECT_EQ(err, "zvl: vot.zvl!UNNAMED: error 56 (a transaction is active on the file)\n");
    // OnOpenTable returns on the failed code without calling CLOSE itself; this one is sent as its
    // DriverTable goes out of scope.
    EXPECT_EQ(g_ops.back(), ZVL_OP_CLOSE);  // the table is closed again all the same
}

TEST_F(Maintenance, CopyAndRenameHandTheDriverTheDestination) {
    std::string out, err;
    // Whole files need no description.
    EXPECT_EQ(Run(RunCopy, "copy", {"vot.zvl", "backup/vot.zvl"}, {}, {}, out, err), kExitOk) << err;
    EXPECT_EQ(g_newName, "backup/vot.zvl");
    EXPECT_EQ(g_fields, 0u);
    EXPECT_EQ(out, "vot.zvl copied to backup/vot.zvl\n");
    // Tables do (from the file, or --schema), and the destination takes the
    // driver's form.
    EXPECT_EQ(Run(RunRename, "rename", {dir_ + "/all.zvl!OLD", "all.zvl!NEW"}, {}, {}, out, err), kExitCannotStart);
    // Without a schema option the definition is looked up in the source file, which does not
    // exist, so RENAME is not sent.
    EXPECT_EQ(err, "zvl: " + dir_ + "/all.zvl: No such file or directory\n");
    EXPECT_EQ(Run(RunRename, "rename", {"all.zvl!OLD", "all.zvl!NEW"}, {{"schema", schema_}}, {}, out, err), kExitOk);
    // The literal holds one backslash: all.zvl!NEW reaches the driver as all.zvl\!NEW.
    EXPECT_EQ(g_newName, "all.zvl\\!NEW");
    EXPECT_EQ(g_fields, 2u);
    // No CLOSE follows, because a rename never opens the table.
    EXPECT_EQ(g_ops.back(), ZVL_OP_RENAME);
}

}  // namespace
}  // namespace zvl::tool
