// Tests: the process's memory budgets set for the length of a scope (a
// test that needs a stream's intermediate commits, the old cache, or a key
// build's old batches).
#ifndef ZVL_MEMORY_BUDGET_TEST_SUPPORT_H
#define ZVL_MEMORY_BUDGET_TEST_SUPPORT_H

#include <cstdint>

#include "memory_budget.h"

namespace zvl::test {

// The old counts: commits at 40 dirty pages, the cache of 99 pages per file.
constexpr uint64_t kOldStreamBudget = 40 * kBudgetPageBytes;
constexpr uint64_t kOldCache = 0;

class ScopedBudgets {
public:
    ScopedBudgets(uint64_t cache, uint64_t stream) : cache_(CacheBudget()), stream_(StreamBudget()) {
        SetCacheBudget(cache);
        SetStreamBudget(stream);
    }
    ~ScopedBudgets() {
        SetCacheBudget(cache_);
        SetStreamBudget(stream_);
    }
    ScopedBudgets(const ScopedBudgets&) = delete;
    ScopedBudgets& operator=(const ScopedBudgets&) = delete;

private:
    uint64_t cache_, stream_;
};

// Only the stream budget changes.
class ScopedStreamBudget : public ScopedBudgets {
public:
    explicit ScopedStreamBudget(uint64_t stream) : ScopedBudgets(CacheBudget(), stream) {}
};

// The old batches of a key build: about a megabyte of key entries.
constexpr uint64_t kOldSortBudget = 1000000;

// The sort budget set for the length of a scope.
class ScopedSortBudget {
public:
    explicit ScopedSortBudget(uint64_t sort) : sort_(SortBudget()) { SetSortBudget(sort); }
    ~ScopedSortBudget() { SetSortBudget(sort_); }
    ScopedSortBudget(const ScopedSortBudget&) = delete;
    ScopedSortBudget& operator=(const ScopedSortBudget&) = delete;

private:
    uint64_t sort_;
};

}  // namespace zvl::test

#endif
