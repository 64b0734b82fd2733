// OsFile transfers: block reads and writes, the cipher on disk, the sticky
// write error, flush failures, open and delete errors, the exclusive create.
#include "os_file.h"

#include "file_system_fault.h"
#include "os_errors.h"
#include "os_file_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace zvl {
namespace {

using test::FatalTextOf;
using test::ReadWholeFile;
using test::ScopedOsFile;
using test::TempDir;

// Byte i is (31 * i + 7 * seed + 1) mod 256, so seed 1 starts 8, 39, 70. As 31 is odd, 256 bytes
// in a row are all different, and a block that lands at the wrong place within them shows up in a
// comparison.
std::string Pattern(size_t length, unsigned seed) {
    std::string s(length, '\0');
    for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + 1) & 0xFF);
    return s;
}

// The fixture opens nothing itself, so a test can install a failing file system before its first
// open.
class OsFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("data.zvl");

    // The file stays closed to other opens until f is closed, so a test that wants a second open
    // must close this one first. A failed ASSERT here leaves only this helper, and the test goes
    // on.
    void Create(ScopedOsFile& f, const char* password = nullptr) {
        ASSERT_EQ(OpenOsFile(f.get(), path.c_str(), kModeCreate | kModeReadWrite, password), 0);
    }
};

TEST_F(OsFileTest, EmptyFileReadsNothingAtZeroAndFailsElsewhere) {
    ScopedOsFile f;
    Create(f);
    char buf[512];
    EXPECT_EQ(ReadAt(f.get(), 0, buf, sizeof buf), 0);
    // A short read at offset 0 is an answer and not an OS failure, so no error number is left
    // behind.
    EXPECT_EQ(TakeLastOsError(), 0);
    EXPECT_EQ(FatalTextOf([&] { ReadAt(f.get(), 512, buf, sizeof buf); }),
              "Internal error : zvlbt line 2266");

    // A file shorter than the read at offset 0 is also "new"; a read that
    // crosses the end further in is missing data.
    std::string block = Pattern(64, 1);
    WriteAt(f.get(), 0, block.data(), 64);
    // The file holds 64 bytes, so asking for 128 comes up short and counts as nothing read, while
    // asking for 64 succeeds.
    EXPECT_EQ(ReadAt(f.get(), 0, buf, 128), 0);
    EXPECT_EQ(ReadAt(f.get(), 0, buf, 64), 1);
    EXPECT_EQ(FatalTextOf([&] { ReadAt(f.get(), 64, buf, 64); }), "Internal error : zvlbt line 2266");
}

TEST_F(OsFileTest, LengthsMustBeWholeBlocks) {
    ScopedOsFile f;
    Create(f);
    char buf[128] = {};
    // 63 and 65 sit on either side of one block. The expected numbers differ because ReadAt's
    // check is in TryReadAt and WriteAt has its own, each made before the OS is called.
    struct Case { uint32_t length; bool write; const char* text; } cases[] = {
        {63, false, "Internal error : zvlbt line 2249"},
        {65, false, "Internal error : zvlbt line 2249"},
        {1, true, "Internal error : zvlbt line 2273"},
        {100, true, "Internal error : zvlbt line 2273"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FatalTextOf([&] {
                      if (c.write)
                          WriteAt(f.get(), 0, buf, c.length);
                      else
                          ReadAt(f.get(), 0, buf, c.length);
                  }),
                  c.text)
            << c.length;
    }
    EXPECT_EQ(ReadWholeFile(path), "");  // nothing was written
}

TEST_F(OsFileTest, PlainBlocksLandAtTheirOffsets) {
    ScopedOsFile f;
    Create(f);
    std::string a = Pattern(128, 1), b = Pattern(64, 2);
    WriteAt(f.get(), 0, a.data(), 128);
    // Bytes 128 to 191 are skipped on purpose: the file grows to 192 + 64 = 256 bytes and the gap
    // reads back as zeros.
    WriteAt(f.get(), 192, b.data(), 64);
    std::string disk = ReadWholeFile(path);
    ASSERT_EQ(disk.size(), 256u);
    EXPECT_EQ(disk.substr(0, 128), a);
    EXPECT_EQ(disk.substr(128, 64), std::string(64, '\0'));
    EXPECT_EQ(disk.substr(192, 64), b);
    char back[64];
    EXPECT_EQ(ReadAt(f.get(), 192, back, 64), 1);
    EXPECT_EQ(std::string(back, 64), b);
}

