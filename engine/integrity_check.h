/*
 * integrity_check.h — a walk over a whole data file that lists every broken
 * invariant it finds.
 *
 * Contract
 *   Job:      CheckIntegrity examines the committed state of a data file: the
 *             header's bounds and region table (ordered, whole pages, region 1
 *             at the base, gaps below one page of the class), the pending log
 *             (images inside the log with sound lengths and homes, the header
 *             last), every page reachable from the root exactly once, each in
 *             a slot of its region's class whose image fills that slot and
 *             names its home, none beyond the data end or the end of the file,
 *             every slot of every region holding a page of the tree, and then
 *             the tree itself (CheckTree: key order, separators, levels,
 *             subtree counts, size estimates, the split rule).
 *   Owns:     nothing; the pages it fetches stay in the DataFile's cache (it
 *             is dropped when a damaged page interrupted the walk).
 *   Threads:  none. While it runs it installs its own fatal hook (the
 *             checker mode): a damaged page that the cache or the parser
 *             would report as an internal error becomes one more problem of
 *             the report instead of ending the process.
 *   Codes:    the report; it is clean when problems is empty.
 */
#ifndef ZVL_INTEGRITY_CHECK_H
#define ZVL_INTEGRITY_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace zvl {

struct DataFile;

struct IntegrityReport {
    std::vector<std::string> problems;
    uint64_t entries = 0;  // leaf entries, the empty one included
    uint32_t pages = 0;    // pages reached from the root
    uint32_t depth = 0;
    bool pendingLog = false;
    bool ok() const { return problems.empty(); }
};

// f: an open file without uncommitted changes.
IntegrityReport CheckIntegrity(DataFile* f);
// Opens the path privately for reading (shared, so it waits for a writer's
// bracket to end) and checks it.
IntegrityReport CheckDataFileAt(const char* path, const char* password);

}  // namespace zvl

#endif
