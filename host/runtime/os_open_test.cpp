// OSOPENFILE: access and sharing modes between opens of one process and
// between processes, the exclusive create, and open errors.
#include "tsrun_os_open.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class OsOpenTest : public ::testing::Test {
protected:
    std::string dir;
    std::string path;

    void SetUp() override {
        char name[] = "/tmp/tsrun-open-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        path = dir + "/shared.dat";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "0123456789", 10), 10);
        close(fd);
    }
    void TearDown() override {
        nftw(dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }
};

struct ShareCase {
    uint32_t first, second;
    int32_t expected;
};

// Access: 0 read, 1 write, 2 both. Sharing: 0x00 compatibility, 0x10 deny
// all, 0x20 deny write, 0x30 deny read, 0x40 deny none; 0x100 exclusive create.
const ShareCase kShareCases[] = {
    {0x40, 0x40, 0},    // readers sharing everything
    {0x42, 0x42, 0},    // two read-write opens sharing everything
    {0x00, 0x02, 0},    // compatibility mode shares like deny none
    {0x20, 0x40, 0},    // deny write lets a reader in
    {0x20, 0x42, 32},   // ... but not a writer
    {0x42, 0x20, 32},   // a second open cannot deny what the first does
    {0x20, 0x20, 0},    // two readers both denying write
    {0x22, 0x40, 0},    // a writer denying write admits a reader that shares
    {0x21, 0x41, 32},   // write-only denying write keeps out another writer
    {0x12, 0x40, 32},   // deny all keeps out a reader
    {0x40, 0x10, 32},   // deny all is refused while a reader is in
    {0x31, 0x41, 0},    // deny read admits a writer
    {0x31, 0x40, 32},   // ... but not a reader
    {0x30, 0x40, 32},   // a reader denying read keeps out another reader
    {0x41, 0x30, 0},    // a writer is no reader: deny read is granted
    {0x41, 0x20, 32},   // a writer is in: deny write is refused
    {0x41, 0x41, 0},    // two write-only opens
    {0x102, 0x40, 32},  // the exclusive create keeps out everyone
    {0x40, 0x102, 32},  // and is refused while anyone is in
};

std::string Describe(const ShareCase& c) {
    char text[64];
    std::snprintf(text, sizeof text, "first 0x%X then 0x%X", c.first, c.second);
    return text;
}

TEST_F(OsOpenTest, SharingModesBetweenOpensOfOneProcess) {
    for (const ShareCase& c : kShareCases) {
        int a = -1, b = -1;
        ASSERT_EQ(OSOPENFILE(path.c_str(), &a, c.first), 0) << Describe(c);
        EXPECT_EQ(OSOPENFILE(path.c_str(), &b, c.second), c.expected) << Describe(c);
        if (c.expected == 0) {
            close(b);
        } else {
            EXPECT_EQ(b, -1);
        }
        close(a);
        // Closing the first open ends its claims: the second now succeeds.
        ASSERT_EQ(OSOPENFILE(path.c_str(), &b, c.second), 0) << Describe(c);
        close(b);
    }
}

TEST_F(OsOpenTest, SharingModesBetweenProcesses) {
    for (const ShareCase& c : kShareCases) {
        int toParent[2], toChild[2];
        ASSERT_EQ(pipe(toParent), 0);
        ASSERT_EQ(pipe(toChild), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int fd = -1;
            char r = OSOPENFILE(path.c_str(), &fd, c.first) == 0 ? 'k' : 'f';
            (void)!write(toParent[1], &r, 1);
            (void)!read(toChild[0], &r, 1);
            _exit(0);
        }
        char r = 0;
        ASSERT_EQ(read(toParent[0], &r, 1), 1);
        ASSERT_EQ(r, 'k') << Describe(c);
        int b = -1;
        EXPECT_EQ(OSOPENFILE(path.c_str(), &b, c.second), c.expected) << Describe(c);
        if (b >= 0) close(b);
        ASSERT_EQ(write(toChild[1], "x", 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    }
}

TEST_F(OsOpenTest, AccessBitsDecideWhatTheHandleCanDo) {
    int r = -1, w = -1;
    ASSERT_EQ(OSOPENFILE(path.c_str(), &r, 0x40), 0);
    char c;
    EXPECT_EQ(pread(r, &c, 1, 0), 1);
    EXPECT_LT(pwrite(r, "z", 1, 0), 0);
    ASSERT_EQ(OSOPENFILE(path.c_str(), &w, 0x41), 0);
    EXPECT_EQ(pwrite(w, "z", 1, 0), 1);
    EXPECT_LT(pread(w, &c, 1, 0), 0);
    close(r);
    close(w);
}

TEST_F(OsOpenTest, ExclusiveCreateMakesTheFileAndKeepsExistingContent) {
    const std::string fresh = dir + "/new.dat";
    int fd = -1;
    ASSERT_EQ(OSOPENFILE(fresh.c_str(), &fd, 0x102), 0);
    struct stat st{};
    EXPECT_EQ(stat(fresh.c_str(), &st), 0);
    close(fd);
    ASSERT_EQ(OSOPENFILE(path.c_str(), &fd, 0x102), 0);
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 10);
    close(fd);
}

TEST_F(OsOpenTest, OpenErrorsUseTheWindowsNumbers) {
    const std::string file = dir + "/plain";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Case { std::string path; uint32_t mode; int32_t expected; } cases[] = {
        {dir + "/missing.dat", 0x42, 2},
        {dir + "/nodir/missing.dat", 0x42, 3},
        {dir + "/nodir/missing.dat", 0x102, 3},
        {file + "/below", 0x40, 3},  // a file used as a directory
        {dir, 0x40, 5},              // a directory is not a file
        {"", 0x40, 3},
        {path, 0x43, 87},            // access value 3 does not exist
        {path, 0x50, 87},            // nor sharing value 0x50
    };
    for (const Case& c : cases) {
        int h = -1;
        EXPECT_EQ(OSOPENFILE(c.path.c_str(), &h, c.mode), c.expected) << c.path << " 0x" << std::hex << c.mode;
        EXPECT_EQ(h, -1);
    }
}

TEST_F(OsOpenTest, PermissionDeniedIsFive) {
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Root ignores permissions, so the check runs in a child that gives up
    // root first; without root it runs as it is.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        int h = -1;
        if (OSOPENFILE(path.c_str(), &h, 0x42) != 5) _exit(11);
        if (OSOPENFILE(path.c_str(), &h, 0x41) != 5) _exit(12);
        if (OSOPENFILE(path.c_str(), &h, 0x40) != 0) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no unprivileged user, 11-13: the failing open";
}

}  // namespace
