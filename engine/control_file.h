/*
 * control_file.h — the transaction control file and the markers that point
 * to it.
 *
 * Contract
 *   Job:      the control file is an ordinary data file whose tree holds,
 *             besides the empty entry, one entry per multi-file transaction
 *             between its registration and its commit point (key: the 4-byte
 *             transaction id, little-endian; no payload). Each data file of a
 *             transaction carries a marker entry naming the transaction and
 *             the control file. This layer makes and reads markers, opens the
 *             control file for a commit (exclusively, creating it when
 *             missing), registers and removes ids, and answers the recovery
 *             question "is the transaction of this file's pending log still
 *             registered?" (TransactionRegistered, installed as the access
 *             brackets' pending check).
 *   Owns:     the control file's DataFile while a commit holds it.
 *   Threads:  none; one engine call at a time per process.
 *   Codes:    OpenControlFileForCommit returns 0 or the open error (32 while
 *             another station holds the file for its own commit); register
 *             and remove return the control file's commit error. Internal
 *             error kControlFileUnreadable: recovery could not read the
 *             control file for a reason other than its absence or another
 *             station's commit (see below).
 *
 * Marker entry (key 0xFF, key length 1), payload:
 *   offset  width  meaning
 *   0       4      transaction id, as in the control file's key
 *   4       n      control file path
 *   4+n     1      0 (end of the path)
 * Ids made by NextId never begin with 0xFE or 0xFF, so the marker's key
 * cannot meet a table's data. A file keeps its last marker after the
 * transaction ended; a marker that is malformed names no transaction.
 *
 * Recovery's rule for the control file named in a marker:
 *   - it opens and reads: the transaction is pending exactly when its id is
 *     registered (a control file that was created but never committed holds
 *     no registration);
 *   - it does not exist (file or path not found): nothing is registered,
 *     the log is completed. The commit registers before it writes any data
 *     file, so a missing control file means the commit point's record is
 *     gone with it, and the newer state is the one that was confirmed last;
 *   - another station holds it (sharing violation): recovery retries every
 *     10 ms for as long as it is held. The holder is a live station inside
 *     its commit (the OS drops the hold with its process), and neither
 *     answer may be guessed: completing a transaction that never reached its
 *     commit point, or discarding one that did, leaves the files of one
 *     transaction in different states, and a log "left for later" is
 *     overwritten by this station's next commit. This is the same wait a
 *     writer makes for a data file's writer range;
 *   - any other error (access denied, not a data file, ...): retried for the
 *     wait limit (5 seconds by default), then InternalError
 *     (kControlFileUnreadable), for the same reason.
 * When this process itself holds the control file for a commit, recovery
 * reads the held file instead of opening it again.
 */
#ifndef ZVL_CONTROL_FILE_H
#define ZVL_CONTROL_FILE_H

#include <cstdint>
#include <memory>
#include <string>

#include "entry.h"

namespace zvl {

struct DataFile;

namespace check {
constexpr int kControlFileUnreadable = 1185;
}

using TransactionId = uint32_t;

constexpr uint8_t kMarkerKey = 0xFF;
constexpr size_t kMaxControlPathLength = 4096;

// The control file's path when neither the environment (ZVL_TCF) nor the
// driver names one: local persistent storage, which a reboot keeps.
constexpr const char* kDefaultControlFilePath = "/var/tmp/zarvelin.tcf";
// ZVL_TCF when set and not empty, otherwise kDefaultControlFilePath.
std::string DefaultControlFilePath();

EntryPtr MakeMarker(TransactionId id, const std::string& controlPath);
// False when the entry is not a well-formed marker.
bool ReadMarker(const Entry* marker, TransactionId* id, std::string* controlPath);
EntryPtr MakeIdKey(TransactionId id);

// The control file as a commit holds it.
class HeldControlFile {
public:
    HeldControlFile();
    ~HeldControlFile();  // closes it if open
    HeldControlFile(const HeldControlFile&) = delete;
    HeldControlFile& operator=(const HeldControlFile&) = delete;

    // Opens path exclusively (created when missing); 0 or the open error.
    int Open(const std::string& path);
    // Makes a fresh id, registers it and commits: from then on the
    // transaction is registered. 0 or the commit's error.
    int Register(TransactionId* id);
    // Removes the id and commits: the commit point of the transaction.
    int Remove(TransactionId id);
    void Close();
    DataFile* file() { return file_.get(); }

private:
    std::unique_ptr<DataFile> file_;
    bool open_ = false;
};

// The current time in seconds, raised by one until no entry of the control
// file has that key.
TransactionId NewTransactionId(DataFile* control);

// The access brackets' pending check: f's marker (through the log map)
// names a transaction still registered in its control file.
bool TransactionRegistered(DataFile* f);

// Wait limit for control-file errors other than absence and sharing, in
// milliseconds; returns the previous one.
uint32_t SetControlFileWaitLimit(uint32_t milliseconds);
// Failed attempts to open a control file during recovery so far (tests and
// diagnostics).
uint64_t ControlFileWaits();

}  // namespace zvl

#endif
