// The process's memory budgets and the count of what its clean pages hold.
#include "memory_budget.h"

#include <cstdlib>
#include <limits>

#include "data_file.h"

namespace zvl {

namespace {

// Holds three budgets, a running count of clean-page bytes, a use counter and a circular list of
// data files, all process-wide and without locking. Each budget reads its environment variable the
// first time it is touched, even by a setter, which then overwrites it; later changes to the
// environment have no effect. Eviction across files rests on the list and on the use numbers
// stamped on pages.
uint64_t& CacheBudgetValue() {
    static uint64_t budget = BudgetFromEnvironment("ZVL_CACHE", kDefaultCacheBudget);
    return budget;
}

uint64_t& StreamBudgetValue() {
    static uint64_t budget = BudgetFromEnvironment("ZVL_STREAMBUDGET", kDefaultStreamBudget);
    return budget;
}

uint64_t& SortBudgetValue() {
    static uint64_t budget = BudgetFromEnvironment("ZVL_SORTBUDGET", kDefaultSortBudget);
    return budget;
}

uint64_t cleanBytes = 0;
uint64_t processUse = 0;
DataFile* listedFiles = nullptr;  // circular through listNext / listPrev

}  // namespace

uint64_t BudgetFromEnvironment(const char* name, uint64_t fallback) {
    uint64_t bytes = 0;
    const char* text = std::getenv(name);
    return text != nullptr && ParseByteCount(text, &bytes) ? bytes : fallback;
}

uint64_t CacheBudget() { return CacheBudgetValue(); }
void SetCacheBudget(uint64_t bytes) { CacheBudgetValue() = bytes; }
uint64_t StreamBudget() { return StreamBudgetValue(); }
void SetStreamBudget(uint64_t bytes) { StreamBudgetValue() = bytes; }
uint64_t SortBudget() { return SortBudgetValue(); }
void SetSortBudget(uint64_t bytes) { SortBudgetValue() = bytes; }

// The default 32 MiB gives 8192 pages. A budget below one page still gives 1, since a limit of 0
// would make a commit due with nothing dirty.
uint32_t StreamPageLimit() {
    const uint64_t pages = StreamBudgetValue() / kBudgetPageBytes;
    if (pages < 1) return 1;
    return pages > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(pages);
}

bool StreamCommitDue(const DataFile* f) { return f->dirtyPageCount >= StreamPageLimit(); }

bool ParseByteCount(const char* text, uint64_t* bytes) {
    // Requiring a digit first refuses empty text, signs and leading spaces.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    uint64_t n = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tested before multiplying, so n cannot wrap: after 1844674407370955161 a final 5 just
        // fits and a 6 is refused.
        if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
        n = n * 10 + digit;
    }
    int shift = 0;
    switch (*p) {
    case '\0': break;
    case 'K': case 'k': shift = 10; ++p; break;
    case 'M': case 'm': shift = 20; ++p; break;
    case 'G': case 'g': shift = 30; ++p; break;
    default: return false;
    }
    // Nothing may follow the suffix: "1KB" stops here at the B.
    if (*p != '\0') return false;
    // For G the largest count is 17179869183; one more would shift bits out.
    if (shift != 0 && n > (std::numeric_limits<uint64_t>::max() >> shift)) return false;
    *bytes = n << shift;
    return true;
}

uint64_t CleanBytes() { return cleanBytes; }
// A negative delta wraps to a huge unsigned value, and the modular addition then subtracts it.
void ChargeCleanBytes(int64_t delta) { cleanBytes += static_cast<uint64_t>(delta); }
uint64_t NextProcessUse() { return ++processUse; }

void ListDataFile(DataFile* f) {
    if (listedFiles == nullptr) {
        listedFiles = f->listNext = f->listPrev = f;
        return;
    }
    // Goes in just before the head, which is the tail of the circle.
    f->listNext = listedFiles;
    f->listPrev = listedFiles->listPrev;
    listedFiles->listPrev->listNext = f;
    listedFiles->listPrev = f;
}

void UnlistDataFile(DataFile* f) {
    // Null links mean the file is not listed, so unlisting twice does nothing.
    if (f->listNext == nullptr) return;
    if (f->listNext == f) {
        listedFiles = nullptr;
    } else {
        f->listPrev->listNext = f->listNext;
        f->listNext->listPrev = f->listPrev;
        // The head must not stay on a file that is leaving.
        if (listedFiles == f) listedFiles = f->listNext;
    }
    f->listNext = f->listPrev = nullptr;
}

DataFile* OldestCleanPageOwner(uint32_t floor) {
    DataFile* oldest = nullptr;
    if (DataFile* f = listedFiles) {
        do {
            // Comparing list heads is enough, as each is its file's least recently used clean
            // page. A count above the floor also means the head exists.
            if (f->cleanCount > floor && (oldest == nullptr || f->cleanHead->processUse < oldest->cleanHead->processUse))
                oldest = f;
            f = f->listNext;
        } while (f != listedFiles);
    }
    return oldest;
}

}  // namespace zvl
