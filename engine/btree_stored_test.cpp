// The B-tree over pages read from a file: searches and walks that evict and
// reload clean pages, and deletes that empty a stored leaf, giving its slot
// back so that the region's last page moves into the hole (also when that
// page is the leaf's parent, emptied in turn).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "btree.h"
#include "btree_test_support.h"
#include "data_file.h"
#include "file_header.h"
#include "integrity_check.h"
#include "memory_budget_test_support.h"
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

    void ExpectSound() { test::ExpectSound(&f_); }

    Entry* Find(const std::string& k) { return FindEntry(&f_, E(k).get()); }

    // The old cache of 99 pages, which this tree of 151 outgrows.
    test::ScopedBudgets oldCache_{test::kOldCache, StreamBudget()};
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

TEST(StoredFile, TreeOfAFileOfAnotherFormatIsAnInternalError) {
    test::TempDir dir;
    test::WriteWholeFile(dir.File("other.dat"), std::string(1024, 'x'));
    DataFile f;
    ASSERT_EQ(OpenOsFile(&f.osFile, dir.File("other.dat").c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
    EXPECT_EQ(BeginAccess(&f), 1);
    f.accessOpen = 0;
    EXPECT_EQ(test::FatalTextOf([&] { FindEntry(&f, E("a").get()); }), test::ErrorText(check::kBadAccess));
}

TEST(StoredFile, HeaderPointingOutsideIsRefusedWhenRead) {
    test::TempDir dir;
    test::FileBuilder b;
    b.Regions({{1, {0, 1}}});
    b.header.rootPage = 5;  // in no region
    b.Write(dir.File("bad.dat"));
    DataFile f;
    ASSERT_EQ(OpenOsFile(&f.osFile, dir.File("bad.dat").c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
    // The bracket refuses the header rather than following its root: the
    // in-memory header stays unvalidated and the tree is never reached.
    EXPECT_EQ(BeginAccess(&f), 1);
    EXPECT_FALSE(HasMagic(f.header));
    f.accessOpen = 0;
    EXPECT_EQ(test::FatalTextOf([&] { FindEntry(&f, E("a").get()); }), test::ErrorText(check::kBadAccess));
    EXPECT_EQ(f.cleanCount + f.dirtyPageCount, 0u);
    // The checker names the fault.
    IntegrityReport report = CheckDataFileAt(dir.File("bad.dat").c_str(), nullptr);
    ASSERT_FALSE(report.ok());
    EXPECT_NE(report.problems[0].find("root page lies outside every region"), std::string::npos) << report.problems[0];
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

// A parent whose only child is emptied is emptied in turn, and it is the
// last page of the child's class: the child's slot must be given up while
// the parent still holds the child's separator, since the page moved into
// the slot (the parent) is found from the root by its first key.
TEST(StoredParent, EmptiedWithItsOnlyChildWhileLastOfTheClass) {
    test::FatalThrows fatal;
    // Class 1: leaves 0-4, page 5 above them, the root 6. Class 2: leaf 7
    // with one long key and page 9 above it alone, the region's last page.
    // The root's separator for page 9 is shorter than page 9's first key,
    // which keeps the root in class 1.
    std::string longKey = Key(5, 0);
    for (int i = 0; i < 300; ++i) longKey += static_cast<char>('a' + i % 26);  // no runs to compress
    test::FileBuilder b;
    std::vector<EntryPtr> five, nine, root;
    for (int leaf = 0; leaf < 5; ++leaf) {
        std::vector<EntryPtr> entries;
        if (leaf == 0) entries.push_back(E(""));
        for (int i = 0; i < 2; ++i) entries.push_back(E(Key(leaf, i), "v"));
        five.push_back(E(leaf == 0 ? "" : KeyOf(entries[0].get())));
        five.back()->child = leaf;
        b.Page(leaf, entries);
    }
    std::vector<EntryPtr> seven;
    seven.push_back(E(longKey, "v"));
    b.Page(7, seven);
    nine.push_back(E(longKey));
    nine.back()->child = 7;
    root.push_back(E(""));
    root.back()->child = 5;
    root.push_back(E(Key(5, 0)));
    root.back()->child = 9;
    ASSERT_EQ(test::ImageOf(five, 1).size(), 256u);
    ASSERT_EQ(test::ImageOf(root, 2).size(), 256u);
    ASSERT_EQ(test::ImageOf(seven, 0).size(), 512u);
    ASSERT_EQ(test::ImageOf(nine, 1).size(), 512u);
    b.Regions({{1, {0, 7}}, {2, {7, 11}}});
    b.Page(5, five, 1);
    b.Page(9, nine, 1);
    b.Page(6, root, 2);
    b.header.rootPage = 6;
    test::TempDir dir;
    b.Write(dir.File("parent.dat"));
    DataFile f;
    test::OpenForTest(&f, dir.File("parent.dat"));

    DeleteEntry(&f, FindEntry(&f, E(longKey).get()));
    // Leaf 7 and page 9 are gone; class 2 is empty.
    EXPECT_EQ(f.header.regionEnd[2], f.header.regionStart[2]);
    EXPECT_EQ(test::ExpectSound(&f).entries, 11u);  // the empty entry and two in each of leaves 0-4
    for (int leaf = 0; leaf < 5; ++leaf) EXPECT_NE(FindEntry(&f, E(Key(leaf, 1)).get()), nullptr) << leaf;
    EXPECT_EQ(FindEntry(&f, E(longKey).get()), nullptr);
}

// A stored three-level tree built from sorted keys, then changed at random
// against a model: clean pages are evicted and reloaded between and during
// operations, emptied stored leaves give their slots back (moving other
// stored pages), and the tree must stay sound throughout.
class StoredModel : public ::testing::Test {
protected:
    struct Built {
        int32_t level;
        std::vector<EntryPtr> entries;
        std::vector<size_t> children;  // indexes into pages_ (interior)
        int32_t number = -1;
        int cls = 0;
    };

    size_t AddPage(int32_t level) {
        pages_.push_back(std::make_unique<Built>());
        pages_.back()->level = level;
        return pages_.size() - 1;
    }

    void Build(const std::map<std::string, std::string>& model) {
        // Leaves of 6 entries, parents of 12 children, up to one root.
        std::vector<size_t> level;
        size_t page = AddPage(0);
        pages_[page]->entries.push_back(E(""));
        for (const auto& [k, v] : model) {
            if (pages_[page]->entries.size() == 6) {
                level.push_back(page);
                page = AddPage(0);
            }
            pages_[page]->entries.push_back(E(k, v));
        }
        level.push_back(page);
        for (int32_t l = 1; level.size() > 1 || l == 1; ++l) {
            std::vector<size_t> up;
            for (size_t i = 0; i < level.size(); i += 12) {
                size_t parent = AddPage(l);
                for (size_t j = i; j < level.size() && j < i + 12; ++j) {
                    const Entry* first = pages_[level[j]]->entries.front().get();
                    pages_[parent]->entries.push_back(j == 0 ? E("") : E(KeyOf(first)));
                    pages_[parent]->children.push_back(level[j]);
                }
                up.push_back(parent);
            }
            level = up;
        }
        // Classes from the image sizes (child numbers do not change them),
        // then numbers region by region.
        for (auto& p : pages_) p->cls = static_cast<int>(test::ImageOf(p->entries, p->level).size() / 256);
        test::FileBuilder b;
        std::vector<std::pair<int, std::pair<int32_t, int32_t>>> regions;
        int32_t next = 0;
        for (int c = 1; c <= kClassCount; ++c) {
            int32_t start = next;
            for (auto& p : pages_)
                if (p->cls == c) {
                    p->number = next;
                    next += c;
                }
            if (next > start) regions.push_back({c, {start, next}});
        }
        b.Regions(regions);
        for (auto& p : pages_) {
            for (size_t i = 0; i < p->children.size(); ++i) p->entries[i]->child = pages_[p->children[i]]->number;
            b.Page(p->number, p->entries, static_cast<uint8_t>(p->level));
        }
        b.header.rootPage = pages_[level[0]]->number;
        b.Write(dir_.File("model.dat"));
        test::OpenForTest(&f_, dir_.File("model.dat"));
    }

    test::TempDir dir_;
    DataFile f_;
    std::vector<std::unique_ptr<Built>> pages_;
};

TEST_F(StoredModel, RandomChangesOnStoredPages) {
    test::FatalThrows fatal;
    std::mt19937 rng(99);
    std::map<std::string, std::string> model;
    auto key = [&] {
        char k[16];
        std::snprintf(k, sizeof k, "%06u", static_cast<unsigned>(rng() % 200000));
        return std::string(k);
    };
    while (model.size() < 3000) model.emplace(key(), std::string(rng() % 120, 'v'));
    Build(model);
    auto storedPages = [&] {
        int32_t n = 0;
        for (int c = 1; c <= kClassCount; ++c) n += (f_.header.regionEnd[c] - f_.header.regionStart[c]) / c;
        return n;
    };
    const int32_t storedBefore = storedPages();
    ASSERT_GE(GetRoot(&f_)->level, 2);

    for (int op = 1; op <= 20000; ++op) {
        std::string k = key();
        auto it = model.lower_bound(k);
        uint32_t dice = rng() % 100;
        if (dice < 60 && !model.count(k)) {
            std::string v(rng() % 300, static_cast<char>('a' + rng() % 26));
            InsertEntry(&f_, E(k, v));
            model.emplace(k, v);
        } else if (it != model.end()) {
            // Some deletes come in runs, which empty whole stored leaves.
            int run = dice > 97 ? 8 : 1;
            for (int n = 0; n < run && it != model.end(); ++n) {
                Entry* e = FindEntry(&f_, E(it->first).get());
                ASSERT_NE(e, nullptr) << it->first;
                DeleteEntry(&f_, e);
                it = model.erase(it);
            }
        }
        if (op % 2000 == 0) {
            ASSERT_EQ(test::ExpectSound(&f_).entries, model.size() + 1);
            EXPECT_EQ(CheckFileHeader(f_.header, -1), 0);  // regions still whole pages, in order
            if (HasFailure()) return;
        }
    }
    auto it = model.begin();
    for (Entry* e = FindNextEntry(&f_, E("").get()); e; e = FindNextEntry(&f_, e), ++it) {
        ASSERT_NE(it, model.end());
        ASSERT_EQ(KeyOf(e), it->first);
        ASSERT_EQ(test::PayloadOf(e), it->second);
    }
    EXPECT_EQ(it, model.end());
    EXPECT_LT(storedPages(), storedBefore);  // emptied stored pages gave their slots back
}

}  // namespace
}  // namespace zvl
