// One consistent state of every data file of a folder, for backups, and
// the check that no station has a folder's data files open, for restores.
//
// Contract
//   Job:     DataFilesIn lists a folder's data files: plain files (no links)
//            that carry the format's header, or are empty, or are named
//            *.dat / *.zvl; sorted by name. FolderSnapshot opens each as a
//            sharing writer and opens its access bracket: the writer's lock
//            is taken (waiting while another station commits), an
//            interrupted commit's log is completed first, and from then on
//            no station changes any of the files until the snapshot ends.
//            The files on disk then are one committed state, with no pending
//            log, and may be copied byte for byte. FolderExclusive opens the
//            given files allowing no other opener: it fails while any
//            station has one of them open.
//   Order:   files are locked in name order; a station that holds one of
//            them in a transaction is waited for.
//   Codes:   Take/Open return kExitOk, or the tool's exit status with error.
#ifndef ZVL_TOOL_FOLDER_SNAPSHOT_H
#define ZVL_TOOL_FOLDER_SNAPSHOT_H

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

    int Take(const std::string& folder, const std::vector<std::string>& names, const std::string& password,
             std::string& error);
    // What each file held (sizes and table record counts) while locked.
    const std::vector<ManifestFile>& files() const { return files_; }
    void End();

private:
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
