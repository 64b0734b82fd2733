// Driver messages: the control-file path of "TCF=", the table names of
// "PNM=", the change count of "CHANGES", and the reply to anything else.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine.h"
#include "memory_budget_test_support.h"
#include "stations_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::TempDir;

// Expects SEND itself to return 0 whatever the message, even one that is not recognised. The reply
// is popped each time, so none is left on the stack for the next call.
std::string Send(File& f, const std::string& message) {
    EXPECT_EQ(f.RunWithString(ZVL_OP_SEND, message), 0);
    return File::PopResult();
}

TEST(DriverMessages, TcfTakesEverythingAfterItAsTheControlFilePath) {
    TempDir dir;
    File f(dir.File("A"));
    test::DeclareLedger(f);
    // The path belongs to the whole process, so it is kept here and put back at the end for the
    // tests that follow.
    const std::string before = ProcessTransactionSet()->controlFilePath;
    // The text before "TCF=" is ignored, and the blank inside the path is kept.
    EXPECT_EQ(Send(f, "use TCF=/var/tmp/x y.tcf"), "");
    EXPECT_EQ(ProcessTransactionSet()->controlFilePath, "/var/tmp/x y.tcf");
    // An empty text sets an empty path; it does not show the current one, as an empty budget
    // message does.
    EXPECT_EQ(Send(f, "TCF="), "");
    EXPECT_EQ(ProcessTransactionSet()->controlFilePath, "");
    SetControlFilePath(ProcessTransactionSet(), before.c_str());
    EXPECT_EQ(f.table().handle(), nullptr);  // a closed FILE's handle goes after SEND
}

TEST(DriverMessages, PnmEnumeratesTheTablesOfTheDataFile) {
    TempDir dir;
    // B is made before A, so the replies below show that the order is that of the names and not of
    // creation.
    test::MakeLedger(dir.File("DATA\\!B"), 0);
    test::MakeLedger(dir.File("DATA\\!A"), 0);
    File f(dir.File("DATA\\!B"));
    test::DeclareLedger(f);
    EXPECT_EQ(Send(f, "PNM="), "");  // closed: nothing to say
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    EXPECT_EQ(Send(f, "PNM="), "A");
    EXPECT_EQ(Send(f, "PNM=A"), "B");
    EXPECT_EQ(Send(f, "PNM=B"), "");
    EXPECT_EQ(Send(f, "xPNM=A"), "B");
}

// For the places where a count must be shown. An empty reply would parse as 0, so it is reported
// before the conversion.
uint64_t Changes(File& f) {
    const std::string reply = Send(f, "CHANGES");
    EXPECT_FALSE(reply.empty());
    return std::strtoull(reply.c_str(), nullptr, 10);
}

// The count a program may keep what it read by: raised by another station's
// commit and by this program's own, never shown while this program holds
// changes not yet committed.
TEST(DriverMessages, ChangesFollowsEveryStationsCommits) {
    TempDir dir;
    const std::string path = dir.File("LEDGER");
    test::MakeLedger(path, 2);
    enum : int32_t { kAdd = 1, kQuit };
    // The other station adds one record per kAdd and answers when the ADD has returned, so the
    // count read here afterwards must include that commit. Any other order ends its loop.
    test::Station other([&](const test::Channel& c) {
        File g(path);
        c.Send(test::OpenLedger(g));
        for (int i = 0; c.Receive() == kAdd; ++i) {
            test::SetLedger(g, "other" + std::to_string(i), i);
            c.Send(g.Run(ZVL_OP_ADD));
        }
    });
    ASSERT_EQ(other.Receive(), 0);
    File f(path);
    test::DeclareLedger(f);
    EXPECT_EQ(Send(f, "CHANGES"), "");  // closed
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    const uint64_t start = Changes(f);
    EXPECT_EQ(Changes(f), start);  // nothing committed: the same count

    other.Send(kAdd);
    ASSERT_EQ(other.Receive(), 0);
    const uint64_t afterOther = Changes(f);
    // Only growth is checked, since the size of the step is not part of what the reply promises.
    EXPECT_GT(afterOther, start);

    test::SetLedger(f, "mine", 1);
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    const uint64_t afterMine = Changes(f);
    EXPECT_GT(afterMine, afterOther);

    ASSERT_EQ(f.Run(ZVL_OP_STREAM), 0);
    // The open stream alone does not hide the count; uncommitted pages do, and there are none
    // before the ADD.
    EXPECT_EQ(Changes(f), afterMine);  // a stream with nothing in it yet
    test::SetLedger(f, "streamed", 2);
    ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    EXPECT_EQ(Send(f, "CHANGES"), "");  // the stream's ADD is not committed
    // FLUSH commits the streamed ADD, so the count is shown again and has risen.
    ASSERT_EQ(f.Run(ZVL_OP_FLUSH), 0);
    EXPECT_GT(Changes(f), afterMine);
    EXPECT_EQ(Tes_ERRCODE(), 0);
    other.Send(kQuit);
    EXPECT_EQ(other.Join(), 0);
}

