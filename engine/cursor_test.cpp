// Cursors on real files: they stay on their entries across splits,
// evictions, dropped caches and commits; inserts at a cursor append in
// order; deletes leave the cursor on the previous entry; a second cursor on
// a deleted entry keeps a key of its own; and a model-based walk of several
// cursors through random changes.
#include "cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "btree.h"
#include "btree_test_support.h"
#include "access.h"
#include "commit.h"
#include "data_file.h"
#include "data_file_open.h"
#include "memory_budget_test_support.h"
#include "page_cache.h"
#include "page_tree.h"
#include "tree_check.h"

namespace zvl {
namespace {

using test::E;
using test::KeyOf;
using test::PayloadOf;

constexpr uint32_t kWriterMode = kShareDenyNone | kModeReadWrite;

std::string K(int i) {
    char key[16];
    std::snprintf(key, sizeof key, "k%06d", i);
    return key;
}

std::string Payload(int i, size_t n = 60) { return std::string(n, static_cast<char>('a' + i % 26)); }

class CursorFile : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("cursor.dat");
        ASSERT_EQ(OpenDataFile(&f_, path_.c_str(), kModeCreate | kWriterMode, nullptr), 0);
        CloseDataFile(&f_);
        InitDataFile(&f_);
        ASSERT_EQ(OpenDataFile(&f_, path_.c_str(), kWriterMode, nullptr), 0);  // shared with other stations
    }
    void TearDown() override { CloseDataFile(&f_); }

    void Fill(int from, int to, int step = 1, size_t payload = 60) {
        for (int i = from; i < to; i += step) InsertEntry(&f_, E(K(i), Payload(i, payload)));
    }

    void ExpectSound() { test::ExpectSound(&f_); }

    // Every key of the tree in order (the empty entry left out).
    std::vector<std::string> Keys() {
        std::vector<std::string> keys;
        for (Entry* e = FindNextEntry(&f_, E("").get()); e != nullptr; e = FindNextEntry(&f_, e))
            keys.push_back(KeyOf(e));
        return keys;
    }

    test::FatalThrows fatal_;
    test::TempDir dir_;
    std::string path_;
    DataFile f_;
};

void ExpectOn(Cursor* u, const std::string& key, const std::string& payload) {
    Entry* e = CursorEntry(u);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(KeyOf(e), key);
    EXPECT_EQ(PayloadOf(e), payload);
    EXPECT_NE(u->page, nullptr);  // found again and attached
}

TEST_F(CursorFile, StaysOnItsEntryAcrossSplitsEvictionsDropCacheAndCommit) {
    Fill(0, 200, 2);
    ASSERT_EQ(CommitDataFile(&f_), 0);
    Cursor u;
    InitCursor(&u, &f_);
    CursorSetKey(&u, E(K(100)), false);
    ExpectOn(&u, K(100), Payload(100));

    // Splits: fill the gaps and far beyond, so the cursor's page splits
    // many times and its entry moves to other pages.
    Fill(1, 200, 2);
    Fill(200, 12000);
    EXPECT_EQ(u.page, nullptr);
    ExpectOn(&u, K(100), Payload(100));
    ExpectSound();

    // A commit writes the page home and keeps it cached, clean: the cursor
    // stays attached to its entry.
    CachedPage* const page = u.page;
    ASSERT_EQ(CommitDataFile(&f_), 0);
    EXPECT_EQ(u.page, page);
    EXPECT_FALSE(page->dirty);
    ExpectOn(&u, K(100), Payload(100));
    {
        // The old cache frees a written page instead.
        test::ScopedBudgets old(test::kOldCache, StreamBudget());
        InsertEntry(&f_, E(K(100) + "a", "beside"));
        ASSERT_EQ(CommitDataFile(&f_), 0);
        EXPECT_EQ(u.page, nullptr);
        ExpectOn(&u, K(100), Payload(100));
    }

    // Eviction: with a budget of 100 pages' memory, reading the whole file
    // passes well over it.
    test::ScopedBudgets small(100 * kBudgetPageBytes, StreamBudget());
    const int32_t attachedTo = u.page->pageNumber;
    ASSERT_EQ(Keys().size(), 12001u);
    EXPECT_EQ(FindCachedPage(&f_, attachedTo), nullptr);
    EXPECT_EQ(u.page, nullptr);
    ExpectOn(&u, K(100), Payload(100));

    DropCache(&f_);
    EXPECT_EQ(u.page, nullptr);
    ExpectOn(&u, K(100), Payload(100));
}

