// zvl import, export and count run against the driver's dispatcher, the
// record operations played by handlers that keep one table in memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "commands.h"
#include "driver_test_support.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

// Plays one table in memory behind the driver's dispatcher: ADD appends the record buffer to
// g_images and NEXT copies the images back in the same order, so an export reads what an import
// stored. The tests compare the printed text, the exit status, the open mode, the operations noted
// and the cache budget at each read. Opening the table or setting an order does not rewind g_at,
// so a second export within one test has to reset it first.
std::vector<std::string> g_images;
size_t g_at = 0;
int32_t g_openMode = -1;
int32_t g_openAnswer = 0;
// ADD, NEXT and the two counting operations are not noted here, so the list shows only the steps
// around the records.
std::vector<int32_t> g_ops;
// The cache budget as SEND "CACHE=..." shows and sets it, and the one in
// force at each NEXT.
uint64_t g_cacheBudget = 0;
std::vector<uint64_t> g_budgetsRead;

int32_t Noted(Call& c) {
    g_ops.push_back(c.operation);
    return 0;
}

class Records : public ::testing::Test {
protected:
    void SetUp() override {
        g_images.clear();
        g_at = 0;
        g_ops.clear();
        g_openAnswer = 0;
        Put(ZVL_OP_OPEN, [](Call& c) {
            g_ops.push_back(c.operation);
            g_openMode = NumberArgument(c, 0);
            // Read at the time of the call, so a test can make OPEN fail after SetUp has run.
            return g_openAnswer;
        });
        Put(ZVL_OP_CLOSE, Noted);
        Put(ZVL_OP_STREAM, Noted);
        Put(ZVL_OP_FLUSH, Noted);
        Put(ZVL_OP_SETFILE, Noted);
        Put(ZVL_OP_SETKEY, [](Call& c) {
            g_ops.push_back(c.operation);
            // A key other than the handle's first is refused, so an export that passes the wrong
            // key fails instead of printing the same rows.
            return KeyArgument(c, 0) == &c.handle->keys[0] ? int32_t{0} : int32_t{ZVL_ERR_NOT_SUPPORTED};
        });
        Put(ZVL_OP_ADD, [](Call& c) {
            // Takes the whole record by its length, zero bytes included, and as a copy, since the
            // buffer serves the next record too.
            g_images.emplace_back(static_cast<const char*>(c.handle->record), c.handle->recordLength);
            return int32_t{0};
        });
        Put(ZVL_OP_NEXT, [](Call& c) {
            // Noted before the end is tested, so the NEXT that finds no record counts as well: two
            // records give three entries.
            g_budgetsRead.push_back(g_cacheBudget);
            if (g_at >= g_images.size()) return int32_t{ZVL_ERR_NO_RECORD};
            // Copies the reader's record length, so the images must be at least that long; they
            // are, as import and export declare the table from the same schema.
            std::memcpy(c.handle->record, g_images[g_at++].data(), c.handle->recordLength);
            return int32_t{0};
        });
        Put(ZVL_OP_RECORDS, [](Call& c) {
            c.result = static_cast<intptr_t>(g_images.size());
            return int32_t{0};
        });
        Put(ZVL_OP_KEYRECORDS, [](Call& c) {
            // 1000 is on purpose not the number of images, so a count by key cannot be mistaken
            // for a plain RECORDS.
            c.result = KeyArgument(c, 0) == &c.handle->keys[0] ? 1000 : -1;
            return int32_t{0};
        });
        char tmpl[] = "/tmp/zvl-records-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        schema_ = dir_ + "/s.json";
        std::ofstream(schema_) << R"({"fields": [{"name": "O:NAME", "type": "string", "offset": 0, "size": 10},
                                                 {"name": "O:DAY", "type": "long", "offset": 10, "date": true}],
                                     "keys": [{"name": "O:KEYNAME", "components": [{"field": "O:NAME"}]}]})";
    }
    void TearDown() override {
        for (int32_t op : ops_) ReplaceHandlerForTesting(op, nullptr);
        unlink(schema_.c_str());
        // Only one test writes this file; in the others the call fails and nothing depends on it.
        // It must come before rmdir, which wants an empty directory.
        unlink((dir_ + "/in.csv").c_str());
        rmdir(dir_.c_str());
    }
    void Put(int32_t op, Handler h) {
        ReplaceHandlerForTesting(op, h);
        ops_.push_back(op);
    }
    // The input text stands for standard input, which import reads when it is given no second
    // argument.
    int Run(CommandRun run, const char* command, std::vector<std::string> args, std::map<std::string, std::string> values,
            std::vector<std::string> flags, const std::string& input, std::string& out, std::string& err) {
        std::istringstream in(input);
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

// The first import names its columns in another order and another case than the schema. Two rows
// are added and one is refused, so the exit status is a failure although records were stored.
TEST_F(Records, ImportThenExportAndCount) {
    std::string out, err;
    EXPECT_EQ(Run(RunImport, "import", {"occ.zvl"}, {{"schema", schema_}}, {"stream"},
                  "o:day,O:NAME\n2023-12-25,Christmas\n,Easter\nsoon,Advent\n", out, err),
              kExitFailed);
    EXPECT_EQ(err, "line 4: O:DAY: \"soon\" is not a date (YYYY-MM-DD) or a day number\n2 added, 1 refused\n");
    // Reading and writing with deny none; the export below opens with 0x40, the same sharing but
    // read-only.
    EXPECT_EQ(g_openMode, 0x42);
    EXPECT_EQ(g_ops, (std::vector<int32_t>{ZVL_OP_OPEN, ZVL_OP_STREAM, ZVL_OP_FLUSH, ZVL_OP_CLOSE}));

    // From a file named on the command line.
    std::ofstream(dir_ + "/in.csv") << "O:NAME\r\nPentecost\r\n";
    EXPECT_EQ(Run(RunImport, "import", {"occ.zvl", dir_ + "/in.csv"}, {{"schema", schema_}}, {}, "", out, err), kExitOk);
    EXPECT_EQ(err, "1 added, 0 refused\n");

    // Drops the imports' operations, so that index 1 below counts from the export's own OPEN.
    g_ops.clear();
    EXPECT_EQ(Run(RunExport, "export", {"occ.zvl"}, {{"schema", schema_}, {"key", "o:keyname"}}, {"json"}, "", out, err),
              kExitOk)
        << err;
    EXPECT_EQ(out,
              "{\"O:NAME\":\"Christmas\",\"O:DAY\":\"2023-12-25\"}\n"
              "{\"O:NAME\":\"Easter\",\"O:DAY\":\"\"}\n"
              "{\"O:NAME\":\"Pentecost\",\"O:DAY\":\"\"}\n");
    EXPECT_EQ(g_openMode, 0x40);
    // Directly after OPEN: with a key OnePassCache sends nothing, and without the stream flag
    // there is no STREAM.
    EXPECT_EQ(g_ops[1], ZVL_OP_SETKEY);

    EXPECT_EQ(Run(RunCount, "count", {"occ.zvl"}, {{"schema", schema_}}, {}, "", out, err), kExitOk);
    EXPECT_EQ(out, "3\n");
    EXPECT_EQ(Run(RunCount, "count", {"occ.zvl"}, {{"schema", schema_}, {"key", "O:KEYNAME"}}, {}, "", out, err), kExitOk);
    EXPECT_EQ(out, "1000\n");
}

// An export in record order reads under a small cache budget and gives the
// process's back; in key order, or with a budget already that small, the
// reads run under the process's own.
TEST_F(Records, ARecordOrderExportReadsUnderASmallCacheAndGivesTheBudgetBack) {
    std::string out, err;
    ASSERT_EQ(Run(RunImport, "import", {"occ.zvl"}, {{"schema", schema_}}, {}, "O:NAME\nAdvent\nLent\n", out, err),
              kExitOk);
    // Installed only for this test, after the import. "CACHE=" alone asks for the budget, while
    // "CACHE=" with a number, which is longer than 6 characters, sets it; both answer with the
    // value then in force.
    Put(ZVL_OP_SEND, [](Call& c) {
        const std::string message(static_cast<const char*>(c.strings[0].address), c.strings[0].length);
        // Static, so that the bytes handed to SetResultString outlive the handler.
        static std::string reply;
        reply.clear();
        if (message.rfind("CACHE=", 0) == 0) {
            if (message.size() > 6) g_cacheBudget = std::stoull(message.substr(6));
            reply = std::to_string(g_cacheBudget);
        }
        SetResultString(c, reply.data(), static_cast<uint32_t>(reply.size()));
        return int32_t{0};
    });
    // The budget OnePassCache sets, 4 << 20 = 4194304 bytes.
    const uint64_t small = uint64_t{4} << 20;
    // The process's budget, the options of the export, and the budget its reads should see. 64 <<
    // 20 drops to the small one in record order but stays with a key; 1 << 20 and 0 are not above
    // the small one and stay. The first case needs ZVL_CACHE unset in the environment, since
    // OnePassCache does nothing when it is set.
    struct Case {
        uint64_t budget;
        std::map<std::string, std::string> values;
        uint64_t readUnder;
    } cases[] = {
        {uint64_t{64} << 20, {{"schema", schema_}}, small},
        {uint64_t{64} << 20, {{"schema", schema_}, {"key", "O:KEYNAME"}}, uint64_t{64} << 20},
        {uint64_t{1} << 20, {{"schema", schema_}}, uint64_t{1} << 20},
        {0, {{"schema", schema_}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        g_cacheBudget = c.budget;
        // Rewinds the table; otherwise the second case would find no records.
        g_at = 0;
        g_budgetsRead.clear();
        EXPECT_EQ(Run(RunExport, "export", {"occ.zvl"}, c.values, {"stream"}, "", out, err), kExitOk) << err;
        EXPECT_EQ(out, "O:NAME,O:DAY\r\nAdvent,\r\nLent,\r\n");
        // Two records and the NEXT that ends the table, all under the same budget.
        EXPECT_EQ(g_budgetsRead, std::vector<uint64_t>(3, c.readUnder));
        // RunExport's OnePassCache gives the budget back in its destructor, which runs before that
        // of the table it calls.
        EXPECT_EQ(g_cacheBudget, c.budget);
    }
}

TEST_F(Records, FailuresNameTheTableAndTheCode) {
    std::string out, err;
    EXPECT_EQ(Run(RunExport, "export", {"occ.zvl"}, {{"schema", schema_}, {"key", "BYDATE"}}, {}, "", out, err),
              kExitCannotStart);
    EXPECT_EQ(err, "zvl: the table has no key \"BYDATE\" (keys: O:KEYNAME)\n");
    // The key is looked up in the schema before the table is opened, so no operation was sent.
    EXPECT_TRUE(g_ops.empty());

    g_openAnswer = ZVL_ERR_INVALID_DECLARATION;
    EXPECT_EQ(Run(RunCount, "count", {"occ.zvl!old"}, {{"schema", schema_}}, {}, "", out, err), kExitCannotStart);
    EXPECT_EQ(err,
              "zvl: occ.zvl!OLD: error 47 (the declaration is not valid, or differs from the table definition stored in "
              "the data file)\n");

    // OPEN would still fail here, but the CSV file is opened before the table, so its error is the
    // one reported.
    EXPECT_EQ(Run(RunImport, "import", {"occ.zvl", dir_ + "/none.csv"}, {{"schema", schema_}}, {}, "", out, err),
              kExitCannotStart);
    EXPECT_EQ(err, "zvl: " + dir_ + "/none.csv: cannot be opened\n");
    EXPECT_EQ(Run(RunImport, "import", {"occ.zvl"}, {{"schema", "-"}}, {}, "", out, err), kExitCannotStart);
    EXPECT_EQ(err, "zvl: standard input cannot hold both the schema and the records\n");
    // Without --schema the stored definition is read from the file.
    EXPECT_EQ(Run(RunImport, "import", {dir_ + "/occ.zvl"}, {}, {}, "", out, err), kExitCannotStart);
    EXPECT_EQ(err, "zvl: " + dir_ + "/occ.zvl: No such file or directory\n");
}

}  // namespace
}  // namespace zvl::tool
