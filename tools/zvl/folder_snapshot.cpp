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
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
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

namespace {

using Clock = std::chrono::steady_clock;

void IgnoreTick(int) {}

// Takes the writer's range of the open file fd, waiting in the kernel until
// `until` at the latest. A station writing one transaction after the other
// leaves a file free only for moments: polling would mostly miss them, while
// a waiter in the kernel is woken the moment the station lets go. A
// repeating timer interrupts the wait, so the limit is kept even when a tick
// comes just before the wait begins.
bool WriterLockBy(int fd, Clock::time_point until) {
    flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kLockBase;
    range.l_len = kWriterRangeLength;
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    struct sigaction quiet {}, previous {};
    quiet.sa_handler = IgnoreTick;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0;  // no SA_RESTART: the tick ends the wait with EINTR
    ::sigaction(SIGALRM, &quiet, &previous);
    itimerval tick {{0, 20000}, {0, 20000}}, off {}, before {};
    ::setitimer(ITIMER_REAL, &tick, &before);
    bool taken = false;
    while (!taken && Clock::now() < until) {
        taken = ::fcntl(fd, F_OFD_SETLKW, &range) == 0;
        if (!taken && errno != EINTR) break;
    }
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    return taken;
}

// How long a busy file is waited for while the snapshot holds others.
constexpr std::chrono::milliseconds kHeldWait{250};

std::string BusyMessage(const std::string& path, int waitSeconds) {
    return path + " stayed in use at another station for " + std::to_string(waitSeconds) +
           " seconds: nothing was backed up; try again when it is free";
}

// Waits until no station holds the file's writer's lock, through an open of
// its own that is closed again: the data file's open waits for that lock
// without a limit, so it is asked for only once the lock was seen free
// (a station that takes it in between is waited for, with nothing held).
bool WaitUntilFree(const std::string& path, Clock::time_point deadline) {
    OsFile probe;
    InitOsFile(&probe);
    if (OpenOsFile(&probe, path.c_str(), kModeReadWrite | kShareDenyNone, nullptr) != 0) return true;  // the open says why
    const bool free = WriterLockBy(probe.handle, deadline);
    if (free) UnlockRegion(&probe, 0, false);
    CloseOsFile(&probe);
    return free;
}

}  // namespace

int FolderSnapshot::Take(const std::string& folder, const std::vector<std::string>& names,
                         const std::string& password, std::string& error, int waitSeconds) {
    const char* owner = password.empty() ? nullptr : password.c_str();
    // Each file opened on its own: the open takes the writer's lock for a
    // moment (completing an interrupted commit) and it is let go at once, so
    // nothing is held while the next open waits.
    std::vector<size_t> lockedFiles;  // index into files_ of each of open_
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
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
        if (!WaitUntilFree(path, deadline)) {
            error = BusyMessage(path, waitSeconds);
            return kExitFailed;
        }
        int opened = 0;
        std::string fault;
        DataFile* raw = f.get();
        if (!RunGuarded(
                [&] {
                    opened = OpenDataFile(raw, path.c_str(), kModeReadWrite | kShareDenyNone, owner);
                    if (opened == 0) EndAccess(raw);
                },
                fault)) {
            error = path + ": cannot be opened: " + fault;
            return kExitFailed;
        }
        if (opened != 0) {
            error = DescribeError(path, "", opened == kBadDataFile ? ZVL_ERR_NOT_A_DATA_FILE : opened);
            return opened == kBadDataFile ? kExitFailed : kExitCannotStart;
        }
        open_.push_back(std::move(f));
        lockedFiles.push_back(files_.size());
        files_.push_back(info);
    }
    if (int status = LockAll(deadline, waitSeconds, error); status != kExitOk) return status;
    // Every writer's lock is held: the brackets open at once (the locks are
    // this snapshot's already), and the files may be read and copied.
    int status = kExitOk;
    for (size_t i = 0; i < open_.size(); ++i) {
        DataFile* raw = open_[i].get();
        ManifestFile& info = files_[lockedFiles[i]];
        const std::string path = folder + "/" + info.name;
        bool damaged = false;
        std::string fault;
        if (!RunGuarded(
                [&] {
                    damaged = BeginAccess(raw) != 0;
                    if (!damaged)
                        for (const StoredTable& t : ReadStoredTables(raw))
                            info.tables.push_back({t.name, t.hasCount ? t.records : 0});
                },
                fault)) {
            if (status == kExitOk) error = path + ": cannot be read: " + fault;
            status = kExitFailed;
            continue;
        }
        struct stat st {};
        if (damaged || ::stat(path.c_str(), &st) != 0) {
            if (status == kExitOk)
                error = damaged ? path + ": the header is damaged (see zvl check)" : path + ": " + std::strerror(errno);
            status = kExitFailed;
            continue;
        }
        info.bytes = static_cast<uint64_t>(st.st_size);
    }
    // Sizes of empty files, which were not locked, are 0 by construction.
    return status;
}

int FolderSnapshot::LockAll(std::chrono::steady_clock::time_point deadline, int waitSeconds, std::string& error) {
    const size_t n = open_.size();
    if (n == 0) return kExitOk;
    auto lockBy = [](DataFile* f, Clock::time_point until) { return WriterLockBy(f->osFile.handle, until); };
    std::minstd_rand jitter(static_cast<unsigned>(::getpid()) ^
                            static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    std::vector<size_t> held;
    size_t first = 0;
    for (;;) {
        // Waited for with nothing else held.
        if (!lockBy(open_[first].get(), deadline)) {
            error = BusyMessage(open_[first]->path, waitSeconds);
            return kExitFailed;
        }
        held.assign(1, first);
        size_t busy = n;
        for (size_t k = 1; k < n && busy == n; ++k) {
            // With others held, a busy file is waited for only briefly: a
            // station's commit ends within it, while a station whose
            // transaction waits for one of ours is let go on by the back-off.
            const size_t i = (first + k) % n;
            if (lockBy(open_[i].get(), std::min(deadline, Clock::now() + kHeldWait))) held.push_back(i);
            else busy = i;
        }
        if (busy == n) return kExitOk;
        for (size_t i : held) UnlockRegion(&open_[i]->osFile, 0, false);
        if (Clock::now() >= deadline) {
            error = BusyMessage(open_[busy]->path, waitSeconds);
            return kExitFailed;
        }
        // A pause of its own length each time, so that two parties backing
        // off do not meet again in step; then the busy file comes first.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + jitter() % 20));
        first = busy;
    }
}

void FolderSnapshot::End() {
    // A file whose bracket is open is closed inside it (its close cuts the
    // file back under the lock held, then lets it go): ending never waits
    // for a lock while others are still held. A file never locked is only
    // closed (by its destructor), wanting no lock at all.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        std::string fault;
        DataFile* f = it->get();
        RunGuarded(
            [&] {
                if (f->accessOpen) CloseDataFile(f);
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
