// Several opens of one data file in one process, as the catalogue makes
// them (a report reading a table while a form writes it): a later open that
// needs more access or other sharing than the first joins it, or fails with
// 32 and leaves it alone; and REMOVE, which deletes a data file only when no
// other open of this or another process still has it.
#include <gtest/gtest.h>

#include "stations_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::Station;
using test::TempDir;

constexpr intptr_t kReadDenyNone = 0x40, kReadDenyWrite = 0x20;
constexpr intptr_t kWriteDenyNone = 0x42, kWriteDenyWrite = 0x22, kWriteDenyAll = 0x12;

int32_t Records(File& f) {
    if (f.Run(ZVL_OP_RECORDS) != 0) return -1;
    return static_cast<int32_t>(f.result());
}

class SharedOpen : public ::testing::Test {
protected:
    void SetUp() override { test::MakeLedger(path, 3); }
    TempDir dir;
    std::string path = dir.File("LEDGER");
};

TEST_F(SharedOpen, ReadWriteOpenAfterAReadOnlyOneWritesDurably) {
    {
        File report(path), form(path);
        test::DeclareLedger(report);
        test::DeclareLedger(form);
        ASSERT_EQ(report.Run(ZVL_OP_OPEN, kReadDenyNone), 0);
        EXPECT_EQ(Records(report), 3);
        ASSERT_EQ(form.Run(ZVL_OP_OPEN, kWriteDenyNone), 0);
        test::SetLedger(form, "r4", 4);
        ASSERT_EQ(form.Run(ZVL_OP_ADD), 0);
        test::SetLedger(form, "r1", 0);
        ASSERT_EQ(form.Run(ZVL_OP_GETBYKEY, form.Key(0)), 0);
        form.SetLong(12, 100);
        ASSERT_EQ(form.Run(ZVL_OP_PUT), 0);
        // The earlier open reads on through the joined file and sees the change.
        EXPECT_EQ(Records(report), 4);
        test::SetLedger(report, "r4", 0);
        ASSERT_EQ(report.Run(ZVL_OP_GETBYKEY, report.Key(0)), 0);
        EXPECT_EQ(report.Long(12), 4);
        // It stays a read-only open.
        EXPECT_EQ(report.Run(ZVL_OP_ADD), ZVL_ERR_ACCESS_DENIED);
        ASSERT_EQ(form.Run(ZVL_OP_CLOSE), 0);
        EXPECT_EQ(Records(report), 4);
        ASSERT_EQ(report.Run(ZVL_OP_CLOSE), 0);
    }
    EXPECT_EQ(RegisteredFileCount(), 0u);
    test::ExpectIntact(path + ".ZVL");
    File again(path);
    test::DeclareLedger(again);
    ASSERT_EQ(again.Run(ZVL_OP_OPEN, kReadDenyNone), 0);
    EXPECT_EQ(Records(again), 4);
    test::SetLedger(again, "r1", 0);
    ASSERT_EQ(again.Run(ZVL_OP_GETBYKEY, again.Key(0)), 0);
    EXPECT_EQ(again.Long(12), 100);
}

