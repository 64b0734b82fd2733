// The expression service: values of a table of expressions over a record
// buffer, errors with codes and columns, live reads of the record, the
// annotate callbacks, scopes of names, and garbage texts that must only ever
// give errors.
#include "tsrun_expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

#pragma pack(push, 1)
struct Record {
    char title[20];
    int32_t date;
    unsigned char disk[3];  // packed decimal, 5 digits
    int16_t shortNum;
    uint16_t ushortNum;
    uint8_t ubyte;
    int8_t sbyte;
    uint32_t ulong;
    float sreal;
    double real;
    unsigned char price[4];  // packed decimal, 7 digits, 2 decimals
    char cstr[10];
    unsigned char pstr[8];
};
#pragma pack(pop)

void SetText(char* field, size_t width, const char* text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text, std::strlen(text));
}

class ExprTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&rec_, 0, sizeof rec_);
        SetText(rec_.title, sizeof rec_.title, "Grace Abounds");
        rec_.date = 80000;
        std::memcpy(rec_.disk, "\x00\x12\x34", 3);      // 1234
        rec_.shortNum = -300;
        rec_.ushortNum = 65000;
        rec_.ubyte = 200;
        rec_.sbyte = -5;
        rec_.ulong = 4000000000u;
        rec_.sreal = 1.5f;
        rec_.real = -2.25;
        std::memcpy(rec_.price, "\x80\x01\x23\x45", 4);  // sign 8, digits 0012345, 2 decimals: -123.45
        std::strcpy(rec_.cstr, "abc");
        rec_.pstr[0] = 3;
        std::memcpy(rec_.pstr + 1, "xyzQQ", 5);
        SetText(range_, sizeof range_, "GRACE abounds");
        bindings_ = {
            {"SER:Title", TES_VAR_STRING, sizeof rec_.title, 0, rec_.title},
            {"SER:DATE", TES_VAR_DATE, 4, 0, &rec_.date},
            {"SER:DiskNumber", TES_VAR_DECIMAL, 3, 0, rec_.disk},
            {"R:Short", TES_VAR_SHORT, 2, 0, &rec_.shortNum},
            {"R:UShort", TES_VAR_USHORT, 2, 0, &rec_.ushortNum},
            {"R:UByte", TES_VAR_UBYTE, 1, 0, &rec_.ubyte},
            {"R:SByte", TES_VAR_SBYTE, 1, 0, &rec_.sbyte},
            {"R:ULong", TES_VAR_ULONG, 4, 0, &rec_.ulong},
            {"R:SReal", TES_VAR_SREAL, 4, 0, &rec_.sreal},
            {"R:Real", TES_VAR_REAL, 8, 0, &rec_.real},
            {"R:Price", TES_VAR_DECIMAL, 4, 2, rec_.price},
            {"R:CStr", TES_VAR_CSTRING, sizeof rec_.cstr, 0, rec_.cstr},
            {"R:PStr", TES_VAR_PSTRING, sizeof rec_.pstr, 0, rec_.pstr},
            {"BRW2::Sort1:Reset:SER:Title", TES_VAR_STRING, sizeof range_, 0, range_},
        };
    }

    // Parses, annotates with the fixture's bindings, evaluates to text.
    std::string Value(const char* text, int32_t* code = nullptr) {
        TesParsed* p = Tes_ParseCString(text);
        EXPECT_NE(p, nullptr);
        int32_t rc = Tes_AnnotateParsedWith(p, bindings_.data(), bindings_.size(), nullptr);
        char buf[256] = "?";
        size_t full = 0;
        if (rc == 0) rc = Tes_EvalText(p, buf, sizeof buf, &full);
        if (code) *code = rc;
        EXPECT_TRUE(rc != 0 || full == std::strlen(buf)) << text;
        Tes_FreeParsed(p);
        return rc == 0 ? std::string(buf) : std::string("<error>");
    }

    Record rec_;
    char range_[20];
    std::vector<TesBinding> bindings_;
};

