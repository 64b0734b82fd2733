// File names for drivers: checking and completing a program's file name,
// telling directories, and copying or renaming whole files.
//
// Names come from programs, so they are only ever handled as data: no shell
// is involved, every copy is bounded by its buffer, and a name that cannot
// be a plain file name is refused rather than repaired.
#include "tsrun_os_open.h"
#include "tsrun_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// '\' separators as '/', surrounding blanks removed.
std::string Normalise(const char* name) {
    std::string s(name);
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

bool HasForbiddenCharacter(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || std::strchr("<>:\"|?*", c) != nullptr) return true;
    return false;
}

// Opens path denying every other open, as a guard while the file changes
// its name or content: another open of it, here or at another station, makes
// the operation fail with 32 instead of leaving that open on a stale file.
int32_t Guard(const char* path, int* fd) {
    int32_t e = OSOPENFILE(path, fd, TES_OPEN_READ_WRITE | TES_SHARE_DENY_ALL);
    if (e == TES_OS_ACCESS_DENIED) e = OSOPENFILE(path, fd, TES_OPEN_READ | TES_SHARE_DENY_ALL);
    return e;
}

int32_t CopyGuarded(const char* source, const std::string& destination);
int32_t MoveGuarded(const char* source, const std::string& destination);

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int32_t CopyFile(const char* source, const std::string& destination) {
    int guard = -1;
    struct stat existing{};
    if (stat(destination.c_str(), &existing) == 0) {
        if (int32_t e = Guard(destination.c_str(), &guard); e != 0) return e;
    }
    int32_t result = CopyGuarded(source, destination);
    if (guard >= 0) close(guard);
    return result;
}

int32_t CopyGuarded(const char* source, const std::string& destination) {
    int in = -1;
    // Deny writers while copying, so the copy is of one consistent state.
    if (int32_t e = OSOPENFILE(source, &in, TES_OPEN_READ | TES_SHARE_DENY_WRITE); e != 0) return e;
    struct stat st{};
    if (fstat(in, &st) != 0) {
        int32_t e = Tes_OsErrorFromErrno(errno);
        close(in);
        return e;
    }
    std::string templ = destination + ".copy-XXXXXX";
    int out = mkostemp(templ.data(), O_CLOEXEC);
    if (out < 0) {
        int32_t e = Tes_OsErrorFromErrno(errno);
        close(in);
        return e;
    }
    int32_t result = 0;
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = pread(in, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = Tes_OsErrorFromErrno(errno);
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = pwrite(out, buffer + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                result = w < 0 ? Tes_OsErrorFromErrno(errno) : TES_OS_DISK_FULL;
                break;
            }
            done += w;
        }
        if (result != 0) break;
        at += n;
    }
    if (result == 0 && fchmod(out, st.st_mode & 07777) != 0) result = Tes_OsErrorFromErrno(errno);
    if (result == 0 && fsync(out) != 0) result = Tes_OsErrorFromErrno(errno);
    if (close(out) != 0 && result == 0) result = Tes_OsErrorFromErrno(errno);
    close(in);
    if (result == 0 && rename(templ.c_str(), destination.c_str()) != 0) result = Tes_OsErrorFromErrno(errno);
    if (result != 0) unlink(templ.c_str());
    return result;
}

int32_t MoveFile(const char* source, const std::string& destination) {
    int guard = -1;
    if (int32_t e = Guard(source, &guard); e != 0) return e;
    int32_t result = MoveGuarded(source, destination);
    close(guard);
    return result;
}

int32_t MoveGuarded(const char* source, const std::string& destination) {
    if (renameat2(AT_FDCWD, source, AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return Tes_OsErrorFromErrno(errno);
    // A file system without no-replace renames: a hard link refuses an
    // existing name just as well.
    if (link(source, destination.c_str()) != 0) return Tes_OsErrorFromErrno(errno);
    if (unlink(source) != 0) {
        int32_t e = Tes_OsErrorFromErrno(errno);
        unlink(destination.c_str());
        return e;
    }
    return 0;
}

}  // namespace

extern "C" {

int32_t drv_ChkName(const char* name, char* output, const char* defaultExtension, int32_t flags) {
    if (output != nullptr) output[0] = '\0';
    if (name == nullptr || output == nullptr || flags != 0) return TES_ERR_INVALID_NAME;
    std::string s = Normalise(name);
    if (s.empty() || s.back() == '/' || HasForbiddenCharacter(s)) return TES_ERR_INVALID_NAME;
    std::string last = BaseName(s);
    if (last == "." || last == "..") return TES_ERR_INVALID_NAME;
    if (last.back() == '.') {
        s.pop_back();  // "NAME." asks for no extension
    } else if (last.find('.') == std::string::npos && defaultExtension != nullptr) {
        s += defaultExtension;
    }
    if (s.empty() || s.back() == '/' || s.size() >= TES_NAME_BUFFER) return TES_ERR_INVALID_NAME;
    std::memcpy(output, s.c_str(), s.size() + 1);
    return 0;
}

int32_t drv_PathIsDirectory(const char* name) {
    if (name == nullptr) return 0;
    std::string s = Normalise(name);
    if (s.empty()) return 0;
    struct stat st{};
    return stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int32_t drv_CopyOrRenameFile(const char* source, const char* destination, int32_t moveFile) {
    if (source == nullptr || destination == nullptr || *source == '\0' || *destination == '\0')
        return TES_OS_INVALID_PARAMETER;
    std::string target = destination;
    struct stat st{};
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (target.back() != '/') target += '/';
        target += BaseName(source);
    }
    struct stat from{}, to{};
    if (stat(source, &from) != 0) return Tes_OsErrorFromErrno(errno);
    if (stat(target.c_str(), &to) == 0 && from.st_dev == to.st_dev && from.st_ino == to.st_ino)
        return moveFile ? TES_OS_FILE_EXISTS : TES_OS_ACCESS_DENIED;  // one file under two names
    return moveFile ? MoveFile(source, target) : CopyFile(source, target);
}

}  // extern "C"
