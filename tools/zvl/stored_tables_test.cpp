// zvl tables, schema and check on data files laid out page by page with
// the engine's own page code: what a table's entries look like in the
// tree, sound and with faults planted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "btree_test_support.h"
#include "commands.h"
#include "declaration.h"
#include "definition.h"
#include "entry_layout.h"
#include "key_value.h"
#include "table_handle.h"

namespace zvl::tool {
namespace {

constexpr const char* kSermons = R"({"fields": [
    {"name": "S:TITLE", "type": "string", "offset": 0, "size": 8, "picture": "@s8"},
    {"name": "S:N", "type": "long", "offset": 8}],
  "memos": [{"name": "S:NOTES", "label": "Notes", "size": 100}],
  "keys": [{"name": "S:KEYTITLE", "components": [{"field": "S:TITLE"}], "case_insensitive": true},
           {"name": "S:KEYN", "duplicates": true, "components": [{"field": "S:N", "descending": true}]},
           {"name": "S:IX", "index": true, "components": [{"field": "S:N"}]}]})";

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(static_cast<char>(x));
    return s;
}

std::string Definition(const std::string& json, TableSchema* out = nullptr) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(ParseJson(json, v, error)) << error;
    TableSchema s;
    EXPECT_TRUE(SchemaFromJson(v, s, error)) << error;
    OwnedDeclaration d(s, "x", "", true);
    EXPECT_EQ(BuildHandle(d.get()), 0);
    DefinitionBytes bytes;
    EXPECT_EQ(WriteDefinition(*HandleOf(d.get()), &bytes), 0);
    if (out) *out = s;
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.length());
}

// The key value the driver encodes for key `key` of a SERMONS record image.
std::string KeyValue(int key, const std::string& image) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(ParseJson(kSermons, v, error)) << error;
    TableSchema s;
    EXPECT_TRUE(SchemaFromJson(v, s, error)) << error;
    OwnedDeclaration d(s, "x", "", true);
    EXPECT_EQ(BuildHandle(d.get()), 0);
    const KeyInfo& k = HandleOf(d.get())->keys[key];
    std::string out(KeyValueLength(k), '\0');
    EncodeKeyValue(k, reinterpret_cast<uint8_t*>(out.data()), image.data());
    return out;
}

const std::string kImage1 = std::string("alpha   ") + Bytes({1, 0, 0, 0});
const std::string kImage2 = std::string("Beta    ") + Bytes({2, 0, 0, 0});

// The entries of a file with table SERMONS (id 5, two records) and an
// empty table UNNAMED (id 7); faults can be planted by editing the map.
std::map<std::string, std::string> SoundEntries() {
    std::map<std::string, std::string> e;
    const std::string id5 = Bytes({0, 0, 0, 5}), id7 = Bytes({0, 0, 0, 7});
    const std::string r1 = Bytes({0, 0, 0, 0x10}), r2 = Bytes({0, 0, 0, 0x11});
    e[""] = "";
    e[id5 + Bytes({0}) + KeyValue(0, kImage1)] = r1;  // unique key: record number as payload
    e[id5 + Bytes({0}) + KeyValue(0, kImage2)] = r2;
    e[id5 + Bytes({1}) + KeyValue(1, kImage1) + r1] = "";  // duplicates: record number in the key
    e[id5 + Bytes({1}) + KeyValue(1, kImage2) + r2] = "";
    e[id5 + Bytes({0xF3}) + r1] = kImage1;
    e[id5 + Bytes({0xF3}) + r2] = kImage2;
    // Memo chunks: record 16's notes in two chunks.
    e[id5 + Bytes({0xFC}) + r1 + Bytes({0, 0, 0})] = std::string(256, 'n');
    e[id5 + Bytes({0xFC}) + r1 + Bytes({0, 0, 1})] = "end";
    e[id5 + Bytes({0xF6, 0xF3})] = Bytes({2, 0, 0, 0, 0, 0, 0, 0});
    e[id5 + Bytes({0xF6, 0})] = Bytes({2, 0, 0, 0, 0, 0, 0, 0});
    e[id5 + Bytes({0xF6, 1})] = Bytes({2, 0, 0, 0, 0, 0, 0, 0});
    e[id5 + Bytes({0xFA, 0, 0})] = Definition(kSermons);
    e[id7 + Bytes({0xF6, 0xF3})] = Bytes({0, 0, 0, 0, 0, 0, 0, 0});
    e[id7 + Bytes({0xFA, 0, 0})] = Definition(R"({"fields": [{"name": "L:LINE", "type": "cstring", "offset": 0, "size": 80}]})");
    e[Bytes({0xFE}) + "SERMONS"] = id5;
    e[Bytes({0xFE}) + "UNNAMED"] = id7;
    return e;
}

