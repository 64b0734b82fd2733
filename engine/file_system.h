/*
 * file_system.h — the seam between the engine and the operating system.
 *
 * Contract
 *   Job:      every OS call the engine makes for its data files goes through
 *             the current FileSystem: open, positioned read and write, sync,
 *             truncate, byte-range lock, lock test and unlock, close, unlink. The
 *             default instance calls POSIX; tests install another one (see
 *             file_system_fault.h) to fail or drop writes.
 *   Owns:     nothing; descriptors belong to the OsFile that opened them.
 *   Threads:  the current instance is process-wide; install or remove one
 *             only while no engine call is running.
 *   Codes:    Open returns 0 or a Windows-compatible OS error number (it
 *             goes through the runtime's open routine); every other call
 *             returns 0 or an errno value. Lock returns EAGAIN when another
 *             open file description holds a conflicting lock.
 *
 * Locks are open-file-description locks: they belong to one open of the
 * file, so two opens inside one process exclude each other as two processes
 * do, and closing one descriptor never drops another's locks. They are
 * exclusive on a descriptor open for writing; a read-only descriptor cannot
 * hold an exclusive lock, so it holds a shared one, which still excludes
 * every exclusive lock (a writer) on the same bytes.
 */
#ifndef ZVL_FILE_SYSTEM_H
#define ZVL_FILE_SYSTEM_H

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace zvl {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // mode: the 4GL open mode word; bit 0x100 is the exclusive create
    // (open always, no other open allowed until this one is closed).
    virtual int Open(const char* path, uint32_t mode, int* fd) = 0;
    // *done receives the bytes transferred; a read stops early only at the
    // end of the file.
    virtual int Pread(int fd, void* buffer, size_t length, int64_t offset, size_t* done) = 0;
    virtual int Pwrite(int fd, const void* buffer, size_t length, int64_t offset, size_t* done) = 0;
    virtual int Fsync(int fd) = 0;
    virtual int Ftruncate(int fd, int64_t length) = 0;
    // Current length of the file; an instance that cannot tell returns
    // ENOSYS and the engine then skips the checks that need it.
    virtual int Size(int fd, int64_t* length) {
        *length = -1;
        return ENOSYS;
    }
    // No waiting: EAGAIN when another open holds a conflicting lock.
    virtual int Lock(int fd, int64_t offset, int64_t length) = 0;
    virtual int Unlock(int fd, int64_t offset, int64_t length) = 0;
    // Whether Lock of the range would be granted now, without placing it:
    // 0 or EAGAIN as Lock answers. This default places and removes the
    // lock, so an instance that only overrides Lock and Unlock (the test
    // seams) sees the same calls as before; the POSIX instance asks with
    // one call (F_OFD_GETLK).
    virtual int TestLock(int fd, int64_t offset, int64_t length) {
        const int e = Lock(fd, offset, length);
        if (e == 0) Unlock(fd, offset, length);
        return e;
    }
    virtual int Close(int fd) = 0;
    virtual int Unlink(const char* path) = 0;
    // A read-only shared mapping of the file's first kHeadBytes, which shows
    // every Pwrite of any process on this machine at once: 0 and the view,
    // ENODATA while the file is shorter than its 512-byte header (ask again
    // later), any other code where no such mapping can be had (a network
    // file system, whose mappings need not show other machines' writes).
    // Only the POSIX instance maps; every other one, test seams included,
    // answers ENOSYS, so that they see every read of the header.
    static constexpr size_t kHeadBytes = 4096;
    virtual int MapHead(int fd, const void** view) { return ENOSYS; }
    virtual void UnmapHead(const void* view) {}
};

// Passes every call on to another instance: the base of instances that
// watch or change a few calls and leave the rest alone.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& base) : base_(base) {}
    int Open(const char* path, uint32_t mode, int* fd) override { return base_.Open(path, mode, fd); }
    int Pread(int fd, void* buffer, size_t length, int64_t offset, size_t* done) override {
        return base_.Pread(fd, buffer, length, offset, done);
    }
    int Pwrite(int fd, const void* buffer, size_t length, int64_t offset, size_t* done) override {
        return base_.Pwrite(fd, buffer, length, offset, done);
    }
    int Fsync(int fd) override { return base_.Fsync(fd); }
    int Ftruncate(int fd, int64_t length) override { return base_.Ftruncate(fd, length); }
    int Size(int fd, int64_t* length) override { return base_.Size(fd, length); }
    int Lock(int fd, int64_t offset, int64_t length) override { return base_.Lock(fd, offset, length); }
    int Unlock(int fd, int64_t offset, int64_t length) override { return base_.Unlock(fd, offset, length); }
    int Close(int fd) override { return base_.Close(fd); }
    int Unlink(const char* path) override { return base_.Unlink(path); }

protected:
    FileSystem& base() { return base_; }

private:
    FileSystem& base_;
};

// The POSIX implementation, always available.
FileSystem& DefaultFileSystem();
// The instance engine calls use now.
FileSystem& CurrentFileSystem();
// Installs fs (nullptr: the default); returns the previous current instance.
FileSystem* SetCurrentFileSystem(FileSystem* fs);

// Installs a FileSystem for one scope and restores the previous one.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs) : previous_(SetCurrentFileSystem(&fs)) {}
    ~ScopedFileSystem() { SetCurrentFileSystem(previous_); }
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous_;
};

}  // namespace zvl

#endif
