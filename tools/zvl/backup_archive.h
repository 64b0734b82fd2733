// The backup archive: a zip file (members stored, not compressed) written
// and read through libarchive, holding a folder's data files and a manifest.
//
// Contract
//   Job:     WriteBackupArchive copies the given files into a new archive
//            beside the target (ARCHIVE.part), flushed, then renamed over
//            ARCHIVE, so a failure never leaves half an archive under the
//            name. ExtractBackupArchive unpacks one into an empty folder.
//   Safety:  an archive comes from outside. Only plain file names are
//            unpacked — no folder part, no "." or "..", no leading dot, no
//            absolute path — and only regular files: a link, a device or a
//            folder member makes the archive refused. Each member is at most
//            the manifest's size for it; a member the manifest does not list,
//            or a listed one that is missing or of another size, is a
//            damaged archive.
//   Codes:   false with error in the user's words.
#ifndef ZVL_TOOL_BACKUP_ARCHIVE_H
#define ZVL_TOOL_BACKUP_ARCHIVE_H

#include <cstdint>
#include <string>
#include <vector>

namespace zvl::tool {

constexpr const char* kManifestName = "manifest.json";

struct ArchiveSource {
    std::string name;  // member name (a plain file name)
    std::string path;  // where its bytes are read from
};

// manifest is written as the first member, kManifestName.
bool WriteBackupArchive(const std::string& archive, const std::string& manifest,
                        const std::vector<ArchiveSource>& files, std::string& error);

// A member's name is acceptable as a file of the data folder.
bool IsPlainMemberName(const std::string& name);

// Reads the manifest member only.
bool ReadArchiveManifest(const std::string& archive, std::string& manifest, std::string& error);

// Unpacks every member except the manifest into folder (which must exist
// and be empty): exactly the expected members, each of its size.
struct ExpectedMember {
    std::string name;
    uint64_t bytes;
};
bool ExtractBackupArchive(const std::string& archive, const std::string& folder,
                          const std::vector<ExpectedMember>& expected, std::string& error);

}  // namespace zvl::tool

#endif
