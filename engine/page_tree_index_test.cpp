// The page search index against a plain scan: pages whose keys share a
// beginning of any length (none, a few bytes, whole keys), keys that end
// inside it or carry zero bytes, and probes before, inside and after the
// shared bytes must all find the same floor position.
#include "page_tree_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "btree_test_support.h"

namespace zvl {
namespace {

using test::E;

size_t ScanFloor(const std::vector<EntryPtr>& sorted, const Entry* k) {
    size_t at = 0;
    while (at < sorted.size() && CompareKeys(sorted[at].get(), k) <= 0) ++at;
    return at;
}

std::string RandomBytes(std::mt19937& rng, size_t n) {
    static const char alphabet[] = {'\0', '\1', 'a', 'b', 'z', '\x7f', '\x80', '\xff'};
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % sizeof alphabet];
    return s;
}

TEST(PageSearchIndex, FindsWhatAScanFindsWhateverTheKeysShare) {
    std::mt19937 rng(5);
    for (int round = 0; round < 400; ++round) {
        const std::string shared = RandomBytes(rng, rng() % 20);
        std::set<std::string> keys;
        const size_t count = 1 + rng() % 40;
        while (keys.size() < count) keys.insert(shared + RandomBytes(rng, rng() % 12));
        std::vector<EntryPtr> sorted;
        std::vector<Entry*> raw;
        for (const std::string& k : keys) sorted.push_back(E(k, "v"));
        for (EntryPtr& e : sorted) raw.push_back(e.get());
        PageSearchIndex index;
        BuildSearchIndex(&index, raw.data(), raw.size());
        ASSERT_GE(index.skip, keys.size() > 1 ? shared.size() : 0u);

        std::vector<std::string> probes(keys.begin(), keys.end());
        for (int i = 0; i < 30; ++i) {
            std::string p = shared.substr(0, rng() % (shared.size() + 1)) + RandomBytes(rng, rng() % 14);
            probes.push_back(p);
            if (!p.empty()) {
                p[rng() % p.size()] ^= static_cast<char>(1 + rng() % 255);  // differs somewhere, maybe inside
                probes.push_back(p);
            }
        }
        probes.push_back("");
        probes.push_back(*keys.begin() + std::string(1, '\0'));
        for (const std::string& p : probes) {
            EntryPtr k = E(p);
            ASSERT_EQ(IndexedFloorPosition(index, k.get(), KeyPrefix(k.get())), ScanFloor(sorted, k.get()))
                << "round " << round << " probe of " << p.size() << " bytes, shared " << index.skip;
        }
    }
}

}  // namespace
}  // namespace zvl