TEST_F(CursorFile, PositionsAndClearing) {
    Fill(0, 10);
    Cursor u;
    InitCursor(&u, &f_);
    // Nowhere: none, and nothing to search for.
    EXPECT_EQ(CursorEntry(&u), nullptr);
    EXPECT_EQ(CursorKey(&u), nullptr);
    // The empty key is the start of the tree: none, but a position.
    CursorSetKey(&u, E(""), false);
    EXPECT_EQ(CursorEntry(&u), nullptr);
    ASSERT_NE(CursorKey(&u), nullptr);
    EXPECT_EQ(KeyOf(FindNextEntry(&f_, CursorKey(&u))), K(0));
    // A key that is not in the tree yields none and keeps its position.
    CursorSetKey(&u, E(K(3) + "x"), false);
    EXPECT_EQ(CursorEntry(&u), nullptr);
    EXPECT_EQ(KeyOf(FindNextEntry(&f_, CursorKey(&u))), K(4));
    // ...until the key appears.
    InsertEntry(&f_, E(K(3) + "x", "late"));
    ExpectOn(&u, K(3) + "x", "late");
    // Setting with insert puts the entry in and keeps a copy of its key.
    CursorSetKey(&u, E(K(20), "new"), true);
    EXPECT_EQ(u.page, nullptr);
    ExpectOn(&u, K(20), "new");
    // Clearing an attached cursor takes it off its page; the entry stays.
    CachedPage* page = u.page;
    ASSERT_EQ(page->cursors, &u);
    EXPECT_EQ(CursorClear(&u), &u);
    EXPECT_EQ(page->cursors, nullptr);
    EXPECT_EQ(CursorEntry(&u), nullptr);
    ASSERT_NE(FindEntry(&f_, E(K(20)).get()), nullptr);
    ExpectSound();
}

TEST_F(CursorFile, InsertsAtTheCursorAppendInOrder) {
    Fill(0, 50);
    ASSERT_EQ(CommitDataFile(&f_), 0);
    // Another table's data after the gap the appends fill.
    InsertEntry(&f_, E("z-after", "other"));
    Cursor u;
    InitCursor(&u, &f_);
    CursorSetKey(&u, E(K(49)), false);
    ASSERT_NE(CursorEntry(&u), nullptr);
    for (int i = 50; i < 3000; ++i) {
        CursorInsert(&u, E(K(i), Payload(i, 100)));
        ASSERT_NO_FATAL_FAILURE(ExpectOn(&u, K(i), Payload(i, 100))) << i;
    }
    ExpectSound();
    std::vector<std::string> keys = Keys();
    ASSERT_EQ(keys.size(), 3001u);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(keys[static_cast<size_t>(i)], K(i));
    EXPECT_EQ(keys.back(), "z-after");

    // An insert before the page's first key, or from a detached cursor,
    // goes through the tree; the cursor lands on it either way.
    CursorSetKey(&u, E(K(1500)), false);
    ASSERT_NE(CursorEntry(&u), nullptr);
    CursorInsert(&u, E("a-first", "p"));
    ExpectOn(&u, "a-first", "p");
    CursorClear(&u);
    CursorSetKey(&u, E("nowhere"), false);
    CursorInsert(&u, E(K(1499) + "+", "q"));
    ExpectOn(&u, K(1499) + "+", "q");
    ExpectSound();

    // Committed, the changes are what another station reads.
    ASSERT_EQ(EndAccess(&f_), 0);
    DataFile other;
    ASSERT_EQ(OpenDataFile(&other, path_.c_str(), kWriterMode, nullptr), 0);
    ASSERT_NE(FindEntry(&other, E(K(2999)).get()), nullptr);
    ASSERT_NE(FindEntry(&other, E("a-first").get()), nullptr);
    EXPECT_TRUE(CheckTree(&other).ok());
    CloseDataFile(&other);
}

