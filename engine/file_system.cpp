// The POSIX FileSystem and the process-wide current instance.
//
// Reads and writes loop until the whole length has moved, so one engine
// transfer is one Pread or Pwrite call whatever the kernel splits it into;
// only the end of the file stops a read early.
#include "file_system.h"

#include "tsrun_os_open.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zvl {
namespace {

int SetOfdLock(int fd, short type, int64_t offset, int64_t length) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    return errno == EACCES ? EAGAIN : errno;  // both spell "held by another open"
}

// The lock type a descriptor can hold follows from its access mode, which
// this instance records when it opens the descriptor, so a lock costs one
// system call. Descriptors it did not open are asked (F_GETFL).
class AccessModes {
public:
    static constexpr int kUnknown = 0, kReadOnly = 1, kWritable = 2;
    void Set(int fd, int mode) {
        if (fd >= 0 && fd < kSize) modes_[fd].store(static_cast<int8_t>(mode), std::memory_order_relaxed);
    }
    int Get(int fd) const {
        return fd >= 0 && fd < kSize ? modes_[fd].load(std::memory_order_relaxed) : kUnknown;
    }

private:
    static constexpr int kSize = 4096;
    std::atomic<int8_t> modes_[kSize]{};
};

int AccessModeOf(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return AccessModes::kUnknown;
    return (flags & O_ACCMODE) == O_RDONLY ? AccessModes::kReadOnly : AccessModes::kWritable;
}

class PosixFileSystem final : public FileSystem {
public:
    int Open(const char* path, uint32_t mode, int* fd) override {
        int r = OSOPENFILE(path, fd, mode);
        if (r == 0) modes_.Set(*fd, AccessModeOf(*fd));
        return r;
    }

    int Pread(int fd, void* buffer, size_t length, int64_t offset, size_t* done) override {
        *done = 0;
        auto* p = static_cast<char*>(buffer);
        while (*done < length) {
            ssize_t n = pread(fd, p + *done, length - *done, static_cast<off_t>(offset + *done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) break;
            *done += static_cast<size_t>(n);
        }
        return 0;
    }

    int Pwrite(int fd, const void* buffer, size_t length, int64_t offset, size_t* done) override {
        *done = 0;
        const auto* p = static_cast<const char*>(buffer);
        while (*done < length) {
            ssize_t n = pwrite(fd, p + *done, length - *done, static_cast<off_t>(offset + *done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) break;
            *done += static_cast<size_t>(n);
        }
        return 0;
    }

    int Fsync(int fd) override { return fsync(fd) == 0 ? 0 : errno; }

    int Ftruncate(int fd, int64_t length) override {
        return ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
    }

    int Size(int fd, int64_t* length) override {
        struct stat st{};
        if (fstat(fd, &st) != 0) return errno;
        *length = static_cast<int64_t>(st.st_size);
        return 0;
    }

    int Lock(int fd, int64_t offset, int64_t length) override {
        int known = modes_.Get(fd);
        if (known == AccessModes::kUnknown) known = AccessModeOf(fd);
        if (known == AccessModes::kUnknown) return errno;
        return SetOfdLock(fd, known == AccessModes::kReadOnly ? F_RDLCK : F_WRLCK, offset, length);
    }

    int Unlock(int fd, int64_t offset, int64_t length) override {
        return SetOfdLock(fd, F_UNLCK, offset, length);
    }

    int TestLock(int fd, int64_t offset, int64_t length) override {
        int known = modes_.Get(fd);
        if (known == AccessModes::kUnknown) known = AccessModeOf(fd);
        if (known == AccessModes::kUnknown) return errno;
        struct flock fl{};
        fl.l_type = known == AccessModes::kReadOnly ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(length);
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return errno;
        return fl.l_type == F_UNLCK ? 0 : EAGAIN;
    }

    int Close(int fd) override {
        modes_.Set(fd, AccessModes::kUnknown);
        return close(fd) == 0 ? 0 : errno;
    }

    int Unlink(const char* path) override { return unlink(path) == 0 ? 0 : errno; }

    int MapHead(int fd, const void** view) override {
        struct statfs fs{};
        if (fstatfs(fd, &fs) != 0) return errno;
        if (!CoherentlyMapped(fs.f_type)) return ENOTSUP;
        struct stat st{};
        if (fstat(fd, &st) != 0) return errno;
        if (st.st_size < 512) return ENODATA;
        void* p = mmap(nullptr, kHeadBytes, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) return errno;
        *view = p;
        return 0;
    }

    void UnmapHead(const void* view) override { munmap(const_cast<void*>(view), kHeadBytes); }

private:
    // Local file systems whose mappings and reads share one page cache.
    static bool CoherentlyMapped(long type) {
        switch (static_cast<unsigned long>(type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
            return true;
        default:
            return false;
        }
    }

    AccessModes modes_;
};

std::atomic<FileSystem*> current{nullptr};

}  // namespace

// Never destroyed: data files a program leaves open at exit are closed by
// the registry's destructors, which may run after a function-local static
// made later than the registry would already be gone.
FileSystem& DefaultFileSystem() {
    static PosixFileSystem* const posix = new PosixFileSystem;
    return *posix;
}

FileSystem& CurrentFileSystem() {
    FileSystem* fs = current.load(std::memory_order_acquire);
    return fs != nullptr ? *fs : DefaultFileSystem();
}

FileSystem* SetCurrentFileSystem(FileSystem* fs) {
    FileSystem* previous = current.exchange(fs, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &DefaultFileSystem();
}

}  // namespace zvl
