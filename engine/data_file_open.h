/*
 * data_file_open.h — opening, closing, deleting and truncating one data
 * file, and the file's id counter.
 *
 * Contract
 *   Job:      OpenDataFile opens the OS file with the open mode's access and
 *             sharing, derives the lock rules from the mode and validates the
 *             header in a first access bracket; CloseDataFile commits, cuts
 *             the file back to its data end (when it was opened for writing)
 *             and closes it; NextId / SetLastId work the header's big-endian
 *             id counter; LockId / UnlockId hold the byte of one id between
 *             stations; ClaimIdForChange clears an id for one change (a
 *             test inside an open writing bracket, else LockId). ReopenDataFile swaps the OS file for one opened with
 *             another mode (registry.h says when); DeleteDataFile deletes the
 *             file only when no other open anywhere still has it.
 *   Owns:     nothing beyond the DataFile it is handed.
 *   Threads:  none; one call at a time per process.
 *   Codes:    OpenDataFile 0, the OS open error (Windows-compatible number),
 *             or kBadDataFile when the header is not of this format (or the
 *             owner password is wrong) or names offsets outside the file.
 *             ReopenDataFile 0, 32 when the file has state tied to its
 *             present OS file (changes, a transaction, held ids), or the OS
 *             open error. DeleteDataFile 0, 32 when another open (of any
 *             process) still has the file, or the OS error.
 *             Internal errors: 1132 truncating a file whose header failed,
 *             1153 NextId in read mode, 1154 NextId on a file whose header
 *             failed, 1163 the id counter reached its reserved top values.
 */
#ifndef ZVL_DATA_FILE_OPEN_H
#define ZVL_DATA_FILE_OPEN_H

#include <array>
#include <cstdint>

namespace zvl {

struct DataFile;

constexpr int kBadDataFile = 36;

namespace check {
constexpr int kTruncateBadFile = 1132;
constexpr int kIdInReadMode = 1153;
constexpr int kIdBadFile = 1154;
constexpr int kIdOverflow = 1163;
}  // namespace check

using IdBytes = std::array<uint8_t, 4>;  // most significant byte first

// Returns a closed DataFile to its fresh state (no file, empty cache).
void InitDataFile(DataFile* f);
int OpenDataFile(DataFile* f, const char* path, uint32_t mode, const char* password);
void CloseDataFile(DataFile* f);
// Opens the file again with mode (access and sharing bits; no create) and
// closes the old OS file only once the new one is open, so this process
// never stops claiming the file. Needs no uncommitted change, no open
// transaction and no id lock: those belong to the old OS file.
int ReopenDataFile(DataFile* f, uint32_t mode);
// True when the OS file was opened with write access.
bool DataFileWritable(const DataFile* f);
// Closes the file and deletes it, dropping every uncommitted change. The
// deletion itself happens under a deny-all open, so a file that another
// open still has (or gets in the meantime) is left as it is and 32 comes
// back; the DataFile is closed either way.
int DeleteDataFile(DataFile* f);
void TruncateDataFile(DataFile* f);

IdBytes NextId(DataFile* f);
void SetLastId(DataFile* f, const IdBytes& id);
// The byte of id n (n > 0) above the lock base; 0 or the OS lock error
// (33 when another open holds it and wait is clear). All FILEs of one
// program on this data file share its OS file, whose own locks never
// conflict, so an id this data file already holds is refused as another
// open's would be: two FILEs of one program exclude each other as two
// programs do. The holder is the only one to unlock it.
int LockId(DataFile* f, uint32_t n, bool wait);
void UnlockId(DataFile* f, uint32_t n);
// For a change of id n within one call: 0 when neither another FILE of this
// program nor another station holds n, else LockId's error. A shared file
// whose bracket is open for writing only tests the lock: that bracket keeps
// every other station out of theirs, and holds are taken only inside one,
// so none can begin before the change is done. Otherwise the id is locked
// as LockId does, *locked is set, and the caller gives it back (UnlockId).
// While no other open holds any id, one test serves the whole bracket.
int ClaimIdForChange(DataFile* f, uint32_t n, bool* locked);

}  // namespace zvl

#endif