TEST_F(CursorFile, DeleteLeavesTheCursorOnThePreviousEntry) {
    Fill(0, 3000);
    ASSERT_EQ(CommitDataFile(&f_), 0);
    // Find a key that starts a leaf other than the first one.
    Cursor probe;
    InitCursor(&probe, &f_);
    int leafStart = -1;
    for (int i = 1; i < 3000 && leafStart < 0; ++i) {
        CursorSetKey(&probe, E(K(i)), false);
        Entry* e = CursorEntry(&probe);
        if (FirstEntry(probe.page->tree, &f_.sentinel) == e) leafStart = i;
    }
    ASSERT_GT(leafStart, 0);
    CursorClear(&probe);

    struct Case {
        int deleted;
        bool staysAttached;
        const char* what;
    };
    const Case cases[] = {
        {leafStart + 5, true, "inside a page"},
        {leafStart, false, "first of its page"},
        {0, true, "first key of the tree (after the empty entry)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cursor u;
        InitCursor(&u, &f_);
        CursorSetKey(&u, E(K(c.deleted)), false);
        ASSERT_NE(CursorEntry(&u), nullptr);
        CursorDelete(&u);
        EXPECT_EQ(u.page != nullptr, c.staysAttached);
        EXPECT_EQ(FindEntry(&f_, E(K(c.deleted)).get()), nullptr);
        Entry* e = CursorEntry(&u);
        if (c.deleted == 0) {
            EXPECT_EQ(e, nullptr);  // the empty entry
            EXPECT_EQ(CursorKey(&u)->keyLength, 0);
        } else {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(KeyOf(e), K(c.deleted - 1));
        }
        ExpectSound();
    }
    ASSERT_EQ(CommitDataFile(&f_), 0);
    const std::vector<std::string> left = Keys();
    EXPECT_EQ(left.size(), 2997u);
    const auto expected = std::count_if(left.begin(), left.end(),
                                         [](const std::string& k) { return k >= K(100) && k < K(2500); });

    // A forward scan deleting as it goes meets every following entry once.
    Cursor scan;
    InitCursor(&scan, &f_);
    CursorSetKey(&scan, E(K(100)), false);
    int deleted = 0;
    for (Entry* e = CursorEntry(&scan); e != nullptr && KeyOf(e) < K(2500);) {
        CursorDelete(&scan);
        ++deleted;
        Entry* next = FindNextEntry(&f_, CursorKey(&scan));
        CursorSetKey(&scan, next != nullptr ? CopyEntryKey(next) : nullptr, false);
        e = CursorEntry(&scan);
    }
    EXPECT_EQ(deleted, expected);
    EXPECT_EQ(Keys().size(), left.size() - static_cast<size_t>(expected));
    ExpectSound();
}

// Two cursors on one entry; one deletes it. The other must not keep the
// freed entry (AddressSanitizer reports any use), and continues from the
// deleted key in both directions.
TEST_F(CursorFile, ASecondCursorOnADeletedEntryKeepsItsKey) {
    Fill(0, 3000);
    ASSERT_EQ(CommitDataFile(&f_), 0);
    int more = 3000;
    for (int target : {1234, 0 /* replaced below by a leaf's first key */}) {
        if (target == 0) {
            Cursor probe;
            InitCursor(&probe, &f_);
            CursorSetKey(&probe, E(K(2000)), false);
            ASSERT_NE(CursorEntry(&probe), nullptr);
            target = std::stoi(KeyOf(FirstEntry(probe.page->tree, &f_.sentinel)).substr(1));
            ASSERT_GT(target, 1);
        }
        SCOPED_TRACE(target);
        Cursor a, b;
        InitCursor(&a, &f_);
        InitCursor(&b, &f_);
        CursorSetKey(&a, E(K(target)), false);
        CursorSetKey(&b, E(K(target)), false);
        ASSERT_NE(CursorEntry(&b), nullptr);
        ASSERT_NE(CursorEntry(&a), nullptr);
        ASSERT_EQ(a.page, b.page);
        CursorDelete(&a);
        EXPECT_EQ(b.page, nullptr);
        ASSERT_NE(CursorKey(&b), nullptr);
        EXPECT_EQ(KeyOf(CursorKey(&b)), K(target));
        EXPECT_EQ(CursorEntry(&b), nullptr);
        EXPECT_EQ(KeyOf(FindNextEntry(&f_, CursorKey(&b))), K(target + 1));
        EXPECT_EQ(KeyOf(FindPreviousEntry(&f_, CursorKey(&b))), K(target - 1));
        ASSERT_NE(CursorEntry(&a), nullptr);
        EXPECT_EQ(KeyOf(CursorEntry(&a)), K(target - 1));
        // Changes and a commit later, b still stands on its key.
        Fill(more, more + 500);
        more += 500;
        ASSERT_EQ(CommitDataFile(&f_), 0);
        EXPECT_EQ(CursorEntry(&b), nullptr);
        EXPECT_EQ(KeyOf(FindNextEntry(&f_, CursorKey(&b))), K(target + 1));
        ExpectSound();
    }
}

TEST_F(CursorFile, TouchMarksThePageForTheCommit) {
    Fill(0, 100);
    ASSERT_EQ(CommitDataFile(&f_), 0);
    Cursor u;
    InitCursor(&u, &f_);
    CursorSetKey(&u, E(K(42)), false);
    Entry* e = CursorEntry(&u);
    ASSERT_NE(e, nullptr);
    e->bytes()[e->keyLength] = 'Z';
    CursorTouch(&u);
    EXPECT_TRUE(u.page->dirty);
    ASSERT_EQ(EndAccess(&f_), 0);
    DataFile other;
    ASSERT_EQ(OpenDataFile(&other, path_.c_str(), kWriterMode, nullptr), 0);
    Entry* seen = FindEntry(&other, E(K(42)).get());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(PayloadOf(seen)[0], 'Z');
    CloseDataFile(&other);
}

TEST_F(CursorFile, ChangesInReadModeAreInternalErrors) {
    Fill(0, 10);
    ASSERT_EQ(CommitDataFile(&f_), 0);
    Cursor u;
    InitCursor(&u, &f_);
    CursorSetKey(&u, E(K(5)), false);
    ASSERT_NE(CursorEntry(&u), nullptr);
    EnterReadMode(&f_);
    EXPECT_EQ(test::FatalTextOf([&] { CursorTouch(&u); }), test::ErrorText(check::kCursorTouchReadMode));
    EXPECT_EQ(test::FatalTextOf([&] { CursorInsert(&u, E(K(5) + "a")); }),
              test::ErrorText(check::kCursorInsertReadMode));
    ASSERT_NE(CursorEntry(&u), nullptr);
    EXPECT_EQ(test::FatalTextOf([&] { CursorDelete(&u); }), test::ErrorText(check::kDeleteReadMode));
    LeaveReadMode(&f_);
    ASSERT_NE(FindEntry(&f_, E(K(5)).get()), nullptr);
}

// Several cursors walk forwards and backwards while random inserts and
// deletes, through the tree and through the cursors, change the tree under
// them; a set of keys and each cursor's key are the model.
TEST_F(CursorFile, ModelWalkOfSeveralCursorsThroughRandomChanges) {
    std::mt19937 rng(4242);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::set<std::string> model;
    for (int i = 0; i < 2000; i += 2) {
        InsertEntry(&f_, E(K(i), Payload(i)));
        model.insert(K(i));
    }
    constexpr int kCursors = 6;
    std::vector<std::unique_ptr<Cursor>> cursors;
    std::vector<std::string> at(kCursors);  // each cursor's key ("" = the start)
    for (int c = 0; c < kCursors; ++c) {
        cursors.push_back(std::make_unique<Cursor>());
        InitCursor(cursors.back().get(), &f_);
        at[static_cast<size_t>(c)] = K(pick(1000) * 2);
        CursorSetKey(cursors.back().get(), E(at[static_cast<size_t>(c)]), false);
    }
    auto check = [&](int c) {
        Cursor* u = cursors[static_cast<size_t>(c)].get();
        const std::string& key = at[static_cast<size_t>(c)];
        Entry* e = CursorEntry(u);
        if (key.empty() || model.count(key) == 0) {
            ASSERT_EQ(e, nullptr) << key;
        } else {
            ASSERT_NE(e, nullptr) << key;
            ASSERT_EQ(KeyOf(e), key);
        }
        ASSERT_NE(CursorKey(u), nullptr);
        ASSERT_EQ(KeyOf(CursorKey(u)), key);
    };
    for (int step = 0; step < 20000; ++step) {
        const int c = pick(kCursors);
        Cursor* u = cursors[static_cast<size_t>(c)].get();
        std::string& key = at[static_cast<size_t>(c)];
        switch (pick(10)) {
            case 0: case 1: {  // step forward
                Entry* n = FindNextEntry(&f_, CursorKey(u));
                auto it = model.upper_bound(key);
                if (it == model.end()) {
                    ASSERT_EQ(n, nullptr);
                    break;
                }
                ASSERT_NE(n, nullptr);
                ASSERT_EQ(KeyOf(n), *it);
                CursorSetKey(u, CopyEntryKey(n), false);
                key = *it;
                break;
            }
            case 2: {  // step back
                Entry* p = FindPreviousEntry(&f_, CursorKey(u));
                auto it = model.lower_bound(key);
                if (it == model.begin()) {
                    ASSERT_EQ(p, nullptr);
                    break;
                }
                --it;
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(KeyOf(p), *it);
                CursorSetKey(u, CopyEntryKey(p), false);
                key = *it;
                break;
            }
            case 3: case 4: {  // insert somewhere
                std::string k = K(pick(4000));
                if (model.insert(k).second) InsertEntry(&f_, E(k, Payload(pick(26), 20 + static_cast<size_t>(pick(200)))));
                break;
            }
            case 5: {  // delete somewhere
                std::string k = K(pick(4000));
                if (model.erase(k) != 0) DeleteEntry(&f_, FindEntry(&f_, E(k).get()));
                break;
            }
            case 6: {  // delete under the cursor
                if (CursorEntry(u) == nullptr) break;
                auto it = model.find(key);
                ASSERT_NE(it, model.end());
                std::string previous = it == model.begin() ? "" : *std::prev(it);
                model.erase(it);
                CursorDelete(u);
                key = previous;
                break;
            }
            case 7: {  // insert at the cursor, right after its entry
                if (CursorEntry(u) == nullptr) break;
                std::string k = key + "+";
                auto next = model.upper_bound(key);
                if (model.count(k) != 0 || (next != model.end() && *next <= k)) break;
                model.insert(k);
                CursorInsert(u, E(k, "at-cursor"));
                key = k;
                break;
            }
            case 8: {
                if (pick(20) == 0) {
                    ASSERT_EQ(CommitDataFile(&f_), 0);
                } else if (pick(20) == 0) {
                    ASSERT_EQ(CommitDataFile(&f_), 0);
                    DropCache(&f_);
                }
                break;
            }
            default:
                break;
        }
        ASSERT_NO_FATAL_FAILURE(check(c)) << "step " << step;
        if (step % 2000 == 0) {
            for (int d = 0; d < kCursors; ++d) ASSERT_NO_FATAL_FAILURE(check(d)) << "step " << step;
            ExpectSound();
        }
    }
    ExpectSound();
    ASSERT_EQ(CommitDataFile(&f_), 0);
    std::vector<std::string> keys = Keys();
    EXPECT_EQ(keys, std::vector<std::string>(model.begin(), model.end()));
}

}  // namespace
}  // namespace zvl
