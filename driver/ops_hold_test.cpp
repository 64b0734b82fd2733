// Record holds and watches between programs: HOLD waits for the holder,
// HOLDWAIT gives up with 43, the operations that release a held record, and
// the change check of a watched PUT.
#include <gtest/gtest.h>

#include <thread>

#include "driver.h"
#include "engine.h"
#include "stations_test_support.h"

namespace zvl {
namespace {

using test::Channel;
using test::File;
using test::Station;

constexpr uint32_t kR1 = test::RecordNumber(1), kR2 = test::RecordNumber(2);

enum Order : int32_t { kHold = 1, kRelease, kLockByteFree, kChange, kQuit };

// The other program: holds record r1 on kHold (answering 0 or the error),
// releases it on kRelease, answers whether r1's lock byte is free on
// kLockByteFree, changes r1's amount to 99 on kChange.
void Holder(const std::string& path, const Channel& c) {
    File f(path);
    test::DeclareLedger(f);
    c.Send(f.Run(ZVL_OP_OPEN, 0x42));
    for (;;) {
        const int32_t order = c.Receive();
        if (order == kHold) {
            f.Run(ZVL_OP_HOLDWAIT, 0);
            c.Send(f.Run(ZVL_OP_GETBYPOINTER, kR1));
        } else if (order == kRelease) {
            c.Send(f.Run(ZVL_OP_RELEASE));
        } else if (order == kLockByteFree) {
            DataFile* file = f.table().handle()->file;
            const bool free = LockId(file, kR1, false) == 0;
            if (free) UnlockId(file, kR1);
            c.Send(free ? 1 : 0);
        } else if (order == kChange) {
            int32_t e = f.Run(ZVL_OP_GETBYPOINTER, kR1);
            f.SetLong(12, 99);
            if (e == 0) e = f.Run(ZVL_OP_PUT);
            c.Send(e);
        } else {
            return;
        }
    }
}

using Holds = test::LedgerTest<3>;

TEST_F(Holds, HoldWaitsUntilTheHolderReleases) {
    Station other([&](const Channel& c) { Holder(path, c); });
    ASSERT_EQ(other.Receive(), 0);
    other.Send(kHold);
    ASSERT_EQ(other.Receive(), 0);
    OpenHere();

    const uint32_t pausesBefore = WaitPauseCount();
    std::atomic<bool> done{false};
    int32_t result = -1;
    std::thread reader([&] {
        f.Run(ZVL_OP_HOLD);
        result = f.Run(ZVL_OP_GETBYPOINTER, kR1);
        done = true;
    });
    // The reader is seen retrying, and still waits, before the holder lets go.
    for (int i = 0; i < 3000 && WaitPauseCount() < pausesBefore + 3; ++i) std::this_thread::yield(), usleep(1000);
    EXPECT_GE(WaitPauseCount(), pausesBefore + 3);
    EXPECT_FALSE(done.load());
    other.Send(kRelease);
    EXPECT_EQ(other.Receive(), 0);
    reader.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(f.Long(12), 1);
    // Now this program holds it.
    other.Send(kLockByteFree);
    EXPECT_EQ(other.Receive(), 0);
    other.Send(kQuit);
}

TEST_F(Holds, HoldWaitGivesUpWith43AfterItsTime) {
    Station other([&](const Channel& c) { Holder(path, c); });
    ASSERT_EQ(other.Receive(), 0);
    other.Send(kHold);
    ASSERT_EQ(other.Receive(), 0);
    OpenHere();
    const int32_t start = Tes_clock();
    ASSERT_EQ(f.Run(ZVL_OP_HOLDWAIT, 2), 0);
    EXPECT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR1), 43);
    const int32_t waited = Tes_clock() - start;
    EXPECT_GT(waited, 200);
    EXPECT_LT(waited, 1500);
    EXPECT_FALSE(f.table().handle()->state & kStateCurrent);
    // The request was used up: the next read does not wait and holds nothing.
    EXPECT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
    EXPECT_FALSE(f.table().handle()->openFlags & kHeld);
    // A sequence step waits the same way and stays on its record.
    ASSERT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_HOLDWAIT, 0), 0);
    EXPECT_EQ(f.Run(ZVL_OP_NEXT), 43);
    EXPECT_EQ(f.Run(ZVL_OP_NEXT), 0);
    EXPECT_EQ(f.Long(12), 1);
    other.Send(kQuit);
}

