// Byte-range locks: reader slots, the writer range, id bytes, exclusion
// between opens of one process and between processes, and waiting.
#include "os_file.h"

#include "file_system.h"
#include "os_errors.h"
#include "os_file_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zvl {
namespace {

using test::FatalTextOf;
using test::HeldByOther;
using test::ScopedOsFile;
using test::TempDir;

// Two opens of the same 512-byte file act as two stations. Open-file-description locks belong to
// the open and not to the process, so a and b exclude each other although one process holds both.
class LockTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("locks.zvl");
    ScopedOsFile a, b;
    int probe = -1;  // a plain descriptor that holds nothing, for F_OFD_GETLK

    // All opens deny nothing, so the sharing check lets a, b and the tests' extra opens in
    // together, and only the byte-range locks can cause a refusal.
    void SetUp() override {
        test::WriteWholeFile(path, std::string(512, 'x'));
        ASSERT_EQ(OpenOsFile(a.get(), path.c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
        ASSERT_EQ(OpenOsFile(b.get(), path.c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
        // The probe needs an open of its own: a lock query reports conflicts with other opens, so
        // asking through a's handle would miss the locks a holds.
        probe = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(probe, 0);
    }
    void TearDown() override { close(probe); }
    bool Held(int64_t start, int64_t length = 1) { return HeldByOther(probe, start, length); }
};

TEST_F(LockTest, ReaderMovesOnFromAHeldByteAndUnlocksTheOneItHolds) {
    a->readerSlot = 500;
    b->readerSlot = 500;
    ASSERT_EQ(LockRegion(b.get(), 0, true, false), 0);
    // With wait false there is one attempt, yet LockRegion moves the slot from 500 to 501 before
    // it returns the error. The caller's next call therefore tries a different byte.
    EXPECT_EQ(LockRegion(a.get(), 0, true, false), kOsLockViolation);
    EXPECT_EQ(TakeLastOsError(), kOsLockViolation);
    EXPECT_EQ(a->readerSlot, 501u);
    ASSERT_EQ(LockRegion(a.get(), 0, true, false), 0);
    // A granted lock must leave readerSlot alone, because UnlockRegion works out the byte to
    // release from that field.
    EXPECT_EQ(a->readerSlot, 501u);
    EXPECT_TRUE(Held(kLockBase + 500));
    EXPECT_TRUE(Held(kLockBase + 501));

    UnlockRegion(a.get(), 0, true);
    EXPECT_FALSE(Held(kLockBase + 501));
    EXPECT_TRUE(Held(kLockBase + 500));  // b's byte stays
    UnlockRegion(b.get(), 0, true);
    EXPECT_FALSE(Held(kLockBase, 1024));
}

TEST_F(LockTest, ReaderSlotWrapsInsideTheWriterRange) {
    a->readerSlot = 1022;
    b->readerSlot = 1022;
    ASSERT_EQ(LockRegion(b.get(), 0, true, false), 0);
    EXPECT_EQ(LockRegion(a.get(), 0, true, false), kOsLockViolation);
    // Slot 1022 is the last one: (1022 + 1) % 1023 = 0. A reader on byte 1023 would lie outside
    // the writer range, and a writer would not notice it.
    EXPECT_EQ(a->readerSlot, 0u);
    ASSERT_EQ(LockRegion(a.get(), 0, true, false), 0);
    EXPECT_TRUE(Held(kLockBase));
    EXPECT_FALSE(Held(kLockBase + 1023));

    // A writer is kept out by a reader at either end of the range.
    ScopedOsFile w;
    ASSERT_EQ(OpenOsFile(w.get(), path.c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
    // The writer is refused twice for different reasons: first a holds byte 0 and b byte 1022,
    // then b's byte alone is left.
    EXPECT_EQ(LockRegion(w.get(), 0, false, false), kOsLockViolation);
    UnlockRegion(a.get(), 0, true);
    EXPECT_EQ(LockRegion(w.get(), 0, false, false), kOsLockViolation);
    UnlockRegion(b.get(), 0, true);
    EXPECT_EQ(LockRegion(w.get(), 0, false, false), 0);
    EXPECT_TRUE(Held(kLockBase, 1023));
    EXPECT_FALSE(Held(kLockBase + 1023, 2));  // the writer range stops at slot 1022
}

TEST_F(LockTest, InitialReaderSlotIsInsideTheWriterRange) {
    for (int i = 0; i < 50; ++i) {
        OsFile f;
        InitOsFile(&f);
        EXPECT_LT(f.readerSlot, kReaderSlotCount);
        EXPECT_EQ(f.handle, -1);
        EXPECT_EQ(f.cipherKey, nullptr);
    }
}

TEST_F(LockTest, IdBytesLieAboveTheReaderAndWriterBytesForEveryId) {
    // The middle ids straddle the 32-bit limit: 0x80000000 + 1024 + 0x7FFFFBFF is 0xFFFFFFFF, and
    // the next id gives 0x100000000, which 32-bit arithmetic would turn into offset 0.
    const uint32_t ids[] = {1, 2, 77, 0x7FFFFBFFu, 0x7FFFFC00u, 0xFFFFFFFFu};
    for (uint32_t n : ids) {
        const int64_t at = kLockBase + 1024 + int64_t{n};
        ASSERT_EQ(LockRegion(a.get(), n, false, false), 0) << n;
        EXPECT_TRUE(Held(at)) << n;
        EXPECT_FALSE(Held(at - 1)) << n;
        EXPECT_FALSE(Held(at + 1)) << n;
        EXPECT_FALSE(Held(0, kLockBase)) << n;  // no id wraps down onto file data
        EXPECT_EQ(LockRegion(b.get(), n, false, false), kOsLockViolation) << n;
        UnlockRegion(a.get(), n, false);
        EXPECT_FALSE(Held(at)) << n;
    }
    // The flag check comes after the closed-handle check, so these calls need a's open handle to
    // reach InternalError. Neither needs a lock on id 3.
    EXPECT_EQ(FatalTextOf([&] { LockRegion(a.get(), 3, true, false); }), "Internal error : zvlbt line 2315");
    EXPECT_EQ(FatalTextOf([&] { UnlockRegion(a.get(), 3, true); }), "Internal error : zvlbt line 2339");
}

// Classic POSIX record locks are all dropped when a process closes any descriptor of the file.
// This test would fail with them, as closing c would free a's writer range.
TEST_F(LockTest, ClosingOneOpenKeepsTheLocksOfAnother) {
    ASSERT_EQ(LockRegion(a.get(), 0, false, false), 0);
    EXPECT_EQ(LockRegion(b.get(), 0, false, false), kOsLockViolation);
    {
        ScopedOsFile c;
        ASSERT_EQ(OpenOsFile(c.get(), path.c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
        ASSERT_EQ(LockRegion(c.get(), 9, false, false), 0);
    }  // c closes, and with it only its own lock
    EXPECT_TRUE(Held(kLockBase, 1023));
    EXPECT_FALSE(Held(kIdLockBase + 9));
    EXPECT_EQ(LockRegion(b.get(), 0, false, false), kOsLockViolation);
    // No UnlockRegion is called: closing the open is enough to release its writer range.
    CloseOsFile(a.get());
    EXPECT_EQ(LockRegion(b.get(), 0, false, false), 0);
}

// fcntl grants an exclusive lock only on a descriptor open for writing, so a read-only open is a
// case of its own. Its reader byte and the writer range must still exclude each other, whichever
// comes first.
TEST_F(LockTest, ReadOnlyOpenStillKeepsWritersOut) {
    ScopedOsFile r;
    ASSERT_EQ(OpenOsFile(r.get(), path.c_str(), kModeReadOnly | kShareDenyNone, nullptr), 0);
    r->readerSlot = 3;
    ASSERT_EQ(LockRegion(r.get(), 0, true, false), 0);
    EXPECT_EQ(LockRegion(a.get(), 0, false, false), kOsLockViolation);
    UnlockRegion(r.get(), 0, true);
    EXPECT_EQ(LockRegion(a.get(), 0, false, false), 0);
    r->readerSlot = 3;
    EXPECT_EQ(LockRegion(r.get(), 0, true, false), kOsLockViolation);
}

// Counts lock attempts, so a test knows another thread is already waiting.
class CountingFileSystem final : public ForwardingFileSystem {
public:
    CountingFileSystem() : ForwardingFileSystem(DefaultFileSystem()) {}
    // Atomic because the waiting thread counts while the test's thread polls.
    std::atomic<int> lockAttempts{0};
    int Lock(int fd, int64_t o, int64_t l) override {
        // Counted before the call is forwarded, so refused attempts count too.
        ++lockAttempts;
        return ForwardingFileSystem::Lock(fd, o, l);
    }
};

TEST_F(LockTest, WaitingLockIsGrantedOnceTheHolderLetsGo) {
    ASSERT_EQ(LockRegion(b.get(), 0, false, false), 0);
    CountingFileSystem counting;
    ScopedFileSystem installed(counting);
    // -1 is neither success nor an OS error number used here, so it means that LockRegion has not
    // returned yet.
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = LockRegion(a.get(), 0, false, true); });
    // The limit turns a waiter that never retries into a failed check instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (counting.lockAttempts < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // One thread makes the attempts in turn, so a third one shows that two were refused and
    // retried.
    EXPECT_GE(counting.lockAttempts.load(), 3);
    EXPECT_EQ(result.load(), -1);
    // This must come before the join: while b holds the range the waiter keeps retrying and the
    // join would not return.
    UnlockRegion(b.get(), 0, false);
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(Held(kLockBase, 1023));
}

// Another process is another station: its locks keep this process out.
TEST_F(LockTest, LockHeldByAChildProcessExcludesTheParent) {
    // One pipe tells the parent that the child has its locks, the other keeps the child alive
    // until the parent has tried them.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child opens the file afresh. The descriptors inherited through fork share the
        // parent's opens, and a lock taken through them would not conflict with the parent's.
        OsFile f;
        InitOsFile(&f);
        char c = 'f';
        if (OpenOsFile(&f, path.c_str(), kModeReadWrite | kShareDenyNone, nullptr) == 0 &&
            LockRegion(&f, 42, false, false) == 0 && LockRegion(&f, 0, false, false) == 0)
            c = 'k';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1);
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // program.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'k');
    EXPECT_EQ(LockRegion(a.get(), 42, false, false), kOsLockViolation);
    EXPECT_EQ(LockRegion(a.get(), 0, false, false), kOsLockViolation);
    a->readerSlot = 17;
    EXPECT_EQ(LockRegion(a.get(), 0, true, false), kOsLockViolation);
    // Id 43 is free although the child holds id 42 and the writer range, as each id has its own
    // byte.
    EXPECT_EQ(LockRegion(a.get(), 43, false, false), 0);
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    // The child never unlocks, so the parent has to wait for its end before the locks are sure to
    // be gone.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(LockRegion(a.get(), 42, false, false), 0);  // the child's end released its locks
    EXPECT_EQ(LockRegion(a.get(), 0, false, false), 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

}  // namespace
}  // namespace zvl
