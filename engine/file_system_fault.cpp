// The fault-injecting FileSystem: failing writes and flushes, and the
// simulated crash after a given number of writes.
#include "file_system_fault.h"

#include <algorithm>
#include <sys/stat.h>

namespace zvl {

void FaultFileSystem::Reset(FaultPlan plan) {
    plan_ = plan;
    writes_ = 0;
    flushes_ = 0;
    crashed_ = false;
    images_.clear();
}

std::string* FaultFileSystem::ImageOf(int fd) {
    struct stat st{};
    if (fstat(fd, &st) != 0) return nullptr;
    auto key = std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    auto it = images_.find(key);
    if (it != images_.end()) return &it->second;
    std::string image(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    if (base_.Pread(fd, image.data(), image.size(), 0, &done) != 0) return nullptr;
    image.resize(done);
    return &images_.emplace(key, std::move(image)).first->second;
}

int FaultFileSystem::Open(const char* path, uint32_t mode, int* fd) { return base_.Open(path, mode, fd); }

int FaultFileSystem::Pread(int fd, void* buffer, size_t length, int64_t offset, size_t* done) {
    if (!crashed_) return base_.Pread(fd, buffer, length, offset, done);
    std::string* image = ImageOf(fd);
    if (image == nullptr) return EIO;
    const size_t at = static_cast<size_t>(offset);
    *done = at >= image->size() ? 0 : std::min(length, image->size() - at);
    if (*done > 0) image->copy(static_cast<char*>(buffer), *done, at);
    return 0;
}

int FaultFileSystem::Pwrite(int fd, const void* buffer, size_t length, int64_t offset, size_t* done) {
    const int64_t number = ++writes_;
    if (plan_.crashAfterWrite >= 0 && number > plan_.crashAfterWrite) {
        std::string* image = ImageOf(fd);  // taken before the torn bytes land
        if (!crashed_) {
            crashed_ = true;
            size_t torn = std::min(plan_.tornBytes, length);
            size_t ignored = 0;
            if (torn > 0) base_.Pwrite(fd, buffer, torn, offset, &ignored);
        }
        if (image == nullptr) return EIO;
        const size_t at = static_cast<size_t>(offset);
        if (image->size() < at + length) image->resize(at + length, '\0');
        image->replace(at, length, static_cast<const char*>(buffer), length);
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
    if (!crashed_) return base_.Ftruncate(fd, length);
    std::string* image = ImageOf(fd);
    if (image == nullptr) return EIO;
    image->resize(static_cast<size_t>(length), '\0');
    return 0;
}

int FaultFileSystem::Lock(int fd, int64_t offset, int64_t length) { return base_.Lock(fd, offset, length); }

int FaultFileSystem::Unlock(int fd, int64_t offset, int64_t length) { return base_.Unlock(fd, offset, length); }

int FaultFileSystem::Close(int fd) { return base_.Close(fd); }

int FaultFileSystem::Unlink(const char* path) { return crashed_ ? 0 : base_.Unlink(path); }

}  // namespace zvl