TEST_F(ExprTest, ValuesOfATableOfExpressions) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        // the child-list filter, and case of names ignored
        {"UPPER(COM:Title) = UPPER(BRW2::Sort1:Reset:SER:Title)", "<error>"},  // COM:Title unbound
        {"UPPER(ser:title) = UPPER(brw2::sort1:reset:ser:title)", "1"},
        {"ser:title = brw2::sort1:reset:ser:title", "0"},
        // literals and arithmetic
        {"1 + 2 * 3", "7"}, {"(1 + 2) * 3", "9"}, {"7 / 2", "3.5"}, {"7 % 4", "3"},
        {"5 / 0", "0"}, {"5 % 0", "0"}, {"-3 - -4", "1"}, {"+2", "2"}, {"0.1 + 0.2", "0.3"},
        {".5 * 4", "2"}, {"10 - 2 - 3", "5"}, {"2 * 3 + 4 * 5", "26"},
        // text and concatenation
        {"'it''s'", "it's"}, {"\"say \"\"hi\"\"\"", "say \"hi\""}, {"'a' & 'b' & 1 + 2", "ab3"},
        {"CLIP(SER:Title) & '|'", "Grace Abounds|"}, {"SER:Title & '|'", "Grace Abounds       |"},
        // comparisons: trailing blanks ignored, unsigned bytes, mixed types by number
        {"'abc' = 'abc   '", "1"}, {"'abc ' < 'abd'", "1"}, {"'ab' < 'abc'", "1"}, {"'' = '   '", "1"},
        {"' a' = 'a'", "0"}, {"'\xe9' > 'z'", "1"}, {"'12' = 12", "1"}, {"3 >= 3", "1"}, {"3 <> 3", "0"},
        {"3 ~= 4", "1"}, {"2 <= 1", "0"}, {"2 > 1", "1"},
        // logic
        {"1 AND 0", "0"}, {"1 OR 0", "1"}, {"NOT 0", "1"}, {"not 'x'", "0"}, {"NOT '   '", "1"},
        {"~1", "0"}, {"1 = 1 AND 2 = 2 OR 0", "1"}, {"0 OR 1 AND 0", "0"}, {"NOT 1 = 2", "1"},
        // functions
        {"UPPER('\xe9t\xe9 ok')", "\xc9T\xc9 OK"}, {"LOWER('ABC\xc0\x8a')", "abc\xe0\x9a"},
        {"LEN(SER:Title)", "20"}, {"LEN(CLIP(SER:Title))", "13"}, {"LEN('')", "0"},
        {"SUB('abcdef', 2, 3)", "bcd"}, {"SUB('abcdef', 5, 10)", "ef"}, {"SUB('abcdef', -2, 2)", "ef"},
        {"SUB('abcdef', 0, 2)", ""}, {"SUB('abcdef', 7, 1)", ""}, {"SUB('abcdef', 2, -1)", ""},
        {"INSTRING('cd', 'abcdef')", "3"}, {"INSTRING('x', 'abc')", "0"}, {"INSTRING('', 'abc')", "0"},
        {"INSTRING('cd', 'abcdcd', 1, 4)", "5"}, {"INSTRING('cd', 'abcdcd', 1, 6)", "0"}, {"INSTRING('cd', 'abcdef', 2)", "2"},
        {"INSTRING('cd', 'abcdef', 2, 2)", "0"}, {"INSTRING('cd', 'xabcdef', 2, 2)", "2"}, {"INSTRING('bc', 'abcdef', 2)", "0"},
        {"INSTRING('a', 'aaa', 0)", "0"}, {"INSTRING('A', UPPER(SER:Title))", "3"},
        {"LEN(123)", "3"}, {"UPPER(1.5)", "1.5"},
        // field types read from the record
        {"SER:DATE", "80000"}, {"SER:DiskNumber", "1234"}, {"SER:DiskNumber + 1", "1235"},
        {"R:Short", "-300"}, {"R:UShort", "65000"}, {"R:UByte", "200"}, {"R:SByte", "-5"},
        {"R:ULong", "4000000000"}, {"R:SReal * 2", "3"}, {"R:Real", "-2.25"}, {"R:Price", "-123.45"},
        {"R:CStr & '|'", "abc|"}, {"R:PStr & '|'", "xyz|"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.text), c.want) << c.text;
}

