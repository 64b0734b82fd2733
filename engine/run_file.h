/*
 * run_file.h — sorted runs: entries in key order written to a temporary
 * file beside a data file, read back in the same order, and merged.
 *
 * A key build sorts its batches in memory (SortEntriesByKey) and, when the
 * table is larger than one batch, writes each sorted batch out as a run;
 * once every batch has been read, the runs are merged (RunMerge), so that
 * the key's file receives all its entries in one pass in key order.
 *
 * Run file (beside the data file, "<data file>.zvr<n>", removed when its
 * RunFile goes): the entries one after another, each written as what it
 * shares with the entry before it and the rest. Entries in key order share
 * long starts (the table id and key number, common words of the values),
 * which then take no room on disk. The first entry is written against an
 * empty entry with key length 0.
 *   offset  width  meaning
 *   0       1-2    shared: how many leading bytes (key, then payload) equal
 *                  those of the entry before
 *   +       1-3    rest << 1 | 1 when the key length differs from the
 *                  entry before's
 *   +       0-2    the key length, when it differs
 *   +       rest   the entry's bytes from `shared` on
 * Numbers are base 128, least significant digit first, each byte's high bit
 * set when another digit follows; a number has at most the widths above
 * (every length is below 2^14). The file is written in whole 64-byte
 * blocks, the last padded with zeros. Only bytes this process wrote are
 * read back, and every length is checked against what the run holds and
 * the entry before: a run that does not add up gives kRunDamaged. The runs
 * of a data file with an owner password are enciphered with its key, block
 * by block, as the data file is: its key values are never on disk in the
 * clear.
 *
 * Contract
 *   Job:      stable in-memory sorts of entries by key; entries packed side
 *             by side in the order they are used; run files written
 *             and read back in order; merges of several runs; removal of
 *             the run files a stopped build left behind.
 *   Owns:     each RunFile its OS file, buffers and cipher copy, and the
 *             file itself (removed when the RunFile goes); a RunMerge
 *             nothing but the heads it has read (the runs are the caller's).
 *   Threads:  none; one call at a time, like the rest of the engine.
 *   Codes:    0, an OS error number of a run file (os_errors.h), 8 memory,
 *             kRunDamaged for a run that does not add up.
 */
#ifndef ZVL_RUN_FILE_H
#define ZVL_RUN_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entry.h"

namespace zvl {

struct DataFile;
struct OsFile;

constexpr int32_t kRunDamaged = 90;

// An entry of a batch being sorted: eight of its key bytes as a number (a
// difference orders two keys) and its place in the batch.
struct RunSortItem {
    uint64_t bytes;
    uint32_t at;
};

// Sorts items by bytes, stably: items with equal bytes keep their order.
void SortByBytes(std::vector<RunSortItem>& items);

// Sorts entries by key, stably: entries with equal keys keep their order.
// shared: key bytes every entry shares (0 when unknown). A batch larger
// than the processor's cache comes back packed anew in key order
// (EntryPacker), side by side in memory as it will be read, the entries
// given freed; a smaller one keeps its entries where they are.
void SortEntriesByKey(std::vector<EntryPtr>& entries, size_t shared);

// Copies of entries carved one after another from blocks of a few
// kilobytes: entries used in the order they were packed (those of a leaf,
// of a run) then lie side by side in memory, and walking or freeing a page
// of them touches a few blocks rather than an entry's cache lines each. A
// block lives until the last of its entries is freed.
class EntryPacker {
public:
    // blockBytes: about how much each block holds (at least one entry).
    explicit EntryPacker(size_t blockBytes = kPackBlockBytes) : blockBytes_(blockBytes) {}
    // The next entry, its bytes not yet written (as NewEntry).
    EntryPtr Take(uint32_t keyLength, uint32_t payloadLength);
    EntryPtr Pack(const uint8_t* bytes, uint32_t keyLength, uint32_t totalLength);
    EntryPtr Pack(const Entry* e) { return Pack(e->bytes(), e->keyLength, e->totalLength); }

    // Blocks of 4 KiB: the entries of a run are spread over the key's leaves
    // among those of the other runs, so a block is held by as many leaves as
    // its entries reach; a small block keeps what the leaves in the cache
    // hold in memory near their own size.
    static constexpr size_t kPackBlockBytes = 4 * 1024;

private:
    size_t blockBytes_;
    std::unique_ptr<EntryBlock> block_;
};

class RunFile {
public:
    RunFile();
    ~RunFile();
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;

    // Creates a new run file next to base, named from *number on (which
    // moves past the name taken), enciphered with a copy of cipherOf's key
    // when that data file has one. A name another open holds is passed
    // over; a stale one a stopped build left is taken over. 0, the OS
    // error or 8 (memory).
    int32_t Create(const std::string& base, uint32_t* number, const DataFile* cipherOf = nullptr);
    void Append(const Entry* e);
    // Ends writing; 0 or the OS error of a write.
    int32_t Finish();
    // The next entry in order, or null at the end; *error is the OS error
    // of a failed read, or kRunDamaged for a run that does not add up.
    // Entries are packed (EntryPacker), so that reading a run costs an
    // allocation per block, not per entry.
    EntryPtr Next(int32_t* error);

    const std::string& path() const { return path_; }

private:
    void Spill(bool all);
    bool Fill(uint32_t need);
    void KeepLast(uint32_t shared, const uint8_t* rest, uint32_t restLength, uint32_t keyLength);

    std::unique_ptr<OsFile> file_;
    std::string path_;
    int64_t written_ = 0, logical_ = 0, readAt_ = 0;
    int32_t readError_ = 0;  // the OS error of the first failed read
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    // The entry last written (while writing) or read, which the next one is
    // written against.
    std::unique_ptr<uint8_t[]> last_;
    uint32_t lastRoom_ = 0, lastLength_ = 0, lastKeyLength_ = 0;
    EntryPacker packer_;
};

// The entries of several finished runs in key order, through a heap of each
// run's next entry. The runs must outlive the merge.
class RunMerge {
public:
    // runs: in the order of their batches. shared: key bytes that every
    // entry of every run shares, so that entries are ordered by the eight
    // bytes after them first and compared whole only when those tie.
    RunMerge(std::vector<RunFile*> runs, size_t shared);
    RunMerge(const RunMerge&) = delete;
    RunMerge& operator=(const RunMerge&) = delete;

    // The least entry left (of equal keys the earlier run's), or null at the
    // end; *error (once it was 0) when a run cannot be read or is damaged.
    EntryPtr Next(int32_t* error);

private:
    struct Head {
        uint64_t bytes;  // the eight key bytes after the shared ones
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
// that does not exist. A name another open holds is left alone: a run file
// admits one open at a time.
void RemoveStaleRuns(const std::string& base, uint32_t from);

}  // namespace zvl

#endif
