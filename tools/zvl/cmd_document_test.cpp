// zvl document as users run it: the built program over real data files —
// children nested under their parents by the link text, in their record
// order, with the very records `zvl export --json` writes; and the
// descriptions it refuses before it writes anything.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "json.h"
#include "program_run_test_support.h"

namespace zvl::tool {
namespace {

using test::Result;

Result Zvl(const std::vector<std::string>& args) { return test::RunZvl(args, ""); }

// Gives each test a folder of its own holding p.dat and c.dat, built by running the program's own
// create and import, so a failure in those commands shows up here as well.
class Document : public ::testing::Test {
protected:
    void SetUp() override {
        // An array, not a pointer to a literal, because mkdtemp writes the name it picks over the
        // X's.
        char tmpl[] = "/tmp/zvl-document-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Parents, and children whose titles name them: Grace's two are not
        // stored one after the other, and one child names no parent.
        Table("p.dat",
              R"({"fields": [{"name": "P:TITLE", "type": "string", "offset": 0, "size": 20},
                             {"name": "P:DAY", "type": "long", "offset": 20}]})",
              "P:TITLE,P:DAY\r\nGrace,80000\r\nHope,80001\r\nFaith,80002\r\n");
        // The memo texts try what JSON must escape or carry through: quotes (doubled in the CSV),
        // a line break inside a quoted field, and UTF-8. One literal is split before its "e",
        // which would otherwise be read as a further hex digit of \x9F.
        Table("c.dat",
              R"({"fields": [{"name": "C:TITLE", "type": "string", "offset": 0, "size": 20},
                             {"name": "C:NOTE", "type": "string", "offset": 20, "size": 30}],
                  "memos": [{"name": "C:TEXT", "size": 200}]})",
              "C:TITLE,C:NOTE,C:TEXT\r\n"
              "Grace,first,\"He said \"\"Go\"\"\"\r\n"
              "Hope,only,\"two\nlines\"\r\n"
              "Grace,second,Stra\xC3\x9F" "e \xE2\x80\x9Cquoted\xE2\x80\x9D\r\n"
              "Nobody,orphan,\r\n");
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    // The table must be created before import can fill it. A failed ASSERT leaves only this
    // helper, not SetUp, which goes on to its next statement.
    void Table(const std::string& file, const std::string& schema, const std::string& csv) {
        Result made = Zvl({"create", Path(file), Write(file + ".schema", schema)});
        ASSERT_EQ(made.status, 0) << made.err;
        Result added = Zvl({"import", Path(file), Write(file + ".csv", csv)});
        ASSERT_EQ(added.status, 0) << added.err;
    }
    // A description: {P} stands for the folder.
    std::string Description(std::string text) {
        // Each search starts again from the front, so the loop ends only because the folder's name
        // holds no {P} itself. The file is overwritten by the next call, so a description has to
        // be run before another is made.
        for (size_t at; (at = text.find("{P}")) != std::string::npos;) text.replace(at, 3, dir_);
        return Write("description.json", text);
    }

    std::string dir_;
};

// A missing member gives an empty value that lives as long as the program, so look-ups can be
// nested without a null check. Otherwise the reference points into v, which must outlive it.
const JsonValue& Member(const JsonValue& v, const char* name) {
    static const JsonValue none;
    const JsonValue* m = v.Find(name);
    return m ? *m : none;
}

