// The page tree's append of an entry above every key against its ordinary
// insert: for orders that a build and other callers produce, both must give
// the same tree node for node (shape, counts, parent links), since the split
// of a page cuts at the tree's root.
#include "page_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "btree_test_support.h"

namespace zvl {
namespace {

using test::E;
using test::KeyOf;

// The tree in preorder: key, count and parent key of every node.
void Describe(const Entry* c, const Entry* s, std::string& out) {
    if (c == s) {
        out += "-;";
        return;
    }
    out += KeyOf(c) + "/" + std::to_string(c->subtreeCount) + "^" + (c->parent ? KeyOf(c->parent) : "none") + ";";
    Describe(c->left, s, out);
    Describe(c->right, s, out);
}

std::string Shape(const Entry* root, const Entry* s) {
    std::string out;
    Describe(root, s, out);
    return out;
}

struct Tree {
    Entry sentinel;
    Entry* root = &sentinel;
    std::vector<EntryPtr> owned;  // the entries stay owned here; the tree links them
    Tree() { InitSentinel(&sentinel); }
};

TEST(PageTree, AppendAboveEveryKeyBuildsTheTreeInsertBuilds) {
    std::mt19937 rng(11);
    std::vector<std::pair<const char*, std::vector<uint32_t>>> orders;
    std::vector<uint32_t> ascending, mixed, zigzag, steps;
    for (uint32_t i = 0; i < 700; ++i) ascending.push_back(i * 3);
    for (uint32_t i = 0; i < 700; ++i) mixed.push_back(rng() % 3 == 0 ? rng() % 100000 : 100000 + i);
    // Alternately a new greatest and a new least key: the spine rotations
    // on both sides.
    for (uint32_t i = 0; i < 700; ++i) zigzag.push_back(i % 2 ? 50000 + i : 50000 - i);
    // Runs of ascending keys that restart below what is present.
    for (uint32_t i = 0; i < 700; ++i) steps.push_back((i % 37) * 1000 + i);
    orders = {{"ascending", ascending}, {"mixed", mixed}, {"zigzag", zigzag}, {"steps", steps}};
    for (const auto& [name, keys] : orders) {
        Tree inserted, appended;
        const Entry* greatest = nullptr;
        size_t appends = 0;
        for (uint32_t k : keys) {
            char key[16];
            std::snprintf(key, sizeof key, "%08u", k);
            bool duplicate = false;
            for (const EntryPtr& e : inserted.owned) duplicate = duplicate || KeyOf(e.get()) == key;
            if (duplicate) continue;
            inserted.owned.push_back(E(key));
            appended.owned.push_back(E(key));
            Entry* a = inserted.owned.back().get();
            Entry* b = appended.owned.back().get();
            inserted.root = InsertBalanced(inserted.root, a, &inserted.sentinel);
            if (greatest == nullptr || CompareKeys(b, greatest) > 0) {
                appended.root = AppendBalanced(appended.root, b, &appended.sentinel);
                greatest = b;
                ++appends;
            } else {
                appended.root = InsertBalanced(appended.root, b, &appended.sentinel);
            }
            ASSERT_EQ(Shape(inserted.root, &inserted.sentinel), Shape(appended.root, &appended.sentinel))
                << name << " after " << key;
        }
        EXPECT_GT(appends, 10u) << name;
        EXPECT_EQ(KeyOf(LastEntry(appended.root, &appended.sentinel)), KeyOf(greatest)) << name;
    }
}

}  // namespace
}  // namespace zvl