TEST_F(OsFileTest, PasswordEnciphersOnDiskAndLeavesTheCallersBuffer) {
    const std::string plain = Pattern(256, 3);
    {
        // The inner scope closes the created file, which would otherwise refuse the opens further
        // down.
        ScopedOsFile f;
        Create(f, "Sermon1");
        ASSERT_NE(f->cipherKey, nullptr);
        std::string buffer = plain;
        WriteAt(f.get(), 64, buffer.data(), 256);
        // WriteAt enciphers the caller's buffer in place, so this fails if the deciphering after
        // the write is left out.
        EXPECT_EQ(buffer, plain);
        EXPECT_EQ(f->writeError, 0u);
    }
    std::string disk = ReadWholeFile(path).substr(64);
    EXPECT_NE(disk, plain);
    // Block by block: no 64-byte block reaches the disk in the clear.
    for (size_t at = 0; at < 256; at += 64) EXPECT_NE(disk.substr(at, 64), plain.substr(at, 64)) << at;

    // A wrong password is not reported: the open succeeds, the read returns 1 and just the bytes
    // are wrong. Case and length both matter, and with null or an empty password there is no key,
    // so the enciphered bytes come back as stored.
    struct Case { const char* password; bool readsPlain; } cases[] = {
        {"Sermon1", true}, {"sermon1", false}, {"Sermon", false}, {nullptr, false}, {"", false}};
    for (const Case& c : cases) {
        ScopedOsFile g;
        ASSERT_EQ(OpenOsFile(g.get(), path.c_str(), kModeReadWrite | kShareDenyNone, c.password), 0);
        EXPECT_EQ(g->cipherKey != nullptr, c.password != nullptr && *c.password != '\0');
        char back[256];
        ASSERT_EQ(ReadAt(g.get(), 64, back, 256), 1);
        EXPECT_EQ(std::string(back, 256) == plain, c.readsPlain) << (c.password ? c.password : "(none)");
    }
}

TEST_F(OsFileTest, EmptyPasswordWritesInTheClear) {
    ScopedOsFile f;
    Create(f, "");
    EXPECT_EQ(f->cipherKey, nullptr);
    std::string plain = Pattern(64, 4);
    WriteAt(f.get(), 0, plain.data(), 64);
    EXPECT_EQ(ReadWholeFile(path), plain);
}

TEST_F(OsFileTest, WriteErrorIsStickyUntilReset) {
    // The faults are installed before the file is opened, as OsFile looks up the current file
    // system on each call. The second write fails with ENOSPC, which becomes kOsDiskFull.
    FaultFileSystem faults(FaultPlan{.failWriteAt = 2, .failWriteErrno = ENOSPC});
    ScopedFileSystem installed(faults);
    ScopedOsFile f;
    Create(f);
    std::string a = Pattern(64, 5), b = Pattern(64, 6), c = Pattern(64, 7), d = Pattern(64, 8);
    WriteAt(f.get(), 0, a.data(), 64);
    WriteAt(f.get(), 64, b.data(), 64);  // fails: disk full
    EXPECT_EQ(f->writeError, uint32_t(kOsDiskFull));
    WriteAt(f.get(), 128, c.data(), 64);  // skipped without reaching the OS
    // Two writes, not three: the failed one is counted, and WriteAt returned early for the third
    // because writeError was set.
    EXPECT_EQ(faults.writes(), 2);
    EXPECT_EQ(ReadWholeFile(path), a);
    EXPECT_EQ(TakeLastOsError(), 0);  // the error went into writeError

    // Closing or reopening the file does not clear writeError. Until it is set back to 0, each
    // later WriteAt does nothing.
    f->writeError = 0;
    WriteAt(f.get(), 64, d.data(), 64);
    // The failed block at 64 is now filled by d, and nothing of c was ever stored, so the file
    // ends at 128 bytes.
    EXPECT_EQ(ReadWholeFile(path), a + d);
    EXPECT_EQ(f->writeError, 0u);
}

TEST_F(OsFileTest, FailedFlushIsReportedAndRecorded) {
    FaultFileSystem faults(FaultPlan{.failFlushAt = 2, .failFlushErrno = EIO});
    ScopedFileSystem installed(faults);
    ScopedOsFile f;
    Create(f);
    std::string a = Pattern(64, 9);
    WriteAt(f.get(), 0, a.data(), 64);
    EXPECT_EQ(FlushOsFile(f.get()), 0);
    // The same failure has to show in both places: the return value tells this caller, and
    // writeError stops later writes.
    EXPECT_EQ(FlushOsFile(f.get()), kOsGeneralFailure);
    EXPECT_EQ(f->writeError, uint32_t(kOsGeneralFailure));
    // The earlier write error, if any, is the one kept.
    f->writeError = uint32_t(kOsDiskFull);
    // The new plan makes the very next flush fail. It names no errno, so the check below asks for
    // some error and not a certain one.
    faults.Reset(FaultPlan{.failFlushAt = 1});
    EXPECT_NE(FlushOsFile(f.get()), 0);
    EXPECT_EQ(f->writeError, uint32_t(kOsDiskFull));
}

TEST_F(OsFileTest, ClosedFileDoesNothing) {
    ScopedOsFile f;
    char buf[64] = {};
    // With no file open, a read reports nothing at all instead of ending the program.
    EXPECT_EQ(ReadAt(f.get(), 0, buf, 64), 0);
    WriteAt(f.get(), 0, buf, 64);
    EXPECT_EQ(f->writeError, 0u);
    EXPECT_EQ(FlushOsFile(f.get()), 0);
    TruncateOsFile(f.get(), 0);
    // Even with wait set this returns 0 at once, so success from a closed OsFile does not mean
    // that a lock is held.
    EXPECT_EQ(LockRegion(f.get(), 0, false, true), 0);
    UnlockRegion(f.get(), 0, false);
}

