// Entries that share one block: freed in any order around the block's own
// lifetime, refused beyond the block's size, and, on a real file, entries of
// loaded pages that move between pages in splits, leave them in deletes and
// outlive the pages they were loaded with. Also the count of equal leading
// bytes that prefix sharing and the search index rely on.
#include "entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "access.h"
#include "btree.h"
#include "btree_test_support.h"
#include "commit.h"
#include "data_file.h"
#include "data_file_open.h"
#include "format.h"
#include "page_cache.h"
#include "page_tree.h"
#include "tree_check.h"

namespace zvl {
namespace {

using test::E;
using test::ErrorText;
using test::FatalTextOf;
using test::KeyOf;
using test::PayloadOf;

std::string Text(int i, size_t n) { return std::string(n, static_cast<char>('a' + i % 26)) + std::to_string(i); }

// Keys of different lengths whose first byte tells their number.
std::string KeyNumbered(int i) { return static_cast<char>('A' + i) + Text(i, static_cast<size_t>(i)); }

// Every length up to past two words, with the first difference at every
// position (or none), in buffers that end where the compared bytes end.
TEST(CommonBytes, CountsTheEqualBytesBeforeTheFirstDifference) {
    for (size_t n = 0; n <= 40; ++n) {
        for (size_t d = 0; d <= n; ++d) {
            std::vector<uint8_t> a(n), b(n);
            for (size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<uint8_t>(0x30 + i);
            if (d < n) b[d] ^= static_cast<uint8_t>(1u << (d % 8));
            ASSERT_EQ(CommonBytes(a.data(), b.data(), n), d) << "length " << n << " first difference " << d;
        }
    }
}

TEST(EntryBlock, EntriesAreFreedInAnyOrderBeforeOrAfterTheBlock) {
    // Each case: how many entries are freed before the block object goes
    // (the rest after it), and the seed of the order they are freed in.
    const struct {
        size_t freedBefore;
        unsigned seed;
    } cases[] = {{0, 1}, {5, 2}, {12, 3}, {12, 4}};
    for (const auto& c : cases) {
        std::vector<EntryPtr> entries;
        {
            auto block = std::make_unique<EntryBlock>(12, 12 * 40);
            for (int i = 0; i < 12; ++i) {
                std::string key = KeyNumbered(i), payload = Text(i, 20);
                EntryPtr e = block->Take(static_cast<uint32_t>(key.size()), static_cast<uint32_t>(payload.size()));
                std::copy(key.begin(), key.end(), e->bytes());
                std::copy(payload.begin(), payload.end(), e->bytes() + key.size());
                EXPECT_NE(e->blockOffset, 0u);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(e.get()) % alignof(Entry), 0u);
                entries.push_back(std::move(e));
            }
            std::shuffle(entries.begin(), entries.end(), std::mt19937(c.seed));
            for (size_t i = 0; i < c.freedBefore; ++i) entries[i].reset();
        }
        // The block object is gone; the entries still alive keep their bytes.
        for (size_t i = c.freedBefore; i < entries.size(); ++i) {
            const Entry* e = entries[i].get();
            const int n = e->bytes()[0] - 'A';
            EXPECT_EQ(KeyOf(e), KeyNumbered(n));
            EXPECT_EQ(PayloadOf(e), Text(n, 20));
        }
        entries.clear();
    }
    EXPECT_EQ(MakeEntry("k", 1, nullptr, 0)->blockOffset, 0u);  // free-standing entries are not in a block
}

TEST(EntryBlock, TakingMoreThanItWasSizedForIsAnInternalError) {
    std::vector<EntryPtr> taken;
    EntryBlock block(2, 10);
    taken.push_back(block.Take(4, 6));
    EXPECT_EQ(FatalTextOf([&] { taken.push_back(block.Take(4, 100)); }), ErrorText(check::kEntryTooLong));
    taken.push_back(block.Take(0, 0));
    EXPECT_EQ(FatalTextOf([&] { taken.push_back(block.Take(0, 0)); }), ErrorText(check::kEntryTooLong));
    EXPECT_EQ(taken.size(), 2u);
}

// A block goes with one free only when the entries given up are all it has
// left; one entry freed on its own (an entry that left its page) keeps the
// block until the count matches (the sanitizer build catches a block freed
// under a live entry, or left behind).
TEST(EntryBlock, AWholeBlockIsFreedAtOnceOnlyWhenTheCountMatches) {
    void* base = nullptr;
    std::vector<EntryPtr> taken;
    {
        EntryBlock block(3, 30);
        base = block.base();
        for (int i = 0; i < 3; ++i) taken.push_back(block.Take(4, 6));
    }
    EXPECT_FALSE(FreeBlockOfEntries(base, 2));
    taken[1].reset();
    EXPECT_FALSE(FreeBlockOfEntries(base, 3));
    std::memcpy(taken[2]->bytes(), "live", 4);  // still the block's memory, still usable
    for (EntryPtr& e : taken) static_cast<void>(e.release());
    EXPECT_TRUE(FreeBlockOfEntries(base, 2));
}

constexpr uint32_t kWriterMode = kShareDenyNone | kModeReadWrite;

// On a file: every change to entries that came from loaded pages, checked
// against a model (the sanitizer build catches any entry freed too early).
TEST(EntryBlock, EntriesOfLoadedPagesMoveLeaveAndOutliveTheirPages) {
    test::FatalThrows fatal;
    test::TempDir dir;
    const std::string path = dir.File("blocks.dat");
    DataFile f;
    ASSERT_EQ(OpenDataFile(&f, path.c_str(), kModeCreate | kWriterMode, nullptr), 0);
    CloseDataFile(&f);
    InitDataFile(&f);
    ASSERT_EQ(OpenDataFile(&f, path.c_str(), kWriterMode, nullptr), 0);

    std::map<std::string, std::string> model;
    std::mt19937 rng(11);
    auto key = [](int i) { return "k" + std::to_string(100000 + i); };
    for (int i = 0; i < 3000; i += 2) {
        model[key(i)] = Text(i, 40);
        InsertEntry(&f, E(key(i), model[key(i)]));
    }
    ASSERT_EQ(CommitDataFile(&f), 0);
    EndAccess(&f);

    for (int round = 0; round < 3; ++round) {
        DropCache(&f);  // every page is loaded again from the file
        LeaveReadMode(&f);
        Entry* loaded = FindEntry(&f, E(key(0)).get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_NE(loaded->blockOffset, 0u);
        // Deletes free loaded entries one by one and empty whole pages;
        // inserts between them split loaded pages, moving their entries.
        for (int n = 0; n < 1500; ++n) {
            int i = static_cast<int>(rng() % 3000);
            auto it = model.find(key(i));
            if (it != model.end() && rng() % 2 == 0) {
                DeleteEntry(&f, FindEntry(&f, E(key(i)).get()));
                model.erase(it);
            } else if (it == model.end()) {
                model[key(i)] = Text(i, 60);
                InsertEntry(&f, E(key(i), model[key(i)]));
            }
        }
        TreeReport r = CheckTree(&f);
        for (const std::string& p : r.problems) ADD_FAILURE() << p;
        auto m = model.begin();
        for (Entry* e = FindNextEntry(&f, E("").get()); e != nullptr; e = FindNextEntry(&f, e), ++m) {
            ASSERT_NE(m, model.end());
            ASSERT_EQ(KeyOf(e), m->first);
            ASSERT_EQ(PayloadOf(e), m->second);
        }
        EXPECT_EQ(m, model.end());
        if (round == 1) {
            AbandonChanges(&f);  // the changed pages go, committed ones are loaded again
            EndAccess(&f);
            model.clear();
            DropCache(&f);
            for (Entry* e = FindNextEntry(&f, E("").get()); e != nullptr; e = FindNextEntry(&f, e))
                model[KeyOf(e)] = PayloadOf(e);
            EndAccess(&f);
            continue;
        }
        ASSERT_EQ(CommitDataFile(&f), 0);
        EndAccess(&f);
    }
    CloseDataFile(&f);
}

}  // namespace
}  // namespace zvl
