// INI settings: lookup rules, byte-exact edits, name matching without case,
// refused names, atomic replace and concurrent writers.
#include "tsrun_settings.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the C entry points for INI settings, and the string-returning GetIni, against real files
// in a temporary directory. SetUp makes a new root and names a directory inside it through the
// environment, so each test starts with no INI files and TearDown removes whatever was written.
// WriteFile and ReadFile go around the library, which lets a test fix the exact bytes beforehand
// and compare them afterwards. Entries lists what the library left on disk, so duplicates in
// another letter case and forgotten temporary files fail a test. The environment is shared by the
// whole process, so two of these tests must not run at once in one process.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tsrun-ini-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the template has to be a
        // writable array and not a string literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        dir_ = root_ + "/cfg";  // not there yet: the first write creates it
        // ConfigDirectory reads the environment on each call and looks at this variable first, so
        // the setting takes effect at once and keeps the tests out of the user's own settings.
        setenv("SARNOVAX_CONFIG_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void WriteFile(const std::string& name, const std::string& text) {
        // The result is ignored because the directory may already exist from an earlier write.
        mkdir(dir_.c_str(), 0700);
        // The stream is a temporary that is closed at the end of this statement, so the bytes are
        // on file before the library opens it.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& name) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The writers' lock file is left out because WriterLock creates it and leaves it in place. The
    // order is whatever readdir gives, so callers compare against lists of a single name.
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..") &&
                    std::strcmp(e->d_name, ".ini-writers.lock"))
                    out.push_back(e->d_name);  // a leftover temporary file would show
            closedir(d);
        }
        return out;
    }
    std::string root_, dir_;
};

// Holds the forms the parser must tell apart: blanks around '=', outer blanks kept by quotes, and
// a comment that contains '='.
const char kSample[] =
    "; window positions\r\n"
    "[Main]\r\n"
    "Maximize=No\r\n"
    "XPosit = 12\r\n"
    "\r\n"
    "[Beta Registration]\r\n"
    "Name=\"  Ann  \"\r\n"
    "# comment = not a key\r\n"
    "City=Springfield\r\n";

TEST_F(IniTest, ReadsWithCaseInsensitiveSectionsKeysAndDefaults) {
    WriteFile("SARNOVAX.INI", kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* want;
    } cases[] = {
        {"Main", "Maximize", "", "No"},
        {"MAIN", "xposit", "", "12"},          // case of both ignored, blanks trimmed
        {"beta registration", "NAME", "", "  Ann  "},  // quotes kept the blanks
        {"Beta Registration", "City", "x", "Springfield"},
        {"Beta Registration", "# comment", "d", "d"},  // comment is no key
        {"Main", "Width", "dflt", "dflt"},     // missing key
        {"Nowhere", "Maximize", "", ""},       // missing section
        {"Main", "Maximize", nullptr, "No"},
    };
    for (const Case& c : cases) {
        char buf[64];
        // Starts at a length that no case expects, so a call that failed to store the length would
        // be noticed.
        size_t full = 99;
        EXPECT_EQ(Tes_GETINI(c.section, c.key, c.def, "sarnovax.ini", buf, sizeof buf, &full), 0);
        EXPECT_STREQ(buf, c.want) << c.section << "/" << c.key;
        EXPECT_EQ(full, std::strlen(c.want));
    }
}

// The settings directory does not exist here either: ResolveName falls back to the given name, and
// ReadAll reports the missing file as empty text with code 0.
TEST_F(IniTest, MissingFileGivesDefaultAndSmallBufferIsNeverOverrun) {
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    size_t full = 0;
    // Size 5 leaves room for four characters and the terminator, while the reported length is
    // still that of the whole text, 19.
    EXPECT_EQ(Tes_GETINI("S", "K", "a long default text", "none.ini", buf, 5, &full), 0);
    EXPECT_STREQ(buf, "a lo");
    EXPECT_EQ(full, 19u);
    EXPECT_EQ(buf[5], 'Z');  // nothing written past resultSize
    // With size 0 not even a terminator is written, so the 'a' of the previous call must survive.
    EXPECT_EQ(Tes_GETINI("S", "K", "x", "none.ini", buf, 0, &full), 0);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(tsrun::GetIni("S", "K", std::string(300, 'q').c_str(), "none.ini"),
              std::string(300, 'q'));
}

