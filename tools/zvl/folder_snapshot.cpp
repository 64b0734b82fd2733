// A folder's data files under the writer's lock, or opened exclusively
// (see folder_snapshot.h).
#include "folder_snapshot.h"

#include "access.h"
#include "cli.h"
#include "data_file.h"
#include "data_file_open.h"
#include "engine_guard.h"
#include "errors.h"
#include "file_header.h"
#include "os_file.h"
#include "stored_tables.h"
#include "zarvelin.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvl::tool {
namespace {

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

// The header's magic at its place, read without any lock: only to tell
// data files from other files of the folder.
bool CarriesHeader(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    uint8_t bytes[kHeaderSize];
    ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof bytes)) return false;
    FileHeader h;
    DecodeFileHeader(bytes, &h);
    return HasMagic(h);
}

}  // namespace

std::vector<std::string> DataFilesIn(const std::string& folder, std::string& error) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) {
        error = folder + ": " + std::strerror(errno);
        return names;
    }
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_size == 0 ? (EndsWith(name, ".dat") || EndsWith(name, ".zvl"))
                            : (CarriesHeader(path) || EndsWith(name, ".dat") || EndsWith(name, ".zvl")))
            names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

FolderSnapshot::FolderSnapshot() = default;
FolderSnapshot::~FolderSnapshot() { End(); }

int FolderSnapshot::Take(const std::string& folder, const std::vector<std::string>& names,
                         const std::string& password, std::string& error) {
    const char* owner = password.empty() ? nullptr : password.c_str();
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        auto f = std::make_unique<DataFile>();
        InitDataFile(f.get());
        ManifestFile info;
        info.name = name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            error = path + ": " + std::strerror(errno);
            return kExitCannotStart;
        }
        if (st.st_size == 0) {  // a table created and never written: nothing to lock
            files_.push_back(info);
            continue;
        }
        int opened = 0;
        std::string fault;
        if (!RunGuarded([&] { opened = OpenDataFile(f.get(), path.c_str(), kModeReadWrite | kShareDenyNone, owner); },
                        fault)) {
            error = path + ": cannot be opened: " + fault;
            return kExitFailed;
        }
        if (opened != 0) {
            error = DescribeError(path, "", opened == kBadDataFile ? ZVL_ERR_NOT_A_DATA_FILE : opened);
            return opened == kBadDataFile ? kExitFailed : kExitCannotStart;
        }
        DataFile* raw = f.get();
        open_.push_back(std::move(f));
        bool damaged = false;
        if (!RunGuarded(
                [&] {
                    LeaveReadMode(raw);
                    damaged = BeginAccess(raw) != 0;
                    if (!damaged)
                        for (const StoredTable& t : ReadStoredTables(raw))
                            info.tables.push_back({t.name, t.hasCount ? t.records : 0});
                },
                fault)) {
            error = path + ": cannot be read: " + fault;
            return kExitFailed;
        }
        if (damaged) {
            error = path + ": the header is damaged (see zvl check)";
            return kExitFailed;
        }
        if (::stat(path.c_str(), &st) != 0) {
            error = path + ": " + std::strerror(errno);
            return kExitFailed;
        }
        info.bytes = static_cast<uint64_t>(st.st_size);
        files_.push_back(info);
    }
    // Sizes of empty files, which were not locked, are 0 by construction.
    return kExitOk;
}

void FolderSnapshot::End() {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        std::string fault;
        DataFile* f = it->get();
        RunGuarded(
            [&] {
                EndAccess(f);
                CloseDataFile(f);
            },
            fault);
    }
    open_.clear();
}

FolderExclusive::FolderExclusive() = default;
FolderExclusive::~FolderExclusive() { Close(); }

int FolderExclusive::Open(const std::string& folder, const std::vector<std::string>& names,
                          const std::string& password, std::string& error) {
    (void)password;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        auto f = std::make_unique<DataFile>();
        InitDataFile(f.get());
        // The OS file alone: its sharing mode is what tells another opener.
        const int opened = OpenOsFile(&f->osFile, path.c_str(), kModeReadWrite | kShareDenyAll, nullptr);
        if (opened != 0) {
            error = opened == 32 || opened == 5
                        ? path + " is open at another station (or in another program): close the catalogue "
                                 "everywhere first"
                        : DescribeError(path, "", opened);
            return kExitFailed;
        }
        open_.push_back(std::move(f));
    }
    return kExitOk;
}

void FolderExclusive::Close() {
    for (auto& f : open_) CloseOsFile(&f->osFile);
    open_.clear();
}

}  // namespace zvl::tool
