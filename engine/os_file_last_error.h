// The calling thread's last OS error, shared by the OS file layer's files.
// TakeLastOsError (os_file.h) reads and clears it.
//
// Contract
//   Job:     remember the calling thread's last OS error for TakeLastOsError
//   Owns:    one value per thread
//   Threads: per thread (thread_local)
//   Codes:   the runtime's OS error numbers (os_errors.h)
#ifndef ZVL_OS_FILE_LAST_ERROR_H
#define ZVL_OS_FILE_LAST_ERROR_H

namespace zvl {

void SetLastOsError(int error);

}  // namespace zvl

#endif
