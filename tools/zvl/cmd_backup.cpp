// zvl backup and zvl restore: a data folder into one archive, taken as one
// consistent state, and back, checked before anything is replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <set>

#include "backup_archive.h"
#include "backup_manifest.h"
#include "commands.h"
#include "folder_snapshot.h"
#include "json.h"
#include "table_check.h"

namespace zvl::tool {
namespace {

namespace fs = std::filesystem;

// The path need not exist: "." and ".." are folded out by text alone, so "/a/b/../c" becomes
// "/a/c" and symbolic links are not followed. If no absolute path can be formed, the path as given
// is normalized.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

// "replaced-2026-12-19-164500", unused in folder.
std::string ReplacedFolderName(const std::string& folder) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // With a four-digit year the stamp takes 26 characters and a closing zero, which fits in 40.
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "replaced-%Y-%m-%d-%H%M%S", &tm);
    std::string name = stamp;
    // A second restore within the same second finds the name taken and gets "-2", the next one
    // "-3".
    for (int n = 2; fs::exists(fs::path(folder) / name); ++n) name = std::string(stamp) + "-" + std::to_string(n);
    return name;
}

// A staging folder inside the data folder, removed with everything in it.
class Staging {
public:
    // Being inside the data folder puts the staging folder on the same file system, which the
    // later renames need, as rename cannot cross from one to another. On failure path() stays
    // empty, and the caller has to check for that.
    explicit Staging(const std::string& folder) {
        std::string tmpl = folder + "/.restore-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) path_ = buf.data();
    }
    ~Staging() {
        // The error code form keeps remove_all from reporting failure by an exception, which must
        // not leave a destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

// Bad arguments end in kExitCannotStart, while a folder without data files or a failed archive
// ends in kExitFailed. The archive is written between Take and End of the snapshot, so the files
// are copied while it is held.
int RunBackup(Invocation& inv) {
    const std::string folder = Absolute(inv.arguments[0]);
    const std::string archive = Absolute(inv.arguments[1]);
    std::string error;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        inv.Error(folder + ": not a folder");
        return kExitCannotStart;
    }
    // Failure shows in error and not in the list, so an empty list without an error means a folder
    // that really holds no data files.
    std::vector<std::string> names = DataFilesIn(folder, error);
    if (!error.empty()) {
        inv.Error(error);
        return kExitCannotStart;
    }
    if (names.empty()) {
        inv.Error(folder + " holds no data files: nothing to back up");
        return kExitFailed;
    }
    int waitSeconds = FolderSnapshot::kDefaultWaitSeconds;
    if (inv.values.count("wait") != 0) {
        const std::string text = inv.value("wait");
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "10s" leaves end on the "s" and is
        // refused. Empty text needs its own test because end then already stands on the closing
        // zero. A number too large comes back as LONG_MAX and fails the upper limit.
        if (text.empty() || *end != '\0' || n < 0 || n > 86400) {
            inv.Error("--wait takes a number of seconds from 0 to 86400, not \"" + text + "\"");
            return kExitCannotStart;
        }
        waitSeconds = static_cast<int>(n);
    }
    BackupManifest manifest;
    manifest.program = kBackupProgram;
    manifest.folder = folder;
    FolderSnapshot snapshot;
    if (int status = snapshot.Take(folder, names, inv.owner.value(), error, waitSeconds); status != kExitOk) {
        inv.Error(error);
        return status;
    }
    // Stamped after Take, which may have waited for other stations, so the time belongs to the
    // state saved and not to the start of the command.
    manifest.created = UtcTimestamp();
    manifest.files = snapshot.files();
    std::vector<ArchiveSource> sources;
    for (const std::string& n : names) sources.push_back({n, folder + "/" + n});
    // The result is kept until the snapshot has ended, so the files are released whether or not
    // the writing succeeded.
    const bool written = WriteBackupArchive(archive, WriteManifest(manifest), sources, error);
    snapshot.End();
    if (!written) {
        inv.Error(error);
        return kExitFailed;
    }
    uint64_t records = 0;
    for (const ManifestFile& f : manifest.files)
        for (const ManifestTable& t : f.tables) records += t.records;
    inv.io.out << archive << ": " << names.size() << (names.size() == 1 ? " data file, " : " data files, ")
               << records << " records\n";
    return kExitOk;
}

// The order matters: the manifest is read, the files are unpacked into staging and checked, and
// the folder is opened exclusively before the first rename. Up to that point a return leaves the
// user's files as they were, and the Staging destructor clears away what was unpacked.
int RunRestore(Invocation& inv) {
    const std::string archive = Absolute(inv.arguments[0]);
    const std::string folder = Absolute(inv.arguments[1]);
    std::string error, text;
    struct stat st {};
    if (::stat(archive.c_str(), &st) != 0) {
        inv.Error(archive + ": " + std::strerror(errno));
        return kExitCannotStart;
    }
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        inv.Error(folder + ": not a folder");
        return kExitCannotStart;
    }
    BackupManifest manifest;
    if (!ReadArchiveManifest(archive, text, error) || !ReadManifest(text, manifest, error)) {
        // Some errors already begin with the archive's path, so it is put in front only where it
        // is missing.
        inv.Error(error.find(archive) == 0 ? error : archive + ": " + error);
        inv.Error("nothing was changed");
        return kExitFailed;
    }
    // Unpacked and checked beside the data, then moved in by renames.
    Staging staging(folder);
    if (staging.path().empty()) {
        inv.Error("cannot make a folder for the restore in " + folder + ": " + std::strerror(errno));
        return kExitFailed;
    }
    std::vector<ExpectedMember> expected;
    for (const ManifestFile& f : manifest.files) expected.push_back({f.name, f.bytes});
    if (!ExtractBackupArchive(archive, staging.path(), expected, error)) {
        inv.Error(error);
        inv.Error("nothing was changed");
        return kExitFailed;
    }
    size_t faults = 0;
    for (const ManifestFile& f : manifest.files) {
        DataFileCheck check;
        const std::string path = staging.path() + "/" + f.name;
        // A file that cannot be checked at all counts as one fault, and the loop goes on so that
        // the user hears about each damaged file in one run.
        if (CheckDataFile(path, inv.owner.value(), check, error) == kExitCannotStart) {
            inv.Error(f.name + " in the archive: " + error);
            ++faults;
            continue;
        }
        for (const std::string& fault : check.faults) inv.io.err << "zvl: " << f.name << " in the archive: " << fault << "\n";
        faults += check.faults.size();
    }
    if (faults > 0) {
        inv.Error(archive + " is damaged (" + std::to_string(faults) + (faults == 1 ? " fault" : " faults") +
                  "): nothing was changed");
        return kExitFailed;
    }
    std::vector<std::string> names;
    for (const ManifestFile& f : manifest.files) names.push_back(f.name);
    // Opened after the slow unpacking and checking, and held until the last rename, so stations
    // are kept out only while files change places.
    FolderExclusive exclusive;
    if (exclusive.Open(folder, names, inv.owner.value(), error) != kExitOk) {
        inv.Error(error);
        inv.Error("nothing was changed");
        return kExitFailed;
    }
    // The files replaced go into a folder of their own beside the data.
    std::string replacedName;
    std::vector<std::string> kept;
    for (const std::string& n : names) {
        const fs::path current = fs::path(folder) / n;
        // symlink_status looks at the name itself, so even a link whose target is gone counts as
        // present and is moved aside.
        if (!fs::exists(fs::symlink_status(current))) continue;
        // The folder is made when the first existing file turns up. If nothing is replaced, no
        // folder appears and the empty name tells the later messages so.
        if (replacedName.empty()) {
            replacedName = ReplacedFolderName(folder);
            std::error_code ec;
            fs::create_directory(fs::path(folder) / replacedName, ec);
            if (ec) {
                inv.Error("cannot make " + folder + "/" + replacedName + ": " + ec.message() + "; nothing was changed");
                return kExitFailed;
            }
        }
        if (::rename(current.c_str(), (fs::path(folder) / replacedName / n).c_str()) != 0) {
            inv.Error("cannot move " + current.string() + " aside: " + std::strerror(errno));
            return kExitFailed;
        }
        kept.push_back(n);
    }
    // Starts only when the old files have all been moved aside, so none of these renames
    // overwrites one of them.
    for (const std::string& n : names) {
        if (::rename((staging.path() + "/" + n).c_str(), (folder + "/" + n).c_str()) != 0) {
            inv.Error("cannot put " + n + " into " + folder + ": " + std::strerror(errno) +
                      (replacedName.empty() ? "" : "; the files it replaced are in " + folder + "/" + replacedName));
            return kExitFailed;
        }
    }
    exclusive.Close();
    // Syncing the folder makes the renames themselves last through a power failure. If it cannot
    // be opened, the restore still counts as done.
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    inv.io.out << folder << ": restored " << names.size() << (names.size() == 1 ? " data file" : " data files")
               << " from " << archive << " (taken " << manifest.created << ")";
    if (!replacedName.empty()) inv.io.out << "; the replaced files are in " << folder << "/" << replacedName;
    inv.io.out << "\n";
    return kExitOk;
}

}  // namespace zvl::tool