class Stored : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zvl-stored-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/library.zvl";
    }
    void TearDown() override {
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    // One leaf holding every entry, as its root.
    void WriteFile(const std::map<std::string, std::string>& entries, uint8_t lastId = 0x11) {
        std::vector<EntryPtr> list;
        for (const auto& [k, v] : entries) list.push_back(test::E(k, v));
        test::FileBuilder b;
        const int cls = static_cast<int>(test::ImageOf(list, 0).size() / kUnitSize);
        b.Regions({{cls, {0, cls}}});
        b.header.rootPage = 0;
        b.header.lastId[3] = lastId;  // by default the ids up to record 17 were handed out
        b.Page(0, list);
        b.Write(path_);
    }
    int Run(CommandRun run, const char* command, const std::string& arg, std::string& out, std::string& err) {
        std::istringstream in;
        std::ostringstream o, e;
        Streams io{in, o, e};
        Invocation inv{*FindCommand(command), io, {arg}, {}, {}, {}, {}};
        const int status = run(inv);
        out = o.str();
        err = e.str();
        return status;
    }
    std::string dir_, path_;
};

TEST_F(Stored, TablesAndSchemaComeFromTheTree) {
    WriteFile(SoundEntries());
    std::string out, err;
    // The driver's name completion: ".ZVL" is not added to a name that has
    // an extension.
    EXPECT_EQ(Run(RunTables, "tables", path_, out, err), kExitOk) << err;
    EXPECT_EQ(out, "SERMONS              2\nUNNAMED              0\n");

    TableSchema original;
    Definition(kSermons, &original);
    EXPECT_EQ(Run(RunSchema, "schema", path_ + "!sermons", out, err), kExitOk) << err;
    EXPECT_EQ(out, WriteJson(SchemaToJson(original), true) + "\n");
    EXPECT_EQ(Run(RunSchema, "schema", path_, out, err), kExitOk) << err;
    EXPECT_NE(out.find("\"L:LINE\""), std::string::npos);
    EXPECT_EQ(Run(RunSchema, "schema", path_ + "!hymns", out, err), kExitFailed);
    EXPECT_EQ(err, "zvl: " + path_ + ": no table HYMNS (tables: SERMONS, UNNAMED)\n");
}

TEST_F(Stored, InfoEndsWithTheTablesAndTheirRecords) {
    WriteFile(SoundEntries());
    std::string out, err;
    EXPECT_EQ(Run(RunInfo, "info", path_, out, err), kExitOk) << err;
    EXPECT_NE(out.find("header check:   sound\ntables:         2\n  SERMONS: 2 records\n  UNNAMED: 0 records\n"),
              std::string::npos)
        << out;
}

TEST_F(Stored, CheckFindsASoundFileSound) {
    WriteFile(SoundEntries());
    std::string out, err;
    EXPECT_EQ(Run(RunCheck, "check", path_, out, err), kExitOk) << out << err;
    EXPECT_EQ(out, path_ + ": sound (17 entries in 1 pages)\n");
}