TEST_F(Document, NestsChildrenUnderTheirParentWithTheRecordsExportWrites) {
    // "p:title" and "P:TITLE" name the same parent column, as column names are compared without
    // regard to case. c.dat is read twice, once nested and once as a part of its own.
    const std::string description = Description(R"({
        "head": {"catalogue": "Test", "version": 2},
        "parts": [
          {"member": "parents", "table": "{P}/p.dat", "dates": ["P:DAY"], "nested": [
             {"member": "children", "table": "{P}/c.dat", "link": "C:TITLE", "parent": "p:title"},
             {"member": "absent", "table": "{P}/none.dat", "link": "C:TITLE", "parent": "P:TITLE", "optional": true}]},
          {"member": "all children", "table": "{P}/c.dat"},
          {"member": "nothing", "table": "{P}/none.dat", "optional": true}]})");
    Result r = Zvl({"document", description});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only top-level parts are counted, so the nested children do not appear, and an optional
    // table that is not there counts 0. The line goes to standard error, leaving standard output
    // pure JSON.
    EXPECT_EQ(r.err, "written: parents 3, all children 4, nothing 0\n");
    JsonValue doc;
    std::string error;
    ASSERT_TRUE(ParseJson(r.out, doc, error)) << error << "\n" << r.out;
    ASSERT_TRUE(doc.isObject());
    // Two head members and three parts, the head written first.
    ASSERT_EQ(doc.members().size(), 5u);
    EXPECT_EQ(doc.members()[0].first, "catalogue");
    EXPECT_EQ(Member(doc, "version"), JsonValue::Integer(2));

    const auto& parents = Member(doc, "parents").items();
    ASSERT_EQ(parents.size(), 3u);
    // Per parent: its title, its children's notes in their record order.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Grace", {"first", "second"}}, {"Hope", {"only"}}, {"Faith", {}}};
    // Grace's children are records 1 and 3 of c.dat: the chain for her link text steps over Hope's
    // record between them. Faith's title is found in no child, so her array is written empty. The
    // record naming Nobody is in no parent's array, yet still counts among the 4 of "all
    // children".
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(Member(parents[i], "P:TITLE").string(), expected[i].first);
        // P:DAY is stored as a long such as 80000; listing it under "dates" is what turns it into
        // ten characters of text.
        EXPECT_EQ(Member(parents[i], "P:DAY").string().size(), 10u) << "a date as YYYY-MM-DD";
        std::vector<std::string> notes;
        for (const JsonValue& c : Member(parents[i], "children").items()) notes.push_back(Member(c, "C:NOTE").string());
        EXPECT_EQ(notes, expected[i].second);
        // The member's name is prepared before the missing table ends the reading, so each parent
        // still gets an empty array.
        EXPECT_TRUE(Member(parents[i], "absent").isArray() && Member(parents[i], "absent").items().empty());
    }
    EXPECT_EQ(Member(Member(parents[0], "children").items()[0], "C:TEXT").string(), "He said \"Go\"");
    EXPECT_EQ(Member(Member(parents[0], "children").items()[1], "C:TEXT").string(), "Straße “quoted”");
    EXPECT_TRUE(Member(doc, "nothing").isArray() && Member(doc, "nothing").items().empty());

    // A part at the top holds exactly what zvl export --json writes, line by line.
    Result lines = Zvl({"export", "--json", Path("c.dat")});
    ASSERT_EQ(lines.status, 0) << lines.err;
    std::istringstream in(lines.out);
    const auto& all = Member(doc, "all children").items();
    size_t n = 0;
    // Reading by lines works because the break in Hope's memo is escaped in the JSON, so one
    // record stays on one line.
    for (std::string line; std::getline(in, line); ++n) {
        JsonValue record;
        ASSERT_TRUE(ParseJson(line, record, error)) << error;
        // Stops before all[n] would be read past its end; the count after the loop catches an
        // export that is too short.
        ASSERT_LT(n, all.size());
        EXPECT_EQ(all[n], record) << line;
    }
    EXPECT_EQ(n, 4u);
}

TEST_F(Document, RefusesWhatItCannotFollowBeforeWritingAnything) {
    const struct {
        const char* description;
        const char* message;
    } cases[] = {
        {R"({"parts": [{"member": "p", "table": "{P}/p.dat", "sise": 1}]})", "part 1: unknown member \"sise\""},
        {R"({"parts": [{"member": "p", "table": "{P}/p.dat", "nested": [{"member": "c", "table": "{P}/c.dat"}]}]})",
         "part 1 (p) nested 1 (c): \"link\" is missing"},
        {R"({"head": {"p": 1}, "parts": [{"member": "p", "table": "{P}/p.dat"}]})",
         "part 1: the member \"p\" is there twice"},
        {R"({"parts": [{"member": "p", "table": "{P}/p.dat", "dates": ["P:TITLE"]}]})",
         "\"P:TITLE\" is no long field of the table, so it cannot hold dates"},
        {R"({"parts": [{"member": "p", "table": "{P}/p.dat", "nested": [
              {"member": "c", "table": "{P}/c.dat", "link": "C:NAME", "parent": "P:TITLE"}]}]})",
         "c.dat: no column \"C:NAME\""},
        {R"({"parts": [{"member": "p", "table": "{P}/p.dat", "nested": [
              {"member": "c", "table": "{P}/c.dat", "link": "C:TITLE", "parent": "P:NAME"}]}]})",
         "c: the parent has no column \"P:NAME\""},
        {R"({"parts": [{"member": "p", "table": "{P}/none.dat"}]})", "none.dat"},
        {R"([1])", "the description must be a JSON object"},
    };
    // Some descriptions are refused while being parsed, others only once the tables are opened and
    // their columns looked up. Messages are matched in part, since several contain the folder's
    // changing path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        Result r = Zvl({"document", Description(c.description)});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix.
        EXPECT_EQ(r.err.rfind("zvl: ", 0), 0u) << r.err;
        // In the cases that fail on a table or column, the opening brace is already in the output
        // buffer; RunDocument clears it before returning, so nothing comes out.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace zvl::tool
