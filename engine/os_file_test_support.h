// Shared fixtures of the OS file layer's tests: a scratch directory, the
// fatal hook that turns InternalError into a C++ exception
// (fatal_test_support.h), and a probe that asks the OS whether any other
// open holds a byte range.
#ifndef ZVL_OS_FILE_TEST_SUPPORT_H
#define ZVL_OS_FILE_TEST_SUPPORT_H

#include "fatal_test_support.h"
#include "os_file.h"
#include "tsrun_driver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace zvl::test {

class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/zvl-osfile-XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TempDir() {
        nftw(path_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
             16, FTW_DEPTH | FTW_PHYS);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// True when some open other than fd holds a lock overlapping the range.
inline bool HeldByOther(int fd, int64_t start, int64_t length) {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) throw std::runtime_error("F_OFD_GETLK failed");
    return fl.l_type != F_UNLCK;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::string out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        throw std::runtime_error("short write to " + path);
    }
    close(fd);
}

// An OsFile that is closed when the scope ends.
struct ScopedOsFile {
    OsFile f;
    ScopedOsFile() { InitOsFile(&f); }
    ~ScopedOsFile() { CloseOsFile(&f); }
    OsFile* operator->() { return &f; }
    OsFile* get() { return &f; }
};

}  // namespace zvl::test

#endif
