// File statements through ZARVELIN: strings in, results and codes out.
#include "driver_table.h"

#include <gtest/gtest.h>

#include "tsrun_driver.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

TableSchema OneField() {
    TableSchema s;
    FieldSchema f;
    f.name = "T:A";
    f.type = ZVL_TYPE_LONG;
    f.size = 4;
    s.fields.push_back(f);
    s.recordLength = 4;
    return s;
}

TEST(DriverTable, CallsCarryStringsAndResultsAndReportCodes) {
    TableName name;
    std::string error;
    ASSERT_TRUE(ParseTableName("work/data!Log", name, error));
    DriverTable t(OneField(), name, "", false);
    // NAME of a closed FILE is the declared name, in the driver's form.
    DriverResult r = t.Call(ZVL_OP_NAME);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "work/data\\!Log");
    // SEND carries its message and brings the reply back.
    r = t.Call(ZVL_OP_SEND, {}, {"REGISTER"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, std::to_string(reinterpret_cast<uintptr_t>(&ZVL_DrvReg)));
    EXPECT_EQ(r.value, reinterpret_cast<intptr_t>(&ZVL_DrvReg));
    // A statement on a closed FILE fails with 37, described for the user.
    r = t.Call(ZVL_OP_NEXT);
    EXPECT_EQ(r.code, ZVL_ERR_NOT_OPEN);
    EXPECT_EQ(t.Describe(r.code), "work/data!LOG: error 37 (the table is not open)");
    EXPECT_EQ(Tes_StringStackDepth(), 0u);
}

}  // namespace
}  // namespace zvl::tool