TEST(DriverMessages, AnyOtherTextIsNotRecognised) {
    TempDir dir;
    File f(dir.File("A"));
    test::DeclareLedger(f);
    // The near misses show that names are matched by case: "tcf=x" and "pnm=" do not count as
    // "TCF=" and "PNM=".
    for (const char* m : {"", "tcf=x", "pnm=", "Register", "SEND"}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Send(f, m), "SEND arg not recognised");
        EXPECT_EQ(Tes_ERRCODE(), 0);
    }
}

TEST(DriverMessages, CacheStreamAndSortBudgetSetAndShowTheProcesssBudgets) {
    test::ScopedBudgets restored(CacheBudget(), StreamBudget());
    TempDir dir;
    File f(dir.File("A"));
    test::DeclareLedger(f);
    struct Case {
        const char* message;
        const char* reply;
        // All three are checked after every message, so a message that changed the wrong budget
        // would fail the test.
        uint64_t cache, stream, sort;  // the budgets afterwards
    };
    // The rows build on each other: each starts from the budgets the row before left, so their
    // order matters. 128M is 128 * 1048576 = 134217728, and the lower-case g in 2g counts as G,
    // giving 2147483648. That value needs the uint64_t, as 2 << 30 overflows a 32-bit int. The
    // refused 99999999999999999999 is larger than 64 bits can hold.
    const Case cases[] = {
        {"CACHE=", "67108864", kDefaultCacheBudget, kDefaultStreamBudget, kDefaultSortBudget},  // shows, changes nothing
        {"STREAMBUDGET=", "33554432", kDefaultCacheBudget, kDefaultStreamBudget, kDefaultSortBudget},
        {"CACHE=1048576", "1048576", 1 << 20, kDefaultStreamBudget, kDefaultSortBudget},
        {"CACHE=128M", "134217728", 128 << 20, kDefaultStreamBudget, kDefaultSortBudget},
        {"STREAMBUDGET=163840", "163840", 128 << 20, 163840, kDefaultSortBudget},
        {"STREAMBUDGET=2g", "2147483648", 128 << 20, uint64_t{2} << 30, kDefaultSortBudget},
        {"CACHE=0", "0", 0, uint64_t{2} << 30, kDefaultSortBudget},
        // Not a byte count: nothing changes.
        {"CACHE=-1", "SEND arg not recognised", 0, uint64_t{2} << 30, kDefaultSortBudget},
        {"CACHE=12 M", "SEND arg not recognised", 0, uint64_t{2} << 30, kDefaultSortBudget},
        {"STREAMBUDGET=99999999999999999999", "SEND arg not recognised", 0, uint64_t{2} << 30, kDefaultSortBudget},
        {"STREAMBUDGET=4T", "SEND arg not recognised", 0, uint64_t{2} << 30, kDefaultSortBudget},
        {"cache=1", "SEND arg not recognised", 0, uint64_t{2} << 30, kDefaultSortBudget},  // the names are upper case
        {"x CACHE=1", "SEND arg not recognised", 0, uint64_t{2} << 30, kDefaultSortBudget},  // and begin the message
        {"SORTBUDGET=", "268435456", 0, uint64_t{2} << 30, kDefaultSortBudget},
        {"SORTBUDGET=1000000", "1000000", 0, uint64_t{2} << 30, 1000000},
        {"SORTBUDGET=1G", "1073741824", 0, uint64_t{2} << 30, uint64_t{1} << 30},
        {"SORTBUDGET=lots", "SEND arg not recognised", 0, uint64_t{2} << 30, uint64_t{1} << 30},
    };
    // The first rows expect the defaults, so the budgets are set to them here, whatever the
    // process had before.
    SetCacheBudget(kDefaultCacheBudget);
    SetStreamBudget(kDefaultStreamBudget);
    test::ScopedSortBudget sort(kDefaultSortBudget);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Send(f, c.message), c.reply);
        EXPECT_EQ(Tes_ERRCODE(), 0);
        EXPECT_EQ(CacheBudget(), c.cache);
        EXPECT_EQ(StreamBudget(), c.stream);
        EXPECT_EQ(SortBudget(), c.sort);
    }
}

}  // namespace
}  // namespace zvl