// The cases build on each other: each one edits the file the previous one left, so XPOSIT=40 shows
// up in the later expectations and the order must stay. The first case also shows that a changed
// line takes the caller's key spelling and loses the blanks around '='.
TEST_F(IniTest, WritingOneKeyKeepsTheRestByteForByte) {
    WriteFile("SARNOVAX.INI", kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::string want;
    } cases[] = {
        // changed in place; only that line differs
        {"main", "XPOSIT", "40",
         "; window positions\r\n[Main]\r\nMaximize=No\r\nXPOSIT=40\r\n\r\n[Beta Registration]\r\n"
         "Name=\"  Ann  \"\r\n# comment = not a key\r\nCity=Springfield\r\n"},
        // new key after the section's last entry, before the blank line
        {"Main", "Width", "300",
         "; window positions\r\n[Main]\r\nMaximize=No\r\nXPOSIT=40\r\nWidth=300\r\n\r\n"
         "[Beta Registration]\r\nName=\"  Ann  \"\r\n# comment = not a key\r\nCity=Springfield\r\n"},
        // new section at the end, with the file's own line ends
        {"BetaTesting", "Maximize", "Yes",
         "; window positions\r\n[Main]\r\nMaximize=No\r\nXPOSIT=40\r\nWidth=300\r\n\r\n"
         "[Beta Registration]\r\nName=\"  Ann  \"\r\n# comment = not a key\r\nCity=Springfield\r\n"
         "[BetaTesting]\r\nMaximize=Yes\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Tes_PUTINI(c.section, c.key, c.value, "sarnovax.ini"), 0);
        EXPECT_EQ(ReadFile("SARNOVAX.INI"), c.want) << c.key;
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"SARNOVAX.INI"});  // one file, no leftovers
}

// Unlike the previous test, each case starts from its own text. In the first one, "x=1" has no
// line end and must get the file's LF before "y=v" can follow it.
TEST_F(IniTest, LineEndsOfTheFileAreKeptAndTheFirstDuplicateSectionWins) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* after;
    } cases[] = {
        {"[A]\nx=1", "A", "y", "[A]\nx=1\ny=v\n"},               // LF file, no final line end
        {"[A]", "a", "y", "[A]\r\ny=v\r\n"},                      // no line end at all: CR LF
        {"[A]\nx=1\n[a]\ny=2\n", "A", "y", "[A]\nx=1\ny=v\n[a]\ny=2\n"},  // first [A] only
        {"[A]\nY = 1 ; note\n", "A", "y", "[A]\ny=v\n"},            // the whole line is the entry
        {"", "A", "y", "[A]\r\ny=v\r\n"},
    };
    for (const Case& c : cases) {
        WriteFile("e.ini", c.before);
        ASSERT_EQ(Tes_PUTINI(c.section, c.key, "v", "e.ini"), 0);
        EXPECT_EQ(ReadFile("e.ini"), c.after) << c.before;
    }
    WriteFile("e.ini", "[A]\nk=first\n[A]\nk=second\n");
    EXPECT_EQ(tsrun::GetIni("A", "k", "", "e.ini"), "first");
}

TEST_F(IniTest, ValuesRoundTripAndCanBeRemoved) {
    // Outer blanks and a surrounding pair of quotes force EncodeValue to add quotes: "quoted" with
    // its own quotes is stored with two pairs, and ValueOf strips just one. In a=b;c the key ends
    // at the first '=', so the rest stays in the value.
    const char* values[] = {"", "plain", "  lead", "trail  ", "\"quoted\"", "a=b;c", "\xe9t\xe9"};
    for (const char* v : values) {
        ASSERT_EQ(Tes_PUTINI("Sec", "Key", v, "t.ini"), 0);
        // The default "?" tells a stored empty value from a missing key.
        EXPECT_EQ(tsrun::GetIni("Sec", "Key", "?", "T.INI"), v);
    }
    ASSERT_EQ(Tes_PUTINI("Sec", "Other", "1", "t.ini"), 0);
    // A null value removes one key and leaves its neighbour; a null key, further down, removes the
    // whole section.
    ASSERT_EQ(Tes_PUTINI("Sec", "Key", nullptr, "t.ini"), 0);
    EXPECT_EQ(tsrun::GetIni("Sec", "Key", "gone", "t.ini"), "gone");
    EXPECT_EQ(tsrun::GetIni("Sec", "Other", "", "t.ini"), "1");
    ASSERT_EQ(Tes_PUTINI("Sec", nullptr, nullptr, "t.ini"), 0);
    EXPECT_EQ(tsrun::GetIni("Sec", "Other", "gone", "t.ini"), "gone");
}

TEST_F(IniTest, FileNameMatchesWhateverItsCase) {
    ASSERT_EQ(Tes_PUTINI("Main", "XPosit", "7", "SARNOVAX.INI"), 0);
    // On a case-sensitive file system this would create a second file if ResolveName did not find
    // the existing spelling.
    ASSERT_EQ(Tes_PUTINI("Beta Registration", "Name", "Bo", "sarnovax.ini"), 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{"SARNOVAX.INI"});
    for (const char* name : {"SARNOVAX.INI", "sarnovax.ini", "SarNovax.Ini"}) {
        EXPECT_EQ(tsrun::GetIni("main", "xposit", "", name), "7") << name;
        EXPECT_EQ(tsrun::GetIni("BETA REGISTRATION", "name", "", name), "Bo") << name;
    }
}

