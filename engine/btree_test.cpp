// The file's B-tree on an in-memory file (no commit yet, so every page is
// dirty): the empty entry, key order, the split rule and the shape of a
// split, the separator rules of deletion, neighbour searches at the edges,
// and the internal errors of misuse.
#include "btree.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "btree_test_support.h"
#include "commit_test_support.h"
#include "data_file.h"
#include "page_tree.h"
#include "tree_check.h"

namespace zvl {
namespace {

using test::E;
using test::ErrorText;
using test::FatalTextOf;
using test::KeyOf;

std::vector<std::string> Keys(DataFile* f, CachedPage* p) {
    std::vector<std::string> out;
    for (Entry* e = FirstEntry(p->tree, &f->sentinel); e; e = EntryAfterInPage(e, &f->sentinel)) out.push_back(KeyOf(e));
    return out;
}

Entry* Find(DataFile* f, const std::string& key) { return FindEntry(f, E(key).get()); }

// Inserts keys k00, k01, ... with payloads making each entry exactly
// `entrySize` bytes of estimate in a leaf.
void InsertSized(DataFile* f, int count, uint32_t entrySize, int first = 0) {
    for (int i = first; i < first + count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%02d", i);
        InsertEntry(f, E(key, std::string(entrySize - 5 - 3, 'p')));
    }
}

TEST(BTree, NewTreeHoldsTheEmptyEntry) {
    DataFile f;
    CachedPage* root = GetRoot(&f);
    EXPECT_EQ(root->pageNumber, -1);
    EXPECT_EQ(f.header.rootPage, -1);
    EXPECT_EQ(f.header.changeCount, 1);
    EXPECT_EQ(f.nextTempPage, -1);
    EXPECT_EQ(PageEntryCount(root), 1u);
    EXPECT_TRUE(root->dirty);
    EXPECT_EQ(f.dirtyPageCount, 1u);
    EXPECT_TRUE(f.changed);
    Entry* empty = Find(&f, "");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->totalLength, 0);
    EXPECT_EQ(root->sizeEstimate, 13u + 5);
}

TEST(BTree, KeyOrderIgnoresPayload) {
    EXPECT_LT(CompareKeys(E("AB").get(), E("ABC").get()), 0);
    EXPECT_GT(CompareKeys(E("\xF0").get(), E("\x10\xFF").get()), 0);  // unsigned bytes
    EXPECT_EQ(CompareKeys(E("AB", "x").get(), E("AB", "yz").get()), 0);

    DataFile f;
    InsertEntry(&f, E("AB", "one"));
    EXPECT_EQ(FatalTextOf([&] { InsertEntry(&f, E("AB", "two")); }), ErrorText(check::kDuplicateKey));
    EXPECT_EQ(test::PayloadOf(Find(&f, "AB")), "one");
    // Removal goes by identity: an equal key that is not the tree's entry.
    EntryPtr copy = E("AB", "one");
    EXPECT_EQ(FatalTextOf([&] { DeleteEntry(&f, copy.get()); }), ErrorText(check::kEntryNotInPage));
    test::ExpectSound(&f);
}

TEST(BTree, EntryLengthLimit) {
    EXPECT_NE(NewEntry(93, 15000), nullptr);
    EXPECT_EQ(FatalTextOf([] { NewEntry(94, 15000); }), ErrorText(check::kEntryTooLong));
    DataFile f;
    InsertEntry(&f, E("a", std::string(kMaxLeafEntryBytes - 1, 'x')));  // 15076 bytes: fits a leaf alone
    test::ExpectSound(&f);
    DataFile g;
    EXPECT_EQ(FatalTextOf([&] { InsertEntry(&g, E("a", std::string(kMaxLeafEntryBytes, 'x'))); }),
              ErrorText(check::kUnsplittable));
}

TEST(BTree, ReadModeForbidsChanges) {
    // A reader of a tree that was never made sees the empty entry alone and
    // changes nothing.
    DataFile f;
    f.readMode = 1;
    EXPECT_EQ(Find(&f, "a"), nullptr);
    EXPECT_EQ(PageEntryCount(GetRoot(&f)), 1u);
    EXPECT_EQ(f.changed, 0);
    EXPECT_EQ(f.dirtyPageCount, 0u);
    EXPECT_EQ(FatalTextOf([&] { InsertEntry(&f, E("a")); }), ErrorText(check::kInsertReadMode));
    f.readMode = 0;
    InsertEntry(&f, E("a"));  // once changes are allowed
    EXPECT_NE(Find(&f, "a"), nullptr);
    EXPECT_EQ(f.dirtyPageCount, 1u);
    test::ExpectSound(&f);
    DataFile g;
    InsertEntry(&g, E("a"));
    g.readMode = 1;
    EXPECT_EQ(FatalTextOf([&] { InsertEntry(&g, E("b")); }), ErrorText(check::kInsertReadMode));
    EXPECT_EQ(FatalTextOf([&] { DeleteEntry(&g, Find(&g, "a")); }), ErrorText(check::kDeleteReadMode));
    EXPECT_NE(Find(&g, "a"), nullptr);
}

TEST(BTree, SplitRule) {
    struct Case {
        const char* what;
        int count;             // entries inserted besides the empty one
        uint32_t size;         // estimate of each of them
        uint32_t lastSize;     // estimate of the last one
        bool splits;
    } cases[] = {
        {"21 entries, estimate 4097", 20, 205, 184, true},
        {"20 entries, estimate 3913", 19, 205, 205, false},
        {"20 entries, estimate 15094", 19, 793, 15094 - 18 - 18 * 793, false},
        {"20 entries, estimate 15095", 19, 793, 15095 - 18 - 18 * 793, true},
    };
    for (const Case& c : cases) {
        DataFile f;
        InsertSized(&f, c.count - 1, c.size);
        InsertSized(&f, 1, c.lastSize, c.count - 1);
        CachedPage* root = GetRoot(&f);
        EXPECT_EQ(root->level > 0, c.splits) << c.what;
        if (!c.splits) {
            EXPECT_EQ(PageEntryCount(root), uint32_t(c.count + 1)) << c.what;
        }
        test::ExpectSound(&f);
    }
}

TEST(BTree, FirstRootSplitKeepsTheRootNumber) {
    DataFile f;
    InsertSized(&f, 20, 205);  // 21 entries with the empty one: splits
    CachedPage* root = GetRoot(&f);
    EXPECT_EQ(root->pageNumber, -1);
    ASSERT_EQ(root->level, 1);
    std::vector<std::string> seps = Keys(&f, root);
    ASSERT_EQ(seps.size(), 2u);
    EXPECT_EQ(seps[0], "");
    Entry* first = FirstEntry(root->tree, &f.sentinel);
    Entry* second = EntryAfterInPage(first, &f.sentinel);
    CachedPage* lower = FindCachedPage(&f, first->child);
    CachedPage* upper = FindCachedPage(&f, second->child);
    ASSERT_TRUE(lower && upper);
    EXPECT_LT(lower->pageNumber, -1);
    EXPECT_LT(upper->pageNumber, -1);
    EXPECT_EQ(Keys(&f, lower).front(), "");
    EXPECT_EQ(Keys(&f, upper).front(), seps[1]);  // a copy of the upper half's first key
    EXPECT_EQ(PageEntryCount(lower) + PageEntryCount(upper), 21u);
    EXPECT_EQ(f.dirtyPageCount, 3u);
    test::ExpectSound(&f);
}

TEST(BTree, DeletionKeepsSeparatorsOnFirstKeys) {
    DataFile f;
    // The 21st entry is not the greatest: a median split, two halves of
    // several entries each.
    InsertSized(&f, 19, 205, 1);
    InsertSized(&f, 1, 205, 0);
    CachedPage* root = GetRoot(&f);
    Entry* upperSep = EntryAfterInPage(FirstEntry(root->tree, &f.sentinel), &f.sentinel);
    int32_t upperNumber = upperSep->child;
    std::vector<std::string> upperKeys = Keys(&f, FindCachedPage(&f, upperNumber));

    // Deleting the first entry of the upper leaf replaces its separator.
    DeleteEntry(&f, Find(&f, upperKeys[0]));
    EXPECT_EQ(Keys(&f, root), (std::vector<std::string>{"", upperKeys[1]}));
    test::ExpectSound(&f);

    // Deleting every entry of it removes the page and its separator.
    for (size_t i = 1; i < upperKeys.size(); ++i) DeleteEntry(&f, Find(&f, upperKeys[i]));
    EXPECT_EQ(FindCachedPage(&f, upperNumber), nullptr);
    EXPECT_EQ(Keys(&f, root), (std::vector<std::string>{""}));
    EXPECT_EQ(f.dirtyPageCount, 2u);
    test::ExpectSound(&f);
    DeleteEntry(&f, nullptr);  // nothing
}

TEST(BTree, EmptiedParentsGoToo) {
    // Three levels of small entries; deleting a whole key range empties
    // leaves and then the interior page above them.
    DataFile f;
    std::vector<std::string> keys;
    const int n = 60000;
    for (int i = 0; i < n; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%07d", i);
        keys.push_back(key);
        InsertEntry(&f, E(key, "payload-" + std::string(key)));
    }
    uint32_t levels = GetRoot(&f)->level;
    ASSERT_GE(levels, 2u);
    uint32_t pagesBefore = CheckTree(&f).pages;
    for (int i = 1000; i < n - 1000; ++i) DeleteEntry(&f, Find(&f, keys[i]));
    TreeReport r = CheckTree(&f);
    for (const std::string& p : r.problems) ADD_FAILURE() << p;
    EXPECT_EQ(r.entries, 1u + 2000);
    EXPECT_LT(r.pages * 10, pagesBefore);
    EXPECT_EQ(f.dirtyPageCount, r.pages);
}

TEST(BTree, NeighboursAtTheEdges) {
    DataFile f;
    for (const char* k : {"b", "d", "f"}) InsertEntry(&f, E(k));
    EXPECT_EQ(FindPreviousEntry(&f, E("b").get()), nullptr);  // only the empty entry lies below
    EXPECT_EQ(FindNextEntry(&f, E("f").get()), nullptr);
    EXPECT_EQ(KeyOf(FindNextEntry(&f, E("c").get())), "d");   // a free-standing key
    EXPECT_EQ(KeyOf(FindPreviousEntry(&f, E("e").get())), "d");
    EXPECT_EQ(KeyOf(FindNextEntry(&f, E("").get())), "b");
    Entry* d = Find(&f, "d");
    EXPECT_EQ(KeyOf(FindNextEntry(&f, d)), "f");               // steps inside the page
    EXPECT_EQ(KeyOf(FindPreviousEntry(&f, d)), "b");
    EXPECT_EQ(Find(&f, "c"), nullptr);
    EXPECT_EQ(FindPreviousEntry(&f, E("\x01").get()), nullptr);  // the empty entry is never a result
}

// The page at each level of f's tree, in key order (the file is in
// memory: every page is cached).
std::vector<std::vector<CachedPage*>> PagesByLevel(DataFile* f) {
    CachedPage* root = GetRoot(f);
    std::vector<std::vector<CachedPage*>> levels(root->level + 1u);
    std::vector<CachedPage*> at{root};
    for (int level = root->level; level >= 0; --level) {
        levels[level] = at;
        std::vector<CachedPage*> below;
        if (level > 0)
            for (CachedPage* p : at)
                for (Entry* e = FirstEntry(p->tree, &f->sentinel); e; e = EntryAfterInPage(e, &f->sentinel))
                    below.push_back(FindCachedPage(f, e->child));
        at = below;
    }
    return levels;
}

TEST(BTree, SplitAfterTheGreatestEntryIsInOrder) {
    struct Case {
        const char* what;
        bool greatestLast;     // the entry that overfills the page is its greatest
        bool overfullBefore;   // the page broke the split rule already before it
        bool inOrder;
    } cases[] = {
        {"greatest entry last", true, false, true},
        {"smaller entry last", false, false, false},
        {"greatest last, page already too large", true, true, false},
    };
    for (const Case& c : cases) {
        DataFile f;
        InsertSized(&f, 19, 205, 1);  // 20 entries with the empty one, estimate 3913
        CachedPage* root = GetRoot(&f);
        if (c.overfullBefore) {
            // Linked without a split: 21 entries, estimate 4118.
            LinkIntoPage(&f, root, E("k21", std::string(205 - 5 - 3, 'p')));
            ASSERT_TRUE(NeedsSplit(root));
        }
        InsertSized(&f, 1, 205, c.greatestLast ? 30 : 0);
        ASSERT_EQ(root->level, 1) << c.what;
        std::vector<std::vector<CachedPage*>> levels = PagesByLevel(&f);
        ASSERT_EQ(levels[0].size(), 2u) << c.what;
        CachedPage* lower = levels[0][0];
        CachedPage* upper = levels[0][1];
        if (c.inOrder) {
            EXPECT_EQ(PageEntryCount(lower), 20u) << c.what;
            EXPECT_EQ(Keys(&f, upper), std::vector<std::string>{"k30"}) << c.what;
        } else {
            EXPECT_GE(PageEntryCount(lower), 5u) << c.what;
            EXPECT_GE(PageEntryCount(upper), 5u) << c.what;
        }
        test::ExpectSound(&f);
    }
}

TEST(BTree, AscendingInsertsFillPages) {
    // Enough small entries for three levels. Ascending keys leave every
    // page but the last of its level nearly full; descending ones (median
    // splits) give a sound tree with the same content.
    const int n = 60000;
    for (bool ascending : {true, false}) {
        DataFile f;
        for (int i = 0; i < n; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "%07d", ascending ? i : n - 1 - i);
            InsertEntry(&f, E(key, "payload-" + std::string(key)));
        }
        TreeReport r = CheckTree(&f);
        for (const std::string& p : r.problems) ADD_FAILURE() << p;
        EXPECT_EQ(r.entries, n + 1u);
        EXPECT_EQ(r.depth, 2u);
        if (!ascending) continue;
        std::vector<std::vector<CachedPage*>> levels = PagesByLevel(&f);
        for (size_t level = 0; level + 1 < levels.size(); ++level) {
            const std::vector<CachedPage*>& pages = levels[level];
            ASSERT_GE(pages.size(), 2u);
            uint64_t total = 0;
            for (size_t i = 0; i + 1 < pages.size(); ++i) total += pages[i]->sizeEstimate;
            const double average = double(total) / double(pages.size() - 1);
            EXPECT_GT(average, 0.95 * kSplitSoft) << "level " << level;
        }
    }
}

