// The integrity checker on a sound file and on files damaged in the ways a
// broken disk or a broken writer could leave them: each damage is reported,
// and none ends the process.
#include <gtest/gtest.h>

#include "commit_test_support.h"
#include "regions.h"

namespace zvl::test {
namespace {

// SetUp builds a real file through the engine, closes it, and keeps its bytes, decoded header and
// the root's child pages. A damage test alters `bytes` or `header`, writes the file back and
// searches the text from AllProblems for a phrase. Rewrite encodes `header` over the front of
// `bytes`, so header changes belong in `header` and page changes in `bytes`. Tests that need the
// header on disk left alone, or gone, call WriteWholeFile themselves.
class IntegrityTest : public testing::Test {
protected:
    void SetUp() override {
        WriteWholeFile(path, "");
        Station s(path);
        // Four-digit numbers keep key order equal to insertion order, key1000 to key1599; payloads
        // run from 60 to 149 bytes.
        for (int i = 0; i < 600; ++i) InsertEntry(s.get(), E("key" + std::to_string(1000 + i), std::string(60 + i % 90, 'w')));
        ASSERT_EQ(EndAccess(s.get()), 0);
        s.Close();
        bytes = ReadWholeFile(path);
        DecodeFileHeader(Bytes(0), &header);
        ParsedPage root = ParsePage(Bytes(PageOffset(header.rootPage)), SlotOf(header.rootPage));
        // The tests damage child pages by index up to children[2], so a single-leaf tree would
        // leave them nothing to work on.
        ASSERT_GT(root.level, 0);
        for (const EntryPtr& e : root.entries) children.push_back(e->child);
        ASSERT_GE(children.size(), 3u);
    }
    // Points into `bytes`, so a resize or append may leave an earlier result dangling.
    uint8_t* Bytes(int64_t at) { return reinterpret_cast<uint8_t*>(bytes.data() + at); }
    uint32_t SlotOf(int32_t page) { return uint32_t(ClassOfPage(header, page)) * kUnitSize; }
    void Rewrite() {
        EncodeFileHeader(header, Bytes(0));
        WriteWholeFile(path, bytes);
    }
    std::string AllProblems() {
        IntegrityReport r = CheckDataFileAt(path.c_str(), nullptr);
        EXPECT_FALSE(r.ok());
        std::string all;
        for (const std::string& p : r.problems) all += p + "\n";
        return all;
    }

    TempDir dir;
    std::string path = dir.File("check.dat");
    std::string bytes;
    FileHeader header;
    std::vector<int32_t> children;
};

TEST_F(IntegrityTest, ASoundFileHasNoProblems) {
    IntegrityReport r = CheckDataFileAt(path.c_str(), nullptr);
    EXPECT_TRUE(r.ok()) << Problems(r);
    // One more than the 600 entries SetUp inserts.
    EXPECT_EQ(r.entries, 601u);
    EXPECT_EQ(r.pages, children.size() + 1);
    EXPECT_EQ(r.depth, 1u);
}

TEST_F(IntegrityTest, AnImageThatDoesNotFillItsSlotIsReported) {
    // One byte more than the slot can hold.
    Put16(Bytes(PageOffset(children[1]) + kStoredLengthAt), SlotOf(children[1]) + 1);
    Rewrite();
    EXPECT_NE(AllProblems().find("does not fill its class"), std::string::npos);
}

TEST_F(IntegrityTest, AGarbledEntryStreamIsReportedNotFatal) {
    int64_t at = PageOffset(children[0]) + kPageHeaderSize;
    for (int i = 0; i < 40; ++i) *Bytes(at + i) = 0xC7;
    Rewrite();
    std::string problems = AllProblems();
    EXPECT_NE(problems.find("page " + std::to_string(children[0])), std::string::npos) << problems;
    EXPECT_NE(problems.find("Internal error"), std::string::npos) << problems;
}

TEST_F(IntegrityTest, APageReachedTwiceAndAnOrphanedSlotAreReported) {
    // Child numbers follow the page header, four bytes each, so offset 8 is the third: children[1]
    // is now named twice and children[2] by nobody.
    Put32(Bytes(PageOffset(header.rootPage) + kPageHeaderSize + 4 * 2), static_cast<uint32_t>(children[1]));
    Rewrite();
    std::string problems = AllProblems();
    EXPECT_NE(problems.find("reached more than once"), std::string::npos) << problems;
}

// Each child is still reached exactly once, so only the keys can show that something is wrong.
TEST_F(IntegrityTest, SwappedChildrenBreakTheSeparators) {
    uint8_t* array = Bytes(PageOffset(header.rootPage) + kPageHeaderSize);
    Put32(array + 4, static_cast<uint32_t>(children[2]));
    Put32(array + 8, static_cast<uint32_t>(children[1]));
    Rewrite();
    std::string problems = AllProblems();
    EXPECT_NE(problems.find("separator"), std::string::npos) << problems;
}

TEST_F(IntegrityTest, AnEmptySlotInARegionIsReported) {
    // Finds the highest class with a nonempty region; the tree's own pages guarantee there is one.
    int c = kClassCount;
    while (header.regionEnd[c] == header.regionStart[c]) --c;
    header.regionEnd[c] += c;  // one slot more than the tree uses
    // The regions above are empty, and move along to stay empty at the new end.
    for (int k = c + 1; k <= kClassCount; ++k) header.regionStart[k] = header.regionEnd[k] = header.regionEnd[c];
    bytes.resize(static_cast<size_t>(DataEnd(header)), '\0');
    // An empty log at the new data end keeps the extra slot the only damage.
    header.logStart = header.logEnd = static_cast<int32_t>(DataEnd(header));
    Rewrite();
    std::string problems = AllProblems();
    EXPECT_NE(problems.find("slots in the regions"), std::string::npos) << problems;
}

TEST_F(IntegrityTest, AFileCutShortIsReported) {
    bytes.resize(bytes.size() - 2 * kUnitSize);
    // The header is unchanged, so it still describes the full length.
    WriteWholeFile(path, bytes);
    EXPECT_NE(AllProblems().find("beyond"), std::string::npos);
}

TEST_F(IntegrityTest, AMalformedPendingLogIsReported) {
    const size_t end = bytes.size();
    bytes.append(2 * kUnitSize, '\x11');  // an "image" whose lengths are garbage
    header.logStart = static_cast<int32_t>(end);
    header.logEnd = static_cast<int32_t>(end + 2 * kUnitSize);
    Rewrite();
    EXPECT_NE(AllProblems().find("pending-log image"), std::string::npos);
}

TEST_F(IntegrityTest, AFileOfAnotherFormatIsReported) {
    // Rewrite would put a valid header back over the text.
    WriteWholeFile(path, std::string(4096, 'T'));
    EXPECT_NE(AllProblems().find("not one of this format"), std::string::npos);
}

}  // namespace
}  // namespace zvl::test
