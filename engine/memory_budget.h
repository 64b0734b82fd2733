/*
 * memory_budget.h — how much memory the process's data files may hold: the
 * clean pages of every open file together (the cache budget), and the dirty
 * pages a stream or a key build gathers before it commits (the stream
 * budget), and the key entries a build sorts in memory (the sort budget).
 *
 * Contract
 *   Job:      the three budgets (defaults, the environment variables
 *             ZVL_CACHE, ZVL_STREAMBUDGET and ZVL_SORTBUDGET read at first
 *             use, and SetCacheBudget / SetStreamBudget / SetSortBudget,
 *             which the driver's SEND "CACHE=", "STREAMBUDGET=" and
 *             "SORTBUDGET=" call); the process-wide count of the memory
 *             held by clean pages and the list of files that hold them, from
 *             which the cache picks the least recently used page to evict
 *             when the budget is exceeded; StreamCommitDue, the one rule by
 *             which streams and key builds decide to commit.
 *   Owns:     the budgets and the list links of every DataFile (it lists
 *             files, it owns none of their pages).
 *   Threads:  none; the engine is called one operation at a time per
 *             process (the runtime's process-wide lock).
 *   Codes:    ParseByteCount returns false for a text that is not a byte
 *             count; nothing else fails.
 *
 * The decision, and how to restore the old behaviour
 *   The cache used to keep at most 99 clean pages per file, trimmed by an
 *   idle rule long before that, and a stream committed whenever 40 pages
 *   were dirty: counts sized for machines with a few megabytes of memory.
 *   No stored file and no other station relies on either (a stream's
 *   changes are the caller's until FLUSH; other stations only ever see
 *   committed states). Now:
 *     cache budget   default 64 MiB for the clean pages of all open files
 *                    together, least recently used first, each file keeping
 *                    at least 100 clean pages; the idle rule trims only while
 *                    the budget is exceeded. A page is charged the memory its
 *                    parsed entries, search index and page object take.
 *                    0 restores the old cache exactly: at most 99 clean pages
 *                    per file, trimmed by the idle rule, and no page kept
 *                    after the commit that wrote it.
 *     stream budget  default 32 MiB: a stream, a key build or PACK commits
 *                    once its file's dirty pages reach the budget, each
 *                    dirty page counted as kBudgetPageBytes (4 KiB, the size
 *                    at which a page with many entries splits). 163840
 *                    (40 x 4 KiB) restores the old commits at 40 pages
 *                    exactly.
 *     sort budget    default 256 MiB: the key entries a build sorts in
 *                    memory at once, each counted as its key value plus 38
 *                    bytes. A key whose entries fit is sorted whole in
 *                    memory and written straight into its leaves; a larger
 *                    one is sorted in batches of the budget, each written
 *                    to a run file, and the runs merged. 1000000 restores
 *                    the old batches of about a megabyte exactly.
 *   Byte counts are decimal digits with an optional K, M or G (KiB, MiB,
 *   GiB), e.g. "64M".
 */
#ifndef ZVL_MEMORY_BUDGET_H
#define ZVL_MEMORY_BUDGET_H

#include <cstdint>

namespace zvl {

struct DataFile;

constexpr uint64_t kDefaultCacheBudget = uint64_t{64} << 20;
constexpr uint64_t kDefaultStreamBudget = uint64_t{32} << 20;
constexpr uint64_t kDefaultSortBudget = uint64_t{256} << 20;
constexpr uint32_t kBudgetPageBytes = 4096;  // what one dirty page counts against the stream budget

uint64_t CacheBudget();
void SetCacheBudget(uint64_t bytes);
uint64_t StreamBudget();
void SetStreamBudget(uint64_t bytes);
uint64_t SortBudget();
void SetSortBudget(uint64_t bytes);

// The stream budget in dirty pages (at least 1).
uint32_t StreamPageLimit();
// True when a stream or a build on f should commit now: its dirty pages
// have reached the stream budget.
bool StreamCommitDue(const DataFile* f);

// The byte count in the environment variable, or the fallback when it is
// unset or not a byte count.
uint64_t BudgetFromEnvironment(const char* name, uint64_t fallback);

// "1234", "64K", "32M", "1G" (binary multiples): false for anything else,
// an empty text, or a count that does not fit in 64 bits.
bool ParseByteCount(const char* text, uint64_t* bytes);

// ---- the clean pages of every open file (page_cache.cpp) ----

// Memory held by the clean pages of all files of the process.
uint64_t CleanBytes();
void ChargeCleanBytes(int64_t delta);
// A raised, process-wide use counter: the order of uses across files.
uint64_t NextProcessUse();
// Every DataFile is listed from construction to destruction.
void ListDataFile(DataFile* f);
void UnlistDataFile(DataFile* f);
// The file whose least recently used clean page was used longest ago of all
// files holding more than `floor` clean pages; null when there is none.
DataFile* OldestCleanPageOwner(uint32_t floor);

}  // namespace zvl

#endif