// Each way this program lets go of the record it holds.
TEST_F(Holds, AHeldRecordIsReleasedByTheOperationsThatEndTheHold) {
    struct Case {
        const char* what;
        std::function<int32_t(File&)> release;
    } cases[] = {
        {"the next read", [](File& h) { return h.Run(ZVL_OP_GETBYPOINTER, kR2); }},
        {"RELEASE", [](File& h) { return h.Run(ZVL_OP_RELEASE); }},
        {"PUT", [](File& h) { h.SetLong(12, 5); return h.Run(ZVL_OP_PUT); }},
        {"ADD", [](File& h) { test::SetLedger(h, "new", 7); return h.Run(ZVL_OP_ADD); }},
        {"DELETE", [](File& h) { return h.Run(ZVL_OP_DELETE); }},  // last: r1 goes
    };
    Station other([&](const Channel& c) { Holder(path, c); });
    ASSERT_EQ(other.Receive(), 0);
    OpenHere();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(f.Run(ZVL_OP_HOLD), 0);
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
        other.Send(kLockByteFree);
        ASSERT_EQ(other.Receive(), 0) << "held";
        ASSERT_EQ(c.release(f), 0);
        other.Send(kLockByteFree);
        EXPECT_EQ(other.Receive(), 1) << "released";
    }
    other.Send(kQuit);
}

TEST_F(Holds, AWatchedPutFailsWith89WhenAnotherProgramChangedTheRecord) {
    Station other([&](const Channel& c) { Holder(path, c); });
    ASSERT_EQ(other.Receive(), 0);
    OpenHere();
    // Unchanged in between: the PUT goes through.
    ASSERT_EQ(f.Run(ZVL_OP_WATCH), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
    f.SetLong(12, 10);
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 0);
    // Changed by the other program between the read and the PUT.
    ASSERT_EQ(f.Run(ZVL_OP_WATCH), 0);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
    EXPECT_EQ(f.Long(12), 10);
    other.Send(kChange);
    ASSERT_EQ(other.Receive(), 0);
    f.SetLong(12, 11);
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 89);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
    EXPECT_EQ(f.Long(12), 99);  // nothing of the refused PUT was written
    // The watch ended with the refused PUT: without a new WATCH it goes through.
    f.SetLong(12, 12);
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 0);
    other.Send(kQuit);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path + ".ZVL");
}

// Inside a stream the writing bracket stays open between calls, and a PUT or
// DELETE then only tests the record's lock byte instead of taking it: a hold
// taken before the stream, by another program or by another FILE of this
// one, still refuses both, and nothing of them is written.
TEST_F(Holds, InsideAStreamAHeldRecordIsNeitherChangedNorRemoved) {
    Station other([&](const Channel& c) { Holder(path, c); });
    ASSERT_EQ(other.Receive(), 0);
    other.Send(kHold);
    ASSERT_EQ(other.Receive(), 0);
    OpenHere();
    File second{path};
    ASSERT_EQ(test::OpenLedger(second), 0);
    ASSERT_EQ(second.Run(ZVL_OP_HOLD), 0);
    ASSERT_EQ(second.Run(ZVL_OP_GETBYPOINTER, kR2), 0);

    ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
    const uint32_t kR3 = test::RecordNumber(3);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR3), 0);
    f.SetLong(12, 30);
    ASSERT_EQ(f.Run(ZVL_OP_PUT), 0);  // from here on the writing bracket is open
    ASSERT_TRUE(f.table().handle()->file->accessOpen);
    ASSERT_FALSE(f.table().handle()->file->readMode);
    for (uint32_t held : {kR1, kR2}) {
        SCOPED_TRACE(held == kR1 ? "held by another program" : "held by another FILE");
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, held), 0);
        f.SetLong(12, 77);
        EXPECT_EQ(f.Run(ZVL_OP_PUT), 5);
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, held), 0);
        EXPECT_EQ(f.Run(ZVL_OP_DELETE), 33);
    }
    // A free record is changed in the same stream, and the tested bytes were
    // never taken: the holders still hold theirs.
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR3), 0);
    f.SetLong(12, 31);
    EXPECT_EQ(f.Run(ZVL_OP_PUT), 0);
    ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
    for (uint32_t held : {kR1, kR2}) {
        EXPECT_EQ(f.Run(ZVL_OP_HOLDWAIT, 0), 0);
        EXPECT_EQ(f.Run(ZVL_OP_GETBYPOINTER, held), 43) << "the hold stays";
    }
    for (uint32_t r : {kR1, kR2, kR3}) {
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, r), 0);
        EXPECT_EQ(f.Long(12), r == kR3 ? 31 : int32_t(r == kR1 ? 1 : 2));
    }
    // With nothing held anywhere one test serves a whole bracket; a hold
    // taken between two streams is seen by the next one.
    other.Send(kRelease);
    ASSERT_EQ(other.Receive(), 0);
    ASSERT_EQ(second.Run(ZVL_OP_RELEASE), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "nothing held" : "held after the first stream");
        ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR3), 0);
        f.SetLong(12, 40 + round);
        ASSERT_EQ(f.Run(ZVL_OP_PUT), 0);
        ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
        f.SetLong(12, 50 + round);
        EXPECT_EQ(f.Run(ZVL_OP_PUT), round == 0 ? 0 : 5);
        ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
        if (round == 0) {
            other.Send(kHold);
            ASSERT_EQ(other.Receive(), 0);
        }
    }
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
    EXPECT_EQ(f.Long(12), 50);
    other.Send(kQuit);
    ASSERT_EQ(second.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path + ".ZVL");
}