TEST_F(IniTest, NamesAndTextsThatWouldEscapeOrBreakTheFileAreRefused) {
    ASSERT_EQ(Tes_PUTINI("S", "K", "v", "ok.ini"), 0);
    const char* badNames[] = {"", ".", "..", "../x.ini", "a/b.ini", "..\\x.ini", "/etc/passwd"};
    for (const char* n : badNames) {
        EXPECT_EQ(Tes_PUTINI("S", "K", "v", n), TES_INI_BADNAME) << n;
        char buf[8];
        EXPECT_EQ(Tes_GETINI("S", "K", "d", n, buf, sizeof buf, nullptr), TES_INI_BADNAME) << n;
        // A refused call still fills the buffer with the default, so callers can use the result
        // without looking at the code.
        EXPECT_STREQ(buf, "d");
    }
    EXPECT_EQ(Tes_PUTINI("S", "K", "v", nullptr), TES_INI_BADNAME);
    // Each entry has one part that would read back differently: a line break starts a new line,
    // '=' ends the key early, "[X]" looks like a header and ']' closes the header too soon. Empty
    // or null names are refused as well.
    struct {
        const char* section;
        const char* key;
        const char* value;
    } badArgs[] = {
        {"S", "K", "two\nlines"}, {"S", "K=1", "v"}, {"S", "[X]", "v"}, {"S]", "K", "v"},
        {"", "K", "v"},           {nullptr, "K", "v"}, {"S", "", "v"}, {"S\r", "K", "v"},
    };
    std::string before = ReadFile("ok.ini");
    for (const auto& b : badArgs)
        EXPECT_EQ(Tes_PUTINI(b.section, b.key, b.value, "ok.ini"), TES_INI_BADARG);
    EXPECT_EQ(ReadFile("ok.ini"), before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"ok.ini"});
}

TEST_F(IniTest, WriteFailureLeavesTheOldFileWhole) {
    ASSERT_EQ(Tes_PUTINI("S", "K", "old value that is long enough", "f.ini"), 0);
    std::string before = ReadFile("f.ini");
    // A file-size limit below the new file's size makes the write fail.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; when it is ignored, write fails with EFBIG instead,
    // which OsError turns into 112.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so it can be raised back to its old value afterwards.
    struct rlimit small = saved;
    // The new text, "[S]" and "K=new" with CR LF ends, takes 12 bytes. The first write can store 8
    // of them and the next one fails, so the failure comes with a half-written temporary file.
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The code is kept and checked later, so that the limit and the handler are restored before
    // any check reports.
    int32_t rc = Tes_PUTINI("S", "K", "new", "f.ini");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(rc, 112);
    EXPECT_EQ(ReadFile("f.ini"), before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"f.ini"});  // no temporary file left behind
}

// Each write reads the whole file, changes it and replaces it, so two overlapping writers would
// drop a key. All 100 keys must be there at the end.
TEST_F(IniTest, ConcurrentWritersLoseNoKey) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                Tes_PUTINI("S", ("K" + std::to_string(t) + "_" + std::to_string(i)).c_str(),
                           std::to_string(i).c_str(), "c.ini");
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(tsrun::GetIni("S", ("k" + std::to_string(t) + "_" + std::to_string(i)).c_str(),
                                    "", "C.INI"),
                      std::to_string(i));
}

// Each child has its own copy of the in-process mutex, so here the file lock alone keeps the
// writers apart. Temporary names contain the process id, as the children also inherit the same
// serial counter.
TEST_F(IniTest, WritersInSeveralProcessesLoseNoKey) {
    ASSERT_EQ(Tes_PUTINI("S", "seed", "1", "p.ini"), 0);
    std::vector<pid_t> kids;
    for (int k = 0; k < 3; ++k) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int bad = 0;
            for (int i = 0; i < 30; ++i)
                bad |= Tes_PUTINI("S", ("P" + std::to_string(k) + "_" + std::to_string(i)).c_str(), "x", "p.ini");
            // _exit leaves without running the parent's exit handlers or the remaining tests in
            // the child; the exit status carries the outcome back.
            _exit(bad ? 1 : 0);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(tsrun::GetIni("S", ("P" + std::to_string(k) + "_" + std::to_string(i)).c_str(), "", "p.ini"), "x");
}

TEST_F(IniTest, DirectoryComesFromTheEnvironment) {
    char buf[512];
    Tes_IniDirectory(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), dir_);
    // Each step clears the variable that ranks higher, so the next one is consulted: first the
    // program's own, then XDG_CONFIG_HOME, then HOME. TearDown uses root_ and is not affected by
    // these changes.
    unsetenv("SARNOVAX_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    Tes_IniDirectory(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "/x/cfg/sarnovax");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/u", 1);
    Tes_IniDirectory(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "/home/u/.config/sarnovax");
}

}  // namespace
