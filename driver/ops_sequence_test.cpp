// Sequences and direct reads through ZARVELIN: the rule that a key-ordered
// walk continues after the old key value of a record changed or deleted
// under it, the placing of every sequence mode, SKIP, EOF/BOF, BYTES, and
// position strings.
#include <gtest/gtest.h>

#include "table_test_support.h"

namespace zvl {
namespace {

using test::File;
using test::TempDir;

// TITLE 0/10 unique; GROUP 10/4 duplicates; AMOUNT 14/4 descending unique.
void Declare(File& f) {
    test::FieldListBytes fl;
    fl.Text(0, "S:TITLE", 10).Text(10, "S:GROUP", 4).Scalar(14, "S:AMOUNT", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, 18);
    f.table().AddKey("S:KEYTITLE", 0, {1});
    f.table().AddKey("S:KEYGROUP", ZVL_KEY_DUPLICATES, {2});
    f.table().AddKey("S:KEYAMOUNT", 0, {-3});
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

class Sequence : public ::testing::Test {
protected:
    void SetUp() override {
        Declare(f);
        ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
        ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    }
    void TearDown() override {
        ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
        test::ExpectIntact(dir.File("SEQ.ZVL"));
    }
    intptr_t Add(const std::string& title, const std::string& group, int32_t amount) {
        Set(title, group, amount);
        EXPECT_EQ(f.Run(ZVL_OP_ADD), 0) << title;
        return Pointer();
    }
    void Set(const std::string& title, const std::string& group, int32_t amount) {
        f.SetText(0, 10, title);
        f.SetText(10, 4, group);
        f.SetLong(14, amount);
    }
    intptr_t Pointer() {
        f.Run(ZVL_OP_POINTER);
        return f.result();
    }
    std::string Next(int32_t op = ZVL_OP_NEXT) {
        const int32_t e = f.Run(op);
        return e == 0 ? f.Text(0, 10) : "<" + std::to_string(e) + ">";
    }
    std::vector<std::string> All(int32_t op = ZVL_OP_NEXT) {
        std::vector<std::string> out;
        for (std::string s = Next(op); s[0] != '<'; s = Next(op)) out.push_back(s);
        return out;
    }
    TempDir dir;
    File f{dir.File("SEQ")};
};

TEST_F(Sequence, AWalkContinuesAfterTheOldValueOfAChangedOrDeletedRecord) {
    Add("a1", "g", 1);
    Add("a2", "g", 2);
    Add("a3", "g", 3);
    Add("a4", "g", 4);
    Add("b1", "h", 5);
    // The catalogue's cascade: every record still carrying "g" becomes "z".
    Set("", "g", 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYVALUE, f.Key(1)), 0);
    std::vector<std::string> changed;
    while (f.Run(ZVL_OP_NEXT) == 0 && f.Text(10, 4) == "g") {
        changed.push_back(f.Text(0, 10));
        if (f.Text(0, 10) == "a3") {
            ASSERT_EQ(f.Run(ZVL_OP_DELETE), 0);
        } else {
            f.SetText(10, 4, "z");
            ASSERT_EQ(f.Run(ZVL_OP_PUT), 0);
        }
    }
    EXPECT_EQ(changed, (std::vector<std::string>{"a1", "a2", "a3", "a4"}));
    EXPECT_EQ(f.Text(0, 10), "b1");
    // A unique key: the walk goes on after the old title.
    ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
    EXPECT_EQ(Next(), "a1");
    f.SetText(0, 10, "zz");
    ASSERT_EQ(f.Run(ZVL_OP_PUT), 0);
    EXPECT_EQ(Next(), "a2");
    EXPECT_EQ(Next(), "a4");
    EXPECT_EQ(Next(), "b1");
    EXPECT_EQ(Next(), "zz");
    EXPECT_EQ(Next(), "<33>");
}

TEST_F(Sequence, EveryModePlacesTheWalk) {
    const intptr_t r1 = Add("b", "g", 10);
    const intptr_t r2 = Add("d", "g", 20);
    const intptr_t r3 = Add("f", "h", 30);
    const intptr_t r4 = Add("h", "g", 40);
    // SETFILE forward and backward; SETFILEPOINTER.
    ASSERT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"b", "d", "f", "h"}));
    ASSERT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    EXPECT_EQ(All(ZVL_OP_PREVIOUS), (std::vector<std::string>{"h", "f", "d", "b"}));
    ASSERT_EQ(f.Run(ZVL_OP_SETFILEPOINTER, r2), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"d", "f", "h"}));
    ASSERT_EQ(f.Run(ZVL_OP_SETFILEPOINTER, r4 + 100), 0);
    EXPECT_EQ(Next(), "h");  // above every record: the last one
    // SETKEYVALUE between values: the next higher forwards, lower backwards.
    Set("c", "", 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYVALUE, f.Key(0)), 0);
    EXPECT_EQ(Next(), "d");
    Set("c", "", 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYVALUE, f.Key(0)), 0);
    EXPECT_EQ(Next(ZVL_OP_PREVIOUS), "b");
    Set("d", "", 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYVALUE, f.Key(0)), 0);
    EXPECT_EQ(Next(ZVL_OP_PREVIOUS), "d");  // a unique key's equal entry both ways
    // Duplicates: forward from the lowest number, backward from the highest.
    Set("", "g", 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYVALUE, f.Key(1)), 0);
    EXPECT_EQ(Next(), "b");
    Set("", "g", 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYVALUE, f.Key(1)), 0);
    EXPECT_EQ(Next(ZVL_OP_PREVIOUS), "h");
    // A descending key.
    ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(2)), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"h", "f", "d", "b"}));
    // SETKEYPOINTER: that record, then key order; a missing number reads
    // the key's last entry.
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYPOINTER, f.Key(1), r3), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"f"}));
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYPOINTER, f.Key(1), r1), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"b", "d", "h", "f"}));
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYPOINTER, f.Key(0), r4 + 7), 0);
    EXPECT_EQ(Next(), "h");
    // SETKEYVALUEPOINTER: the value and the number.
    Set("", "g", 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEYVALUEPOINTER, f.Key(1), r2), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"d", "h", "f"}));
    // SETFILEKEY: from the key value, then record order.
    Set("e", "", 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETFILEKEY, f.Key(0)), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"f", "h"}));
    // KEYNUMBER names the key of the last SET.
    ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(2)), 0);
    f.Run(ZVL_OP_KEYNUMBER);
    EXPECT_EQ(f.result(), 3);
}

