// The command framework as users meet it: the real program's help, exit
// statuses and messages, the owner password kept out of every output, the
// terminal prompt without echo, the error meanings and the progress line.
#include "cli.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "errors.h"
#include "file_header.h"
#include "format.h"
#include "os_file.h"
#include "password.h"
#include "program_run_test_support.h"
#include "progress.h"
#include "table_argument.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

using test::Result;

// The built zvl with standard input empty, without a controlling terminal.
Result RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return test::RunZvl(args, "", env);
}

// Walks Commands(), so a command added there is covered without touching this test. Each one costs
// a further run of the program for its own help.
TEST(Cli, HelpDescribesEveryCommandAsAvailable) {
    const Result r = RunProgram({"--help"});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, "");
    for (const CommandInfo& c : Commands()) {
        // The spaces on both sides tie the match to a whole name in the list, so a command cannot
        // pass on the line of another whose name merely begins the same way.
        EXPECT_NE(r.out.find(std::string("  ") + c.name + " "), std::string::npos) << c.name;
        const Result one = RunProgram({c.name, "--help"});
        EXPECT_EQ(one.status, kExitOk) << c.name;
        // Searching backwards from position 0 can match only at the very start, so the usage line
        // has to be the first thing printed.
        EXPECT_EQ(one.out.rfind(std::string("usage: zvl ") + c.name, 0), 0u) << one.out;
        EXPECT_NE(one.out.find("--ask-owner"), std::string::npos);
        EXPECT_EQ(one.out.find("Not yet available"), std::string::npos) << c.name;
    }
    EXPECT_NE(r.out.find("ZVL_OWNER"), std::string::npos);
    EXPECT_EQ(r.out.find("Coming"), std::string::npos);
    // Comparing the two outputs with each other, not with fixed text, leaves the wording of the
    // help free to change.
    EXPECT_EQ(RunProgram({"help", "import"}).out, RunProgram({"import", "--help"}).out);
    const Result version = RunProgram({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    // regex_match has to consume the whole output: "zvl 1.2.3" with its newline passes, while "zvl
    // 1.2" or a second line fails.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("zvl [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

// Calls RunZvl inside the test process on string streams, without starting a program. The last
// case passes the option checks and fails on the file: the name without an extension is reported
// with .ZVL added.
TEST(Cli, UsageErrorsExitTwoWithAMessageOnStandardError) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "zvl: no command given\n"},
        {{"frobnicate"}, "zvl: unknown command \"frobnicate\"\n"},
        {{"--tcf", "x"}, "zvl: a command must come first\n"},
        {{"export"}, "zvl: missing arguments\nusage: zvl export FILE!TABLE [--key LABEL] [--json] [--stream] [--schema SCHEMA.json]\n"},
        {{"export", "a", "b"}, "zvl: too many arguments\n"},
        {{"export", "a", "--key"}, "zvl: option \"--key\" needs LABEL\n"},
        {{"export", "a", "--json=yes"}, "zvl: option \"--json\" takes no value\n"},
        {{"export", "a", "--key", "K", "--key=L"}, "zvl: option \"--key\" is given twice\n"},
        {{"export", "a", "--replace"}, "zvl: unknown option \"--replace\"\n"},
        {{"export", "a", "-x"}, "zvl: unknown option \"-x\"\n"},
        {{"export", "/nonexistent-dir/a"}, "zvl: /nonexistent-dir/a.ZVL: No such file or directory\n"},
    };
    // Each case gets new streams, so text left by one cannot satisfy or spoil the next.
    for (const Case& c : cases) {
        std::istringstream in;
        std::ostringstream out, err;
        Streams io{in, out, err};
        EXPECT_EQ(RunZvl(c.args, io), kExitCannotStart);
        // The message need only begin the error text, since a usage text may follow it, as the
        // bare "export" case shows.
        EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << err.str();
        // Nothing may reach standard output, or a script that redirects it would take an error for
        // exported data.
        EXPECT_EQ(out.str(), "");
    }
    // "--" ends the options: "--json" is import's CSV file, not an option
    // import lacks; the missing table is what stops it.
    std::istringstream in;
    std::ostringstream out, err;
    Streams io{in, out, err};
    // Had "--json" been read as an option, the complaint would be about the option, as with
    // "--replace" above, and the file would never be named.
    EXPECT_EQ(RunZvl({"import", "/nonexistent-dir/a", "--", "--json"}, io), kExitCannotStart);
    EXPECT_EQ(err.str(), "zvl: /nonexistent-dir/a.ZVL: No such file or directory\n");
}