TEST_F(ExprTest, ErrorsHaveCodesAndColumns) {
    struct Case {
        const char* text;
        int32_t code;
        const char* inMessage;
    } cases[] = {
        {"", TES_EXPR_SYNTAX, "column 1"},
        {"1 +", TES_EXPR_SYNTAX, "column 4"},
        {"(1", TES_EXPR_SYNTAX, "expected ')'"},
        {"1)", TES_EXPR_SYNTAX, "unexpected ')'"},
        {"'abc", TES_EXPR_SYNTAX, "closing quote"},
        {"1 # 2", TES_EXPR_SYNTAX, "column 3"},
        {"12abc", TES_EXPR_SYNTAX, "malformed number"},
        {"a AND", TES_EXPR_SYNTAX, "ends"},
        {"AND 1", TES_EXPR_SYNTAX, "column 1"},
        {"SUB('a', 1)", TES_EXPR_ARGS, "SUB takes 3"},
        {"UPPER()", TES_EXPR_ARGS, "UPPER takes 1"},
        {"INSTRING('a','b',1,1,1)", TES_EXPR_ARGS, "2 to 4"},
        {"FOO(1)", TES_EXPR_UNKNOWN, "unknown function 'FOO'"},
        {"1 = NoSuchField", TES_EXPR_UNKNOWN, "column 5: unknown name 'NoSuchField'"},
        {"SER:Title + 1", TES_EXPR_TYPE, "left operand of + must be a number"},
        {"-'a'", TES_EXPR_TYPE, "column 2"},
        {"SUB('abc', 'x', 1)", TES_EXPR_TYPE, "start of SUB"},
        {"INSTRING('a', 'b', 'c')", TES_EXPR_TYPE, "step of INSTRING"},
        {"1 * (2 / 'z')", TES_EXPR_TYPE, "right operand of /"},
    };
    for (const Case& c : cases) {
        TesParsed* p = Tes_ParseCString(c.text);
        ASSERT_NE(p, nullptr);
        int32_t rc = Tes_AnnotateParsedWith(p, bindings_.data(), bindings_.size(), nullptr);
        EXPECT_EQ(rc, c.code) << c.text;
        EXPECT_EQ(Tes_ExprError(p), c.code) << c.text;
        EXPECT_NE(std::string(Tes_ExprMessage(p)).find(c.inMessage), std::string::npos)
            << c.text << " -> " << Tes_ExprMessage(p);
        int32_t truth = 7;
        EXPECT_NE(Tes_EvalBool(p, &truth), 0);
        EXPECT_EQ(truth, 7);
        EXPECT_EQ(Tes_EvalS(p, 1), 1);  // a failed filter leaves the record out
        Tes_FreeParsed(p);
    }
}

TEST_F(ExprTest, EvaluationBeforeAnnotateAndDeepNestingAreErrors) {
    TesParsed* p = Tes_ParseCString("1 = 1");
    char buf[8];
    EXPECT_EQ(Tes_EvalText(p, buf, sizeof buf, nullptr), TES_EXPR_UNBOUND);
    Tes_FreeParsed(p);

    std::string deep(TES_EXPR_MAX_DEPTH + 5, '(');
    deep += "1" + std::string(TES_EXPR_MAX_DEPTH + 5, ')');
    std::string chain = "1";
    for (int i = 0; i < 100000; ++i) chain += "+1";
    std::string nots;
    for (int i = 0; i < 100000; ++i) nots += "NOT ";
    nots += "1";
    for (const std::string& text : {deep, chain, nots, std::string(100000, '-') + "1"}) {
        p = Tes_ParseCString(text.c_str());
        EXPECT_EQ(Tes_ExprError(p), TES_EXPR_TOODEEP);
        Tes_FreeParsed(p);
    }
    EXPECT_EQ(Value("((((((((((1))))))))))"), "1");
}

TEST_F(ExprTest, RecordFieldsAreReadAtEachEvaluation) {
    TesParsed* p = Tes_ParseCString("UPPER(SER:Title) = UPPER(BRW2::Sort1:Reset:SER:Title)");
    ASSERT_EQ(Tes_AnnotateParsedWith(p, bindings_.data(), bindings_.size(), nullptr), 0);
    const char* titles[] = {"grace ABOUNDS", "Grace", "Grace Abounds Again", "GRACE ABOUNDS"};
    const int32_t want[] = {0, 1, 1, 0};  // test mode: 1 = leave out
    for (int i = 0; i < 4; ++i) {
        SetText(rec_.title, sizeof rec_.title, titles[i]);
        EXPECT_EQ(Tes_EvalS(p, 1), want[i]) << titles[i];
    }
    // value mode pushes the text onto the string stack
    Tes_ClearStringStack();
    ASSERT_EQ(Tes_EvalS(p, 0), 0);
    TesTemp t;
    Tes_PopTemp(&t);
    EXPECT_EQ(std::string(t.address, t.length), "1");
    Tes_freestr(&t);
    Tes_FreeParsed(p);
}

// A build context: the callback table first, then what the callbacks need.
struct BuildContext {
    const TesAnnotateCallbacks* callbacks;
    const char* recordStart;
    size_t recordLength;
    int released;
};

int32_t InRecord(void* context, TesExprVariable* v) {
    auto* c = static_cast<BuildContext*>(context);
    uintptr_t off = reinterpret_cast<uintptr_t>(Tes_AddressUfo(v)) - reinterpret_cast<uintptr_t>(c->recordStart);
    return off < c->recordLength ? 1 : 0;
}

BuildContext* g_current = nullptr;
void Release(TesExprVariable* v) {
    ++g_current->released;
    Tes_FreeUfo(v);
}

