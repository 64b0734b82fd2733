// The fault-injecting FileSystem: failing writes and flushes, and the
// simulated crash after a given number of writes.
#include "file_system_fault.h"

#include <algorithm>
#include <sys/stat.h>

namespace zvl {

// Each call is counted, then either fails by the plan, passes to base_ or, after the simulated
// crash, is answered from memory. Pwrite drives this: the first write past crashAfterWrite sets
// crashed_. From then on Pread, Pwrite, Ftruncate and Size work on the copies in images_, while
// Fsync and Unlink just report success. With loseUnflushed, earlier writes leave undo records that
// a good Fsync discards and the crash plays back. Reset clears all of this state together with the
// plan.
void FaultFileSystem::Reset(FaultPlan plan) {
    plan_ = plan;
    writes_ = 0;
    flushes_ = 0;
    reads_ = 0;
    crashed_ = false;
    images_.clear();
    unflushed_.clear();
}

// Keyed by device and inode, so two descriptors of one file share an image. It is filled from the
// disk at first use, so the disk must not change between the crash and that call. Map nodes do not
// move, so the pointer outlives later insertions.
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
    const int64_t number = ++reads_;
    // Tested before crashed_, so planned read failures also hit reads that an image would answer.
    if (plan_.failReadAt > 0 && (number == plan_.failReadAt || (plan_.failReadsFromThenOn && number > plan_.failReadAt))) {
        *done = 0;
        return plan_.failReadErrno;
    }
    if (!crashed_) return base_.Pread(fd, buffer, length, offset, done);
    std::string* image = ImageOf(fd);
    if (image == nullptr) return EIO;
    // A read at or past the end succeeds with 0 bytes: with 192 bytes in the image, 64 bytes at
    // 160 give 32 and at 192 give 0.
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
            // Must come before the torn bytes are written, or the rollback could overwrite them or
            // cut them off.
            if (plan_.loseUnflushed) LoseUnflushed();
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
    // With failWriteAt 2 and failWriteCount 2, writes 2 and 3 fail (differences 0 and 1) and write
    // 4 passes.
    if (plan_.failWriteAt > 0 && number >= plan_.failWriteAt &&
        number - plan_.failWriteAt < plan_.failWriteCount) {
        *done = 0;
        return plan_.failWriteErrno;
    }
    if (plan_.loseUnflushed) {
        // The old bytes and length have to be read before the write below replaces them.
        Undo undo{fd, offset, std::string(length, '\0'), -1};
        size_t got = 0;
        if (base_.Size(fd, &undo.lengthBefore) != 0 || base_.Pread(fd, undo.before.data(), length, offset, &got) != 0)
            return EIO;
        undo.before.resize(got);
        unflushed_.push_back(std::move(undo));
    }
    return base_.Pwrite(fd, buffer, length, offset, done);
}

void FaultFileSystem::LoseUnflushed() {
    // The process keeps seeing its writes: take its view of every file first.
    for (const Undo& u : unflushed_) ImageOf(u.fd);
    // Newest first: if 'a' and then 'd' went to one offset, undoing 'd' restores 'a' and undoing
    // 'a' restores what preceded both. The other order would leave 'a' on the disk.
    for (auto it = unflushed_.rbegin(); it != unflushed_.rend(); ++it) {
        size_t ignored = 0;
        base_.Pwrite(it->fd, it->before.data(), it->before.size(), it->offset, &ignored);
        int64_t now = 0;
        if (base_.Size(it->fd, &now) == 0 && now > it->lengthBefore) base_.Ftruncate(it->fd, it->lengthBefore);
    }
    unflushed_.clear();
}

int FaultFileSystem::Fsync(int fd) {
    const int64_t number = ++flushes_;
    if (crashed_) return 0;
    if (plan_.failFlushAt > 0 && number == plan_.failFlushAt) return plan_.failFlushErrno;
    int err = base_.Fsync(fd);
    // A failed flush keeps the records, so a later crash can still take those writes back.
    if (err == 0)
        std::erase_if(unflushed_, [fd](const Undo& u) { return u.fd == fd; });
    return err;
}

int FaultFileSystem::Ftruncate(int fd, int64_t length) {
    if (!crashed_) return base_.Ftruncate(fd, length);
    std::string* image = ImageOf(fd);
    if (image == nullptr) return EIO;
    image->resize(static_cast<size_t>(length), '\0');
    return 0;
}

int FaultFileSystem::Size(int fd, int64_t* length) {
    if (!crashed_) return base_.Size(fd, length);
    std::string* image = ImageOf(fd);
    if (image == nullptr) return EIO;
    *length = static_cast<int64_t>(image->size());
    return 0;
}

int FaultFileSystem::Lock(int fd, int64_t offset, int64_t length) { return base_.Lock(fd, offset, length); }

int FaultFileSystem::Unlock(int fd, int64_t offset, int64_t length) { return base_.Unlock(fd, offset, length); }

int FaultFileSystem::Close(int fd) { return base_.Close(fd); }

int FaultFileSystem::Unlink(const char* path) { return crashed_ ? 0 : base_.Unlink(path); }

}  // namespace zvl
