// The budgets' texts: byte counts as SEND and the environment give them.
#include "memory_budget.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "data_file.h"
#include "memory_budget_test_support.h"

namespace zvl {
namespace {

// Checks the budget rules at their edges: which texts parse, when the environment variable wins
// over the fallback, and at what dirty-page count a commit falls due. The tests change
// process-wide state, the environment and the stream budget, so they clear their variable at the
// end and hold a scoped object for the budget.
TEST(MemoryBudget, ByteCountsAreDigitsWithAnOptionalBinaryMultiple) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t bytes;
    };
    // The largest 64-bit value passes and the next is refused. 17179869184G is 2^34 times 2^30,
    // exactly 2^64, so it fails only at the shift.
    const Case cases[] = {
        {"0", true, 0},          {"163840", true, 163840}, {"64K", true, 64 << 10}, {"32m", true, 32 << 20},
        {"2G", true, uint64_t{2} << 30}, {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", false, 0}, {"17179869184G", false, 0},  // past 64 bits
        {"", false, 0},          {"M", false, 0},          {"-1", false, 0},        {" 1", false, 0},
        {"1 ", false, 0},        {"1KB", false, 0},        {"1T", false, 0},        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A nonzero start shows whether a refused text wrote to the result.
        uint64_t bytes = 7;
        EXPECT_EQ(ParseByteCount(c.text, &bytes), c.ok);
        EXPECT_EQ(bytes, c.ok ? c.bytes : 7u);  // untouched when refused
    }
}

TEST(MemoryBudget, TheEnvironmentGivesABudgetOrLeavesTheDefault) {
    unsetenv("ZVL_TEST_BUDGET");
    EXPECT_EQ(BudgetFromEnvironment("ZVL_TEST_BUDGET", 5), 5u);
    setenv("ZVL_TEST_BUDGET", "8M", 1);
    EXPECT_EQ(BudgetFromEnvironment("ZVL_TEST_BUDGET", 5), uint64_t{8} << 20);
    // A set but malformed value counts the same as an unset one.
    setenv("ZVL_TEST_BUDGET", "lots", 1);
    EXPECT_EQ(BudgetFromEnvironment("ZVL_TEST_BUDGET", 5), 5u);
    unsetenv("ZVL_TEST_BUDGET");
}

TEST(MemoryBudget, AStreamCommitsOnceItsDirtyPagesReachTheBudget) {
    test::ScopedStreamBudget restored(StreamBudget());
    DataFile f;
    struct Case {
        uint64_t budget;
        uint32_t dirty;
        bool due;
    };
    // Budgets round down to whole pages: 4095 bytes above 40 pages is still a limit of 40. The
    // default is 8192 pages.
    const Case cases[] = {
        {test::kOldStreamBudget, 39, false}, {test::kOldStreamBudget, 40, true},  // the old 40 pages
        {test::kOldStreamBudget + 4095, 40, true}, {test::kOldStreamBudget + 4095, 39, false},
        {kDefaultStreamBudget, 8191, false}, {kDefaultStreamBudget, 8192, true},
        {0, 0, false}, {0, 1, true},  // at least one page
    };
    for (const Case& c : cases) {
        SetStreamBudget(c.budget);
        f.dirtyPageCount = c.dirty;
        EXPECT_EQ(StreamCommitDue(&f), c.due) << c.budget << " " << c.dirty;
    }
    // The counts were set by hand with no dirty pages behind them, so zero is put back before f is
    // destroyed.
    f.dirtyPageCount = 0;
}

}  // namespace
}  // namespace zvl
