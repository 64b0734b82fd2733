// The find options of the real program, run as a process over a catalogue
// that this test keeps open as a running catalogue would: the lines it
// prints, its exit status, the message of a passage it cannot read, the
// remembered data folder when --data is not given, and that it creates
// nothing where there is no catalogue.
#include "shell/find_command.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/passage_finder.h"
#include "data/sermon_catalogue_test_support.h"
#include "data/standard_messages.h"
#include "data/table_service.h"
#include "data/word_finder.h"
#include "shell/data_folder.h"

namespace sarnovax {
namespace {

namespace fs = std::filesystem;
using namespace test_catalogue;

// Runs the built program through a shell and compares its output, error text and exit status with
// what a known catalogue should give. The suite fills one catalogue and holds its tables open for
// all tests, while Program starts a separate process for each search and returns an Outcome. Test
// and program share settings through SARNOVAX_CONFIG_DIR, which the child process inherits.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Single quotes stop the shell from reading anything inside them. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class FindCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder("sarnovax-find-cmd");
        dir_ = folder_->Path();
        fs::create_directories(dir_ / "catalogue");
        fs::create_directories(dir_ / "config");
        setenv("SARNOVAX_CONFIG_DIR", (dir_ / "config").c_str(), 1);
        // Tables are opened by bare file name, so this must come before they are acquired.
        fs::current_path(dir_ / "catalogue");
        // Open for reading and writing all along, as a running catalogue.
        for (const CatalogueTable& t : CatalogueTables()) AcquireTable(t.id);
        StoreTestCatalogue();
        StoreTestTexts();
    }
    static void TearDownTestSuite() {
        // The tables are released before the folder object that holds their files is deleted.
        for (const CatalogueTable& t : CatalogueTables()) ReleaseTable(t.id);
        delete folder_;
    }
    static Outcome Program(const std::string& arguments) {
        const char* program = SARNOVAX_PROGRAM_PATH;
        Outcome r;
        const fs::path err = dir_ / "stderr.txt";
        // popen hands back standard output only, so standard error goes to a file. The arguments
        // reach the shell as they are; callers quote what needs it.
        const std::string command = Quoted(program) + " " + arguments + " 2>" + Quoted(err.string());
        FILE* p = ::popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
        // pclose waits for the program to end, so the error file is complete when it is read
        // below.
        const int status = ::pclose(p);
        // A program ended by a signal has no exit status and gives -1, which matches none of the
        // expected codes.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(err);
        std::stringstream s;
        s << in.rdbuf();
        r.err = s.str();
        return r;
    }
    static std::string Data() { return "--data " + Quoted((dir_ / "catalogue").string()); }
    static inline ScratchFolder* folder_ = nullptr;
    static inline fs::path dir_;
};

TEST_F(FindCommand, FindPassagePrintsOneLinePerSermonBesideARunningCatalogue) {
    const Outcome r = Program(Data() + " --find-passage " + Quoted("Rom 8:28"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 10u) << r.out;
    // A reference to the whole book overlaps Romans 8:28 too, so this sermon is listed. In the
    // dates expected here, Sermon n falls on day 31 - n of January 2020: 12 gives the 19th.
    EXPECT_EQ(got.front(), "2020-01-19\tSermon 12\tRomans");
    EXPECT_EQ(got[8], "2020-01-29\tSermon 02\tROMANS 8:28-39");
    EXPECT_EQ(got.back(), "2020-01-30\tSermon 01\tRomans 8:28");
}

TEST_F(FindCommand, ExitStatusSaysFoundNothingOrUnreadable) {
    EXPECT_EQ(Program(Data() + " --find-passage " + Quoted("Gen 3")).status, 1);
    // The passage is parsed before a folder is chosen, so nothing reaches standard output.
    const Outcome bad = Program(Data() + " --find-passage " + Quoted("Hezekiah 3"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "SARNOVAX: No book of the Bible is called \"Hezekiah\".\n");
    const Outcome words = Program(Data() + " --find thessalonike");
    EXPECT_EQ(words.status, 0) << words.err;
    EXPECT_EQ(words.out, "2020-01-24\tSermon 07\tComment: ...wrote from Corinth to the church at Thessalonike.\n");
    // The inner double quotes reach the program and ask for a phrase. The stored text has these
    // words in the other order, so nothing is found.
    EXPECT_EQ(Program(Data() + " --find " + Quoted("\"thessalonike church\"")).status, 1);
    // Accented words typed in UTF-8 find the stored Windows-1252 text.
    EXPECT_EQ(Program(Data() + " --find caf\xC3\xA9").out.substr(0, 22), "2020-01-10\tSermon 21\tC");
}

TEST_F(FindCommand, WithoutDataTheRememberedFolderIsRead) {
    // Written by the test process and read by the program from the same settings folder.
    RememberDataFolder((dir_ / "catalogue").string());
    const Outcome r = Program("--find-passage " + Quoted("Ps 23"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2020-01-22\tSermon 09\tPsalms 23\n");
}

TEST_F(FindCommand, CreatesNothingWhereThereIsNoCatalogue) {
    const fs::path empty = dir_ / "empty";
    fs::create_directories(empty);
    const Outcome r = Program("--data " + Quoted(empty.string()) + " --find-passage " + Quoted("Rom 8"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("there is no catalogue in"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(empty));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    // A folder that does not exist is refused like an empty one, before a table is opened, and is
    // not created.
    EXPECT_EQ(Program("--data " + Quoted((dir_ / "missing").string()) + " --find x").status, 2);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace sarnovax
