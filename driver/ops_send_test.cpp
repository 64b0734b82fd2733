// Driver messages: the control-file path of "TCF=", the table names of
// "PNM=", and the reply to anything else.
#include <gtest/gtest.h>

#include "engine.h"
#include "stations_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::TempDir;

std::string Send(File& f, const std::string& message) {
    EXPECT_EQ(f.RunWithString(ZVL_OP_SEND, message), 0);
    return File::PopResult();
}

TEST(DriverMessages, TcfTakesEverythingAfterItAsTheControlFilePath) {
    TempDir dir;
    File f(dir.File("A"));
    test::DeclareLedger(f);
    const std::string before = ProcessTransactionSet()->controlFilePath;
    EXPECT_EQ(Send(f, "use TCF=/var/tmp/x y.tcf"), "");
    EXPECT_EQ(ProcessTransactionSet()->controlFilePath, "/var/tmp/x y.tcf");
    EXPECT_EQ(Send(f, "TCF="), "");
    EXPECT_EQ(ProcessTransactionSet()->controlFilePath, "");
    SetControlFilePath(ProcessTransactionSet(), before.c_str());
    EXPECT_EQ(f.table().handle(), nullptr);  // a closed FILE's handle goes after SEND
}

TEST(DriverMessages, PnmEnumeratesTheTablesOfTheDataFile) {
    TempDir dir;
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

TEST(DriverMessages, AnyOtherTextIsNotRecognised) {
    TempDir dir;
    File f(dir.File("A"));
    test::DeclareLedger(f);
    for (const char* m : {"", "tcf=x", "pnm=", "Register", "SEND"}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Send(f, m), "SEND arg not recognised");
        EXPECT_EQ(Tes_ERRCODE(), 0);
    }
}

}  // namespace
}  // namespace zvl
