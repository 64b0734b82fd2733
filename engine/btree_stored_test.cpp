// The B-tree over pages read from a file: searches and walks that evict and
// reload clean pages, and a delete that empties a stored leaf, giving its
// slot back so that the region's last page moves into the hole.
#include <gtest/gtest.h>

#include "btree.h"
#include "btree_test_support.h"
#include "data_file.h"
#include "page_cache.h"
#include "page_tree.h"
#include "regions.h"
#include "tree_check.h"

namespace zvl {
namespace {

using test::E;
using test::KeyOf;

constexpr int kLeaves = 150, kPerLeaf = 4;

std::string Key(int leaf, int i) {
    char key[16];
    std::snprintf(key, sizeof key, "k%03d-%d", leaf, i);
    return key;
}

class StoredTree : public ::testing::Test {
protected:
    void SetUp() override {
        test::FileBuilder b;
        std::vector<EntryPtr> separators;
        for (int leaf = 0; leaf < kLeaves; ++leaf) {
            std::vector<EntryPtr> entries;
            if (leaf == 0) entries.push_back(E(""));
            for (int i = 0; i < kPerLeaf; ++i) entries.push_back(E(Key(leaf, i), "payload of " + Key(leaf, i)));
            separators.push_back(E(leaf == 0 ? "" : KeyOf(entries[0].get())));
            separators.back()->child = leaf;
            b.Page(leaf, entries);
        }
        int rootClass = static_cast<int>(test::ImageOf(separators, 1).size() / 256);
        b.Regions({{1, {0, kLeaves}}, {rootClass, {kLeaves, kLeaves + rootClass}}});
        b.header.rootPage = kLeaves;
        b.Page(kLeaves, separators, 1);
        b.Write(dir_.File("tree.dat"));
        test::OpenForTest(&f_, dir_.File("tree.dat"));
    }

    void ExpectSound() {
        TreeReport r = CheckTree(&f_);
        for (const std::string& p : r.problems) ADD_FAILURE() << p;
        for (const std::string& p : CheckCache(&f_)) ADD_FAILURE() << p;
    }

    Entry* Find(const std::string& k) { return FindEntry(&f_, E(k).get()); }

    test::TempDir dir_;
    DataFile f_;
};

TEST_F(StoredTree, SearchesAndWalksReloadEvictedPages) {
    for (int leaf = kLeaves - 1; leaf >= 0; --leaf)
        for (int i = 0; i < kPerLeaf; ++i) {
            Entry* e = Find(Key(leaf, i));
            ASSERT_NE(e, nullptr) << Key(leaf, i);
            ASSERT_EQ(test::PayloadOf(e), "payload of " + Key(leaf, i));
        }
    int n = 0;
    for (Entry* e = FindNextEntry(&f_, E("").get()); e; e = FindNextEntry(&f_, e)) ++n;
    EXPECT_EQ(n, kLeaves * kPerLeaf);
    EXPECT_EQ(KeyOf(FindPreviousEntry(&f_, E(Key(77, 0)).get())), Key(76, kPerLeaf - 1));
    EXPECT_LE(f_.cleanCount, 100u);
    EXPECT_EQ(f_.dirtyPageCount, 0u);
    EXPECT_FALSE(f_.changed);
    ExpectSound();
}

TEST_F(StoredTree, DeletingAFirstEntryRewritesItsSeparator) {
    DeleteEntry(&f_, Find(Key(20, 0)));
    CachedPage* root = GetRoot(&f_);
    Entry* s = FloorEntry(root->tree, E(Key(20, 1)).get(), &f_.sentinel);
    EXPECT_EQ(KeyOf(s), Key(20, 1));
    EXPECT_EQ(s->child, 20);
    EXPECT_TRUE(root->dirty);
    EXPECT_TRUE(f_.changed);
    ExpectSound();
}

TEST_F(StoredTree, AnEmptiedLeafGivesItsSlotBack) {
    for (int i = 0; i < kPerLeaf; ++i) DeleteEntry(&f_, Find(Key(10, i)));
    EXPECT_EQ(f_.header.regionEnd[1], kLeaves - 1);
    // The region's last page now lives in slot 10, and its separator follows.
    CachedPage* moved = FindCachedPage(&f_, 10);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->dirty);
    EXPECT_EQ(KeyOf(FirstEntry(moved->tree, &f_.sentinel)), Key(kLeaves - 1, 0));
    EXPECT_EQ(FindCachedPage(&f_, kLeaves - 1), nullptr);
    CachedPage* root = GetRoot(&f_);
    EXPECT_EQ(FloorEntry(root->tree, E(Key(kLeaves - 1, 2)).get(), &f_.sentinel)->child, 10);
    EXPECT_EQ(FloorEntry(root->tree, E(Key(10, 0)).get(), &f_.sentinel)->child, 9);  // leaf 10 is gone
    EXPECT_EQ(Find(Key(10, 1)), nullptr);
    for (int leaf : {0, 9, 11, kLeaves - 1}) EXPECT_NE(Find(Key(leaf, 3)), nullptr) << leaf;
    ExpectSound();
}

}  // namespace
}  // namespace zvl
