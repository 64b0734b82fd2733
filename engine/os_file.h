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
 *   Threads:  none of its own; one call at a time per process. The last OS
 *             error (TakeLastOsError) is per thread.
 *   Codes:    OpenOsFile, DeleteOsFile, FlushOsFile and LockRegion return 0
 *             or a Windows-compatible OS error number (os_errors.h); write
 *             and flush failures are recorded in writeError. Broken
 *             invariants go to InternalError, which does not return:
 *               2249 read length not a multiple of 64
 *               2254 the OS failed a read
 *               2266 short read away from offset 0 (data missing)
 *               2273 write length not a multiple of 64
 *               2315 id lock asked with the reader flag
 *               2339 id unlock asked with the reader flag
 *               2348 the OS failed an unlock
 *
 * Lock layout (absolute file offsets, computed in 64 bits so no lock ever
 * falls below the lock base, whatever the id):
 *   writer range  kLockBase               1023 bytes (covers reader slots 0-1022)
 *   reader byte   kLockBase + readerSlot  1 byte, readerSlot kept in 0..1022
 *   id byte       kLockBase + 1024 + n    1 byte, LockRegion(n) for n > 0
 * A reader slot that has to move past 1022 wraps to 0, so a reader's byte
 * always lies inside the writer range and a writer always excludes it.
 */
#ifndef ZVL_OS_FILE_H
#define ZVL_OS_FILE_H

#include <cstdint>

namespace zvl {

struct CipherKey {
    uint32_t k[16];  // the 64 key bytes read as little-endian words
};

struct OsFile {
    uint32_t writeError = 0;   // sticky error of the last failed write or flush; 0 = none
    uint32_t readerSlot = 0;   // reader byte offset from the lock base, kept in 0..1022
    int handle = -1;           // -1 while no file is open
    CipherKey* cipherKey = nullptr;
    // The shared mapping of the file's first page (HeadView), once made.
    const uint8_t* head = nullptr;
    uint8_t headState = 0;     // 0 not yet asked, 1 mapped, 2 not to be had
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

constexpr uint32_t kBlockSize = 64;
constexpr int64_t kLockBase = 0x80000000LL;
constexpr int64_t kWriterRangeLength = 1023;
constexpr uint32_t kReaderSlotCount = 1023;
constexpr int64_t kIdLockBase = kLockBase + 1024;

// Key schedule permutation P(i) = (kCipherMultiplier * i) mod 64. Any odd
// value is a permutation; every station that shares enciphered files must
// use this same value, so it never changes.
constexpr uint32_t kCipherMultiplier = 37;

// Handle -1, no key, reader slot from the process clock.
void InitOsFile(OsFile* f);
// Opens path. With kModeCreate the file is opened read and write, created
// when missing, and no other open is allowed until this one is closed;
// otherwise the runtime's open routine applies the access and sharing bits.
// A non-empty password sets a cipher key. An open handle is closed first.
int OpenOsFile(OsFile* f, const char* path, uint32_t mode, const char* password);
int ReadAt(OsFile* f, int64_t offset, void* buffer, uint32_t length);  // 1 all read, 0 nothing
// ReadAt for a file whose read failures its caller reports as an error of
// the operation (a build's temporary runs) instead of ending the program, as
// a failed read of a data file does: 0 when all of it was read, the OS error
// (the runtime's numbering) of a failed read, or kShortRead when the file
// ended first. The buffer's bytes are unspecified unless 0 is returned.
constexpr int kShortRead = -1;
int TryReadAt(OsFile* f, int64_t offset, void* buffer, uint32_t length);
// The 512 bytes at offset 0 as they are on disk (enciphered when the file
// is), seen through a shared mapping of the file's first page; null when the
// file system cannot give a mapping that shows other processes' writes at
// once, while the file is shorter than its header, or while a FileSystem
// other than the POSIX one is current (a test's seam sees every read).
// Readers hold the bracket's lock, under which nobody writes the header.
const uint8_t* HeadView(OsFile* f);
// The buffer holds the same bytes afterwards (it is enciphered in place
// for the write and deciphered again).
void WriteAt(OsFile* f, int64_t offset, void* buffer, uint32_t length);
// Whether stored (bytes as the disk holds them) is plain as this file
// stores it: enciphered when the file has a password (length: whole 64-byte
// blocks).
bool StoredAs(const OsFile* f, const uint8_t* plain, const uint8_t* stored, uint32_t length);
// A failed flush is recorded in writeError like a failed write and returned.
int FlushOsFile(OsFile* f);
void TruncateOsFile(OsFile* f, int64_t end);
// The file's current length, or -1 when no file is open or the length
// cannot be had.
int64_t OsFileLength(OsFile* f);
int DeleteOsFile(OsFile* f, const char* path);
void CloseOsFile(OsFile* f);
int TakeLastOsError();
// n = 0: the writer range, or the reader byte with reader set; n > 0: the
// id byte kIdLockBase + n. With wait set, repeats while another open holds
// the range, pausing briefly between attempts.
int LockRegion(OsFile* f, uint32_t n, bool reader, bool wait);
void UnlockRegion(OsFile* f, uint32_t n, bool reader);
// Whether LockRegion(n) (an id byte, n > 0) would be granted now, without
// taking it: 0 or LockRegion's error.
int TestRegion(OsFile* f, uint32_t n);
// The same for every id byte at once: 0 when no other open holds any.
int TestAllIds(OsFile* f);

void MakeCipherKey(const char* password, CipherKey* key);
void EncipherBlock(const CipherKey* key, void* block64);  // key may be the block itself
void DecipherBlock(const CipherKey* key, void* block64);

// Reports a broken invariant through Tes_rterr; never returns. A check on a
// data file's bytes met while a page is in use names the file and the page
// ("sermon.dat: damaged at page 17 (check 1592): run zvl check sermon.dat",
// "input/output error reading sermon.dat (page 17)"); any other is
// "Internal error : zvlbt line N" (internal_error.cpp).
[[noreturn]] void InternalError(int line);

// The page a check refers to: FetchPage notes each page it hands out, and
// a PageReadSite covers the read and parse of one page (LoadPage).
struct DataFile;
void NotePageInUse(const DataFile* f, int32_t page);
void ForgetPageSite(const DataFile* f);  // f goes away
class PageReadSite {
public:
    PageReadSite(const DataFile* f, int32_t page);
    ~PageReadSite();
    PageReadSite(const PageReadSite&) = delete;
    PageReadSite& operator=(const PageReadSite&) = delete;
};

}  // namespace zvl

#endif
