// The manifest of a backup archive: what was backed up, when, by which
// program, and how many records each table held.
//
//   {"backup": "Sarnovax data folder", "format": 1, "program": "...",
//    "created": "2026-12-19T16:45:00Z", "folder": "/home/anna/sermons",
//    "files": [{"name": "sermon.dat", "bytes": 81920,
//               "tables": [{"name": "UNNAMED", "records": 120}]}, ...]}
#ifndef ZVL_TOOL_BACKUP_MANIFEST_H
#define ZVL_TOOL_BACKUP_MANIFEST_H

#include <cstdint>
#include <string>
#include <vector>

namespace zvl::tool {

// The program and version written into manifests.
extern const char* const kBackupProgram;

struct ManifestTable {
    std::string name;
    uint64_t records = 0;
};
struct ManifestFile {
    std::string name;
    uint64_t bytes = 0;
    std::vector<ManifestTable> tables;
};
struct BackupManifest {
    std::string program;
    std::string created;  // ISO 8601, UTC
    std::string folder;
    std::vector<ManifestFile> files;
};

std::string WriteManifest(const BackupManifest& m);
// Refuses a manifest that is not ours, or whose file names are not plain.
bool ReadManifest(const std::string& text, BackupManifest& m, std::string& error);

}  // namespace zvl::tool

#endif