TEST(BTree, InsertsAlongARememberedPathMatchPlainInserts) {
    // The same operations on three files, two inserting with a remembered
    // path (one of them also told when a key is above the one before):
    // mostly ascending keys, with a share of keys elsewhere, of keys put
    // without a path just ahead of the ascending ones, and of deletes (which
    // change the pages the path runs through) mixed in. The trees must come
    // out page for page the same.
    DataFile plain, hinted, ascending;
    InsertPath path, ascendingPath;
    std::string previous;  // the key inserted last into `ascending`
    std::mt19937 rng(7);
    std::vector<std::string> present;
    for (int i = 0; i < 30000; ++i) {
        char key[24];
        const uint32_t roll = rng() % 100;
        if (roll < 5 && !present.empty()) {
            const size_t at = rng() % present.size();
            DeleteEntry(&plain, Find(&plain, present[at]));
            DeleteEntry(&hinted, Find(&hinted, present[at]));
            DeleteEntry(&ascending, Find(&ascending, present[at]));
            present[at] = present.back();
            present.pop_back();
            continue;
        }
        if (roll < 10) {
            // A key a little ahead of the ascending ones, inserted without a
            // path: it lands in the leaf the paths point at, above the
            // greatest entry their last insert put there.
            std::snprintf(key, sizeof key, "a%07d+", i + 3);
            for (DataFile* f : {&plain, &hinted, &ascending}) InsertEntry(f, E(key, "w"));
            present.push_back(key);
            continue;
        }
        if (roll < 20)
            std::snprintf(key, sizeof key, "r%07u-%d", static_cast<unsigned>(rng() % 10000000), i);
        else
            std::snprintf(key, sizeof key, "a%07d", i);
        InsertEntry(&plain, E(key, "v" + std::to_string(i)));
        InsertEntry(&hinted, E(key, "v" + std::to_string(i)), &path);
        // The third file is told when a key is above the one before.
        InsertEntry(&ascending, E(key, "v" + std::to_string(i)), &ascendingPath, !previous.empty() && key > previous);
        previous = key;
        present.push_back(key);
    }
    test::ExpectSound(&hinted);
    test::ExpectSound(&ascending);
    TreeReport a = CheckTree(&plain), b = CheckTree(&hinted);
    EXPECT_EQ(a.entries, b.entries);
    EXPECT_EQ(a.pages, b.pages);
    EXPECT_EQ(a.depth, b.depth);
    const std::vector<std::vector<CachedPage*>> pa = PagesByLevel(&plain);
    for (DataFile* other : {&hinted, &ascending}) {
        SCOPED_TRACE(other == &hinted ? "with a path" : "with a path, told when ascending");
        const std::vector<std::vector<CachedPage*>> pb = PagesByLevel(other);
        ASSERT_EQ(pa.size(), pb.size());
        for (size_t level = 0; level < pa.size(); ++level) {
            ASSERT_EQ(pa[level].size(), pb[level].size());
            for (size_t i = 0; i < pa[level].size(); ++i) EXPECT_EQ(Keys(&plain, pa[level][i]), Keys(other, pb[level][i]));
        }
    }
    EXPECT_GT(path.levels, 0u);
}