// Error messages like to quote the argument they refuse, and here that argument holds the
// password. An option must therefore be named without the value that came with it.
TEST(Cli, OwnerPasswordNeverAppearsInAnyOutput) {
    const std::string secret = "Hunter2secret";
    // The secret is joined with "=", given as a separate word, glued to a short option, and put
    // behind misspelt or shortened option names, because each form can reach a different message.
    const std::vector<std::vector<std::string>> attempts = {
        {"info", "x.zvl", "--owner=" + secret},
        {"info", "x.zvl", "--owner", secret},
        {"export", "x!T", "--password=" + secret},
        {"export", "x!T", "--db-password", secret},
        {"check", "x.zvl", "-p" + secret},
        {"check", "x.zvl", "--pass=" + secret},
        {"import", "x!T", "--own=" + secret},
    };
    for (const auto& args : attempts) {
        const Result r = RunProgram(args);
        EXPECT_EQ(r.status, kExitCannotStart);
        EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
        // A refusal that printed nothing would pass both searches above, so a message is required
        // as well.
        EXPECT_FALSE(r.err.empty());
    }
    const Result named = RunProgram({"info", "x.zvl", "--owner=" + secret});
    // The refusal has to name the two ways of giving the password that do work.
    EXPECT_NE(named.err.find("set ZVL_OWNER or use --ask-owner"), std::string::npos) << named.err;
    // From the environment, the value is used but never shown.
    const Result env = RunProgram({"export", "x!T"}, {"ZVL_OWNER=" + secret});
    // The exit status is left unchecked here, as the one concern is what gets printed.
    EXPECT_EQ((env.out + env.err).find(secret), std::string::npos);
}

TEST(Cli, InfoReadsAnEncipheredFileWithThePasswordFromTheEnvironmentOnly) {
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/zvl-cli-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/secret.zvl";
    const std::string secret = "Pa55-phrase";
    {
        // The file is built with the low-level calls, so the test depends on no other command: it
        // is created under the password and given a bare header.
        OsFile f;
        InitOsFile(&f);
        ASSERT_EQ(OpenOsFile(&f, path.c_str(), kModeCreate, secret.c_str()), 0);
        FileHeader h;
        SetMagic(h);
        // Both positions stand just past the header, which is the end of the only bytes written
        // below.
        h.logStart = h.logEnd = static_cast<int32_t>(kHeaderSize);
        uint8_t bytes[kHeaderSize];
        EncodeFileHeader(h, bytes);
        WriteAt(&f, 0, bytes, kHeaderSize);
        // Closed before the program starts, so that the child process does not meet a handle still
        // open here.
        CloseOsFile(&f);
    }
    const Result with = RunProgram({"info", path}, {"ZVL_OWNER=" + secret});
    EXPECT_EQ(with.status, kExitOk) << with.err;
    EXPECT_NE(with.out.find("enciphered:     yes\n"), std::string::npos) << with.out;
    EXPECT_EQ((with.out + with.err).find(secret), std::string::npos);
    const Result without = RunProgram({"info", path});
    // Without the password the file is found but cannot be read, which counts as a failure. The
    // prompt refused below never gets as far as the file and has the other status.
    EXPECT_EQ(without.status, kExitFailed);
    // Asked for on a terminal, but there is none.
    const Result asked = RunProgram({"info", path, "--ask-owner"});
    EXPECT_EQ(asked.status, kExitCannotStart);
    EXPECT_EQ(asked.err, "zvl: --ask-owner needs a terminal to ask on\n");
    // rmdir removes only an empty folder, so the file has to go first.
    unlink(path.c_str());
    rmdir(tmpl);
}