TEST_F(Stored, CheckListsEveryPlantedFault) {
    std::map<std::string, std::string> e = SoundEntries();
    const std::string id5 = Bytes({0, 0, 0, 5});
    const std::string r1 = Bytes({0, 0, 0, 0x10}), r2 = Bytes({0, 0, 0, 0x11});
    e[id5 + Bytes({0xF6, 0xF3})] = Bytes({3, 0, 0, 0, 0, 0, 0, 0});  // count says 3
    e.erase(id5 + Bytes({1}) + KeyValue(1, kImage2) + r2);           // a key entry lost
    // One leading nowhere, and record 16's entry replaced by one holding
    // another value (so the key's count still agrees).
    e[id5 + Bytes({0}) + KeyValue(0, std::string("ghost   ") + Bytes({0, 0, 0, 0}))] = Bytes({0, 0, 0, 0x99});
    e.erase(id5 + Bytes({0}) + KeyValue(0, kImage1));
    e[id5 + Bytes({0}) + KeyValue(0, std::string("zulu    ") + Bytes({0, 0, 0, 0}))] = r1;
    // Memo chunks of a record that does not exist, and a gap.
    e[id5 + Bytes({0xFC}) + Bytes({0, 0, 0, 0x40}) + Bytes({0, 0, 0})] = "x";
    e.erase(id5 + Bytes({0xFC}) + r1 + Bytes({0, 0, 0}));
    WriteFile(e);
    std::string out, err;
    EXPECT_EQ(Run(RunCheck, "check", path_, out, err), kExitFailed);
    const std::string t = path_ + ": table SERMONS: ";
    EXPECT_EQ(out, t + "key S:KEYTITLE: record 16 has no entry\n" +
                   t + "key S:KEYN: record 17 has no entry\n" +
                   t + "its count says 3 records, the file holds 2\n" +
                   t + "key S:KEYTITLE: an entry names record 153, which does not exist\n" +
                   t + "key S:KEYTITLE: the entry naming record 16 does not hold that record's key value\n" +
                   t + "key S:KEYTITLE: its count says 2 entries, the file holds 3\n" +
                   t + "key S:KEYN: its count says 2 entries, the file holds 1\n" +
                   t + "record 16, memo 1: chunk 1 where chunk 0 was due\n" +
                   t + "memo chunks of record 64, which does not exist\n" +
                   path_ + ": 9 faults\n");
}

// A header whose id counter is below a stored record number lies.
TEST_F(Stored, CheckFindsARecordAboveTheIdCounter) {
    WriteFile(SoundEntries(), 0x10);
    std::string out, err;
    EXPECT_EQ(Run(RunCheck, "check", path_, out, err), kExitFailed);
    EXPECT_EQ(out, path_ + ": table SERMONS: record 17 lies above the file's last id 16\n" + path_ + ": 1 fault\n");
}

TEST_F(Stored, CheckReportsDamageItCannotReadAndFilesItCannotOpen) {
    // A root page of garbage: the engine's checker names it.
    test::FileBuilder b;
    b.Regions({{1, {0, 1}}});
    b.header.rootPage = 0;
    b.Put(PageOffset(0), std::vector<uint8_t>(kUnitSize, 0xEE));
    b.Write(path_);
    std::string out, err;
    EXPECT_EQ(Run(RunCheck, "check", path_, out, err), kExitFailed);
    EXPECT_NE(out.find(path_ + ": page 0 (root): "), std::string::npos) << out;

    EXPECT_EQ(Run(RunCheck, "check", dir_ + "/none.zvl", out, err), kExitCannotStart);
    EXPECT_EQ(err, "zvl: " + dir_ + "/none.zvl: No such file or directory\n");
    EXPECT_EQ(Run(RunTables, "tables", dir_, out, err), kExitCannotStart);
    // A foreign file.
    test::WriteWholeFile(path_, std::string(4096, 'x'));
    EXPECT_EQ(Run(RunTables, "tables", path_, out, err), kExitCannotStart);
    EXPECT_EQ(err, "zvl: " + path_ + ": error 36 (not a data file of this format, or the owner password is wrong)\n");
}

}  // namespace
}  // namespace zvl::tool
