/*
 * tsrun: the runtime's file-open routine and its OS error numbers.
 *
 * Contract
 *   Job:      OSOPENFILE opens a file the way the 4GL's OPEN does: access
 *             bits 0-1 (0 read, 1 write, 2 read and write) and sharing bits
 *             4-6 (0x00 compatibility, 0x10 deny all, 0x20 deny write, 0x30
 *             deny read, 0x40 deny none). Sharing is enforced across
 *             processes and between opens of one process with open-file-
 *             description locks on a reserved byte range far above every
 *             lock a data file uses, so a conflicting open fails with 32
 *             (sharing violation). Bit 0x100 asks for the exclusive create:
 *             open the file, creating it when missing, denying every other
 *             open until this one is closed (the sharing bits are ignored).
 *             Closing the descriptor (close) ends its sharing claims.
 *   Codes:    0 or a Windows-compatible OS error number, mapped from errno
 *             by Tes_OsErrorFromErrno (table in os_open_errors.cpp):
 *             2 file not found, 3 path not found, 4 too many open files,
 *             5 access denied, 6 invalid handle, 8 not enough memory,
 *             31 general failure (any other errno), 32 sharing violation,
 *             33 lock violation, 80 file exists, 87 invalid parameter,
 *             112 disk full.
 *   Threads:  every routine may be called from any thread.
 *
 * Compatibility mode (0x00) behaves as deny none between opens of this
 * runtime. Two conflicting opens racing each other may both be refused;
 * they are never both granted.
 */
#ifndef TSRUN_OS_OPEN_H
#define TSRUN_OS_OPEN_H
#include "tsrun_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Windows-compatible OS error numbers. */
#define TES_OS_FILE_NOT_FOUND 2
#define TES_OS_PATH_NOT_FOUND 3
#define TES_OS_TOO_MANY_OPEN_FILES 4
#define TES_OS_ACCESS_DENIED 5
#define TES_OS_INVALID_HANDLE 6
#define TES_OS_NOT_ENOUGH_MEMORY 8
#define TES_OS_GENERAL_FAILURE 31
#define TES_OS_SHARING_VIOLATION 32
#define TES_OS_LOCK_VIOLATION 33
#define TES_OS_FILE_EXISTS 80
#define TES_OS_INVALID_PARAMETER 87
#define TES_OS_DISK_FULL 112

/* Open mode word bits. */
#define TES_OPEN_READ 0x0
#define TES_OPEN_WRITE 0x1
#define TES_OPEN_READ_WRITE 0x2
#define TES_SHARE_COMPAT 0x00
#define TES_SHARE_DENY_ALL 0x10
#define TES_SHARE_DENY_WRITE 0x20
#define TES_SHARE_DENY_READ 0x30
#define TES_SHARE_DENY_NONE 0x40
#define TES_OPEN_CREATE_EXCLUSIVE 0x100

/* First byte of the range that carries sharing claims. Everything a data
 * file locks lies below it. */
#define TES_SHARE_LOCK_BASE 0x400000000LL

/* Opens path with the open mode word; on success stores a descriptor
 * (opened close-on-exec) in *handle and returns 0. On failure *handle is
 * left unchanged. A directory cannot be opened (5). */
TSRUN_API int32_t OSOPENFILE(const char* path, int* handle, uint32_t mode);

/* The Windows-compatible number of an errno value (0 for 0). */
TSRUN_API int32_t Tes_OsErrorFromErrno(int err);

#ifdef __cplusplus
}
#endif
#endif
