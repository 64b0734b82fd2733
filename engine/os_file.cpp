// OsFile: open, block reads and writes with the cipher, flush, truncate,
// delete and close, all through the current FileSystem.
//
// Each call starts by clearing the calling thread's last OS error; a failing
// OS call leaves its Windows-compatible number there for TakeLastOsError.
#include "os_file.h"

#include "file_system.h"
#include "os_errors.h"
#include "os_file_last_error.h"

#include <ctime>
#include <new>
#include <string.h>

namespace zvl {

namespace {

thread_local int lastOsError = 0;

void CipherAll(const CipherKey* key, void* buffer, uint32_t length, bool encipher) {
    auto* p = static_cast<unsigned char*>(buffer);
    for (uint32_t at = 0; at < length; at += kBlockSize) {
        if (encipher)
            EncipherBlock(key, p + at);
        else
            DecipherBlock(key, p + at);
    }
}

void FreeKey(OsFile* f) {
    if (f->cipherKey == nullptr) return;
    explicit_bzero(f->cipherKey, sizeof *f->cipherKey);
    delete f->cipherKey;
    f->cipherKey = nullptr;
}

void CloseHandleOnly(OsFile* f) {
    if (f->head != nullptr) DefaultFileSystem().UnmapHead(f->head);
    f->head = nullptr;
    f->headState = 0;
    if (f->handle == -1) return;
    CurrentFileSystem().Close(f->handle);  // a failed close is never reported
    f->handle = -1;
}

}  // namespace

void SetLastOsError(int error) { lastOsError = error; }

int TakeLastOsError() {
    int e = lastOsError;
    lastOsError = 0;
    return e;
}

void InitOsFile(OsFile* f) {
    f->writeError = 0;
    f->handle = -1;
    f->cipherKey = nullptr;
    f->head = nullptr;
    f->headState = 0;
    f->readerSlot = static_cast<uint32_t>(static_cast<unsigned long>(clock()) % kReaderSlotCount);
}

int OpenOsFile(OsFile* f, const char* path, uint32_t mode, const char* password) {
    lastOsError = 0;
    CloseOsFile(f);
    // The create path always reads and writes: a new file needs its header.
    const uint32_t openMode = (mode & kModeCreate) != 0 ? (kModeCreate | kModeReadWrite) : mode;
    int fd = -1;
    int result = CurrentFileSystem().Open(path, openMode, &fd);
    if (result != 0) {
        lastOsError = 0;
        return result;
    }
    f->handle = fd;
    if (password != nullptr && password[0] != '\0') {
        f->cipherKey = new (std::nothrow) CipherKey;
        if (f->cipherKey == nullptr) {
            CloseHandleOnly(f);
            return kOsNotEnoughMemory;
        }
        MakeCipherKey(password, f->cipherKey);
    }
    return 0;
}

const uint8_t* HeadView(OsFile* f) {
    if (f->handle == -1 || f->headState == 2 || &CurrentFileSystem() != &DefaultFileSystem()) return nullptr;
    if (f->headState == 0) {
        const void* view = nullptr;
        const int e = DefaultFileSystem().MapHead(f->handle, &view);
        if (e == ENODATA) return nullptr;  // no header yet: asked again next time
        if (e != 0) {
            f->headState = 2;
            return nullptr;
        }
        f->head = static_cast<const uint8_t*>(view);
        f->headState = 1;
    }
    return f->head;
}

int TryReadAt(OsFile* f, int64_t offset, void* buffer, uint32_t length) {
    if (length % kBlockSize != 0) InternalError(2249);
    if (f->handle == -1) return kShortRead;
    size_t done = 0;
    const int err = CurrentFileSystem().Pread(f->handle, buffer, length, offset, &done);
    if (err != 0) return OsErrorFromErrno(err);
    if (done < length) return kShortRead;
    if (f->cipherKey != nullptr) CipherAll(f->cipherKey, buffer, length, false);
    return 0;
}

// A data file's read that fails ends the program: the tree above it cannot
// go on without the page.
int ReadAt(OsFile* f, int64_t offset, void* buffer, uint32_t length) {
    lastOsError = 0;
    const int read = TryReadAt(f, offset, buffer, length);
    if (read == 0) return 1;
    if (read == kShortRead) {
        // No file open, or an empty or short one: the caller treats it as new.
        if (f->handle == -1 || offset == 0) return 0;
        InternalError(2266);
    }
    lastOsError = read;
    InternalError(2254);
}

void WriteAt(OsFile* f, int64_t offset, void* buffer, uint32_t length) {
    if (length % kBlockSize != 0) InternalError(2273);
    lastOsError = 0;
    if (f->handle == -1 || f->writeError != 0) return;
    if (f->cipherKey != nullptr) CipherAll(f->cipherKey, buffer, length, true);
    size_t done = 0;
    int err = CurrentFileSystem().Pwrite(f->handle, buffer, length, offset, &done);
    if (err != 0) {
        lastOsError = OsErrorFromErrno(err);
        f->writeError = static_cast<uint32_t>(TakeLastOsError());
    } else if (done < length) {
        f->writeError = kOsAccessDenied;
    }
    if (f->cipherKey != nullptr) CipherAll(f->cipherKey, buffer, length, false);
}

bool StoredAs(const OsFile* f, const uint8_t* plain, const uint8_t* stored, uint32_t length) {
    if (length % kBlockSize != 0) return false;  // whole cipher blocks only; false only costs a read
    if (f->cipherKey == nullptr) return memcmp(plain, stored, length) == 0;
    uint8_t block[kBlockSize];
    for (uint32_t at = 0; at < length; at += kBlockSize) {
        memcpy(block, plain + at, kBlockSize);
        EncipherBlock(f->cipherKey, block);
        if (memcmp(block, stored + at, kBlockSize) != 0) return false;
    }
    return true;
}

int FlushOsFile(OsFile* f) {
    lastOsError = 0;
    if (f->handle == -1) return 0;
    int err = CurrentFileSystem().Fsync(f->handle);
    if (err == 0) return 0;
    // Data that did not reach the disk must not count as committed.
    int error = OsErrorFromErrno(err);
    if (f->writeError == 0) f->writeError = static_cast<uint32_t>(error);
    return error;
}

void TruncateOsFile(OsFile* f, int64_t end) {
    lastOsError = 0;
    if (f->handle == -1) return;
    CurrentFileSystem().Ftruncate(f->handle, end);  // only shortens the file: a failure loses nothing
}

int64_t OsFileLength(OsFile* f) {
    if (f->handle == -1) return -1;
    int64_t length = -1;
    if (CurrentFileSystem().Size(f->handle, &length) != 0) return -1;
    return length;
}

int DeleteOsFile(OsFile* f, const char* path) {
    lastOsError = 0;
    CloseHandleOnly(f);
    int err = CurrentFileSystem().Unlink(path);
    return OsErrorFromErrno(err);
}

void CloseOsFile(OsFile* f) {
    lastOsError = 0;
    CloseHandleOnly(f);
    FreeKey(f);
}

}  // namespace zvl
