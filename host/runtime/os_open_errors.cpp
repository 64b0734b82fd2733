// The one table that turns errno values into the Windows-compatible OS error
// numbers the driver and the catalogue speak of. Every OS failure the
// runtime or the engine reports goes through it, so a number means the same
// thing wherever it appears.
#include "tsrun_os_open.h"

#include <cerrno>

namespace {

struct ErrnoMapping {
    int err;
    int32_t osError;
};

// errno            -> number  meaning on the Windows side
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, TES_OS_FILE_NOT_FOUND},         // no such file
    {ENOTDIR, TES_OS_PATH_NOT_FOUND},        // a path component is not a directory
    {ENAMETOOLONG, TES_OS_PATH_NOT_FOUND},   // the name cannot exist
    {ELOOP, TES_OS_PATH_NOT_FOUND},          // symbolic link loop in the path
    {EMFILE, TES_OS_TOO_MANY_OPEN_FILES},    // process descriptor limit
    {ENFILE, TES_OS_TOO_MANY_OPEN_FILES},    // system descriptor limit
    {EACCES, TES_OS_ACCESS_DENIED},          // permissions
    {EPERM, TES_OS_ACCESS_DENIED},           // operation not permitted
    {EROFS, TES_OS_ACCESS_DENIED},           // read-only file system
    {EISDIR, TES_OS_ACCESS_DENIED},          // a directory is not a file
    {ETXTBSY, TES_OS_SHARING_VIOLATION},     // file busy
    {EBUSY, TES_OS_SHARING_VIOLATION},       // resource busy
    {EBADF, TES_OS_INVALID_HANDLE},          // not an open descriptor
    {ENOMEM, TES_OS_NOT_ENOUGH_MEMORY},      // out of memory
    {EAGAIN, TES_OS_LOCK_VIOLATION},         // byte range held by another open
    {EDEADLK, TES_OS_LOCK_VIOLATION},        // lock would deadlock
    {ENOLCK, TES_OS_LOCK_VIOLATION},         // no lock table space
    {EEXIST, TES_OS_FILE_EXISTS},            // exclusive create of an existing name
    {EINVAL, TES_OS_INVALID_PARAMETER},      // bad argument
    {ENOSPC, TES_OS_DISK_FULL},              // no space left
    {EDQUOT, TES_OS_DISK_FULL},              // quota exhausted
    {EFBIG, TES_OS_DISK_FULL},               // file size limit reached
};

}  // namespace

extern "C" int32_t Tes_OsErrorFromErrno(int err) {
    if (err == 0) return 0;
    for (const ErrnoMapping& m : kErrnoTable)
        if (m.err == err) return m.osError;
    return TES_OS_GENERAL_FAILURE;  // EIO and everything not listed
}
