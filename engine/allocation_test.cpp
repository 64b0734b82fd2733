// Slot allocation by size class on a file whose tree is one root page: the
// region table after allocations, frees and compaction.
#include <gtest/gtest.h>

#include "allocation.h"
#include "commit_test_support.h"
#include "regions.h"

namespace zvl::test {
namespace {

class AllocationTest : public testing::Test {
protected:
    void SetUp() override {
        WriteWholeFile(path, "");
        ASSERT_EQ(s.openResult, 0);
        GetRoot(s.get());  // the new file's root, page -1, holding the empty entry
    }
    void TearDown() override { s.Vanish(); }
    const FileHeader& h() { return s->header; }

    TempDir dir;
    std::string path = (WriteWholeFile(dir.File("a.dat"), ""), dir.File("a.dat"));
    Station s{path};
};

TEST_F(AllocationTest, TheFirstSlotOfAClassIsPageZeroAndTheRegionsAboveFollowIt) {
    int32_t n = AllocateSlot(s.get(), 5);
    EXPECT_EQ(n, 0);
    MovePage(s.get(), h().rootPage, n);
    EXPECT_EQ(h().rootPage, 0);
    EXPECT_EQ(h().regionStart[5], 0);
    EXPECT_EQ(h().regionEnd[5], 5);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(h().regionEnd[c], 0) << c;
    for (int c = 6; c <= kClassCount; ++c) {
        EXPECT_EQ(h().regionStart[c], 5) << c;
        EXPECT_EQ(h().regionEnd[c], 5) << c;
    }
    EXPECT_EQ(DataEnd(h()), 512 + 5 * 256);

    // A class-2 slot below pushes the class-5 page up by two units.
    EXPECT_EQ(AllocateSlot(s.get(), 2), 0);
    EXPECT_EQ(h().rootPage, 2);
    EXPECT_EQ(h().regionStart[2], 0);
    EXPECT_EQ(h().regionEnd[2], 2);
    EXPECT_EQ(h().regionStart[5], 2);
    EXPECT_EQ(h().regionEnd[5], 7);
    for (int c = 6; c <= kClassCount; ++c) EXPECT_EQ(h().regionStart[c], 7) << c;
}

TEST_F(AllocationTest, ResizingToTheSameClassMovesNothingAndANewClassFreesTheOldSlot) {
    MovePage(s.get(), h().rootPage, AllocateSlot(s.get(), 3));
    FileHeader before = h();
    ResizeSlot(s.get(), h().rootPage, 3);
    EXPECT_EQ(h().rootPage, before.rootPage);
    EXPECT_EQ(h().regionEnd[3], before.regionEnd[3]);

    ResizeSlot(s.get(), h().rootPage, 7);
    EXPECT_EQ(ClassOfPage(h(), h().rootPage), 7);
    EXPECT_EQ(h().regionEnd[3] - h().regionStart[3], 0);  // the class-3 region gave its page back
    CompactClasses(s.get());
    EXPECT_EQ(h().rootPage, 0);  // one page left: its region slid down to the base
    EXPECT_EQ(h().regionStart[7], 0);
    EXPECT_EQ(DataEnd(h()), 512 + 7 * 256);
}

}  // namespace
}  // namespace zvl::test