TEST_F(Sequence, EndsSkipAndTests) {
    Add("a", "g", 1);
    Add("b", "g", 2);
    Add("c", "g", 3);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
    f.Run(ZVL_OP_BOF);
    EXPECT_EQ(f.result(), 0);
    EXPECT_EQ(All().size(), 3u);
    EXPECT_EQ(f.Run(ZVL_OP_NEXT), 33);  // repeated at the end
    EXPECT_EQ(f.Run(ZVL_OP_EOF), 0);
    EXPECT_EQ(f.result(), 1);
    EXPECT_EQ(Next(ZVL_OP_PREVIOUS), "b");
    ASSERT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    EXPECT_EQ(f.Run(ZVL_OP_SKIP, 5), 0);
    EXPECT_EQ(f.Run(ZVL_OP_NEXT), 33);
    ASSERT_EQ(f.Run(ZVL_OP_SETFILE), 0);
    EXPECT_EQ(f.Run(ZVL_OP_SKIP, 1), 0);
    EXPECT_EQ(Next(), "b");
    EXPECT_EQ(f.Run(ZVL_OP_SKIP, -1), 0);
    EXPECT_EQ(Next(), "b");  // back over b, so b comes again
    // BYTES: record count x length without a current record, else the length.
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    f.Run(ZVL_OP_BYTES);
    EXPECT_EQ(f.result(), 3 * 18);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, 3), 0);
    f.Run(ZVL_OP_BYTES);
    EXPECT_EQ(f.result(), 18);
    EXPECT_EQ(f.Run(ZVL_OP_GETBYPOINTER, 0), 35);
    EXPECT_EQ(f.Run(ZVL_OP_POINTER), 33);  // the failed read left no current record
}

TEST_F(Sequence, PositionStringsResetAndReget) {
    Add("a", "g", 1);
    const intptr_t rb = Add("b", "g", 2);
    Add("c", "g", 3);
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, rb), 0);
    ASSERT_EQ(f.Run(ZVL_OP_KEYPOSITION, f.Key(1)), 0);
    const std::string keyPosition = File::PopResult();
    ASSERT_EQ(f.Run(ZVL_OP_POSITION), 0);
    const std::string position = File::PopResult();
    ASSERT_EQ(position.size(), 4u);
    ASSERT_EQ(keyPosition.size(), 8u);
    Tes_PushString(keyPosition.data(), 8);
    ASSERT_EQ(f.Run(ZVL_OP_RESETKEY, f.Key(1)), 0);
    EXPECT_EQ(All(), (std::vector<std::string>{"b", "c"}));
    ASSERT_EQ(f.RunWithString(ZVL_OP_RESETFILE, position), 0);
    EXPECT_EQ(All(ZVL_OP_PREVIOUS), (std::vector<std::string>{"b", "a"}));
    // A longer string (a list row's token) is read only as far as needed.
    ASSERT_EQ(f.RunWithString(ZVL_OP_REGETFILE, position + std::string(500, 'x')), 0);
    EXPECT_EQ(f.Text(0, 10), "b");
    Tes_PushString(keyPosition.data(), 7);
    EXPECT_EQ(f.Run(ZVL_OP_RESETKEY, f.Key(1)), 35);
    // The key position is of the record as read, not of the buffer.
    ASSERT_EQ(f.Run(ZVL_OP_GETBYPOINTER, rb), 0);
    f.SetText(10, 4, "q");
    ASSERT_EQ(f.Run(ZVL_OP_KEYPOSITION, f.Key(1)), 0);
    EXPECT_EQ(File::PopResult(), keyPosition);
}

TEST_F(Sequence, ARecordDeletedByAnotherOpenIsPassedOver) {
    Add("a", "g", 1);
    const intptr_t rb = Add("b", "g", 2);
    Add("c", "g", 3);
    File other(dir.File("SEQ"));
    Declare(other);
    ASSERT_EQ(other.Run(ZVL_OP_OPEN, 0x42), 0);
    ASSERT_EQ(f.Run(ZVL_OP_SETKEY, f.Key(0)), 0);
    EXPECT_EQ(Next(), "a");
    ASSERT_EQ(other.Run(ZVL_OP_GETBYPOINTER, rb), 0);
    ASSERT_EQ(other.Run(ZVL_OP_DELETE), 0);
    EXPECT_EQ(Next(), "c");
    EXPECT_EQ(Next(ZVL_OP_PREVIOUS), "a");
}

}  // namespace
}  // namespace zvl
