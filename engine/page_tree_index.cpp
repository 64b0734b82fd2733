// The search index of a page: built by one in-order walk (or straight from
// the sorted entries of a parsed image), searched by bisection on the key
// prefixes with a full comparison only where prefixes tie.
#include "page_tree_index.h"

#include <bit>
#include <cstring>

#include "page_tree.h"

namespace zvl {

uint64_t KeyPrefixAt(const Entry* e, uint32_t offset) {
    if (offset >= e->keyLength) return 0;
    const uint32_t left = e->keyLength - offset;
    const uint8_t* b = e->bytes() + offset;
    if (left >= 8) {
        uint64_t v;
        std::memcpy(&v, b, 8);
        return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;  // most significant first
    }
    uint64_t v = 0;
    for (uint32_t i = 0; i < left; ++i) v |= uint64_t{b[i]} << (56 - 8 * i);
    return v;
}

uint64_t KeyPrefix(const Entry* e) { return KeyPrefixAt(e, 0); }

// In key order, every entry begins with the bytes the first and the last
// one share (an entry between them that did not would sort outside them).
void FinishSearchIndex(PageSearchIndex* index) {
    const size_t n = index->entries.size();
    uint32_t skip = 0;
    if (n >= 2) {
        const Entry* first = index->entries.front();
        const Entry* last = index->entries.back();
        const uint32_t most = first->keyLength < last->keyLength ? first->keyLength : last->keyLength;
        skip = static_cast<uint32_t>(CommonBytes(first->bytes(), last->bytes(), most));
    }
    index->skip = skip;
    index->prefixes.resize(n);
    for (size_t i = 0; i < n; ++i) index->prefixes[i] = KeyPrefixAt(index->entries[i], skip);
}

void BuildSearchIndex(PageSearchIndex* index, Entry* root, const Entry* sentinel) {
    index->children.clear();
    index->entries.clear();
    index->entries.reserve(root->subtreeCount);
    AppendInOrder(root, sentinel, index->entries);
    FinishSearchIndex(index);
}

void BuildSearchIndex(PageSearchIndex* index, Entry* const* sorted, size_t n) {
    index->children.clear();
    index->entries.assign(sorted, sorted + n);
    FinishSearchIndex(index);
}

size_t IndexedFloorPosition(const PageSearchIndex& index, const Entry* k, uint64_t kPrefix) {
    const size_t n = index.entries.size();
    if (index.skip != 0) {
        // Every entry begins with the same `skip` bytes: a key that differs
        // there lies before or after all of them; one that shares them is
        // told apart by the bytes that follow.
        const uint8_t* shared = index.entries.front()->bytes();
        const uint32_t common = k->keyLength < index.skip ? k->keyLength : index.skip;
        const int c = std::memcmp(k->bytes(), shared, common);
        if (c != 0) return c < 0 ? 0 : n;
        if (k->keyLength < index.skip) return 0;  // a proper beginning of every entry's key
        kPrefix = KeyPrefixAt(k, index.skip);
    }
    // Invariant: entries [0, lo) are <= k, entries [hi, n) are > k.
    const uint64_t* prefixes = index.prefixes.data();
    size_t lo = 0, hi = n;
    // The probes of a bisection depend on each other; asking for the lines
    // they will touch first lets the memory fetch them side by side.
    if (hi * sizeof(uint64_t) <= 512) {
        for (size_t at = 0; at < hi; at += 64 / sizeof(uint64_t)) __builtin_prefetch(prefixes + at);
    } else {
        for (size_t q = 1; q < 8; ++q) __builtin_prefetch(prefixes + hi * q / 8);
    }
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        bool atMost = prefixes[mid] != kPrefix ? prefixes[mid] < kPrefix : CompareKeys(index.entries[mid], k) <= 0;
        if (atMost) lo = mid + 1; else hi = mid;
    }
    return lo;
}

}  // namespace zvl
