// Schema files from disk: good, empty, garbage, too large, missing.
#include "schema_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace zvl::tool {
namespace {

// Runs LoadSchemaFile on real files in a fresh temporary directory per test, and on string streams
// standing in for standard input. The tests create files through Write, which records each path so
// that TearDown can unlink it; rmdir removes only an empty directory, so a file made any other way
// would leave the directory behind.
class SchemaFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/zvl-schema-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = dir_ + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test loads it.
        std::ofstream(path, std::ios::binary) << content;
        files_.push_back(path);
        return path;
    }
    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(SchemaFile, LoadsACheckedSchemaOrSaysWhyNot) {
    std::istringstream none;
    TableSchema s;
    std::string error;
    const std::string good = Write("good.json", R"({"fields":[{"name":"A","type":"long","offset":0}]})");
    ASSERT_TRUE(LoadSchemaFile(good, none, s, error)) << error;
    EXPECT_EQ(s.recordLength, 4u);

    const std::string empty = Write("empty.json", "");
    EXPECT_FALSE(LoadSchemaFile(empty, none, s, error));
    EXPECT_EQ(error, empty + ": not valid JSON: line 1, column 1: the document ends where a value should be");

    const std::string bad = Write("bad.json", R"({"fields":[{"name":"A","type":"long"}]})");
    EXPECT_FALSE(LoadSchemaFile(bad, none, s, error));
    EXPECT_EQ(error, bad + ": field \"A\" needs \"offset\"");

    // 2000 spaces and "{}" make 2002 bytes, over the limit of 1000 passed below, so the size is
    // refused before the JSON is looked at.
    const std::string big = Write("big.json", std::string(2000, ' ') + "{}");
    EXPECT_FALSE(LoadSchemaFile(big, none, s, error, 1000));
    EXPECT_EQ(error, big + ": larger than 1000 bytes; not a schema");

    EXPECT_FALSE(LoadSchemaFile(dir_ + "/missing.json", none, s, error));
    EXPECT_EQ(error, dir_ + "/missing.json: No such file or directory");

    std::istringstream in(R"({"fields":[{"name":"B","type":"short","offset":0}]})");
    ASSERT_TRUE(LoadSchemaFile("-", in, s, error)) << error;
    EXPECT_EQ(s.fields[0].name, "B");
}

TEST_F(SchemaFile, GarbageFilesAreRefusedNeverCrash) {
    // The fixed seed gives the same 200 inputs on each run, so a failure can be repeated; lengths
    // run from 0 to 299 bytes.
    std::mt19937 rng(99);
    std::istringstream none;
    for (int i = 0; i < 200; ++i) {
        std::string bytes(rng() % 300, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        const std::string path = Write("g" + std::to_string(i), bytes);
        TableSchema s;
        std::string error;
        EXPECT_FALSE(LoadSchemaFile(path, none, s, error));
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u);
    }
}

TEST_F(SchemaFile, TheManualsExampleIsAValidSchema) {
    std::ifstream manual(ZVL_MANUAL_PATH);
    ASSERT_TRUE(manual) << ZVL_MANUAL_PATH;
    std::stringstream all;
    all << manual.rdbuf();
    const std::string page = all.str();
    const size_t section = page.find(".SH SCHEMA FILES");
    ASSERT_NE(section, std::string::npos);
    const size_t from = page.find(".nf\n", section);
    // If ".nf" was not found, from is npos and this search gives npos too, so the one check on to
    // covers both.
    const size_t to = page.find(".fi\n", from);
    ASSERT_NE(to, std::string::npos);
    // Skips the four characters of ".nf\n": with from 100 and to 150, the 46 characters starting
    // at 104 are the schema.
    std::istringstream in(page.substr(from + 4, to - from - 4));
    TableSchema s;
    std::string error;
    ASSERT_TRUE(LoadSchemaFile("-", in, s, error)) << error;
    EXPECT_EQ(s.keys.size(), 2u);
    EXPECT_EQ(s.fields.size(), 6u);
}

}  // namespace
}  // namespace zvl::tool
