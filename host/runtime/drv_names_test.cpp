// File names for drivers: checking and completing names, directories, and
// whole-file copy and rename.
#include "tsrun_os_open.h"
#include "tsrun_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ChkName, CompletesAndRefusesNames) {
    const std::string longName(139, 'n');
    struct Case { std::string name; const char* ext; int32_t result; std::string out; } cases[] = {
        {"DATA", ".ZVL", 0, "DATA.ZVL"},
        {"sermon.dat", ".ZVL", 0, "sermon.dat"},
        {"  DATA  ", ".ZVL", 0, "DATA.ZVL"},             // blank-padded program strings
        {"sub\\DATA", ".ZVL", 0, "sub/DATA.ZVL"},       // '\' is a separator
        {"/var/lib/x/DATA", ".ZVL", 0, "/var/lib/x/DATA.ZVL"},
        {"dir.d/DATA", ".ZVL", 0, "dir.d/DATA.ZVL"},     // only the last component's dot counts
        {"DATA.", ".ZVL", 0, "DATA"},                   // explicit "no extension"
        {"DATA", nullptr, 0, "DATA"},
        {"../up/DATA", ".ZVL", 0, "../up/DATA.ZVL"},
        {longName, ".ZVL", 0, longName + ".ZVL"},       // 143 characters: fits
        {longName + "n", ".ZVL", 45, ""},              // 144: does not
        {"", ".ZVL", 45, ""},
        {"    ", ".ZVL", 45, ""},
        {"dir/", ".ZVL", 45, ""},
        {"dir\\", ".ZVL", 45, ""},
        {".", ".ZVL", 45, ""},
        {"a/..", ".ZVL", 45, ""},
        {"/", ".ZVL", 45, ""},
        {"C:\\DATA", ".ZVL", 45, ""},
        {"a*b", ".ZVL", 45, ""},
        {"a?b", ".ZVL", 45, ""},
        {"a|rm -rf", ".ZVL", 45, ""},
        {"a\nb", ".ZVL", 45, ""},
        {"a\"b", ".ZVL", 45, ""},
    };
    for (const Case& c : cases) {
        char out[TES_NAME_BUFFER];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(drv_ChkName(c.name.c_str(), out, c.ext, 0), c.result) << c.name;
        EXPECT_EQ(std::string(out), c.out) << c.name;
    }
    char out[TES_NAME_BUFFER];
    EXPECT_EQ(drv_ChkName(nullptr, out, ".ZVL", 0), 45);
    EXPECT_EQ(drv_ChkName("DATA", out, ".ZVL", 1), 45);
}

