// Sorted runs of key entries on disk, for builds of more than one batch.
//
// A batch sorted in memory is written out as a run; once every batch has
// been read, the runs are merged, so that the key's file receives all the
// entries in one pass in key order, as whole new leaves one after another
// (engine leaf_append.h): every commit writes full pages. Moving each batch
// into the key by itself would scatter every later batch over all the key's
// leaves, and the commits would grow with the square of the table.
//
// At most kMaxOpenRuns runs are open at once. A table of more batches than
// that merges groups of its runs into longer runs on the way (RunStack), so
// that the final merge reads at most kMaxOpenRuns - 1 of them. Runs are only
// ever merged with their neighbours in batch order, and of equal keys a
// merge gives the earlier run's entry first: a merged run holds its entries
// in the order the final merge of the runs it replaces would have given.
//
// The run files themselves (their bytes, the in-memory sort, the merge)
// are the engine's (run_file.h); this file decides how many runs a build
// keeps open and which of them it merges on the way.
//
// Contract
//   Job:     the runs of one key build in batch order, merged in groups so
//            that few are open at once
//   Owns:    RunStack the runs of one build (their files go with it)
//   Threads: one driver call at a time, under the runtime lock
//   Codes:   0, an OS error of a run file, 8 memory, kRunDamaged for a run
//            that does not add up
#ifndef ZVL_BUILD_RUNS_H
#define ZVL_BUILD_RUNS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"

namespace zvl {

// Runs open at once in one build, the output of a merge included. Each
// holds a descriptor and about 20 KB of buffers: 64 keep a build well
// inside the 1024 descriptors a process has by default (the program's own
// data files need theirs, and several builds may run at once in threads),
// and the final merge's buffers near the size of one batch. The price: a
// table of more than 63 batches (some 800000 records of a 40-byte key)
// writes and reads most of its entries once more on the way, and one of
// more than about 2000 batches a third time.
constexpr size_t kMaxOpenRuns = 64;

// The cap builds use: kMaxOpenRuns unless another was set.
size_t OpenRunLimit();
// Builds keep at most `limit` runs open (0: kMaxOpenRuns; below 3, 3, as a
// merge needs two runs and its output). Returns the previous setting. Only
// while no build runs; tests set it through driver_test_support.h.
size_t SetOpenRunLimit(size_t limit);

// The runs of one build in batch order, never more than `limit` open.
class RunStack {
public:
    // base: the data file's path, beside which the runs are made;
    // cipherOf: the data file whose key enciphers them (null: none), which
    // must outlive the stack. expected: the batches
    // the build expects in all (from the table's record count; 0 unknown),
    // which only decides how much a merge takes in: more or fewer batches
    // than expected are merged as correctly.
    RunStack(std::string base, const DataFile* cipherOf, size_t limit, uint32_t expected);
    // Removes the runs held, and then the runs a stopped build left under
    // the names after this build's last (engine RemoveStaleRuns): a build
    // takes over the stale names it reuses, so that a build that stopped
    // leaves no run behind once a build of the same file has completed.
    ~RunStack();
    RunStack(const RunStack&) = delete;
    RunStack& operator=(const RunStack&) = delete;

    // Writes a sorted batch as the latest run. With more batches to come
    // and the runs held at limit - 1, then merges the latest runs into one
    // (MergeLatest). shared: key bytes every entry of every run so far,
    // this one included, shares. 0 or the error of a run (the build ends).
    int32_t Add(const std::vector<EntryPtr>& sorted, size_t shared, bool more);
    // A merge of every run held (at most limit - 1 of them).
    std::unique_ptr<RunMerge> MergeAll(size_t shared);

    size_t size() const { return runs_.size(); }
    // Run files made so far, merges' outputs included.
    uint32_t made() const { return made_; }

private:
    // A run's level: 0 for a batch's, one more than the highest merged for
    // a merge's.
    struct Held {
        std::unique_ptr<RunFile> file;
        uint32_t level;
    };
    int32_t MergeLatest(size_t shared, uint32_t toCome);

    std::string base_;
    const DataFile* cipherOf_;
    size_t limit_;
    uint32_t expected_, added_ = 0;
    uint32_t nextName_ = 0;
    uint32_t made_ = 0;
    std::vector<Held> runs_;
};

}  // namespace zvl

#endif
