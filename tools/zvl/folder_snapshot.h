// One consistent state of every data file of a folder, for backups, and
// the check that no station has a folder's data files open, for restores.
//
// Contract
//   Job:     DataFilesIn lists a folder's data files: plain files (no links)
//            that carry the format's header, or are empty, or are named
//            *.dat / *.zvl; sorted by name. FolderSnapshot opens each as a
//            sharing writer (an interrupted commit's log is completed then),
//            takes every file's writer's lock and opens its access bracket:
//            from then on no station changes any of the files until the
//            snapshot ends. The files on disk then are one committed state,
//            with no pending log, and may be copied byte for byte.
//            FolderExclusive opens the given files allowing no other opener:
//            it fails while any station has one of them open.
//   Order:   a station's transaction may lock the files in any order (it
//            changes vot.dat, then comments.dat), so the snapshot never
//            waits without limit for one lock while it holds another. The
//            open of each file waits for that file's writer's lock alone and
//            lets it go. Then the locks are taken in name order; a busy one
//            is waited for at most a quarter of a second while the others
//            are held (a commit ends within it); still busy, every lock is
//            let go, and after a pause of random length that file is waited
//            for alone and taken first. A file busy for longer than the
//            wait given (counted from the start of Take) ends the snapshot
//            with nothing taken.
//   Codes:   Take/Open return kExitOk, or the tool's exit status with error.
#ifndef ZVL_TOOL_FOLDER_SNAPSHOT_H
#define ZVL_TOOL_FOLDER_SNAPSHOT_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "backup_manifest.h"

namespace zvl {
struct DataFile;
}

namespace zvl::tool {

// File names (not paths) of the folder's data files.
std::vector<std::string> DataFilesIn(const std::string& folder, std::string& error);

class FolderSnapshot {
public:
    FolderSnapshot();
    ~FolderSnapshot();  // ends every bracket and closes the files
    FolderSnapshot(const FolderSnapshot&) = delete;
    FolderSnapshot& operator=(const FolderSnapshot&) = delete;

    static constexpr int kDefaultWaitSeconds = 60;
    int Take(const std::string& folder, const std::vector<std::string>& names, const std::string& password,
             std::string& error, int waitSeconds = kDefaultWaitSeconds);
    // What each file held (sizes and table record counts) while locked.
    const std::vector<ManifestFile>& files() const { return files_; }
    void End();

private:
    // Every opened file's writer's lock, as described under Order above.
    int LockAll(std::chrono::steady_clock::time_point deadline, int waitSeconds, std::string& error);

    std::vector<std::unique_ptr<DataFile>> open_;
    std::vector<ManifestFile> files_;
};

class FolderExclusive {
public:
    FolderExclusive();
    ~FolderExclusive();
    FolderExclusive(const FolderExclusive&) = delete;
    FolderExclusive& operator=(const FolderExclusive&) = delete;

    // Names that do not exist in folder are skipped.
    int Open(const std::string& folder, const std::vector<std::string>& names, const std::string& password,
             std::string& error);
    void Close();

private:
    std::vector<std::unique_ptr<DataFile>> open_;
};

}  // namespace zvl::tool

#endif
