// The registry and the open/close/id calls of a data file: sharing one
// DataFile per path, header validation at open, truncation at close, ids.
#include <gtest/gtest.h>

#include "commit_test_support.h"

namespace zvl::test {
namespace {

// Runs the registry and the data file calls against a real file in a temporary directory. Tests
// about sharing call AcquireDataFile directly and pair each call with a ReleaseDataFile; the
// others mostly work through a Station. What reached the disk is checked by opening the path again
// or reading its raw bytes. The registry is one list for the whole process, so a file left
// unreleased by one test would upset the exact RegisteredFileCount values expected by another.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override { WriteWholeFile(path, ""); }
    // Must stay declared before path, whose initialiser calls dir.File; members are initialised in
    // declaration order.
    TempDir dir;
    std::string path = dir.File("reg.dat");
};

TEST_F(RegistryTest, TwoOpensOfOnePathShareOneDataFileUntilTheLastRelease) {
    DataFile* a = nullptr;
    DataFile* b = nullptr;
    ASSERT_EQ(AcquireDataFile(path.c_str(), nullptr, kSharedWriter, &a), 0);
    ASSERT_EQ(AcquireDataFile(path.c_str(), nullptr, kSharedWriter, &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(RegisteredFileCount(), 1u);
    InsertEntry(a, E("from-a", "1"));
    ReleaseDataFile(b);  // the other open's release commits the shared changes
    EXPECT_EQ(a->changed, 0);
    EXPECT_EQ(a->accessOpen, 0);
    EXPECT_GT(a->cleanCount + a->dirtyPageCount + 1, 0u);
    EXPECT_EQ(RegisteredFileCount(), 1u);
    ReleaseDataFile(a);
    EXPECT_EQ(RegisteredFileCount(), 0u);

    // The registry is empty by now, so this open builds a new DataFile and can find the key only
    // if it was written to the file.
    Station s(path);
    EntryPtr k = E("from-a");
    EXPECT_NE(FindEntry(s.get(), k.get()), nullptr);
    EndAccess(s.get());
    s.Close();
}

TEST_F(RegistryTest, TheSameFileUnderAnotherPathIsAnotherStation) {
    // The registry compares paths as strings, so the extra "/./" gives a second entry although
    // both names lead to the same file.
    const std::string other = dir.path() + "/./reg.dat";
    DataFile* a = nullptr;
    DataFile* b = nullptr;
    ASSERT_EQ(AcquireDataFile(path.c_str(), nullptr, kSharedWriter, &a), 0);
    InsertEntry(a, E("x", "1"));
    // Ends a's access first, so that its insert is committed before b looks for the key.
    ASSERT_EQ(EndAccess(a), 0);
    ASSERT_EQ(AcquireDataFile(other.c_str(), nullptr, kSharedWriter, &b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisteredFileCount(), 2u);
    EntryPtr k = E("x");
    EXPECT_NE(FindEntry(b, k.get()), nullptr);  // it sees a's commit through the disk
    EXPECT_EQ(EndAccess(b), 0);  // b's bracket holds the writer range that a's close needs
    ReleaseDataFile(a);
    ReleaseDataFile(b);
    EXPECT_EQ(RegisteredFileCount(), 0u);
}

TEST_F(RegistryTest, IdsCountBigEndianFromOneAndSurviveTheCommit) {
    Station s(path);
    EXPECT_EQ(NextId(s.get()), (IdBytes{0, 0, 0, 1}));
    // Draws ids 2 to 255, so the next one is 256 and carries into the third byte: 0, 0, 1, 0.
    for (int i = 0; i < 254; ++i) NextId(s.get());
    EXPECT_EQ(NextId(s.get()), (IdBytes{0, 0, 1, 0}));
    ASSERT_EQ(EndAccess(s.get()), 0);
    s.Close();
    Station t(path);
    EXPECT_EQ(NextId(t.get()), (IdBytes{0, 0, 1, 1}));
    // FD FF FF FF is the last id that can be given out; the next call must stop with an error
    // instead of carrying into the top byte.
    SetLastId(t.get(), IdBytes{0xFD, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(FatalTextOf([&] { NextId(t.get()); }), ErrorText(check::kIdOverflow));
    t.Vanish();
}

TEST_F(RegistryTest, AFileThatIsNotADataFileFailsWith36AndStillNeedsItsRelease) {
    WriteWholeFile(path, std::string(1024, 'x'));
    DataFile* f = nullptr;
    EXPECT_EQ(AcquireDataFile(path.c_str(), nullptr, kSharedWriter, &f), kBadDataFile);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->openedOk, 0);
    DataFile* again = nullptr;
    // The entry keeps its openResult, so the second caller gets the stored code without another
    // open. It still raises the use count, which is why both releases below are needed.
    EXPECT_EQ(AcquireDataFile(path.c_str(), nullptr, kSharedWriter, &again), kBadDataFile);
    // It touches no file: changes stay in memory and its commits drop them.
    InsertEntry(f, E("a", "1"));
    EXPECT_EQ(CommitDataFile(f), 0);
    EXPECT_EQ(f->changed, 0);
    ReleaseDataFile(again);
    ReleaseDataFile(f);
    EXPECT_EQ(RegisteredFileCount(), 0u);
    EXPECT_EQ(ReadWholeFile(path), std::string(1024, 'x'));  // nothing was written to it
}

// Headers whose pointers leave the file are refused at open, not followed.
TEST_F(RegistryTest, AHeaderPointingOutsideTheFileIsRefused) {
    struct Case {
        const char* what;
        void (*damage)(FileHeader&);
    } cases[] = {
        {"root beyond every region", [](FileHeader& h) { h.rootPage = 400; }},
        {"region beyond the file", [](FileHeader& h) { h.regionEnd[kClassCount] = h.regionStart[kClassCount] + 59 * 1000; }},
        {"regions out of order", [](FileHeader& h) { h.regionStart[3] = h.regionEnd[4] + 3; }},
        {"log beyond the file", [](FileHeader& h) { h.logEnd = h.logStart + 256 * 64; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBuilder b;
        // Starts from a sound file: region 1 holds the single slot 0, which is also the root. Each
        // case then spoils the header alone, so a refusal can only come from that damage.
        b.Regions({{1, {0, 1}}});
        b.header.rootPage = 0;
        std::vector<EntryPtr> entries;
        entries.push_back(E(""));
        b.Page(0, entries);
        c.damage(b.header);
        b.Write(path);
        Station s(path);
        EXPECT_EQ(s.openResult, kBadDataFile);
        s.Close();
        // The separate file check must refuse the same header that the open refused.
        EXPECT_FALSE(CheckDataFileAt(path.c_str(), nullptr).ok());
    }
}

TEST_F(RegistryTest, ClosingCutsTheFileBackToItsDataEnd) {
    Station s(path);
    for (int i = 0; i < 200; ++i) InsertEntry(s.get(), E("k" + std::to_string(i), std::string(80, 'v')));
    ASSERT_EQ(EndAccess(s.get()), 0);
    // Deletes 100 of the 200 entries. The temporary key from E lives until the end of the full
    // statement, so its pointer stays valid during the lookup.
    for (int i = 0; i < 200; i += 2) DeleteEntry(s.get(), FindEntry(s.get(), E("k" + std::to_string(i)).get()));
    ASSERT_EQ(EndAccess(s.get()), 0);
    // Taken from the header on disk before the close, as the length that the close must cut the
    // file to.
    const int64_t dataEnd = DataEnd(DiskHeader(path));
    EXPECT_GT(static_cast<int64_t>(ReadWholeFile(path).size()), dataEnd);  // the log area is still there
    s.Close();
    EXPECT_EQ(static_cast<int64_t>(ReadWholeFile(path).size()), dataEnd);
    EXPECT_TRUE(CheckDataFileAt(path.c_str(), nullptr).ok());
}

TEST_F(RegistryTest, ReadOnlyOpensStartInReadModeAndRefuseChanges) {
    {
        // A read-only open cannot insert, so a writer first stores the entry that the reader is to
        // find.
        Station w(path);
        InsertEntry(w.get(), E("a", "1"));
        EndAccess(w.get());
        w.Close();
    }
    DataFile* f = nullptr;
    ASSERT_EQ(AcquireDataFile(path.c_str(), nullptr, kSharedReader, &f), 0);
    EXPECT_EQ(f->readMode, 1);
    EXPECT_NE(FindEntry(f, E("a").get()), nullptr);
    // Reading worked just above; only changes are refused. The NextId call after it shows that
    // drawing an id counts as a change too, with its own error code.
    EXPECT_EQ(FatalTextOf([&] { InsertEntry(f, E("b", "2")); }), ErrorText(check::kInsertReadMode));
    EXPECT_EQ(FatalTextOf([&] { NextId(f); }), ErrorText(check::kIdInReadMode));
    ReleaseDataFile(f);
}

}  // namespace
}  // namespace zvl::test
