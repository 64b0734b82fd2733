// The fault-injecting FileSystem: failing writes and flushes, and the
// simulated crash after a given number of writes.
#include "file_system_fault.h"

#include <algorithm>

namespace zvl {

void FaultFileSystem::Reset(FaultPlan plan) {
    plan_ = plan;
    writes_ = 0;
    flushes_ = 0;
    crashed_ = false;
}

int FaultFileSystem::Open(const char* path, uint32_t mode, int* fd) { return base_.Open(path, mode, fd); }

int FaultFileSystem::Pread(int fd, void* buffer, size_t length, int64_t offset, size_t* done) {
    return base_.Pread(fd, buffer, length, offset, done);
}

int FaultFileSystem::Pwrite(int fd, const void* buffer, size_t length, int64_t offset, size_t* done) {
    const int64_t number = ++writes_;
    if (plan_.crashAfterWrite >= 0 && number > plan_.crashAfterWrite) {
        if (!crashed_) {
            crashed_ = true;
            size_t torn = std::min(plan_.tornBytes, length);
            size_t ignored = 0;
            if (torn > 0) base_.Pwrite(fd, buffer, torn, offset, &ignored);
        }
        *done = length;
        return 0;
    }
    if (plan_.failWriteAt > 0 && number >= plan_.failWriteAt &&
        number - plan_.failWriteAt < plan_.failWriteCount) {
        *done = 0;
        return plan_.failWriteErrno;
    }
    return base_.Pwrite(fd, buffer, length, offset, done);
}

int FaultFileSystem::Fsync(int fd) {
    const int64_t number = ++flushes_;
    if (crashed_) return 0;
    if (plan_.failFlushAt > 0 && number == plan_.failFlushAt) return plan_.failFlushErrno;
    return base_.Fsync(fd);
}

int FaultFileSystem::Ftruncate(int fd, int64_t length) {
    return crashed_ ? 0 : base_.Ftruncate(fd, length);
}

int FaultFileSystem::Lock(int fd, int64_t offset, int64_t length) { return base_.Lock(fd, offset, length); }

int FaultFileSystem::Unlock(int fd, int64_t offset, int64_t length) { return base_.Unlock(fd, offset, length); }

int FaultFileSystem::Close(int fd) { return base_.Close(fd); }

int FaultFileSystem::Unlink(const char* path) { return crashed_ ? 0 : base_.Unlink(path); }

}  // namespace zvl
