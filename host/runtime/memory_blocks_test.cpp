// Movable memory blocks for BLOB values.
#include "tsrun_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

TEST(MemoryBlocks, LifecycleOfABlock) {
    const uint32_t before = Tes_GlobalBlockCount();
    TesMemHandle h = Tes_GlobalAlloc(600);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Tes_GlobalSize(h), 600u);
    auto* p = static_cast<unsigned char*>(Tes_GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 600; ++i) ASSERT_EQ(p[i], 0) << i;  // new bytes are zero
    std::memset(p, 0xAB, 600);
    EXPECT_EQ(Tes_GlobalUnlock(h), 0);

    // Growing keeps the content and zeroes the new part; shrinking keeps the front.
    ASSERT_EQ(Tes_GlobalReAlloc(h, 5000), h);
    EXPECT_EQ(Tes_GlobalSize(h), 5000u);
    p = static_cast<unsigned char*>(Tes_GlobalLock(h));
    EXPECT_EQ(p[0], 0xAB);
    EXPECT_EQ(p[599], 0xAB);
    EXPECT_EQ(p[600], 0);
    EXPECT_EQ(p[4999], 0);
    // A locked block keeps its address: resizing is refused.
    EXPECT_EQ(Tes_GlobalReAlloc(h, 10), 0u);
    EXPECT_EQ(Tes_GlobalSize(h), 5000u);
    // Locks nest.
    EXPECT_EQ(Tes_GlobalLock(h), p);
    EXPECT_NE(Tes_GlobalUnlock(h), 0);
    EXPECT_EQ(Tes_GlobalUnlock(h), 0);
    ASSERT_EQ(Tes_GlobalReAlloc(h, 10), h);
    EXPECT_EQ(static_cast<unsigned char*>(Tes_GlobalLock(h))[9], 0xAB);
    Tes_GlobalUnlock(h);

    EXPECT_EQ(Tes_GlobalBlockCount(), before + 1);
    EXPECT_EQ(Tes_GlobalFree(h), 0u);
    EXPECT_EQ(Tes_GlobalBlockCount(), before);
}

TEST(MemoryBlocks, StaleAndUnknownHandlesFindNothing) {
    TesMemHandle h = Tes_GlobalAlloc(16);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(Tes_GlobalFree(h), 0u);
    // A new block does not take the freed handle.
    TesMemHandle g = Tes_GlobalAlloc(16);
    EXPECT_NE(g, h);
    for (TesMemHandle stale : {h, TesMemHandle{0}}) {
        EXPECT_EQ(Tes_GlobalLock(stale), nullptr);
        EXPECT_EQ(Tes_GlobalSize(stale), 0u);
        EXPECT_EQ(Tes_GlobalReAlloc(stale, 32), 0u);
        EXPECT_EQ(Tes_GlobalUnlock(stale), 0);
        EXPECT_EQ(Tes_GlobalFree(stale), stale);
    }
    EXPECT_EQ(Tes_GlobalFree(g), 0u);
}

TEST(MemoryBlocks, EmptyBlocksAndDistinctHandles) {
    std::set<TesMemHandle> handles;
    for (int i = 0; i < 100; ++i) {
        TesMemHandle h = Tes_GlobalAlloc(i % 3 == 0 ? 0 : static_cast<size_t>(i));
        ASSERT_NE(h, 0u);
        EXPECT_TRUE(handles.insert(h).second);
        EXPECT_NE(Tes_GlobalLock(h), nullptr);  // even a size-0 block has an address
        Tes_GlobalUnlock(h);
    }
    for (TesMemHandle h : handles) EXPECT_EQ(Tes_GlobalFree(h), 0u);
}

}  // namespace
