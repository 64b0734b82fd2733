/*
 * file_system_fault.h — a FileSystem for tests that fails or drops writes.
 *
 * It forwards every call to a base FileSystem (the POSIX one by default),
 * numbering the writes and flushes it sees from 1, and applies a FaultPlan:
 *
 *   failWriteAt      the write with this number (and the failWriteCount - 1
 *                    after it) fails with failWriteErrno, nothing written
 *   failFlushAt      the flush with this number fails with failFlushErrno
 *   failReadAt       the read with this number (and every later one while
 *                    failReadsFromThenOn) fails with failReadErrno
 *   crashAfterWrite  a simulated crash: writes numbered above this value
 *                    do not reach the disk (they report success), and from
 *                    the first dropped write on, flushes, truncations and
 *                    unlinks are dropped too, so the file on disk holds what
 *                    a crash at that moment leaves. -1: no crash. The
 *                    process itself goes on seeing its own later writes and
 *                    truncations (reads of a file touched after the crash
 *                    come from an in-memory image of it), so it runs to its
 *                    end as it would have without the crash.
 *   tornBytes        with a crash, this many leading bytes of the first
 *                    dropped write still reach the disk (a torn write).
 *   loseUnflushed    with a crash, the writes made since the last flush of
 *                    their file are undone as well: the disk keeps only
 *                    what a flush made durable (a write cache that lost
 *                    everything it had not yet written out).
 *
 * Typical crash test: run the scenario once under a plan-less instance to
 * learn writes(); then for every k in 0..writes() rerun it on a fresh file
 * with crashAfterWrite = k, remove the instance, and reopen the file as a
 * new station to check it. Locks and closes always pass through. Not for
 * concurrent use from several threads.
 *
 * Contract
 *   Job:      fail, crash or drop chosen writes, flushes and reads for tests
 *   Owns:     the undo records of writes a simulated crash may lose; the
 *             base FileSystem stays its owner's
 *   Threads:  the test's; install it while no other thread uses the engine
 *   Codes:    a failed call returns the plan's errno as the base would
 */
#ifndef ZVL_FILE_SYSTEM_FAULT_H
#define ZVL_FILE_SYSTEM_FAULT_H

#include "file_system.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zvl {

struct FaultPlan {
    int64_t failWriteAt = 0;   // 0: no failing write
    int64_t failWriteCount = 1;
    int failWriteErrno = ENOSPC;
    int64_t failFlushAt = 0;   // 0: no failing flush
    int failFlushErrno = EIO;
    int64_t failReadAt = 0;    // 0: no failing read
    bool failReadsFromThenOn = false;
    int failReadErrno = EIO;
    int64_t crashAfterWrite = -1;
    size_t tornBytes = 0;
    bool loseUnflushed = false;
};

class FaultFileSystem final : public FileSystem {
public:
    explicit FaultFileSystem(FaultPlan plan = {}, FileSystem& base = DefaultFileSystem())
        : plan_(plan), base_(base) {}

    // Replaces the plan and restarts the counts.
    void Reset(FaultPlan plan);

    int64_t writes() const { return writes_; }    // Pwrite calls seen
    int64_t flushes() const { return flushes_; }  // Fsync calls seen
    int64_t reads() const { return reads_; }      // Pread calls seen
    bool crashed() const { return crashed_; }     // a write has been dropped

    int Open(const char* path, uint32_t mode, int* fd) override;
    int Pread(int fd, void* buffer, size_t length, int64_t offset, size_t* done) override;
    int Pwrite(int fd, const void* buffer, size_t length, int64_t offset, size_t* done) override;
    int Fsync(int fd) override;
    int Ftruncate(int fd, int64_t length) override;
    int Size(int fd, int64_t* length) override;
    int Lock(int fd, int64_t offset, int64_t length) override;
    int Unlock(int fd, int64_t offset, int64_t length) override;
    int Close(int fd) override;
    int Unlink(const char* path) override;

private:
    // What the process sees of a file after the crash: the disk content at
    // the crash plus every later write and truncation.
    std::string* ImageOf(int fd);

    // Undoes the unflushed writes on the disk (loseUnflushed).
    void LoseUnflushed();

    struct Undo {
        int fd;
        int64_t offset;
        std::string before;   // the bytes the write replaced (shorter at the end of the file)
        int64_t lengthBefore;  // the file's length before the write
    };

    FaultPlan plan_;
    std::vector<Undo> unflushed_;
    FileSystem& base_;
    int64_t writes_ = 0;
    int64_t flushes_ = 0;
    int64_t reads_ = 0;
    bool crashed_ = false;
    std::map<std::pair<uint64_t, uint64_t>, std::string> images_;  // by (device, inode)
};

}  // namespace zvl

#endif
