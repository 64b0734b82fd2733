/*
 * registry.h — the process-wide registry of open data files.
 *
 * Contract
 *   Job:      every open of the same path (compared byte for byte) within the
 *             process shares one DataFile, with one cache, one lock state and
 *             one set of uncommitted changes; AcquireDataFile hands it out
 *             with a use count, ReleaseDataFile gives it back and closes it
 *             with the last use.
 *   Owns:     the registered DataFiles and their path copies.
 *   Threads:  none; the driver front calls the engine one operation at a
 *             time.
 *   Codes:    AcquireDataFile returns the open's code (data_file_open.h) to
 *             the caller that created the entry; a later caller of a path
 *             whose open failed gets the same code again, so that no caller
 *             mistakes a file that was never opened for a good one. The
 *             DataFile is handed out in every case and must be released.
 */
#ifndef ZVL_REGISTRY_H
#define ZVL_REGISTRY_H

#include <cstdint>

namespace zvl {

struct DataFile;

int AcquireDataFile(const char* path, const char* password, uint32_t mode, DataFile** file);
void ReleaseDataFile(DataFile* file);
// Number of registered paths (tests and diagnostics).
uint32_t RegisteredFileCount();

}  // namespace zvl

#endif
