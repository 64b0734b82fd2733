/*
 * os_errors.h — the OS error numbers the engine returns.
 *
 * The engine speaks the Windows-compatible numbers of the runtime
 * (tsrun_os_open.h); errno values are turned into them by the runtime's one
 * mapping table, so the runtime's open routine and the engine agree.
 *
 * Contract
 *   Job:      name the OS error numbers and map errno to them
 *   Owns:     nothing: constants
 *   Threads:  any thread
 *   Codes:    the numbers themselves (tsrun_os_open.h lists them)
 */
#ifndef ZVL_OS_ERRORS_H
#define ZVL_OS_ERRORS_H

#include "tsrun_os_open.h"

namespace zvl {

constexpr int kOsFileNotFound = TES_OS_FILE_NOT_FOUND;
constexpr int kOsPathNotFound = TES_OS_PATH_NOT_FOUND;
constexpr int kOsTooManyOpenFiles = TES_OS_TOO_MANY_OPEN_FILES;
constexpr int kOsAccessDenied = TES_OS_ACCESS_DENIED;
constexpr int kOsInvalidHandle = TES_OS_INVALID_HANDLE;
constexpr int kOsNotEnoughMemory = TES_OS_NOT_ENOUGH_MEMORY;
constexpr int kOsGeneralFailure = TES_OS_GENERAL_FAILURE;
constexpr int kOsSharingViolation = TES_OS_SHARING_VIOLATION;
constexpr int kOsLockViolation = TES_OS_LOCK_VIOLATION;
constexpr int kOsFileExists = TES_OS_FILE_EXISTS;
constexpr int kOsInvalidParameter = TES_OS_INVALID_PARAMETER;
constexpr int kOsDiskFull = TES_OS_DISK_FULL;

inline int OsErrorFromErrno(int err) { return Tes_OsErrorFromErrno(err); }

}  // namespace zvl

#endif
