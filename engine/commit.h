/*
 * commit.h — writing a data file's changes so that the disk always holds
 * either the old or the new state.
 *
 * Contract
 *   Job:      the two-phase commit of one data file (CommitPhase 1 and 2,
 *             CommitDataFile), the page writes it is made of (WritePage), the
 *             loss of every uncommitted change after a failed write
 *             (AbandonChanges), and the pending log's completion and removal
 *             (ApplyLog, ResetLog, in recovery.cpp).
 *             Every commit that ends a state of uncommitted changes ends
 *             its change epoch (data_file.h): committed at the commit point,
 *             abandoned when it fails before it.
 *   Owns:     nothing beyond the running commit's trace; pages stay the
 *             cache's: a page written home stays cached as a clean page
 *             (MarkWritten), within the cache budget, instead of being freed
 *             and read again.
 *   Threads:  none; runs inside the file's access bracket.
 *   Codes:    CommitPhase and CommitDataFile return 0 or the OS error of the
 *             failed write or flush (Windows-compatible numbers). Phase 2
 *             returns 0 even when a write fails: the published log is then
 *             completed by the next station (or by this one at its next
 *             bracket). Test builds report a broken durability invariant as
 *             InternalError(check::kCommitInvariant + n), n its number below.
 *
 * Durability invariants (checked on every commit when ZVL_CHECK_INVARIANTS
 * is defined):
 *   1. Before the commit point nothing is written at an offset below the old
 *      data end (the committed pages and the header stay untouched).
 *   2. The commit point is a single 512-byte write at offset 0 of the old
 *      header carrying the new log pointers. A flush comes between the last
 *      page or log write and the commit point, and another between the
 *      commit point and the first write below the old data end.
 *   3. The log lies contiguously in [logStart, logEnd) with logStart at or
 *      above both the old and the new data end; no page written in place
 *      overlaps it, and every page written in place lies below the new data
 *      end.
 *   4. Every page image fills exactly the slot of its class under the new
 *      region table, and its recorded image offset is its home.
 *   5. The last image of the log is the new header (home 0, 512 bytes).
 *   6. Phase 2 writes only the homes of images that are in the log, each
 *      once, the header last, and leaves no dirty page behind.
 *   7. The log is reset (logStart = logEnd = data end at offset 0) only
 *      after a flush that follows every phase-2 write, and the reset is
 *      flushed before the commit returns.
 */
#ifndef ZVL_COMMIT_H
#define ZVL_COMMIT_H

#include <cstdint>
#include <string>
#include <vector>

namespace zvl {

struct DataFile;
struct CachedPage;
struct FileHeader;

namespace check {
constexpr int kUnplacedPage = 1460;     // a page reached the log step without a slot
constexpr int kCommitInvariant = 1900;  // + the invariant's number, test builds only
}

enum class WriteMode { kPlace, kLog, kHome };

// A commit's writes on their way to the file: a write that continues the
// one before it (the log's images, adjacent homes) joins it, and the run
// goes to the file as one write of at most kBatchBytes, so a commit of
// thousands of pages makes a few dozen writes instead of one per page.
// Nothing is flushed in between, so their order and grouping change
// nothing a crash can leave. Each image is traced as written, and a page
// written home becomes clean (MarkWritten), once its run has been written.
class WriteBatch {
public:
    static constexpr uint32_t kBatchBytes = uint32_t{1} << 20;
    explicit WriteBatch(DataFile* f) : f_(f) {}
    ~WriteBatch() { Flush(); }
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // bytes must stay as they are until the run is written; written: the
    // page to mark clean then, or null.
    void Add(int64_t offset, int64_t home, uint8_t* bytes, uint32_t length, bool log, CachedPage* written);
    void Flush();

private:
    struct Item {
        int64_t offset, home;
        uint8_t* bytes;
        uint32_t length;
        bool log;
        CachedPage* written;
    };
    DataFile* f_;
    std::vector<Item> items_;
    uint32_t runBytes_ = 0;
    std::vector<uint8_t> run_;  // the joined bytes of a run of several images
};

// logs takes the images that go to the log, homes those written home.
void WritePage(DataFile* f, CachedPage* page, WriteMode mode, WriteBatch& logs, WriteBatch& homes);
int CommitPhase(DataFile* f, int phase);
int CommitDataFile(DataFile* f);
// Gives up every uncommitted change; error: the failed write's or flush's
// error that forced it (0 for a rollback), kept in the file's abandonError.
void AbandonChanges(DataFile* f, int error = 0);

// Recovery (recovery.cpp). ResetLog reads the header at offset 0 unless the
// caller has just written it there: written then holds those bytes (plain)
// and receives the reset header.
void ResetLog(DataFile* f, uint8_t* written = nullptr);
void ApplyLog(DataFile* f);
// Builds the log map of the pending log named by the in-memory header and
// reads the logged header through it. False when the log is not well formed
// (the map is then empty and the header unchanged).
bool MapPendingLog(DataFile* f);
// Describes what is wrong with the pending log of header h in the file, or
// returns "" when it is well formed (every image inside [logStart, logEnd),
// with a sound length and home, the header last).
std::string CheckPendingLog(DataFile* f, const FileHeader& h);

// The running commit's record of its writes and flushes (test builds).
struct CommitTrace {
    enum Kind : uint8_t { kWrite, kFlush };
    struct Event {
        Kind kind;
        uint8_t phase;
        bool log;            // a log image (written at logEnd), not a home write
        int64_t offset;      // where it was written
        int64_t home;        // the image's home offset
        uint32_t length;
    };
    std::vector<Event> events;
    int64_t oldDataEnd = 0;
    int64_t logStart = 0, logEnd = 0;
    std::vector<int64_t> logHomes;  // homes of the images phase 1 put into the log
    int phase = 0;
};

// Test builds: record and check (commit_invariants.cpp). Without
// ZVL_CHECK_INVARIANTS they do nothing, and CommitChecksBuiltIn is false
// (benchmarks say when they measure a build with the checks).
bool CommitChecksBuiltIn();
void TraceWrite(DataFile* f, int64_t offset, int64_t home, const uint8_t* image, uint32_t length, bool log);
void TraceFlush(DataFile* f);
void BeginTrace(DataFile* f, int phase);
void CheckPhaseOne(DataFile* f);
void CheckPhaseTwo(DataFile* f);
void EndTrace(DataFile* f);

}  // namespace zvl

#endif
