// The string stack and error code: per-thread, balanced, blank-padded pops.
#include "tsrun_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

// Exercises the string stack, the error code and several driver services: counted string copies,
// fatal errors and the clock. The stack outlives a single test on the same thread, so tests that
// use it clear it first. The fatal error path is checked twice, once by letting a process end and
// once through a hook that throws.
TEST(StringStack, PushPopTempAndPopStringPadding) {
    Tes_ClearStringStack();
    Tes_PushString("abc", 3);
    Tes_PushString("hello", 5);
    EXPECT_EQ(Tes_StringStackDepth(), 2u);

    TesTemp t;
    Tes_PopTemp(&t);
    ASSERT_EQ(t.length, 5u);
    EXPECT_EQ(std::string(t.address, t.length), "hello");
    EXPECT_EQ(t.address[t.length], '\0');
    Tes_freestr(&t);
    EXPECT_EQ(t.address, nullptr);

    char buf[6];
    // Exactly six bytes are written with no NUL, hence the explicit size in the comparison.
    Tes_PopString(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, sizeof buf), "abc   ");
    EXPECT_EQ(Tes_StringStackDepth(), 0u);

    // An empty stack gives an empty temporary and a blank buffer.
    Tes_PopTemp(&t);
    EXPECT_EQ(t.address, nullptr);
    EXPECT_EQ(t.length, 0u);
    Tes_PopString(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, sizeof buf), "      ");
}

TEST(StringStack, StackAndErrorArePerThread) {
    Tes_ClearStringStack();
    Tes_PushString("x", 1);
    Tes_seterror(33);
    // The new thread starts with its own empty stack and zero code, and the 40 it sets must not
    // replace the 33 here.
    std::thread other([] {
        EXPECT_EQ(Tes_StringStackDepth(), 0u);
        EXPECT_EQ(Tes_ERRCODE(), 0);
        Tes_seterror(40);
    });
    other.join();
    EXPECT_EQ(Tes_ERRCODE(), 33);
    EXPECT_EQ(Tes_StringStackDepth(), 1u);
    Tes_clearerror();
    EXPECT_EQ(Tes_ERRCODE(), 0);
    Tes_ClearStringStack();
}

TEST(DriverServices, MakeCStringCopiesCountedAndTerminated) {
    char* a = drv_MakeCSTRING("abcdef", 3);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "abc");
    free(a);
    char* b = drv_MakeCSTRING("xyz", -1);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "xyz");
    free(b);
    EXPECT_EQ(drv_MakeCSTRING(nullptr, 4), nullptr);
}

TEST(DriverServices, RterrEndsProcessWithTextOnStderr) {
    // The call runs in a child process, so its exit with code 3 leaves the test runner alive.
    EXPECT_EXIT(Tes_rterr(0, "Internal error : zvlbt line 42"), testing::ExitedWithCode(3),
                "Internal error : zvlbt line 42");
}

namespace {
struct Fatal {
    std::string text;
};
// Throwing carries control past Tes_rterr to the catch block, with the message copied into the
// exception.
void throwingHook(int32_t, const char* text) { throw Fatal{text}; }
}  // namespace

TEST(DriverServices, FatalHookCanUnwindIntoTheTest) {
    TesFatalHook old = Tes_SetFatalHook(throwingHook);
    try {
        Tes_rterr(0, "boom");
        FAIL() << "Tes_rterr returned";
    } catch (const Fatal& f) {
        EXPECT_EQ(f.text, "boom");
    }
    // Puts the previous hook back so that later tests don't meet the throwing one.
    Tes_SetFatalHook(old);
}

TEST(DriverServices, ClockCountsHundredths) {
    int32_t a = Tes_clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    int32_t b = Tes_clock();
    // 120 ms is 12 hundredths; the bound of 10 leaves room for rounding, and the upper one, ten
    // seconds, for a slow machine.
    EXPECT_GE(b - a, 10);
    EXPECT_LT(b - a, 1000);
}
