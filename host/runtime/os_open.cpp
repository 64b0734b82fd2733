// OSOPENFILE: the runtime's open routine, with the 4GL's sharing modes.
//
// Each open announces what it does and what it refuses with read locks
// (shared, open-file-description locks) on four claim regions above
// TES_SHARE_LOCK_BASE, then looks for claims of other opens that contradict
// its own. Claims belong to the descriptor's open file description, so they
// hold between two opens of one process exactly as between two processes,
// and they vanish when the descriptor is closed or the process ends.
//
// Claim regions (offset from TES_SHARE_LOCK_BASE, width, meaning):
//   0      4096  the open reads the file
//   4096   4096  the open writes the file
//   8192   4096  the open refuses readers
//   12288  4096  the open refuses writers
// A descriptor that can read claims byte 0 of a region with a read lock. A
// write-only descriptor cannot hold read locks, so it claims one free byte
// among bytes 1-4095 of the region with a write lock. A conflict probe asks
// whether any other open holds any lock in a region (F_OFD_GETLK).
//
// Claims are placed before the probe, so of two conflicting opens at least
// the later one sees the other: they are never both granted.
#include "tsrun_os_open.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

constexpr off_t kRegionWidth = 4096;
enum Claim { kReads = 0, kWrites = 1, kRefusesReaders = 2, kRefusesWriters = 3 };

off_t RegionStart(Claim c) { return TES_SHARE_LOCK_BASE + static_cast<off_t>(c) * kRegionWidth; }

int SetLock(int fd, short type, off_t start, off_t length) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

// Places one claim; 0 or an errno value.
int PlaceClaim(int fd, bool canRead, Claim c) {
    if (canRead) return SetLock(fd, F_RDLCK, RegionStart(c), 1);
    for (off_t b = 1; b < kRegionWidth; ++b) {
        int err = SetLock(fd, F_WRLCK, RegionStart(c) + b, 1);
        if (err != EAGAIN && err != EACCES) return err;  // placed, or a real failure
    }
    return EAGAIN;  // 4095 write-only opens at once: treat as a conflict
}

// 1 when another open holds a lock in the region, 0 when none, -errno on failure.
int OtherHolds(int fd, Claim c) {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = RegionStart(c);
    fl.l_len = kRegionWidth;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return -errno;
    return fl.l_type != F_UNLCK ? 1 : 0;
}

// ENOENT says "file not found" when the directory exists and "path not
// found" when it does not, as the Windows numbers distinguish.
int32_t OpenFailure(const char* path, int err) {
    if (err != ENOENT) return Tes_OsErrorFromErrno(err);
    std::string dir(path);
    std::string::size_type slash = dir.find_last_of('/');
    if (slash == std::string::npos) return TES_OS_FILE_NOT_FOUND;
    dir.resize(slash == 0 ? 1 : slash);
    struct stat st{};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return TES_OS_PATH_NOT_FOUND;
    return TES_OS_FILE_NOT_FOUND;
}

}  // namespace

extern "C" int32_t OSOPENFILE(const char* path, int* handle, uint32_t mode) {
    if (path == nullptr || handle == nullptr) return TES_OS_INVALID_PARAMETER;
    if (*path == '\0') return TES_OS_PATH_NOT_FOUND;
    const uint32_t access = mode & 0x3;
    const uint32_t share = mode & 0x70;
    const bool create = (mode & TES_OPEN_CREATE_EXCLUSIVE) != 0;
    if (access == 3 || (!create && share > TES_SHARE_DENY_NONE)) return TES_OS_INVALID_PARAMETER;

    const bool reads = access != TES_OPEN_WRITE;
    const bool writes = access != TES_OPEN_READ;
    bool refusesReaders = share == TES_SHARE_DENY_ALL || share == TES_SHARE_DENY_READ;
    bool refusesWriters = share == TES_SHARE_DENY_ALL || share == TES_SHARE_DENY_WRITE;
    if (create) refusesReaders = refusesWriters = true;

    int flags = O_CLOEXEC | (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
    if (create) flags |= O_CREAT;
    int fd = open(path, flags, 0666);
    if (fd < 0) return OpenFailure(path, errno);

    struct stat st{};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return TES_OS_ACCESS_DENIED;
    }

    int err = 0;
    if (reads) err = PlaceClaim(fd, reads, kReads);
    if (err == 0 && writes) err = PlaceClaim(fd, reads, kWrites);
    if (err == 0 && refusesReaders) err = PlaceClaim(fd, reads, kRefusesReaders);
    if (err == 0 && refusesWriters) err = PlaceClaim(fd, reads, kRefusesWriters);
    int32_t result = 0;
    if (err == EAGAIN || err == EACCES) {
        result = TES_OS_SHARING_VIOLATION;
    } else if (err != 0) {
        result = Tes_OsErrorFromErrno(err);
    } else {
        // Each pair: what this open does against what others refuse, and
        // what this open refuses against what others do.
        const struct { bool mine; Claim theirs; } checks[] = {
            {reads, kRefusesReaders}, {writes, kRefusesWriters},
            {refusesReaders, kReads}, {refusesWriters, kWrites}};
        for (const auto& c : checks) {
            if (!c.mine) continue;
            int held = OtherHolds(fd, c.theirs);
            if (held != 0) {
                result = held > 0 ? TES_OS_SHARING_VIOLATION : Tes_OsErrorFromErrno(-held);
                break;
            }
        }
    }
    if (result != 0) {
        close(fd);
        return result;
    }
    *handle = fd;
    return 0;
}