TEST_F(OsFileTest, TruncateSetsTheEnd) {
    ScopedOsFile f;
    Create(f);
    std::string a = Pattern(256, 10);
    WriteAt(f.get(), 0, a.data(), 256);
    // Two of the four blocks remain, with their bytes unchanged.
    TruncateOsFile(f.get(), 128);
    EXPECT_EQ(ReadWholeFile(path), a.substr(0, 128));
}

TEST_F(OsFileTest, OpenAndDeleteReportOsErrors) {
    ScopedOsFile f;
    // POSIX open gives ENOENT for a missing file and a missing directory alike, yet the two must
    // be told apart here. Create does not make the directory either. The last case matters because
    // a plain read-only open of a directory would succeed.
    struct Case { std::string path; uint32_t mode; int error; } cases[] = {
        {dir.File("missing.zvl"), kModeReadWrite | kShareDenyNone, kOsFileNotFound},
        {dir.File("nodir/x.zvl"), kModeReadWrite | kShareDenyNone, kOsPathNotFound},
        {dir.File("nodir/x.zvl"), kModeCreate, kOsPathNotFound},
        {dir.path(), kModeReadOnly | kShareDenyNone, kOsAccessDenied},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenOsFile(f.get(), c.path.c_str(), c.mode, "pw"), c.error) << c.path;
        EXPECT_EQ(f->handle, -1);
        // The key is made only after a successful open, so the password given here must leave none
        // behind.
        EXPECT_EQ(f->cipherKey, nullptr);
    }
    Create(f);
    EXPECT_EQ(DeleteOsFile(f.get(), path.c_str()), 0);
    // DeleteOsFile closes the handle before it unlinks the path.
    EXPECT_EQ(f->handle, -1);
    struct stat st{};
    EXPECT_NE(stat(path.c_str(), &st), 0);
    // Deletion goes by path and needs no open handle, so a second call reaches the OS and reports
    // the missing file.
    EXPECT_EQ(DeleteOsFile(f.get(), path.c_str()), kOsFileNotFound);
}

TEST_F(OsFileTest, CreateIsExclusiveUntilClosedAndKeepsContent) {
    ScopedOsFile a, b;
    Create(a);
    std::string block = Pattern(64, 11);
    WriteAt(a.get(), 0, block.data(), 64);
    // Even a reader that denies nothing is refused while the created file is open.
    EXPECT_EQ(OpenOsFile(b.get(), path.c_str(), kModeReadOnly | kShareDenyNone, nullptr), kOsSharingViolation);
    EXPECT_EQ(OpenOsFile(b.get(), path.c_str(), kModeCreate, nullptr), kOsSharingViolation);
    CloseOsFile(a.get());
    // Open always: an existing file is opened, not emptied. Whatever the
    // access bits, a created file can be read and written.
    for (uint32_t access : {kModeReadOnly, kModeWriteOnly, kModeReadWrite}) {
        // OpenOsFile replaces the access bits with read and write whenever kModeCreate is set, so
        // the three rounds behave alike.
        ASSERT_EQ(OpenOsFile(b.get(), path.c_str(), kModeCreate | access, nullptr), 0) << access;
        char back[64];
        EXPECT_EQ(ReadAt(b.get(), 0, back, 64), 1);
        EXPECT_EQ(std::string(back, 64), block);
        // Writing the same bytes back leaves the block as the next round expects it.
        WriteAt(b.get(), 0, back, 64);
        EXPECT_EQ(b->writeError, 0u) << access;
        CloseOsFile(b.get());
    }
}

TEST_F(OsFileTest, LastOsErrorIsPerThreadAndTakenOnce) {
    ScopedOsFile a, b;
    Create(a);
    ASSERT_EQ(LockRegion(a.get(), 5, false, false), 0);
    CloseOsFile(a.get());
    // The created open would keep b out, so a is closed and opened again with sharing. Closing
    // also dropped its lock on id 5, which is why that is taken a second time.
    ASSERT_EQ(OpenOsFile(a.get(), path.c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
    ASSERT_EQ(OpenOsFile(b.get(), path.c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
    ASSERT_EQ(LockRegion(a.get(), 5, false, false), 0);
    EXPECT_EQ(LockRegion(b.get(), 5, false, false), kOsLockViolation);
    // Starts at -1 so that the 0 expected below can only have come from the other thread.
    int other = -1;
    std::thread([&] { other = TakeLastOsError(); }).join();
    EXPECT_EQ(other, 0);
    // The other thread took its own value, so this thread's error from b's refused lock is still
    // here, and the first call uses it up.
    EXPECT_EQ(TakeLastOsError(), kOsLockViolation);
    EXPECT_EQ(TakeLastOsError(), 0);
}

}  // namespace
}  // namespace zvl
