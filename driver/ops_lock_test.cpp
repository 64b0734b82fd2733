// The table lock between programs: LOCKWAIT gives up with 32 after its time,
// LOCK waits for the other program's UNLOCK, the lock's state bits, CLOSE
// letting go of the lock, and UNLOCK refused while the file is in a
// transaction.
#include <gtest/gtest.h>

#include <thread>

#include "driver.h"
#include "stations_test_support.h"

namespace zvl {
namespace {

using test::Channel;
using test::File;
using test::Station;

enum Order : int32_t { kLock = 1, kUnlock, kLockWaitZero, kClose, kQuit };

void Locker(const std::string& path, const Channel& c) {
    File f(path);
    test::DeclareLedger(f);
    // A second FILE on the same table keeps the data file's OS file open
    // after f closes, as any other open FILE of a real program would; it
    // makes the LOCKWAIT 0 probes.
    File keeper(path);
    test::DeclareLedger(keeper);
    const int32_t opened = f.Run(ZVL_OP_OPEN, 0x42);
    c.Send(opened != 0 ? opened : keeper.Run(ZVL_OP_OPEN, 0x42));
    for (;;) {
        const int32_t order = c.Receive();
        if (order == kLock) {
            c.Send(f.Run(ZVL_OP_LOCK));
        } else if (order == kUnlock) {
            c.Send(f.Run(ZVL_OP_UNLOCK));
        } else if (order == kLockWaitZero) {
            const int32_t e = keeper.Run(ZVL_OP_LOCKWAIT, 0);
            if (e == 0) keeper.Run(ZVL_OP_UNLOCK);
            c.Send(e);
        } else if (order == kClose) {
            c.Send(f.Run(ZVL_OP_CLOSE));
        } else {
            return;
        }
    }
}

class TableLock : public test::LedgerTest<2> {
protected:
    uint32_t State() { return f.table().handle()->state; }
};

TEST_F(TableLock, LockWaitTimesOutAndLockWaitsForTheOtherProgram) {
    Station other([&](const Channel& c) { Locker(path, c); });
    ASSERT_EQ(other.Receive(), 0);
    other.Send(kLock);
    ASSERT_EQ(other.Receive(), 0);
    OpenHere();

    const int32_t start = Tes_clock();
    EXPECT_EQ(f.Run(ZVL_OP_LOCKWAIT, 1), 32);
    const int32_t waited = Tes_clock() - start;
    EXPECT_GE(waited, 100);
    EXPECT_LT(waited, 1000);
    EXPECT_FALSE(State() & kStateLocked);
    // The lock is on the table, not on its records: they can still be read.
    EXPECT_EQ(f.Run(ZVL_OP_GETBYPOINTER, test::RecordNumber(1)), 0);

    const uint32_t pausesBefore = WaitPauseCount();
    std::atomic<bool> done{false};
    int32_t result = -1;
    std::thread locker([&] {
        result = f.Run(ZVL_OP_LOCK);
        done = true;
    });
    for (int i = 0; i < 3000 && WaitPauseCount() < pausesBefore + 3; ++i) usleep(1000);
    EXPECT_FALSE(done.load());
    other.Send(kUnlock);
    EXPECT_EQ(other.Receive(), 0);
    locker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(State() & kStateLocked);
    EXPECT_TRUE(State() & kStateExclusive);
    // Held here now: the other program's LOCKWAIT 0 fails, after UNLOCK it succeeds.
    other.Send(kLockWaitZero);
    EXPECT_EQ(other.Receive(), 32);
    // A second LOCK while holding it fails silently (no error code).
    EXPECT_EQ(f.Run(ZVL_OP_LOCK), 0);
    EXPECT_EQ(f.Run(ZVL_OP_UNLOCK), 0);
    EXPECT_FALSE(State() & kStateLocked);
    EXPECT_TRUE(State() & kStateExclusive);  // stays once a lock gave it
    other.Send(kLockWaitZero);
    EXPECT_EQ(other.Receive(), 0);
    other.Send(kQuit);
}

TEST_F(TableLock, CloseLetsGoOfTheTableLock) {
    Station other([&](const Channel& c) { Locker(path, c); });
    ASSERT_EQ(other.Receive(), 0);
    other.Send(kLock);
    ASSERT_EQ(other.Receive(), 0);
    OpenHere();
    EXPECT_EQ(f.Run(ZVL_OP_LOCKWAIT, 0), 32);  // held there

    other.Send(kClose);
    ASSERT_EQ(other.Receive(), 0);
    EXPECT_EQ(f.Run(ZVL_OP_LOCKWAIT, 2), 0);
    EXPECT_TRUE(State() & kStateLocked);

    // The same the other way round, with another FILE here keeping the
    // OS file open.
    File keeper{path};
    test::DeclareLedger(keeper);
    ASSERT_EQ(keeper.Run(ZVL_OP_OPEN, 0x42), 0);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    other.Send(kLockWaitZero);
    EXPECT_EQ(other.Receive(), 0);
    other.Send(kQuit);
}

TEST_F(TableLock, UnlockIsRefusedWhileTheFileIsInATransaction) {
    OpenHere();
    ASSERT_EQ(f.Run(ZVL_OP_LOCK), 0);
    ASSERT_EQ(f.Run(ZVL_OP_LOGOUT), 0);
    EXPECT_EQ(f.Run(ZVL_OP_UNLOCK), 56);
    EXPECT_TRUE(State() & kStateLocked);
    EXPECT_EQ(f.Run(ZVL_OP_LOGOUT), 56);
    EXPECT_EQ(f.Run(ZVL_OP_CLOSE), 56);
    ASSERT_EQ(f.Run(ZVL_OP_COMMIT), 0);
    EXPECT_EQ(f.Run(ZVL_OP_UNLOCK), 0);
    // UNLOCK without the lock fails silently.
    EXPECT_EQ(f.Run(ZVL_OP_UNLOCK), 0);
    EXPECT_FALSE(State() & kStateLocked);
}

}  // namespace
}  // namespace zvl