// A pseudo-terminal takes the user's place: ReadPasswordFromTerminal works on the slave side,
// while the test types and watches the screen through the master side.
TEST(Password, AskedOnTheTerminalWithoutEcho) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // Both grantpt and unlockpt have to succeed before the slave side can be opened.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    // Echo has to be on at the start, otherwise finding it on at the end would prove nothing.
    ASSERT_TRUE(before.c_lflag & ECHO);

    // Typed before the prompt: TCSAFLUSH would drop it, so type after the
    // prompt appears, as a person does.
    const pid_t typist = fork();
    if (typist == 0) {
        char buf[64];
        std::string seen;
        // The prompt may arrive in several pieces, so the reads are gathered until the whole text
        // has been seen.
        while (seen.find("Owner password: ") == std::string::npos) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) _exit(1);
            seen.append(buf, static_cast<size_t>(n));
        }
        // Seven characters and the newline that ends the line make eight bytes.
        if (write(master, "s3cr et\n", 8) != 8) _exit(1);
        // _exit leaves the forked child without running the exit handlers or flushing the buffers
        // it inherited from the test process.
        _exit(0);
    }
    OwnerPassword pw;
    std::string error;
    ASSERT_TRUE(ReadPasswordFromTerminal(slave, slave, "Owner password: ", pw, error)) << error;
    int status = 0;
    // The typist reads from the same master, so it must be gone before the test collects the rest
    // of the output there.
    waitpid(typist, &status, 0);
    // The space inside the password is kept and the newline is dropped.
    EXPECT_EQ(pw.value(), "s3cr et");

    // What the terminal shows after the prompt is the newline alone.
    pollfd p{master, POLLIN, 0};
    std::string shown;
    // The slave is still open, so the master gives no end of file; 200 milliseconds without new
    // bytes count as the end.
    while (poll(&p, 1, 200) > 0) {
        char buf[64];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        shown.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(shown.find("s3cr"), std::string::npos) << shown;
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO);  // echo restored
    close(slave);
    close(master);

    // Not a terminal: refused.
    int fds[2];
    // A pipe has no terminal settings, so echo could not be turned off on it.
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(ReadPasswordFromTerminal(fds[0], fds[1], "x", pw, error));
    EXPECT_EQ(error, "--ask-owner needs a terminal to ask on");
    close(fds[0]);
    close(fds[1]);

    // The environment, when not asked.
    setenv("ZVL_OWNER", "from-env", 1);
    ASSERT_TRUE(ObtainOwnerPassword(false, pw, error));
    EXPECT_EQ(pw.value(), "from-env");
    unsetenv("ZVL_OWNER");
    // A missing variable is no error and yields an empty password. Since pw still held "from-env",
    // this also shows that an earlier value is cleared.
    ASSERT_TRUE(ObtainOwnerPassword(false, pw, error));
    EXPECT_TRUE(pw.empty());
}

