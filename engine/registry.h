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
 *
 * Joining a later open to the shared OS file
 *   The OS file is opened with the first open's mode. A later open of the
 *   same path asks for its own access and sharing; the file then needs the
 *   union of both: read if either reads, write if either writes, refuse
 *   readers (writers) if either refuses them (a create on a file that is
 *   already open asks for read and write with its sharing bits). When that
 *   union is more than the OS file has, the registry opens the file again
 *   with the union while the old OS file stays open, and only then closes
 *   the old one:
 *     - the process never stops claiming the file, so no other station can
 *       slip in between;
 *     - the old OS file counts as another open to the new one's sharing
 *       check, so the union is granted exactly when the later open would
 *       be granted beside the earlier one as a separate open (a read/write
 *       open next to an earlier deny-write one, or a deny-write open next
 *       to an earlier writer, fails with 32), and other stations' opens are
 *       checked against the whole union;
 *     - it happens only while the file holds nothing tied to its OS file:
 *       no uncommitted change, no pending log, no transaction and no held
 *       id (record hold or table lock); the access bracket, when open, is
 *       closed first. Otherwise the later open fails with 32 and the
 *       earlier ones go on untouched.
 *   A failed join leaves the shared file exactly as it was; the later open
 *   gets the code (32, or the OS open's error) and releases the DataFile.
 */
#ifndef ZVL_REGISTRY_H
#define ZVL_REGISTRY_H

#include <cstdint>

namespace zvl {

struct DataFile;

int AcquireDataFile(const char* path, const char* password, uint32_t mode, DataFile** file);
void ReleaseDataFile(DataFile* file);
// The number of acquisitions of file not yet released (0 when it is not
// registered).
uint32_t DataFileUseCount(const DataFile* file);
// Number of registered paths (tests and diagnostics).
uint32_t RegisteredFileCount();

}  // namespace zvl

#endif
