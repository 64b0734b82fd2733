// zvl info on headers written with the engine's own code: sound, with a
// pending log, damaged, enciphered; and on garbage, short, empty and
// missing files, which it describes without crashing.
#include "data_file_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "cli.h"
#include "file_header.h"
#include "format.h"
#include "os_file.h"

namespace zvl::tool {
namespace {

// Exercises DescribeDataFile on files made in a private temporary folder. A test usually takes the
// sound header from Header, changes a field or two, has Write store it through the engine's file
// layer, and compares the status and texts that Describe returns. Garbage and short files are
// written directly with streams instead. File names go through Path, which records them so that
// TearDown can empty the folder before removing it.
class Info : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zvl-info-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // The files go first because rmdir removes only an empty folder. A file made without going
        // through Path would leave the folder behind.
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(dir_.c_str());
    }
    // Only records and returns the name; creating the file is up to the caller. The name is
    // returned as a copy, so later growth of files_ does not affect it.
    std::string Path(const std::string& name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    // A header with classes 1 (4 pages) and 2 (3 pages), root page 4.
    static FileHeader Header() {
        FileHeader h;
        SetMagic(h);
        h.changeCount = 3;
        h.rootPage = 4;
        // Together with the next line this gives the last id 1 * 256 + 2 = 258 that the report is
        // expected to show; the two higher bytes are left at their initial value.
        h.lastId[2] = 1;
        h.lastId[3] = 2;
        h.regionEnd[0] = 0;
        // Region bounds count units, and each region starts where the one before ends: class 1
        // takes 0 to 4 as four one-unit pages, class 2 takes 4 to 10 as three two-unit pages.
        h.regionStart[1] = 0;
        h.regionEnd[1] = 4;
        h.regionStart[2] = 4;
        h.regionEnd[2] = 10;
        // Unused classes are empty regions sitting at the end of the data, which keeps the table
        // in order.
        for (int c = 3; c <= kClassCount; ++c) h.regionStart[c] = h.regionEnd[c] = 10;
        // Equal pointers mean that no log is pending. Both stand at the end of the data, 512 + 10
        // * 256 = 3072; tests add a log by moving logEnd alone.
        h.logStart = h.logEnd = static_cast<int32_t>(PageOffset(10));
        return h;
    }
    // Writes the header and zeros up to length through the engine's file
    // layer, enciphered when a password is given.
    std::string Write(const std::string& name, const FileHeader& h, int64_t length, const char* password = nullptr) {
        const std::string path = Path(name);
        OsFile f;
        InitOsFile(&f);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed open is
        // recorded and the function carries on.
        EXPECT_EQ(OpenOsFile(&f, path.c_str(), kModeCreate, password), 0);
        uint8_t bytes[kHeaderSize];
        EncodeFileHeader(h, bytes);
        WriteAt(&f, 0, bytes, kHeaderSize);
        std::vector<uint8_t> zeros(kUnitSize, 0);
        // Fills in whole units, so length should be the header size plus a multiple of kUnitSize;
        // otherwise the last write runs past it.
        for (int64_t at = kHeaderSize; at < length; at += kUnitSize) WriteAt(&f, at, zeros.data(), kUnitSize);
        // Write failures are looked at once, through the handle's own field, and so before the
        // handle is closed.
        EXPECT_EQ(f.writeError, 0u);
        CloseOsFile(&f);
        return path;
    }
    // Replaces out and err instead of adding to them, so tests can reuse the same strings and see
    // only the latest call.
    int Describe(const std::string& path, const std::string& password, std::string& out, std::string& err) {
        std::ostringstream o, e;
        const int status = DescribeDataFile(path, password, o, e);
        out = o.str();
        err = e.str();
        return status;
    }
    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(Info, ReportsTheFactsOfASoundHeader) {
    const std::string path = Write("sound.zvl", Header(), PageOffset(10));
    std::string out, err;
    EXPECT_EQ(Describe(path, "", out, err), kExitOk) << err;
    // The whole text is compared, so a change to the order, labels or column widths of the report
    // fails here. The 7 pages are the 4 of class 1 plus the 3 of class 2.
    EXPECT_EQ(out, "file:           " + path + "\n"
                   "size:           3072 bytes\n"
                   "enciphered:     no\n"
                   "change count:   3\n"
                   "last id:        258\n"
                   "root page:      4\n"
                   "data end:       3072\n"
                   "pages:          7\n"
                   "regions in use: 2 (256-byte slots: 4, 512-byte slots: 3)\n"
                   "pending log:    none\n"
                   "header check:   sound\n");
    EXPECT_EQ(err, "");
}

TEST_F(Info, TellsAPendingLogAndADamagedHeader) {
    FileHeader h = Header();
    h.logEnd = h.logStart + 512;
    std::string out, err;
    // The file is written up to logEnd, 3584, so the log lies wholly inside it. A pending log is a
    // normal state and still counts as a sound header.
    EXPECT_EQ(Describe(Write("log.zvl", h, h.logEnd), "", out, err), kExitOk) << err;
    EXPECT_NE(out.find("pending log:    yes, 512 bytes at 3072 (an interrupted commit, completed by the next open)\n"),
              std::string::npos)
        << out;

    h = Header();
    // Pages of class 2 start at units 4, 6 and 8, so a root of 5 falls in the middle of one.
    h.rootPage = 5;  // inside class 2's region but not at the start of a page
    const std::string damaged = Write("damaged.zvl", h, PageOffset(10));
    EXPECT_EQ(Describe(damaged, "", out, err), kExitFailed);
    EXPECT_NE(out.find("header check:   fails\n"), std::string::npos);
    EXPECT_EQ(err, "zvl: " + damaged + ": the header is damaged (check 1012: the root page lies in no region)\n");

    // A log that reaches past the end of the file.
    h = Header();
    h.logEnd = h.logStart + 512;
    // The same log pointers as in the passing case above, but the file stops at 3072 while the log
    // claims to end at 3584: only the length differs.
    const std::string cut = Write("cut.zvl", h, PageOffset(10));
    EXPECT_EQ(Describe(cut, "", out, err), kExitFailed);
    EXPECT_NE(err.find("(check 1013: "), std::string::npos) << err;
}

TEST_F(Info, ReadsAnEncipheredHeaderOnlyWithItsPassword) {
    const std::string path = Write("secret.zvl", Header(), PageOffset(10), "s3cret");
    std::string out, err;
    EXPECT_EQ(Describe(path, "", out, err), kExitFailed);
    EXPECT_NE(out.find("enciphered:     yes, or not a data file"), std::string::npos);
    EXPECT_EQ(err, "zvl: " + path + ": the header is enciphered or foreign; give the owner password (ZVL_OWNER or --ask-owner)\n");
    // A wrong password is not noticed at opening; it shows when the deciphered bytes lack the
    // mark, which gives the same error as a foreign file.
    EXPECT_EQ(Describe(path, "wrong", out, err), kExitFailed);
    EXPECT_EQ(err, "zvl: " + path + ": error 36 (not a data file of this format, or the owner password is wrong)\n");
    EXPECT_EQ(Describe(path, "s3cret", out, err), kExitOk) << err;
    EXPECT_NE(out.find("enciphered:     yes\nchange count:   3\n"), std::string::npos) << out;
    // The password must not be echoed in the report.
    EXPECT_EQ(out.find("s3cret"), std::string::npos);
}

TEST_F(Info, DescribesEmptyShortMissingAndGarbageFilesWithoutCrashing) {
    std::string out, err;
    const std::string empty = Path("empty.zvl");
    // Opening and closing the stream creates the file with no bytes in it, which counts as a data
    // file not yet set up.
    std::ofstream(empty).close();
    EXPECT_EQ(Describe(empty, "", out, err), kExitOk);
    EXPECT_NE(out.find("header:         none yet"), std::string::npos);

    const std::string shortFile = Path("short.zvl");
    std::ofstream(shortFile) << std::string(100, 'x');
    EXPECT_EQ(Describe(shortFile, "", out, err), kExitFailed);
    EXPECT_EQ(err, "zvl: " + shortFile + ": 100 bytes, too short for a header: not a data file\n");

    // This name does not go through Path, as there is no file to clean up. The folder used below
    // does exist and is refused for its type instead.
    EXPECT_EQ(Describe(dir_ + "/missing.zvl", "", out, err), kExitCannotStart);
    EXPECT_EQ(err, "zvl: " + dir_ + "/missing.zvl: No such file or directory\n");
    EXPECT_EQ(Describe(dir_, "", out, err), kExitCannotStart);
    EXPECT_EQ(err, "zvl: " + dir_ + ": not a regular file\n");

    // Random bytes, and sound headers with random damage: always a verdict.
    std::mt19937 rng(2026);
    const std::string garbage = Path("garbage.zvl");
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 0 to 1999, so some rounds are too short for a header. An even round that
        // comes out short falls through to plain random bytes.
        std::vector<uint8_t> bytes(rng() % 2000);
        if (round % 2 == 0 && bytes.size() >= kHeaderSize) {
            EncodeFileHeader(Header(), bytes.data());
            // The four hits may land on the same byte, on one that does not matter, or write the
            // value already there, so the header can stay sound; that is why either verdict is
            // accepted below.
            for (int k = 0; k < 4; ++k) bytes[rng() % kHeaderSize] = static_cast<uint8_t>(rng());
        } else {
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
        }
        // Opening truncates what the previous round left, and the temporary stream closes at the
        // end of the statement, so the bytes are on file before Describe reads them.
        std::ofstream(garbage, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
        // Every third round passes a password, which takes headers without the mark through the
        // second, deciphering read.
        const int status = Describe(garbage, round % 3 == 0 ? "pw" : "", out, err);
        EXPECT_TRUE(status == kExitOk || status == kExitFailed) << round;
        // Ties the two outputs together: success must leave err empty, and a failure must always
        // say something.
        EXPECT_EQ(status == kExitOk, err.empty()) << err;
    }
}

}  // namespace
}  // namespace zvl::tool
