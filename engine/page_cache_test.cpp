// The page cache on real files: loading pages (also through a pending-log
// map), the eviction thresholds and the idle quota of the old cache, the
// cache budget shared by the process's files, pages kept after the commit
// that wrote them, the dirty list that no eviction or use disturbs, and slot
// checks on what is read.
#include "page_cache.h"

#include <gtest/gtest.h>

#include "btree.h"
#include "btree_test_support.h"
#include "commit.h"
#include "data_file.h"
#include "data_file_open.h"
#include "memory_budget_test_support.h"
#include "file_system_fault.h"
#include "page_tree.h"
#include "tree_check.h"

namespace zvl {
namespace {

using test::E;
using test::ErrorText;
using test::FatalTextOf;
using test::KeyOf;

std::string PageKey(int i) {
    char key[16];
    std::snprintf(key, sizeof key, "p%04d", i);
    return key;
}

// A file of `count` one-unit leaf pages; page i holds the key p<i>.
class CacheFile : public ::testing::Test {
protected:
    // Pages below `interior` are level-1 pages, the others leaves.
    void Build(int count, int interior = 0) {
        test::FileBuilder b;
        b.Regions({{1, {0, count}}});
        b.header.rootPage = 0;
        for (int i = 0; i < count; ++i) {
            std::vector<EntryPtr> one;
            one.push_back(E(PageKey(i), "payload"));
            b.Page(i, one, i < interior ? 1 : 0);
        }
        b.Write(dir_.File("cache.dat"));
        test::OpenForTest(&f_, dir_.File("cache.dat"));
    }

    bool Cached(int i) { return FindCachedPage(&f_, i) != nullptr; }

