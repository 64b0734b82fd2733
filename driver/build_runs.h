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
// Run file (beside the data file, "<data file>.zvr<n>", removed after the
// build): the entries one after another, each written as what it shares
// with the entry before it and the rest. Entries in key order share long
// starts (the table id and key number, common words of the values), which
// then take no room on disk. The first entry is written against an empty
// entry with key length 0.
//   offset  width  meaning
//   0       1-2    shared: how many leading bytes (key, then payload) equal
//                  those of the entry before
//   +       1-3    rest << 1 | 1 when the key length differs from the
//                  entry before's
//   +       0-2    the key length, when it differs
//   +       rest   the entry's bytes from `shared` on
// Numbers are base 128, least significant digit first, each byte's high bit
// set when another digit follows; a number has at most the widths above
// (every length is below 2^14). Only bytes this build wrote are read back,
// and every length is checked against what the run holds and the entry
// before: a run that does not add up ends the build with kRunDamaged. The
// runs of a table with an owner password are enciphered with its key, block
// by block, as its data file is.
//
// Contract
//   Job:     sorted batches of key entries written to run files beside the
//            data file and merged back in key order
//   Owns:    each RunFile its descriptor, buffers and file (removed when it
//            goes); RunStack the runs of one build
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

constexpr int32_t kRunDamaged = 90;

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

// An entry of a batch being sorted: eight of its key bytes as a number (a
// difference orders two keys) and its place in record order.
struct RunSortItem {
    uint64_t bytes;
    uint32_t at;
};

// Sorts items by bytes, stably: items with equal bytes keep their order.
void SortByBytes(std::vector<RunSortItem>& items);

class RunFile {
public:
    RunFile() { InitOsFile(&file_); }
    ~RunFile();
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;

    // Creates a new run file next to base, named from *number on (which
    // moves past the name taken), enciphered with a copy of cipher when
    // there is one (the data file's key: its key values are never on disk
    // in the clear). 0, the OS error or 8 (memory).
    int32_t Create(const std::string& base, uint32_t* number, const CipherKey* cipher = nullptr);
    void Append(const Entry* e);
    // Ends writing; 0 or the OS error of a write.
    int32_t Finish();
    // The next entry in order, or null at the end; *error is the OS error
    // of a failed read, or kRunDamaged for a run that does not add up.
    // Entries are carved from blocks of a few kilobytes (engine EntryBlock),
    // so that reading a run costs an allocation per block, not per entry; a
    // block lives until the last of its entries is freed.
    EntryPtr Next(int32_t* error);

    const std::string& path() const { return path_; }

private:
    void Spill(bool all);
    bool Fill(uint32_t need);
    void KeepLast(uint32_t shared, const uint8_t* rest, uint32_t restLength, uint32_t keyLength);

    OsFile file_;
    std::string path_;
    int64_t written_ = 0, logical_ = 0, readAt_ = 0;
    int32_t readError_ = 0;  // the OS error of the first failed read
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    // The entry last written (while writing) or read, which the next one is
    // written against.
    std::unique_ptr<uint8_t[]> last_;
    uint32_t lastRoom_ = 0, lastLength_ = 0, lastKeyLength_ = 0;
    std::unique_ptr<EntryBlock> block_;
};

// The entries of several finished runs in key order, through a heap of each
// run's next entry. The runs must outlive the merge.
class RunMerge {
public:
    // runs: in batch order. shared: key bytes that every entry of every run
    // shares, so that entries are ordered by the eight bytes after them
    // first and compared whole only when those tie.
    RunMerge(std::vector<RunFile*> runs, size_t shared);
    RunMerge(const RunMerge&) = delete;
    RunMerge& operator=(const RunMerge&) = delete;

    // The least entry left (of equal keys the earlier run's), or null at the
    // end; *error (once it was 0) when a run cannot be read or is damaged.
    EntryPtr Next(int32_t* error);

private:
    struct Head {
        uint64_t bytes;  // KeyPrefixAt(entry, shared)
        EntryPtr entry;
        size_t run;
    };
    static bool Before(const Head& a, const Head& b);
    void SiftDown(size_t at);

    std::vector<RunFile*> runs_;
    uint32_t shared_;
    std::vector<Head> heap_;
    int32_t error_ = 0;
};

// Removes the run files left beside base by builds that stopped (a killed
// program, a lost station), from the name numbered `from` to the first name
// that does not exist. A name another build holds open is left alone: a
// run file admits one open at a time. A build takes over the stale names
// it reuses; this removes the ones after them, so that a build that stopped
// leaves no run behind once a build of the same file has completed.
void RemoveStaleRuns(const std::string& base, uint32_t from);

// The runs of one build in batch order, never more than `limit` open.
class RunStack {
public:
    // base: the data file's path, beside which the runs are made; cipher:
    // its key or null, which must outlive the stack. expected: the batches
    // the build expects in all (from the table's record count; 0 unknown),
    // which only decides how much a merge takes in: more or fewer batches
    // than expected are merged as correctly.
    RunStack(std::string base, const CipherKey* cipher, size_t limit, uint32_t expected);
    // Removes the runs held, and then the runs a stopped build left under
    // the names after this build's last (see RemoveStaleRuns).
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
    const CipherKey* cipher_;
    size_t limit_;
    uint32_t expected_, added_ = 0;
    uint32_t nextName_ = 0;
    uint32_t made_ = 0;
    std::vector<Held> runs_;
};

}  // namespace zvl

#endif