TEST(Errors, EveryDriverCodeHasItsMeaning) {
    const int32_t codes[] = {ZVL_ERR_FILE_NOT_FOUND, ZVL_ERR_ACCESS_DENIED, ZVL_ERR_NO_MEMORY, ZVL_ERR_LOCK_TIMEOUT,
                             ZVL_ERR_NO_RECORD, ZVL_ERR_RECORD_NOT_FOUND, ZVL_ERR_NOT_A_DATA_FILE, ZVL_ERR_NOT_OPEN,
                             ZVL_ERR_DUPLICATE_KEY, ZVL_ERR_RECORD_HELD, ZVL_ERR_EMPTY_NAME,
                             ZVL_ERR_INVALID_DECLARATION, ZVL_ERR_ALREADY_OPEN, ZVL_ERR_NO_CREATE,
                             ZVL_ERR_TRANSACTION_ACTIVE, ZVL_ERR_EXCLUSIVE_NEEDED, ZVL_ERR_FIELD_LIST,
                             ZVL_ERR_UNKNOWN_INDEX_FIELD, ZVL_ERR_UNSUPPORTED_TYPE, ZVL_ERR_NOT_SUPPORTED,
                             ZVL_ERR_RECORD_CHANGED, 3, 4, 112};
    for (int32_t c : codes) {
        // The fallback text marks a code without a meaning of its own, so its absence proves there
        // is one without fixing the words.
        EXPECT_EQ(ErrorMeaningOf(c).find("operating-system error"), std::string::npos) << c;
    }
    // A code outside the table falls back to its bare number.
    EXPECT_EQ(ErrorMeaningOf(1450), "operating-system error 1450");
    EXPECT_EQ(DescribeError("sermon.dat", "SERMONS", 40),
              "sermon.dat!SERMONS: error 40 (the record would duplicate a unique key)");
    // With an empty table name the "!" is left out too.
    EXPECT_EQ(DescribeError("x.zvl", "", 36),
              "x.zvl: error 36 (not a data file of this format, or the owner password is wrong)");
}

TEST(TableNames, SplitFileAndTable) {
    // The driver form has a backslash before the "!" that separates file and table, and is the
    // file alone when there is no table. Input already written that way must not leave the
    // backslash in the file name, and a "!" in a folder name is no separator.
    struct Case {
        const char* arg;
        const char* file;
        const char* table;
        const char* driver;
    } cases[] = {
        {"data", "data", "", "data"},
        {"data!clients", "data", "clients", "data\\!clients"},
        {"data\\!CLIENTS", "data", "CLIENTS", "data\\!CLIENTS"},
        {"dir!x/data.zvl!T", "dir!x/data.zvl", "T", "dir!x/data.zvl\\!T"},
    };
    for (const Case& c : cases) {
        TableName n;
        std::string error;
        ASSERT_TRUE(ParseTableName(c.arg, n, error)) << c.arg;
        EXPECT_EQ(n.file, c.file);
        EXPECT_EQ(n.table, c.table);
        EXPECT_EQ(n.driverName(), c.driver);
    }
    TableName n;
    std::string error;
    EXPECT_FALSE(ParseTableName("data!", n, error));
    EXPECT_EQ(error, "\"data!\" names no table after '!'");
    EXPECT_FALSE(ParseTableName("!T", n, error));
    EXPECT_EQ(error, "\"!T\" names no data file");
    ASSERT_TRUE(ParseTableName("a!log", n, error));
    // The table is shown in capitals, while n.table keeps the spelling given, as the "clients"
    // case shows.
    EXPECT_EQ(n.tableShown(), "LOG");
}

TEST(Progress, DrawsOnlyWhenShownAndErasesAtTheEnd) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The write end stays open, so a blocking read on the empty pipe would wait forever; now it
    // returns an error and ends the loop in drain.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // Takes out everything written so far, so each check sees only what was drawn since the one
    // before.
    auto drain = [&] {
        std::string s;
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
        return s;
    };
    {
        // The inner block destroys the object before the check, so its destructor must be silent
        // as well.
        ProgressLine hidden(fds[1], false, "import");
        hidden.Update(1);
        hidden.Finish();
    }
    EXPECT_EQ(drain(), "");
    {
        ProgressLine line(fds[1], true, "import t");
        line.Update(5);
        line.Update(6);  // within the same fifth of a second: not drawn
        EXPECT_EQ(drain(), "\rimport t: 5 records");
        line.Finish();
        // "import t: 5 records" is 19 characters long: as many spaces cover it, and the last
        // return puts the cursor back at the start.
        EXPECT_EQ(drain(), "\r" + std::string(19, ' ') + "\r");
    }
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace zvl::tool