// Deleting what a find just found and inserting what a find just missed
// reuse the leaf that find ended in, when nothing has changed it since; a
// deleted first entry moves its leaf's separator, patched into the parent's
// search index. Random finds followed by their delete or insert, at once or
// after other changes in between (splits, emptied pages, separators moved),
// must leave the tree sound, every separator on its child's first key, and
// every key findable through the indexes.
TEST(BTree, ChangesAfterAFindLandWhereADescentWould) {
    DataFile f;
    std::set<std::string> model;
    std::mt19937 rng(23);
    auto key = [&] {
        char k[24];
        std::snprintf(k, sizeof k, "%05u", static_cast<unsigned>(rng() % 40000));
        return std::string(k);
    };
    // A change of some other key than `keep`.
    auto somethingElse = [&](const std::string& keep) {
        const std::string k = key();
        if (k == keep) return;
        if (model.count(k)) {
            DeleteEntry(&f, Find(&f, k));
            model.erase(k);
        } else {
            InsertEntry(&f, E(k, std::string(rng() % 40, 'o')));
            model.insert(k);
        }
    };
    for (int i = 0; i < 20000; ++i) somethingElse("");
    for (int i = 0; i < 40000; ++i) {
        const std::string k = key();
        Entry* found = Find(&f, k);
        ASSERT_EQ(found != nullptr, model.count(k) == 1) << k;
        const uint32_t roll = rng() % 4;
        if (roll == 1) {
            for (int j = static_cast<int>(rng() % 30); j > 0; --j) somethingElse(k);
        } else if (roll == 2) {
            // Keys just above k: its leaf fills and splits, and k's place
            // may move to the new page.
            for (int j = static_cast<int>(rng() % 120); j > 0; --j) {
                const std::string near = k + "-" + std::to_string(rng() % 1000);
                if (model.insert(near).second) InsertEntry(&f, E(near, std::string(30, 'x')));
            }
        }
        if (found != nullptr) {
            DeleteEntry(&f, found);
            model.erase(k);
        } else {
            InsertEntry(&f, E(k, "n"));
            model.insert(k);
        }
    }
    test::ExpectSound(&f);
    EXPECT_EQ(CheckTree(&f).entries, model.size() + 1);
    for (const std::vector<CachedPage*>& level : PagesByLevel(&f))
        for (CachedPage* p : level) {
            if (p->level == 0) continue;
            for (Entry* s = FirstEntry(p->tree, &f.sentinel); s; s = EntryAfterInPage(s, &f.sentinel))
                ASSERT_EQ(KeyOf(FirstEntry(FindCachedPage(&f, s->child)->tree, &f.sentinel)), KeyOf(s));
        }
    for (int round = 0; round < 8; ++round)  // the interior pages are searched by their index by now
        for (const std::string& k : model) ASSERT_NE(Find(&f, k), nullptr) << k;
}

