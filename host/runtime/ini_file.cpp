// The INI services: where a profile file lives, how its name is matched
// without regard to letter case, and the atomic replace that writes it
// (temporary file in the same directory, fsync, rename, fsync of the
// directory).
#include "ini_profile.h"
#include "tsrun_settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using tsrun::ini::EqualNoCase;

std::mutex g_iniMutex;

// errno to the Windows-style numbers the program speaks.
int32_t OsError(int e) {
    switch (e) {
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EMFILE: case ENFILE: return 4;
        case EACCES: case EPERM: case EROFS: return 5;
        case ENOMEM: return 8;
        case EEXIST: return 80;
        case ENOSPC: case EDQUOT: case EFBIG: return 112;
        default: return 31;  // general failure
    }
}

std::string ConfigDirectory() {
    const char* own = std::getenv("SARNOVAX_CONFIG_DIR");
    if (own && *own) return own;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/sarnovax";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/sarnovax";
}

bool ValidFileName(const char* name) {
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\") == nullptr && std::strlen(name) <= 255;
}

// The directory entry that is `name` without regard to case: the exact
// spelling when present, else the first match in byte order, else `name`.
std::string ResolveName(const std::string& dir, const char* name) {
    std::string best;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, name) == 0) {
                best = name;
                break;
            }
            if (EqualNoCase(e->d_name, name) && (best.empty() || best > e->d_name))
                best = e->d_name;
        }
        closedir(d);
    }
    return best.empty() ? std::string(name) : best;
}

// Whole file into text; a missing file reads as empty (returns 0).
int32_t ReadAll(const std::string& path, std::string& text, bool& exists) {
    text.clear();
    exists = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : OsError(errno);
    exists = true;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            close(fd);
            return OsError(e);
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
    }
    close(fd);
    return 0;
}

int32_t MakeDirectories(const std::string& dir) {
    std::string part;
    size_t i = 0;
    while (i <= dir.size()) {
        size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        part = dir.substr(0, j);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return OsError(errno);
        i = j + 1;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return OsError(errno);
    return S_ISDIR(st.st_mode) ? 0 : 3;
}

int32_t WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return OsError(errno);
        done += size_t(n);
    }
    return 0;
}

// Replaces path by text: temporary file, flush, rename, flush of the
// directory. The old file stays whole until the rename.
int32_t ReplaceFile(const std::string& dir, const std::string& path, const std::string& text,
                    mode_t mode) {
    static std::atomic<unsigned> serial{0};
    std::string tmp = dir + "/.ini-" + std::to_string(getpid()) + "-" +
                      std::to_string(serial.fetch_add(1)) + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return OsError(errno);
    int32_t rc = WriteAll(fd, text);
    if (rc == 0 && fchmod(fd, mode) != 0) rc = OsError(errno);
    if (rc == 0 && fsync(fd) != 0) rc = OsError(errno);
    if (close(fd) != 0 && rc == 0) rc = OsError(errno);
    if (rc == 0 && rename(tmp.c_str(), path.c_str()) != 0) rc = OsError(errno);
    if (rc != 0) {
        unlink(tmp.c_str());
        return rc;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return 0;
}

// Copies s into result the way the header promises.
size_t CopyOut(const std::string& s, char* result, size_t resultSize) {
    if (result && resultSize > 0) {
        size_t n = s.size() < resultSize - 1 ? s.size() : resultSize - 1;
        std::memcpy(result, s.data(), n);
        result[n] = '\0';
    }
    return s.size();
}

// Serialises writers of one directory across processes (the in-process
// mutex covers threads): two programs changing different keys of one file
// must not lose either change. Readers need no lock, as the file is only
// ever replaced whole. A lock that cannot be had degrades to the mutex.
class WriterLock {
public:
    explicit WriterLock(const std::string& dir) {
        fd_ = open((dir + "/.ini-writers.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~WriterLock() {
        if (fd_ >= 0) close(fd_);  // closing drops the lock
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    int fd_ = -1;
};

int32_t GetIni(const char* section, const char* key, const char* file, std::string& value) {
    if (!ValidFileName(file)) return TES_INI_BADNAME;
    if (!section || !key) return TES_INI_BADARG;
    std::string dir = ConfigDirectory();
    std::string text;
    bool exists = false;
    int32_t rc = ReadAll(dir + "/" + ResolveName(dir, file), text, exists);
    if (rc != 0) return rc;
    if (auto v = tsrun::ini::FindValue(text, section, key)) value = *v;
    return 0;
}

int32_t PutIni(const char* section, const char* key, const char* value, const char* file) {
    if (!ValidFileName(file)) return TES_INI_BADNAME;
    if (!section || !tsrun::ini::ValidSection(section)) return TES_INI_BADARG;
    if (key && !tsrun::ini::ValidKey(key)) return TES_INI_BADARG;
    if (value && !tsrun::ini::ValidValue(value)) return TES_INI_BADARG;
    std::string dir = ConfigDirectory();
    int32_t rc = MakeDirectories(dir);
    if (rc != 0) return rc;
    WriterLock writers(dir);
    std::string path = dir + "/" + ResolveName(dir, file);
    std::string text;
    bool exists = false;
    rc = ReadAll(path, text, exists);
    if (rc != 0) return rc;
    std::string changed;
    if (!key) {
        changed = tsrun::ini::RemoveSection(text, section);
    } else {
        std::string v = value ? value : "";
        changed = tsrun::ini::SetValue(text, section, key, value ? &v : nullptr);
    }
    if (exists && changed == text) return 0;
    if (!exists && !value) return 0;
    mode_t mode = 0600;
    struct stat st;
    if (exists && stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    return ReplaceFile(dir, path, changed, mode);
}

}  // namespace

extern "C" int32_t Tes_GETINI(const char* section, const char* key, const char* defaultValue,
                              const char* file, char* result, size_t resultSize,
                              size_t* fullLength) {
    std::string value = defaultValue ? defaultValue : "";
    int32_t rc;
    try {
        std::lock_guard<std::mutex> lock(g_iniMutex);
        rc = GetIni(section, key, file, value);
    } catch (...) {  // memory: nothing may cross the C boundary
        value = defaultValue ? defaultValue : "";
        rc = 8;
    }
    if (rc != 0) value = defaultValue ? defaultValue : "";
    size_t full = CopyOut(value, result, resultSize);
    if (fullLength) *fullLength = full;
    return rc;
}

extern "C" int32_t Tes_PUTINI(const char* section, const char* key, const char* value,
                              const char* file) {
    try {
        std::lock_guard<std::mutex> lock(g_iniMutex);
        return PutIni(section, key, value, file);
    } catch (...) {
        return 8;
    }
}

extern "C" size_t Tes_IniDirectory(char* result, size_t resultSize) {
    try {
        return CopyOut(ConfigDirectory(), result, resultSize);
    } catch (...) {
        return CopyOut(std::string(), result, resultSize);
    }
}