// A later open is granted exactly when it would be granted beside the
// earlier one as a separate open; a refused one leaves the earlier working.
TEST_F(SharedOpen, SharingCombinationsOfTwoOpensInOneProcess) {
    struct Case {
        intptr_t first, second;
        int32_t expected;
    } cases[] = {
        {kReadDenyNone, kReadDenyNone, 0},     {kReadDenyNone, kWriteDenyNone, 0},
        {kReadDenyNone, kWriteDenyWrite, 0},   {kReadDenyNone, kReadDenyWrite, 0},
        {kWriteDenyWrite, kReadDenyNone, 0},   {kWriteDenyNone, kReadDenyNone, 0},
        {kWriteDenyNone, kReadDenyWrite, 32},  {kWriteDenyNone, kWriteDenyWrite, 32},
        {kReadDenyWrite, kWriteDenyNone, 32},  {kReadDenyNone, kWriteDenyAll, 32},
        {kWriteDenyAll, kReadDenyNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        File first(path), second(path);
        test::DeclareLedger(first);
        test::DeclareLedger(second);
        ASSERT_EQ(first.Run(ZVL_OP_OPEN, c.first), 0);
        EXPECT_EQ(second.Run(ZVL_OP_OPEN, c.second), c.expected);
        EXPECT_EQ(Records(first), 3);
        if (c.expected == 0 && (c.second & 3) != 0) {
            test::SetLedger(second, "x", 9);
            EXPECT_EQ(second.Run(ZVL_OP_ADD), 0);
            EXPECT_EQ(second.Run(ZVL_OP_DELETE), 0);
        }
        if ((c.first & 3) != 0) {
            test::SetLedger(first, "y", 9);
            EXPECT_EQ(first.Run(ZVL_OP_ADD), 0);
            EXPECT_EQ(first.Run(ZVL_OP_DELETE), 0);
        }
        EXPECT_EQ(first.Run(ZVL_OP_CLOSE), 0);
        if (c.expected == 0) {
            EXPECT_EQ(second.Run(ZVL_OP_CLOSE), 0);
        }
        EXPECT_EQ(RegisteredFileCount(), 0u);
    }
    test::ExpectIntact(path + ".ZVL");
}

// The joined file refuses other stations what either open refuses, and an
// open that another station's sharing refuses fails without harm.
TEST_F(SharedOpen, JoinedSharingHoldsAgainstAnotherStation) {
    Station other([&](const test::Channel& ch) {
        File f(path);
        test::DeclareLedger(f);
        ch.Receive();
        ch.Send(f.Run(ZVL_OP_OPEN, kWriteDenyNone));
        ch.Send(f.Run(ZVL_OP_OPEN, kReadDenyNone));
        ch.Send(Records(f));
        ch.Receive();
        f.Run(ZVL_OP_CLOSE);
        ch.Send(f.Run(ZVL_OP_OPEN, kReadDenyWrite));
        ch.Receive();
    });
    File report(path), form(path);
    test::DeclareLedger(report);
    test::DeclareLedger(form);
    ASSERT_EQ(report.Run(ZVL_OP_OPEN, kReadDenyNone), 0);
    ASSERT_EQ(form.Run(ZVL_OP_OPEN, kWriteDenyWrite), 0);
    other.Send(1);
    EXPECT_EQ(other.Receive(), 32);  // this process now refuses writers
    EXPECT_EQ(other.Receive(), 0);   // but not readers
    EXPECT_EQ(other.Receive(), 3);
    ASSERT_EQ(form.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(report.Run(ZVL_OP_CLOSE), 0);
    other.Send(1);
    EXPECT_EQ(other.Receive(), 0);  // the other station now refuses writers
    File late(path);
    test::DeclareLedger(late);
    ASSERT_EQ(report.Run(ZVL_OP_OPEN, kReadDenyNone), 0);
    EXPECT_EQ(late.Run(ZVL_OP_OPEN, kWriteDenyNone), 32);
    EXPECT_EQ(Records(report), 3);
    other.Send(1);
    EXPECT_EQ(other.Join(), 0);
}

// A table lock belongs to the OS file it was taken on: no join while held.
TEST_F(SharedOpen, NoJoinWhileTheFileHoldsALock) {
    File report(path), form(path);
    test::DeclareLedger(report);
    test::DeclareLedger(form);
    ASSERT_EQ(report.Run(ZVL_OP_OPEN, kReadDenyNone), 0);
    ASSERT_EQ(report.Run(ZVL_OP_LOCK), 0);
    EXPECT_EQ(form.Run(ZVL_OP_OPEN, kWriteDenyNone), 32);
    EXPECT_EQ(Records(report), 3);
    ASSERT_EQ(report.Run(ZVL_OP_UNLOCK), 0);
    ASSERT_EQ(form.Run(ZVL_OP_OPEN, kWriteDenyNone), 0);
    test::SetLedger(form, "r4", 4);
    EXPECT_EQ(form.Run(ZVL_OP_ADD), 0);
    EXPECT_EQ(Records(report), 4);
}

// A held record too; closing its handle lets it go even while other
// handles keep the file open.
TEST_F(SharedOpen, NoJoinWhileARecordIsHeldAndCloseLetsTheHoldGo) {
    File keeper(path), report(path), form(path);
    test::DeclareLedger(keeper);
    test::DeclareLedger(report);
    test::DeclareLedger(form);
    ASSERT_EQ(keeper.Run(ZVL_OP_OPEN, kReadDenyNone), 0);
    ASSERT_EQ(report.Run(ZVL_OP_OPEN, kReadDenyNone), 0);
    ASSERT_EQ(report.Run(ZVL_OP_HOLD), 0);
    ASSERT_EQ(report.Run(ZVL_OP_GETBYPOINTER, test::RecordNumber(1)), 0);
    EXPECT_EQ(form.Run(ZVL_OP_OPEN, kWriteDenyNone), 32);
    ASSERT_EQ(report.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(form.Run(ZVL_OP_OPEN, kWriteDenyNone), 0);
    ASSERT_EQ(form.Run(ZVL_OP_HOLD), 0);
    ASSERT_EQ(form.Run(ZVL_OP_GETBYPOINTER, test::RecordNumber(1)), 0);
    form.SetLong(12, 50);
    EXPECT_EQ(form.Run(ZVL_OP_PUT), 0);
    EXPECT_EQ(Records(keeper), 3);
}

TEST_F(SharedOpen, RemoveRefusesAFileAnotherHandleHasOpen) {
    File form(path), remover(path);
    test::DeclareLedger(form);
    test::DeclareLedger(remover);
    ASSERT_EQ(form.Run(ZVL_OP_OPEN, kWriteDenyNone), 0);
    EXPECT_EQ(remover.Run(ZVL_OP_REMOVE), 32);
    EXPECT_TRUE(dir.Exists("LEDGER.ZVL"));
    EXPECT_EQ(Records(form), 3);
    test::SetLedger(form, "r4", 4);
    EXPECT_EQ(form.Run(ZVL_OP_ADD), 0);
    ASSERT_EQ(form.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path + ".ZVL");
    ASSERT_EQ(form.Run(ZVL_OP_OPEN, kReadDenyNone), 0);
    EXPECT_EQ(Records(form), 4);
    ASSERT_EQ(form.Run(ZVL_OP_CLOSE), 0);
    EXPECT_EQ(remover.Run(ZVL_OP_REMOVE), 0);
    EXPECT_FALSE(dir.Exists("LEDGER.ZVL"));
}

TEST_F(SharedOpen, RemovingOneOfTwoTablesWorksWhileTheOtherIsOpen) {
    File log(path + "\\!LOG");
    test::DeclareLedger(log);
    ASSERT_EQ(log.Run(ZVL_OP_CREATE), 0);
    File ledger(path);
    test::DeclareLedger(ledger);
    ASSERT_EQ(ledger.Run(ZVL_OP_OPEN, kWriteDenyNone), 0);
    EXPECT_EQ(log.Run(ZVL_OP_REMOVE), 0);
    EXPECT_EQ(log.Run(ZVL_OP_OPEN, kReadDenyNone), ZVL_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(Records(ledger), 3);
    // Now the last table: refused while its own handle is open.
    File remover(path);
    test::DeclareLedger(remover);
    EXPECT_EQ(remover.Run(ZVL_OP_REMOVE), 32);
    ASSERT_EQ(ledger.Run(ZVL_OP_CLOSE), 0);
    test::ExpectIntact(path + ".ZVL");
    EXPECT_EQ(remover.Run(ZVL_OP_REMOVE), 0);
    EXPECT_FALSE(dir.Exists("LEDGER.ZVL"));
}

TEST_F(SharedOpen, RemoveRefusesAFileAnotherStationHasOpen) {
    Station other([&](const test::Channel& ch) {
        File f(path);
        test::DeclareLedger(f);
        ch.Send(f.Run(ZVL_OP_OPEN, kReadDenyNone));
        ch.Receive();
        ch.Send(Records(f));
        f.Run(ZVL_OP_CLOSE);
        ch.Send(0);
        ch.Receive();
    });
    ASSERT_EQ(other.Receive(), 0);
    File remover(path);
    test::DeclareLedger(remover);
    EXPECT_EQ(remover.Run(ZVL_OP_REMOVE), 32);
    EXPECT_TRUE(dir.Exists("LEDGER.ZVL"));
    other.Send(1);
    EXPECT_EQ(other.Receive(), 3);
    EXPECT_EQ(other.Receive(), 0);
    test::ExpectIntact(path + ".ZVL");
    EXPECT_EQ(remover.Run(ZVL_OP_REMOVE), 0);
    EXPECT_FALSE(dir.Exists("LEDGER.ZVL"));
    other.Send(1);
    EXPECT_EQ(other.Join(), 0);
}

}  // namespace
}  // namespace zvl