class FileOps : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char name[] = "/tmp/tsrun-names-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        nftw(dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }
    std::string Path(const std::string& n) const { return dir + "/" + n; }
    void Write(const std::string& n, const std::string& content) {
        int fd = open(Path(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }
    std::string Read(const std::string& n) const {
        std::string out;
        int fd = open(Path(n).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return "<missing>";
        char buf[4096];
        ssize_t r;
        while ((r = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(r));
        close(fd);
        return out;
    }
};

TEST_F(FileOps, PathIsDirectory) {
    Write("f", "x");
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    EXPECT_NE(drv_PathIsDirectory(Path("d").c_str()), 0);
    EXPECT_NE(drv_PathIsDirectory((dir + "\\d  ").c_str()), 0);
    EXPECT_EQ(drv_PathIsDirectory(Path("f").c_str()), 0);
    EXPECT_EQ(drv_PathIsDirectory(Path("none").c_str()), 0);
    EXPECT_EQ(drv_PathIsDirectory(""), 0);
    EXPECT_EQ(drv_PathIsDirectory(nullptr), 0);
}

TEST_F(FileOps, CopyReplacesAndKeepsTheSource) {
    const std::string big(200000, 'b');
    Write("src.zvl", big);
    Write("dst.zvl", "old");
    EXPECT_EQ(drv_CopyOrRenameFile(Path("src.zvl").c_str(), Path("dst.zvl").c_str(), 0), 0);
    EXPECT_EQ(Read("dst.zvl"), big);
    EXPECT_EQ(Read("src.zvl"), big);
    struct stat st{};
    ASSERT_EQ(stat(Path("dst.zvl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Into a directory: under the source's own name.
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    EXPECT_EQ(drv_CopyOrRenameFile(Path("src.zvl").c_str(), Path("d").c_str(), 0), 0);
    EXPECT_EQ(Read("d/src.zvl"), big);
    // Nothing but the two files is left behind.
    EXPECT_EQ(drv_CopyOrRenameFile(Path("none").c_str(), Path("x").c_str(), 0), 2);
    EXPECT_EQ(drv_CopyOrRenameFile(Path("src.zvl").c_str(), Path("src.zvl").c_str(), 0), 5);
}

TEST_F(FileOps, CopyRefusesASourceBeingWritten) {
    Write("src.zvl", "data");
    int writer = -1;
    ASSERT_EQ(OSOPENFILE(Path("src.zvl").c_str(), &writer, TES_OPEN_READ_WRITE | TES_SHARE_DENY_NONE), 0);
    EXPECT_EQ(drv_CopyOrRenameFile(Path("src.zvl").c_str(), Path("dst.zvl").c_str(), 0), 32);
    EXPECT_EQ(Read("dst.zvl"), "<missing>");
    close(writer);
    EXPECT_EQ(drv_CopyOrRenameFile(Path("src.zvl").c_str(), Path("dst.zvl").c_str(), 0), 0);
}

TEST_F(FileOps, FilesInUseAreNeitherReplacedNorMoved) {
    Write("src.zvl", "new");
    Write("dst.zvl", "old");
    int reader = -1;
    ASSERT_EQ(OSOPENFILE(Path("dst.zvl").c_str(), &reader, TES_OPEN_READ | TES_SHARE_DENY_NONE), 0);
    EXPECT_EQ(drv_CopyOrRenameFile(Path("src.zvl").c_str(), Path("dst.zvl").c_str(), 0), 32);
    EXPECT_EQ(Read("dst.zvl"), "old");
    close(reader);
    ASSERT_EQ(OSOPENFILE(Path("src.zvl").c_str(), &reader, TES_OPEN_READ | TES_SHARE_DENY_NONE), 0);
    EXPECT_EQ(drv_CopyOrRenameFile(Path("src.zvl").c_str(), Path("moved.zvl").c_str(), 1), 32);
    EXPECT_EQ(Read("src.zvl"), "new");
    EXPECT_EQ(Read("moved.zvl"), "<missing>");
    close(reader);
    EXPECT_EQ(drv_CopyOrRenameFile(Path("src.zvl").c_str(), Path("moved.zvl").c_str(), 1), 0);
}

TEST_F(FileOps, RenameMovesButNeverReplaces) {
    Write("a.zvl", "A");
    Write("b.zvl", "B");
    EXPECT_EQ(drv_CopyOrRenameFile(Path("a.zvl").c_str(), Path("b.zvl").c_str(), 1), 80);
    EXPECT_EQ(Read("a.zvl"), "A");
    EXPECT_EQ(Read("b.zvl"), "B");
    EXPECT_EQ(drv_CopyOrRenameFile(Path("a.zvl").c_str(), Path("c.zvl").c_str(), 1), 0);
    EXPECT_EQ(Read("a.zvl"), "<missing>");
    EXPECT_EQ(Read("c.zvl"), "A");
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    EXPECT_EQ(drv_CopyOrRenameFile(Path("c.zvl").c_str(), Path("d").c_str(), 1), 0);
    EXPECT_EQ(Read("d/c.zvl"), "A");
    EXPECT_EQ(drv_CopyOrRenameFile(Path("none").c_str(), Path("e").c_str(), 1), 2);
}

}  // namespace