    // The thresholds of the old cache (a budget of 0) unless a test sets one.
    test::ScopedBudgets budgets_{test::kOldCache, StreamBudget()};
    test::TempDir dir_;
    DataFile f_;
};

TEST_F(CacheFile, LoadsPagesAsClean) {
    Build(3);
    CachedPage* p = GetPage(&f_, 2);
    ASSERT_EQ(PageEntryCount(p), 1u);
    EXPECT_EQ(KeyOf(FirstEntry(p->tree, &f_.sentinel)), PageKey(2));
    EXPECT_FALSE(p->dirty);
    EXPECT_EQ(p->sizeEstimate, 13u + 5 + 5 + 7);
    EXPECT_TRUE(p->image.empty());
    EXPECT_EQ(f_.cleanCount, 1u);
    EXPECT_EQ(GetPage(&f_, 2), p);  // found again, not reloaded
}

// A page object that left the cache is kept for the next page loaded, so a
// remembered pointer (an interior page's child hint) may meet it again as
// nothing or as another page: the hint is taken only while it is the cached
// page of the number asked for.
TEST_F(CacheFile, ARememberedPageIsUsedOnlyWhileItIsTheCachedPageOfItsNumber) {
    Build(3);
    CachedPage* first = GetPage(&f_, 1);
    DiscardPage(&f_, first);                  // a spare now
    CachedPage* other = GetPage(&f_, 2);      // made from the spare
    ASSERT_EQ(other, first);
    CachedPage* again = GetPageHinted(&f_, 1, first);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->pageNumber, 1);
    EXPECT_EQ(KeyOf(FirstEntry(again->tree, &f_.sentinel)), PageKey(1));
    EXPECT_EQ(GetPageHinted(&f_, 2, first), other);   // what it is now
    DiscardPage(&f_, other);
    CachedPage* reloaded = GetPageHinted(&f_, 2, first);
    EXPECT_EQ(reloaded->pageNumber, 2);
    EXPECT_EQ(KeyOf(FirstEntry(reloaded->tree, &f_.sentinel)), PageKey(2));
    EXPECT_EQ(FindCachedPage(&f_, 2), reloaded);
}

TEST_F(CacheFile, BelowTwentyCleanPagesNothingIsEvicted) {
    Build(30);
    for (int i = 0; i < 19; ++i) GetPage(&f_, i);
    for (int n = 0; n < 5000; ++n) GetPage(&f_, 18);  // pages 0..17 grow very idle
    EXPECT_EQ(f_.cleanCount, 19u);
    for (int i = 0; i < 19; ++i) EXPECT_TRUE(Cached(i)) << i;
    // A twentieth page makes the idle ones eligible: the oldest goes first.
    GetPage(&f_, 19);
    GetPage(&f_, 19);
    EXPECT_FALSE(Cached(0));
    EXPECT_TRUE(Cached(18));
    EXPECT_EQ(f_.cleanCount, 19u);
}

// Loads pages 0..count-1 so that none is ever evicted: every page is used
// in every round, and a new page is kept busiest until it is old enough for
// the idle rule (its idle time below four times its age per cached page).
void LoadHot(DataFile* f, int count) {
    for (int k = 0; k < count; ++k) {
        GetPage(f, k);
        if (k == count - 1) break;  // more rounds at 100 pages would evict, as they should
        for (int round = 0; round <= k / 2 + 1; ++round)
            for (int j = 0; j <= k; ++j) {
                GetPage(f, j);
                GetPage(f, k);
            }
        ASSERT_EQ(f->cleanCount, uint32_t(k + 1));
    }
    ASSERT_EQ(f->cleanCount, uint32_t(count));
}

TEST_F(CacheFile, AtOneHundredTheLeastRecentlyUsedGoesFirst) {
    Build(120);
    LoadHot(&f_, 100);
    ASSERT_EQ(f_.cleanCount, 100u);
    ASSERT_EQ(f_.cleanHead->pageNumber, 0);  // least recently used
    GetPage(&f_, 100);
    EXPECT_FALSE(Cached(0));
    EXPECT_TRUE(Cached(1));
    EXPECT_TRUE(Cached(100));
    EXPECT_EQ(f_.cleanCount, 100u);
    EXPECT_TRUE(CheckCache(&f_).empty());
}

TEST_F(CacheFile, BetweenTheThresholdsTheIdleQuotaDecides) {
    Build(60);
    LoadHot(&f_, 50);
    ASSERT_EQ(f_.cleanCount, 50u);  // busy pages all stayed
    // Using one page only: the least recently used page goes exactly when
    // its idle time reaches four times its age per cached page.
    for (int n = 0; n < 20000 && f_.cleanCount > 19; ++n) {
        CachedPage* lru = f_.cleanHead;
        int32_t lruNumber = lru->pageNumber;
        uint32_t idle = f_.accessTick - lru->lastUse;
        uint32_t quota = 4 * ((f_.accessTick - lru->loadedAt) / f_.cleanCount);
        bool due = lruNumber != 49 && idle >= quota;
        GetPage(&f_, 49);
        ASSERT_EQ(!Cached(lruNumber), due) << "step " << n;
    }
    EXPECT_EQ(f_.cleanCount, 19u);
    EXPECT_FALSE(Cached(0));   // oldest first
    EXPECT_TRUE(Cached(48));
}

// Interior pages lead to many leaves each: a trim takes the leaf that has
// just become evictable before the least recently used interior page, and
// takes interior pages only at the bound of 100, never by the idle rule.
TEST_F(CacheFile, InteriorPagesGoAfterLeavesAndOnlyAtTheBound) {
    Build(140, 30);
    LoadHot(&f_, 100);  // pages 0..29 interior, 30..99 leaves
    // At the bound, with an interior page least recently used, the youngest
    // evictable page (a leaf) goes instead.
    CachedPage* youngestEvictable = f_.cleanHead->prev;
    for (int i = 0; i < 19; ++i) youngestEvictable = youngestEvictable->prev;
    const int32_t leaf = youngestEvictable->pageNumber;
    ASSERT_GE(leaf, 30);
    ASSERT_NE(f_.cleanHead->level, 0);
    GetPage(&f_, 100);
    EXPECT_FALSE(Cached(leaf));
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(Cached(i)) << i;
    EXPECT_EQ(f_.cleanCount, 100u);
    // Using one page only: the leaves go by the idle rule down to the 19
    // most recent pages, the interior pages stay however idle they grow.
    for (int n = 0; n < 20000; ++n) GetPage(&f_, 100);
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(Cached(i)) << i;
    EXPECT_EQ(f_.cleanCount, 30u + 19);
    int leaves = 0;
    for (int i = 30; i < 100; ++i) leaves += Cached(i);
    EXPECT_EQ(leaves, 18);  // page 100 is the nineteenth
    EXPECT_TRUE(CheckCache(&f_).empty());
}

TEST_F(CacheFile, TheBoundHoldsForInteriorPagesAlone) {
    Build(120, 120);
    for (int i = 0; i < 120; ++i) {
        GetPage(&f_, i);
        ASSERT_LE(f_.cleanCount, 100u);
    }
    EXPECT_EQ(f_.cleanCount, 100u);
    int cached = 0;
    for (int i = 0; i < 120; ++i) cached += Cached(i);
    EXPECT_EQ(cached, 100);
    for (int i = 101; i < 120; ++i) EXPECT_TRUE(Cached(i)) << i;  // the most recent stay
    EXPECT_TRUE(CheckCache(&f_).empty());
}

TEST_F(CacheFile, DirtyPagesNeitherMoveNorLeave) {
    Build(200);
    CachedPage* a = GetPage(&f_, 5);
    CachedPage* b = GetPage(&f_, 6);
    MarkDirty(&f_, a);
    MarkDirty(&f_, b);
    EXPECT_EQ(f_.dirtyPageCount, 2u);
    for (int i = 0; i < 200; ++i) GetPage(&f_, i);  // floods the clean list
    EXPECT_EQ(GetPage(&f_, 5), a);
    EXPECT_EQ(f_.dirtyHead, a);        // a use does not move a dirty page
    EXPECT_EQ(f_.dirtyHead->next, b);
    EXPECT_EQ(f_.dirtyPageCount, 2u);
    EXPECT_LE(f_.cleanCount, 100u);
    EXPECT_TRUE(CheckCache(&f_).empty());

    DropCache(&f_);
    EXPECT_EQ(f_.dirtyPageCount, 0u);
    EXPECT_EQ(f_.cleanCount, 0u);
    EXPECT_EQ(f_.dirtyHead, nullptr);
    EXPECT_EQ(f_.pageHash.pageCount, 0u);
}

uint32_t FlaggedRecent(const DataFile& f) {
    uint32_t n = 0;
    const CachedPage* p = f.cleanHead;
    for (uint32_t i = 0; i < f.cleanCount; ++i, p = p->next) n += p->recent;
    return n;
}

// The 19 most recent clean pages are never evicted; when one of them leaves
// the clean list (made dirty, discarded, used again) the next older page
// takes its place among them, so a trim still keeps 19.
TEST_F(CacheFile, TheNineteenMostRecentStayNineteenWhateverLeaves) {
    Build(60);
    LoadHot(&f_, 40);
    ASSERT_TRUE(CheckCache(&f_).empty());
    MarkDirty(&f_, GetPage(&f_, 39));  // the youngest
    EXPECT_TRUE(CheckCache(&f_).empty());
    MarkDirty(&f_, GetPage(&f_, 25));  // the oldest of the recent ones
    EXPECT_TRUE(CheckCache(&f_).empty());
    DiscardPage(&f_, FindCachedPage(&f_, 30));
    EXPECT_TRUE(CheckCache(&f_).empty());
    GetPage(&f_, 20);  // one just older than the recent ones, used again
    EXPECT_TRUE(CheckCache(&f_).empty());
    ASSERT_GE(f_.cleanCount, 30u);
    EXPECT_EQ(FlaggedRecent(f_), 19u);
    // Down to a few pages and back: the flags follow.
    while (f_.cleanCount > 3) DiscardPage(&f_, f_.cleanHead->prev);
    EXPECT_TRUE(CheckCache(&f_).empty());
    EXPECT_EQ(FlaggedRecent(f_), 3u);
    for (int i = 40; i < 60; ++i) GetPage(&f_, i);
    EXPECT_TRUE(CheckCache(&f_).empty());
    DropCache(&f_);
    EXPECT_EQ(FlaggedRecent(f_), 0u);
    EXPECT_EQ(f_.recentOldest, nullptr);
}

TEST_F(CacheFile, LoggedCopiesAreReadInsteadOfTheHome) {
    test::FileBuilder b;
    b.Regions({{1, {0, 2}}});
    b.header.rootPage = 0;
    std::vector<EntryPtr> home, logged, older;
    home.push_back(E("home"));
    logged.push_back(E("logged"));
    older.push_back(E("older"));
    b.Page(0, home);
    b.Page(1, home);
    int64_t logStart = DataEnd(b.header);
    std::vector<uint8_t> img = test::ImageOf(older, 0);
    b.Put(logStart, img);
    img = test::ImageOf(logged, 0);
    b.Put(logStart + 256, img);
    b.Write(dir_.File("log.dat"));
    test::OpenForTest(&f_, dir_.File("log.dat"));
    AddLogMapping(&f_, PageOffset(0), logStart);
    AddLogMapping(&f_, PageOffset(0), logStart + 256);  // the newer copy wins
    EXPECT_EQ(MapLogged(&f_, PageOffset(0)), logStart + 256);
    EXPECT_EQ(MapLogged(&f_, PageOffset(1)), PageOffset(1));
    EXPECT_EQ(KeyOf(FirstEntry(GetPage(&f_, 0)->tree, &f_.sentinel)), "logged");
    EXPECT_EQ(KeyOf(FirstEntry(GetPage(&f_, 1)->tree, &f_.sentinel)), "home");
    DropCache(&f_);
    EXPECT_TRUE(f_.logMap.empty());
    EXPECT_EQ(KeyOf(FirstEntry(GetPage(&f_, 0)->tree, &f_.sentinel)), "home");
}

// A slot whose image does not fill it is refused; with the file's path
// known the report names the file and the page in words a user can act on,
// and an OS read error says which error it was.
TEST_F(CacheFile, ImagesThatDoNotFitTheirSlotAreRefused) {
    test::FileBuilder b;
    b.Regions({{1, {0, 1}}, {2, {1, 3}}});
    b.header.rootPage = 0;
    std::vector<EntryPtr> small;
    small.push_back(E("small"));
    b.Page(0, small);
    b.Page(1, small);  // a one-unit image in a two-unit slot
    b.Put(PageOffset(2), std::vector<uint8_t>(256, 0));
    const std::string path = dir_.File("slot.dat");
    b.Write(path);
    test::OpenForTest(&f_, path);
    EXPECT_EQ(FatalTextOf([&] { GetPage(&f_, 1); }), ErrorText(check::kSlotMismatch));
    EXPECT_EQ(FatalTextOf([&] { GetPage(&f_, 7); }), ErrorText(check::kSlotMismatch));  // in no region
    f_.path = path;
    EXPECT_EQ(FatalTextOf([&] { GetPage(&f_, 1); }), path + ": damaged at page 1 (check 1467): run zvl check " + path);
    {
        FaultPlan plan;
        plan.failReadAt = 1;
        FaultFileSystem fs(plan);
        ScopedFileSystem scoped(fs);
        EXPECT_EQ(FatalTextOf([&] { GetPage(&f_, 0); }), "input/output error reading " + path + " (page 0)");
    }
    EXPECT_EQ(KeyOf(FirstEntry(GetPage(&f_, 0)->tree, &f_.sentinel)), "small");
}

// ---- the cache budget ----

// The memory the clean pages of one file are charged.
uint64_t Charged(const DataFile* f) {
    uint64_t bytes = 0;
    if (const CachedPage* p = f->cleanHead) {
        do {
            bytes += p->charged;
            p = p->next;
        } while (p != f->cleanHead);
    }
    return bytes;
}

void ExpectCacheSound(const DataFile* f) {
    for (const std::string& p : CheckCache(f)) ADD_FAILURE() << p;
}

TEST_F(CacheFile, UnderTheBudgetNothingIsEvictedHoweverIdle) {
    SetCacheBudget(kDefaultCacheBudget);
    Build(400);
    for (int i = 0; i < 400; ++i) GetPage(&f_, i);
    for (int round = 0; round < 50; ++round) GetPage(&f_, 399);  // the others idle for long
    EXPECT_EQ(f_.cleanCount, 400u);
    EXPECT_EQ(Charged(&f_), CleanBytes());
    ExpectCacheSound(&f_);
}

TEST_F(CacheFile, OverTheBudgetTheLeastRecentlyUsedOfAnyFileGoesDownToAHundredPerFile) {
    Build(400);
    DataFile other;
    test::OpenForTest(&other, dir_.File("cache.dat"));
    SetCacheBudget(kDefaultCacheBudget);
    for (int i = 0; i < 300; ++i) GetPage(&f_, i);
    for (int i = 0; i < 150; ++i) GetPage(&other, i);
    const uint64_t perPage = Charged(&f_) / f_.cleanCount;
    // Room for 350 of these pages: the next 50 fetches of `other` take the
    // 50 pages used longest ago, all of them f_'s.
    SetCacheBudget(CleanBytes() - perPage / 2);
    for (int i = 150; i < 200; ++i) GetPage(&other, i);
    EXPECT_EQ(f_.cleanCount, 250u);
    EXPECT_EQ(other.cleanCount, 200u);
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(Cached(i)) << i;
    EXPECT_TRUE(Cached(50));
    EXPECT_LE(CleanBytes(), CacheBudget() + perPage);
    // Far below: each file keeps 100 pages, the ones it used last.
    SetCacheBudget(1);
    GetPage(&other, 200);
    EXPECT_EQ(f_.cleanCount, 100u);
    for (int i = 200; i < 300; ++i) EXPECT_TRUE(Cached(i)) << i;
    EXPECT_LE(other.cleanCount, 100u);  // beyond the 100, its own idle rule trims it
    EXPECT_EQ(Charged(&f_) + Charged(&other), CleanBytes());
    ExpectCacheSound(&f_);
    ExpectCacheSound(&other);
    DropCache(&other);
    DropCache(&f_);
    EXPECT_EQ(CleanBytes(), 0u);
}

// The entries of a page, as text, in key order.
std::vector<std::string> PageText(DataFile* f, const CachedPage* p) {
    std::vector<std::string> text{std::to_string(p->level)};
    for (Entry* e = FirstEntry(p->tree, &f->sentinel); e != nullptr; e = EntryAfterInPage(e, &f->sentinel))
        text.push_back(KeyOf(e) + "=" + test::PayloadOf(e) + "@" + std::to_string(e->child));
    return text;
}

TEST(WrittenPages, StayCachedHoldingWhatIsOnDisk) {
    test::TempDir dir;
    const std::string path = dir.File("kept.dat");
    DataFile f;
    constexpr uint32_t kMode = kShareDenyNone | kModeReadWrite;
    ASSERT_EQ(OpenDataFile(&f, path.c_str(), kModeCreate | kMode, nullptr), 0);
    CloseDataFile(&f);
    InitDataFile(&f);
    ASSERT_EQ(OpenDataFile(&f, path.c_str(), kMode, nullptr), 0);
    // A first commit (pages placed past the data end) and a second that
    // changes committed pages (through the log) and splits some.
    for (int round = 0; round < 2; ++round) {
        for (int i = round; i < 3000; i += 2) InsertEntry(&f, E(PageKey(i), std::string(40, 'a' + round)));
        const uint32_t dirty = f.dirtyPageCount;
        const uint32_t clean = f.cleanCount;
        ASSERT_EQ(CommitDataFile(&f), 0);
        EXPECT_EQ(f.dirtyPageCount, 0u);
        EXPECT_EQ(f.cleanCount, clean + dirty);
        test::ExpectSound(&f);
    }
    // Every page kept is what another open reads from the disk.
    DataFile disk;
    test::OpenForTest(&disk, path);
    const CachedPage* p = f.cleanHead;
    ASSERT_NE(p, nullptr);
    do {
        EXPECT_EQ(PageText(&f, p), PageText(&disk, GetPage(&disk, p->pageNumber))) << "page " << p->pageNumber;
        p = p->next;
    } while (p != f.cleanHead);
    CloseDataFile(&f);
}


}  // namespace
}  // namespace zvl
