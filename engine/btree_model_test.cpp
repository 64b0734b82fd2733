// Model-based test of the B-tree: random inserts and deletes of keys and
// payloads from one byte up to the largest entry a leaf can hold, checked
// against std::map, with the full invariant walk at intervals.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "btree.h"
#include "btree_test_support.h"
#include "data_file.h"
#include "tree_check.h"

namespace zvl {
namespace {

using test::E;
using test::KeyOf;
using test::PayloadOf;

class Model {
public:
    explicit Model(uint32_t seed) : rng_(seed) {}

    std::string Key() {
        // Keys from a small alphabet share prefixes often; some are long.
        size_t length = Pick(10) == 0 ? 1 + Pick(300) : 1 + Pick(12);
        std::string k;
        for (size_t i = 0; i < length; ++i) k += static_cast<char>("abc\x00\xff"[Pick(5)]);
        return k;
    }

    size_t PayloadLength(size_t keyLength) {
        size_t room = kMaxLeafEntryBytes - keyLength;
        switch (Pick(100)) {
            case 0: return room;                      // the largest entry a leaf holds
            case 1: case 2: case 3: return Pick(room + 1);
            default: return Pick(100) < 80 ? Pick(60) : Pick(2000);
        }
    }

    std::string Payload(size_t n) {
        std::string p(n, static_cast<char>('A' + Pick(26)));
        for (size_t i = 0; i < n; i += 1 + Pick(40)) p[i] = static_cast<char>(Pick(256));  // runs and noise
        return p;
    }

    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

private:
    std::mt19937_64 rng_;
};

void ExpectMatches(DataFile* f, const std::map<std::string, std::string>& model) {
    ASSERT_EQ(test::ExpectSound(f).entries, model.size() + 1);  // + the empty entry
    auto it = model.begin();
    for (Entry* e = FindNextEntry(f, E("").get()); e != nullptr; e = FindNextEntry(f, e), ++it) {
        ASSERT_NE(it, model.end());
        ASSERT_EQ(KeyOf(e), it->first);
        ASSERT_EQ(PayloadOf(e), it->second);
    }
    ASSERT_EQ(it, model.end());
}

TEST(BTreeModel, RandomInsertsAndDeletesMatchAMap) {
    test::FatalThrows fatal;
    DataFile f;
    std::map<std::string, std::string> model;
    Model gen(20261218);
    const int kOperations = 120000;
    uint32_t maxDepth = 0;
    // op counts the inserts and deletes actually made.
    for (int op = 1; op <= kOperations;) {
        // Phases: grow, churn, shrink, so pages empty and parents go too.
        int phase = op * 4 / kOperations;
        size_t insertShare = phase == 0 ? 75 : phase == 3 ? 25 : 52;
        std::string key = gen.Key();
        if (gen.Pick(100) < insertShare) {
            if (model.count(key)) continue;
            std::string payload = gen.Payload(gen.PayloadLength(key.size()));
            InsertEntry(&f, E(key, payload));
            model.emplace(key, payload);
            ++op;
        } else {
            auto it = model.lower_bound(key);
            if (it == model.end()) it = model.begin();
            if (it == model.end()) continue;
            Entry* e = FindEntry(&f, E(it->first).get());
            ASSERT_NE(e, nullptr) << "missing key at op " << op;
            DeleteEntry(&f, e);
            model.erase(it);
            ++op;
        }
        if (op % 997 == 0) {
            // Neighbour searches around a random key.
            std::string probe = gen.Key();
            auto hi = model.upper_bound(probe);
            Entry* next = FindNextEntry(&f, E(probe).get());
            ASSERT_EQ(next == nullptr, hi == model.end());
            if (next) {
                ASSERT_EQ(KeyOf(next), hi->first);
            }
            auto lo = model.lower_bound(probe);
            Entry* prev = FindPreviousEntry(&f, E(probe).get());
            ASSERT_EQ(prev == nullptr, lo == model.begin());
            if (prev) {
                ASSERT_EQ(KeyOf(prev), std::prev(lo)->first);
            }
            Entry* same = FindEntry(&f, E(probe).get());
            ASSERT_EQ(same != nullptr, model.count(probe) == 1);
        }
        if (op % 10000 == 0) {
            maxDepth = std::max<uint32_t>(maxDepth, GetRoot(&f)->level);
            ExpectMatches(&f, model);
            if (HasFailure()) return;
        }
    }
    ExpectMatches(&f, model);
    EXPECT_GE(maxDepth, 2u);  // the run reached interior pages above interior pages
}

}  // namespace
}  // namespace zvl