TEST_F(ExprTest, VariablesOutsideTheRecordAreReadOnceAtAnnotate) {
    static const TesAnnotateCallbacks callbacks = {InRecord, Release};
    BuildContext ctx{&callbacks, reinterpret_cast<const char*>(&rec_), sizeof rec_, 0};
    g_current = &ctx;
    TesParsed* p = Tes_ParseCString("UPPER(SER:Title) = UPPER(BRW2::Sort1:Reset:SER:Title)");
    ASSERT_EQ(Tes_AnnotateParsedWith(p, bindings_.data(), bindings_.size(), &ctx), 0);
    EXPECT_EQ(ctx.released, 1);  // only the range value lies outside the record
    SetText(range_, sizeof range_, "something else");  // no longer seen
    EXPECT_EQ(Tes_EvalS(p, 1), 0);
    SetText(rec_.title, sizeof rec_.title, "something else");  // the record still is
    EXPECT_EQ(Tes_EvalS(p, 1), 1);
    Tes_FreeParsed(p);
    g_current = nullptr;
}

TEST_F(ExprTest, NamesBoundPerThreadAndPerProcess) {
    int32_t mine = 5, shared = 7, other = 9;
    TesBinding a{"X:Value", TES_VAR_LONG, 4, 0, &mine};
    TesBinding b{"x:value", TES_VAR_LONG, 4, 0, &shared};
    TesBinding c{"Y:Only", TES_VAR_LONG, 4, 0, &other};
    ASSERT_EQ(Tes_BindExpr(&b, TES_BIND_PROCESS), 0);
    ASSERT_EQ(Tes_BindExprFields(&c, 1, TES_BIND_PROCESS), 0);
    ASSERT_EQ(Tes_BindExpr(&a, TES_BIND_THREAD), 0);
    auto eval = [](const char* text) {
        TesParsed* p = Tes_ParseCString(text);
        char buf[32] = "";
        int32_t rc = Tes_AnnotateParsed(p, nullptr);
        if (rc == 0) rc = Tes_EvalText(p, buf, sizeof buf, nullptr);
        Tes_FreeParsed(p);
        return rc == 0 ? std::string(buf) : "err " + std::to_string(rc);
    };
    EXPECT_EQ(eval("X:VALUE + Y:ONLY"), "14");  // this thread's name wins
    std::string fromOther;
    std::thread([&] { fromOther = eval("X:VALUE + Y:ONLY"); }).join();
    EXPECT_EQ(fromOther, "16");  // another thread sees the process-wide one
    Tes_UnbindExpr("X:VALUE", TES_BIND_THREAD);
    EXPECT_EQ(eval("x:value"), "7");
    Tes_UnbindAllExpr(TES_BIND_PROCESS);
    EXPECT_EQ(eval("x:value"), "err " + std::to_string(TES_EXPR_UNKNOWN));

    TesBinding bad[] = {
        {nullptr, TES_VAR_LONG, 4, 0, &mine}, {"N", TES_VAR_LONG, 4, 0, nullptr},
        {"N", 99, 4, 0, &mine},               {"N", TES_VAR_STRING, 0, 0, &mine},
        {"N", TES_VAR_DECIMAL, 2, 4, &mine},  {"N", TES_VAR_DECIMAL, 17, 0, &mine},
    };
    for (const TesBinding& x : bad) EXPECT_EQ(Tes_BindExpr(&x, TES_BIND_THREAD), TES_EXPR_BINDING);
    EXPECT_EQ(Tes_BindExpr(nullptr, TES_BIND_THREAD), TES_EXPR_BINDING);
    EXPECT_EQ(Tes_ExprError(nullptr), 8);
}

TEST_F(ExprTest, GarbageTextsGiveErrorsNeverCrashes) {
    const char* pieces[] = {"(", ")", "'", "\"", "'x'", "1", "2.5", ".", ",", "=", "<>", "<", ">=", "~",
                            "&", "+", "-", "*", "/", "%", "AND", "OR", "NOT", "UPPER(", "SUB(", "INSTRING(",
                            "LEN(", "SER:Title", "R:Price", "::", ":", "\x01", "\xff", " ", "nosuch", "9e9"};
    std::mt19937 rng(12345);
    int parsedOk = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        int n = 1 + int(rng() % 12);
        for (int j = 0; j < n; ++j) text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        TesParsed* p = Tes_ParseCString(text.c_str());
        ASSERT_NE(p, nullptr);
        int32_t rc = Tes_AnnotateParsedWith(p, bindings_.data(), bindings_.size(), nullptr);
        char buf[64];
        size_t full = 0;
        int32_t ev = Tes_EvalText(p, buf, sizeof buf, &full);
        EXPECT_EQ(ev, rc) << text;
        if (rc == 0) {
            ++parsedOk;
        } else {
            EXPECT_GE(rc, TES_EXPR_SYNTAX) << text;
            EXPECT_GT(std::strlen(Tes_ExprMessage(p)), 0u) << text;
        }
        Tes_FreeParsed(p);
    }
    EXPECT_GT(parsedOk, 0);  // the generator also makes valid expressions
}

}  // namespace