TEST(BTree, WalkCrossesPages) {
    DataFile f;
    for (int i = 0; i < 5000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%05d", (i * 7919) % 5000);
        InsertEntry(&f, E(key, std::string(i % 50, 'v')));
    }
    ASSERT_GT(GetRoot(&f)->level, 0);
    int n = 0;
    std::string last;
    for (Entry* e = FindNextEntry(&f, E("").get()); e; e = FindNextEntry(&f, e), ++n) {
        ASSERT_LT(last, KeyOf(e));
        last = KeyOf(e);
    }
    EXPECT_EQ(n, 5000);
    n = 0;
    for (Entry* e = FindPreviousEntry(&f, E("99999").get()); e; e = FindPreviousEntry(&f, e)) ++n;
    EXPECT_EQ(n, 5000);
}

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

// A scan forwards and one backwards, each from the key its last step found
// and with its hint, while entries are inserted next to them and deleted
// (the hinted entry among them), pages split and, with commits, pages are
// written home and leave the cache. Every step must be the plain search's.
void ExpectHintedStepsPlain(DataFile& f, bool commits) {
    std::mt19937 rng(11);
    std::vector<std::string> present;
    for (int i = 0; i < 4000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%05d", i * 10);
        InsertEntry(&f, E(key, "v"));
        present.push_back(key);
    }
    StepHint forward{}, backward{};
    EntryPtr ahead = E(""), behind = E("k99999");
    uint32_t sameDiscards = 0;
    for (int step = 0; step < 3000; ++step) {
        const Entry* plainNext = FindNextEntry(&f, ahead.get());
        const std::string wantNext = plainNext ? test::KeyOf(plainNext) : "";
        const uint32_t discards = f.pageDiscards;
        const Entry* next = FindNextEntry(&f, ahead.get(), &forward);
        ASSERT_EQ(next ? test::KeyOf(next) : "", wantNext) << step;
        sameDiscards += discards == f.pageDiscards;
        const Entry* plainPrevious = FindPreviousEntry(&f, behind.get());
        const std::string wantPrevious = plainPrevious ? test::KeyOf(plainPrevious) : "";
        const Entry* previous = FindPreviousEntry(&f, behind.get(), &backward);
        ASSERT_EQ(previous ? test::KeyOf(previous) : "", wantPrevious) << step;
        if (next) ahead = CopyEntryKey(next);
        if (previous) behind = CopyEntryKey(previous);
        const uint32_t roll = rng() % 10;
        if (roll == 0 && next) {
            DeleteEntry(&f, FindEntry(&f, ahead.get()));  // the entry the forward hint stands on
        } else if (roll == 1) {
            InsertEntry(&f, E(test::KeyOf(ahead.get()) + "+" + std::to_string(step), "w"));  // just after it
        } else if (roll == 2 && !present.empty()) {
            const size_t at = rng() % present.size();
            DeleteEntry(&f, FindEntry(&f, E(present[at]).get()));
            present[at] = present.back();
            present.pop_back();
        } else if (roll == 3 && commits) {
            ASSERT_EQ(CommitDataFile(&f), 0);
        }
    }
    EXPECT_GT(sameDiscards, 0u);
    test::ExpectSound(&f);
}