// Two FILEs of one program on one table share the data file's OS file; its
// holds and the table lock still keep them apart as they keep two programs
// apart, and only the holder lets go.
using OneProgramTwoFiles = test::LedgerTest<2>;

TEST_F(OneProgramTwoFiles, HoldsAndTheTableLockExcludeEachOther) {
    File& a = f;
    File b{path};
    ASSERT_EQ(test::OpenLedger(a), 0);
    ASSERT_EQ(test::OpenLedger(b), 0);

    ASSERT_EQ(a.Run(ZVL_OP_HOLD), 0);
    ASSERT_EQ(a.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
    EXPECT_EQ(b.Run(ZVL_OP_HOLDWAIT, 0), 0);
    EXPECT_EQ(b.Run(ZVL_OP_GETBYPOINTER, kR1), 43);
    // Read without a hold, the record can be seen but not changed or removed.
    ASSERT_EQ(b.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
    b.SetLong(12, 99);
    EXPECT_EQ(b.Run(ZVL_OP_PUT), 5);
    ASSERT_EQ(b.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
    EXPECT_EQ(b.Run(ZVL_OP_DELETE), 33);
    // Another record is free; the held one is free once its holder lets go.
    EXPECT_EQ(b.Run(ZVL_OP_HOLDWAIT, 0), 0);
    EXPECT_EQ(b.Run(ZVL_OP_GETBYPOINTER, kR2), 0);
    ASSERT_EQ(a.Run(ZVL_OP_RELEASE), 0);
    EXPECT_EQ(b.Run(ZVL_OP_HOLDWAIT, 0), 0);
    EXPECT_EQ(b.Run(ZVL_OP_GETBYPOINTER, kR1), 0);
    EXPECT_EQ(a.Run(ZVL_OP_HOLDWAIT, 0), 0);
    EXPECT_EQ(a.Run(ZVL_OP_GETBYPOINTER, kR1), 43);
    b.SetLong(12, 7);
    EXPECT_EQ(b.Run(ZVL_OP_PUT), 0);
    EXPECT_EQ(a.Run(ZVL_OP_HOLDWAIT, 0), 0);
    EXPECT_EQ(a.Run(ZVL_OP_GETBYPOINTER, kR1), 0) << "PUT ended b's hold";

    ASSERT_EQ(a.Run(ZVL_OP_LOCK), 0);
    EXPECT_EQ(b.Run(ZVL_OP_LOCKWAIT, 0), 32);
    EXPECT_EQ(b.Run(ZVL_OP_UNLOCK), 0);  // not b's lock: nothing happens
    EXPECT_EQ(b.Run(ZVL_OP_LOCKWAIT, 0), 32);
    ASSERT_EQ(a.Run(ZVL_OP_UNLOCK), 0);
    EXPECT_EQ(b.Run(ZVL_OP_LOCKWAIT, 0), 0);
    EXPECT_EQ(a.Run(ZVL_OP_LOCKWAIT, 0), 32);
    EXPECT_EQ(b.Run(ZVL_OP_CLOSE), 0);
    EXPECT_EQ(a.Run(ZVL_OP_LOCKWAIT, 0), 0) << "CLOSE let go of b's lock";
}

}  // namespace
}  // namespace zvl
