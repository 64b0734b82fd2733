// Sorted runs of key entries on disk, for builds of more than one batch.
//
// A batch sorted in memory is written out as a run; once every batch has
// been read, the runs are merged, so that the key's file receives all the
// entries in one pass in key order: its leaves fill one after another and a
// commit every 40 dirty pages covers 40 full pages. Moving each batch into
// the key by itself would scatter every later batch over all the key's
// leaves, and the commits would grow with the square of the table.
//
// Run file (beside the data file, "<data file>.zvr<n>", removed after the
// build), entries one after another:
//   offset  width  meaning
//   0       2      total length of the entry (LE)
//   2       2      key length (LE)
//   4       total  the entry's bytes (key, then payload)
// Only bytes this build wrote are read back, and every length is checked
// against what the run holds; a run that does not add up ends the build
// with kRunDamaged.
#ifndef ZVL_BUILD_RUNS_H
#define ZVL_BUILD_RUNS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"

namespace zvl {

constexpr int32_t kRunDamaged = 90;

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
    // moves past the name taken). 0 or the OS error.
    int32_t Create(const std::string& base, uint32_t* number);
    void Append(const Entry* e);
    // Ends writing; 0 or the OS error of a write.
    int32_t Finish();
    // The next entry in order, or null at the end; *error on a damaged run.
    // Entries are carved from blocks of a few kilobytes (engine EntryBlock),
    // so that reading a run costs an allocation per block, not per entry; a
    // block lives until the last of its entries is freed.
    EntryPtr Next(int32_t* error);

private:
    void Spill(bool all);
    bool Fill(uint32_t need);

    OsFile file_;
    std::string path_;
    int64_t written_ = 0, logical_ = 0, readAt_ = 0;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    std::unique_ptr<EntryBlock> block_;
};

}  // namespace zvl

#endif