TEST(BTree, StepsFromAHintGiveWhatPlainSearchesGive) {
    {
        SCOPED_TRACE("in memory");
        DataFile f;
        ExpectHintedStepsPlain(f, false);
    }
    SCOPED_TRACE("on disk, with commits");
    test::TempDir dir;
    test::WriteWholeFile(dir.File("hint.dat"), "");
    test::Station station(dir.File("hint.dat"));
    ASSERT_EQ(station.openResult, 0);
    ExpectHintedStepsPlain(*station.get(), true);
    EXPECT_EQ(EndAccess(station.get()), 0);
}

}  // namespace
}  // namespace zvl

namespace zvl {
namespace {

// Finds that mostly land near the last one (present and absent keys, inside
// a leaf's span, at its edges and between leaves) and sometimes far, with
// one leaf hint, while the tree grows from a single leaf (the root splits
// under the hint), entries go in beside the probes, runs of entries go out
// (emptied leaves leave the file) and, with commits, pages are written home
// and renumbered. Every find must be the plain find's; how many the leaf
// answered by itself is counted from the hint's own state. The same finds go
// through a pair of hints (the two leaves found last), and some runs go back
// and forth between two places, which the older leaf answers.
void ExpectHintedFindsPlain(DataFile& f, bool commits) {
    std::mt19937 rng(5);
    auto key = [](int n) {
        char k[16];
        std::snprintf(k, sizeof k, "k%06d", n);
        return std::string(k);
    };
    LeafHint hint{}, recent{}, older{};
    int answeredByLeaf = 0, answeredByStep = 0, answeredByOlder = 0, probe = 0;
    auto spans = [&](const LeafHint& h, const Entry* k) {
        if (h.file != &f || h.page == nullptr || h.discards != f.pageDiscards || h.page->level != 0 ||
            h.page->tree == &f.sentinel)
            return false;
        return CompareKeys(FirstEntry(h.page->tree, &f.sentinel), k) <= 0 &&
               CompareKeys(k, LastEntry(h.page->tree, &f.sentinel)) <= 0;
    };
    auto check = [&](int n) {
        EntryPtr k = E(key(n));
        answeredByOlder += !spans(recent, k.get()) && spans(older, k.get());
        bool inSpan = false;
        if (hint.file == &f && hint.page != nullptr && hint.discards == f.pageDiscards && hint.page->level == 0 &&
            hint.page->tree != &f.sentinel) {
            inSpan = CompareKeys(FirstEntry(hint.page->tree, &f.sentinel), k.get()) <= 0 &&
                     CompareKeys(k.get(), LastEntry(hint.page->tree, &f.sentinel)) <= 0;
            // The entry kept, or its successor, or a key between the two.
            if (inSpan && hint.entry != nullptr && hint.changes == hint.page->changes &&
                CompareKeys(k.get(), hint.entry) >= 0) {
                const Entry* after = EntryAfterInPage(const_cast<Entry*>(hint.entry), &f.sentinel);
                answeredByStep += after != nullptr && CompareKeys(k.get(), after) <= 0;
            }
        }
        const Entry* plain = FindEntry(&f, k.get());
        const Entry* hinted = FindEntry(&f, k.get(), &hint);
        ASSERT_EQ(hinted, plain) << "key " << key(n);
        answeredByLeaf += inSpan;
        ASSERT_EQ(hint.page, LeafFor(&f, k.get())) << "key " << key(n);
        ASSERT_EQ(FindEntry(&f, k.get(), &recent, &older), plain) << "key " << key(n) << " (two leaves)";
        ASSERT_EQ(recent.page, LeafFor(&f, k.get())) << "key " << key(n) << " (two leaves)";
    };
    for (int step = 0; step < 6000; ++step) {
        SCOPED_TRACE(step);
        if (step < 2000) {
            InsertEntry(&f, E(key(((step * 7919) % 2000) * 10), std::string(40, 'v')));
            // The lowest key, whose leaf is the root until the root splits.
            check(0);
            if (::testing::Test::HasFatalFailure()) return;
        }
        probe = rng() % 8 == 0 ? static_cast<int>(rng() % 20000) : std::max(0, probe + static_cast<int>(rng() % 41) - 20);
        check(probe);
        if (::testing::Test::HasFatalFailure()) return;
        if (rng() % 8 == 1) {
            // Keys one after another, present and absent, across leaves: the
            // hint's step from the entry it found last.
            for (int n = probe - probe % 10, end = n + 300; n < end; n += 5) {
                check(n);
                if (::testing::Test::HasFatalFailure()) return;
            }
        } else if (rng() % 8 == 2) {
            // Back and forth between two runs.
            for (int n = probe - probe % 10, end = n + 100; n < end; n += 10) {
                check(n);
                check((n + 7000) % 20000);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
        const uint32_t roll = rng() % 16;
        if (roll == 0) {
            InsertEntry(&f, E(key(probe) + "+" + std::to_string(step), "w"));
        } else if (roll == 1) {
            // A run of entries around the probe goes: sometimes a whole leaf.
            for (int n = probe - 200; n <= probe + 200; ++n)
                if (n >= 0) DeleteEntry(&f, FindEntry(&f, E(key(n)).get()));
        } else if (roll == 2 && commits && rng() % 4 == 0) {
            ASSERT_EQ(CommitDataFile(&f), 0);
        }
    }
    EXPECT_GT(answeredByLeaf, 1000);
    EXPECT_GT(answeredByStep, 1000);
    EXPECT_GT(answeredByOlder, 1000);
    test::ExpectSound(&f);
}

TEST(BTree, FindsFromALeafHintGiveWhatPlainFindsGive) {
    {
        SCOPED_TRACE("in memory");
        DataFile f;
        ExpectHintedFindsPlain(f, false);
    }
    SCOPED_TRACE("on disk, with commits");
    test::TempDir dir;
    test::WriteWholeFile(dir.File("leafhint.dat"), "");
    test::Station station(dir.File("leafhint.dat"));
    ASSERT_EQ(station.openResult, 0);
    ExpectHintedFindsPlain(*station.get(), true);
    EXPECT_EQ(EndAccess(station.get()), 0);
}

}  // namespace
}  // namespace zvl
