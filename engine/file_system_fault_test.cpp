// The fault seam: failing writes and flushes, and the simulated crash that
// leaves exactly the first N writes on disk.
#include "file_system_fault.h"

#include "os_errors.h"
#include "os_file.h"
#include "os_file_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zvl {
namespace {

using test::ReadWholeFile;
using test::ScopedOsFile;
using test::TempDir;

struct Write {
    int64_t offset;
    char fill;
};
// Overlapping writes, so the order of application shows on disk.
const std::vector<Write> kScript = {{0, 'a'}, {64, 'b'}, {128, 'c'}, {0, 'd'}, {256, 'e'}, {64, 'f'}};

// Runs the script and returns what a plain run would have left after k writes.
std::string ExpectedAfter(size_t k) {
    std::string disk;
    for (size_t i = 0; i < k; ++i) {
        size_t end = static_cast<size_t>(kScript[i].offset) + 64;
        if (disk.size() < end) disk.resize(end, '\0');
        disk.replace(static_cast<size_t>(kScript[i].offset), 64, std::string(64, kScript[i].fill));
    }
    return disk;
}

// Runs the script; after each write the process reads its block back, as
// an engine reloading a page would, and must see what it wrote.
void RunScript(OsFile* f) {
    for (const Write& w : kScript) {
        std::string block(64, w.fill);
        WriteAt(f, w.offset, block.data(), 64);
        FlushOsFile(f);
        char back[64];
        ASSERT_EQ(ReadAt(f, w.offset, back, 64), 1);
        ASSERT_EQ(std::string(back, 64), block) << "at " << w.offset;
    }
    TruncateOsFile(f, 192);
    char beyond[64];
    EXPECT_EQ(test::FatalTextOf([&] { ReadAt(f, 192, beyond, 64); }), "Internal error : zvlbt line 2266");
}

TEST(FaultFileSystem, CrashAfterEveryWriteLeavesExactlyTheWritesBeforeIt) {
    TempDir dir;
    for (size_t k = 0; k <= kScript.size(); ++k) {
        const std::string path = dir.File("crash" + std::to_string(k));
        FaultFileSystem faults(FaultPlan{.crashAfterWrite = static_cast<int64_t>(k)});
        {
            ScopedFileSystem installed(faults);
            ScopedOsFile f;
            ASSERT_EQ(OpenOsFile(f.get(), path.c_str(), kModeCreate, nullptr), 0);
            RunScript(f.get());
            EXPECT_EQ(f->writeError, 0u) << "a crash is silent to the writer";
        }
        EXPECT_EQ(faults.writes(), static_cast<int64_t>(kScript.size()));
        EXPECT_EQ(faults.flushes(), static_cast<int64_t>(kScript.size()));
        EXPECT_EQ(faults.crashed(), k < kScript.size()) << k;
        std::string expected = ExpectedAfter(k);
        if (k == kScript.size()) expected.resize(192);  // the truncation happened too
        EXPECT_EQ(ReadWholeFile(path), expected) << "crash after write " << k;
    }
}

TEST(FaultFileSystem, TornWriteLeavesThePrefixOfTheFirstDroppedWrite) {
    TempDir dir;
    const std::string path = dir.File("torn");
    FaultFileSystem faults(FaultPlan{.crashAfterWrite = 2, .tornBytes = 10});
    ScopedFileSystem installed(faults);
    ScopedOsFile f;
    ASSERT_EQ(OpenOsFile(f.get(), path.c_str(), kModeCreate, nullptr), 0);
    RunScript(f.get());
    std::string expected = ExpectedAfter(2);
    expected.resize(138, '\0');
    expected.replace(128, 10, std::string(10, 'c'));
    EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST(FaultFileSystem, FailingWritesAndFlushesByNumber) {
    TempDir dir;
    const std::string path = dir.File("fail");
    FaultFileSystem faults(FaultPlan{.failWriteAt = 2, .failWriteCount = 2, .failWriteErrno = EIO});
    ScopedFileSystem installed(faults);
    ScopedOsFile f;
    ASSERT_EQ(OpenOsFile(f.get(), path.c_str(), kModeCreate, nullptr), 0);
    std::vector<uint32_t> errors;
    for (const Write& w : kScript) {
        std::string block(64, w.fill);
        WriteAt(f.get(), w.offset, block.data(), 64);
        errors.push_back(f->writeError);
        f->writeError = 0;  // let every write reach the seam
    }
    const uint32_t io = uint32_t(kOsGeneralFailure);
    EXPECT_EQ(errors, (std::vector<uint32_t>{0, io, io, 0, 0, 0}));
    // Writes 1, 4, 5, 6 applied: 'd' over 'a', 'f' at 64, 'e' at 256, nothing at 128.
    std::string disk = ReadWholeFile(path);
    ASSERT_EQ(disk.size(), 320u);
    EXPECT_EQ(disk.substr(0, 64), std::string(64, 'd'));
    EXPECT_EQ(disk.substr(64, 64), std::string(64, 'f'));
    EXPECT_EQ(disk.substr(128, 64), std::string(64, '\0'));

    faults.Reset(FaultPlan{.failFlushAt = 3, .failFlushErrno = ENOSPC});
    EXPECT_EQ(FlushOsFile(f.get()), 0);
    EXPECT_EQ(FlushOsFile(f.get()), 0);
    EXPECT_EQ(FlushOsFile(f.get()), kOsDiskFull);
    EXPECT_EQ(FlushOsFile(f.get()), 0);
    EXPECT_EQ(faults.flushes(), 4);
}

}  // namespace
}  // namespace zvl
