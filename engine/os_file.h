/*
 * os_file.h — the engine's lowest layer: one OsFile per data file.
 *
 * Contract
 *   Job:      positioned reads and writes of whole 64-byte blocks, optional
 *             encipherment of every block with a key derived from the owner
 *             password, flush, truncate, delete, close, and the byte-range
 *             locks at and above offset 0x80000000 through which stations
 *             coordinate. Every OS call of the engine goes through the
 *             FileSystem seam (file_system.h), so tests can fail or crash any
 *             write.
 *   Owns:     the OS handle and the cipher key of one data file.
 *   Threads:  none of its own; one call at a time per process.
 *   Codes:    OpenOsFile, DeleteOsFile and LockRegion return 0 or a
 *             Windows-compatible OS error number (os_errors.h); write
 *             failures are recorded in writeError. Broken invariants go to
 *             InternalError, which does not return.
 */
#ifndef ZVL_OS_FILE_H
#define ZVL_OS_FILE_H

#include <cstdint>

namespace zvl {

struct CipherKey {
    uint32_t k[16];
};

struct OsFile {
    uint32_t writeError = 0;   // sticky error of the last failed write; 0 = none
    uint32_t readerSlot = 0;   // reader byte offset from the lock base, kept in 0..1022
    int handle = -1;           // -1 while no file is open
    CipherKey* cipherKey = nullptr;
};

// Open mode word bits (the 4GL's access and sharing bits, plus create).
constexpr uint32_t kModeReadOnly = 0x0;
constexpr uint32_t kModeWriteOnly = 0x1;
constexpr uint32_t kModeReadWrite = 0x2;
constexpr uint32_t kShareCompat = 0x00;
constexpr uint32_t kShareDenyAll = 0x10;
constexpr uint32_t kShareDenyWrite = 0x20;
constexpr uint32_t kShareDenyRead = 0x30;
constexpr uint32_t kShareDenyNone = 0x40;
constexpr uint32_t kModeCreate = 0x100;

void InitOsFile(OsFile* f);  // handle -1, no key, clock-derived reader slot
int OpenOsFile(OsFile* f, const char* path, uint32_t mode, const char* password);
int ReadAt(OsFile* f, int64_t offset, void* buffer, uint32_t length);  // 1 all read, 0 nothing
void WriteAt(OsFile* f, int64_t offset, void* buffer, uint32_t length);
void FlushOsFile(OsFile* f);
void TruncateOsFile(OsFile* f, int64_t end);
int DeleteOsFile(OsFile* f, const char* path);
void CloseOsFile(OsFile* f);
int TakeLastOsError();
int LockRegion(OsFile* f, uint32_t n, bool reader, bool wait);
void UnlockRegion(OsFile* f, uint32_t n, bool reader);

void MakeCipherKey(const char* password, CipherKey* key);
void EncipherBlock(const CipherKey* key, void* block64);
void DecipherBlock(const CipherKey* key, void* block64);

// Reports "Internal error : zvlbt line N" through Tes_rterr; never returns.
[[noreturn]] void InternalError(int line);

}  // namespace zvl

#endif
