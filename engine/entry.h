/*
 * entry.h — the tree's unit of data: a byte string of key and payload.
 *
 * Contract
 *   Job:      the in-memory Entry, its allocation (NewEntry, CopyEntry,
 *             CopyEntryKey, and EntryBlock for the entries of one loaded
 *             page) and key order (CompareKeys).
 *   Owns:     an EntryPtr owns its entry until it is handed to a tree
 *             (InsertEntry releases it); entries inside a page tree belong to
 *             the page and are freed with it. FreeEntry frees either kind.
 *   Threads:  none.
 *   Codes:    NewEntry reports a key plus payload of 15094 bytes or more as
 *             InternalError(check::kEntryTooLong).
 *
 * Keys compare as unsigned bytes; when one key is a prefix of the other the
 * shorter sorts first. Payload bytes never take part.
 */
#ifndef ZVL_ENTRY_H
#define ZVL_ENTRY_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace zvl {

constexpr uint32_t kMaxEntryBytes = 15093;  // largest key plus payload NewEntry accepts

struct Entry {
    Entry* left;            // page-tree children; the file's sentinel where there is none
    Entry* right;
    Entry* parent;          // none for the root of a page tree
    int32_t child;          // interior pages: page this separator leads to; 0 in leaves
    uint32_t subtreeCount;  // entries in the subtree rooted here; 0 outside any page tree
    uint16_t totalLength;   // key plus payload
    uint16_t keyLength;
    // 0 for an entry of its own allocation; otherwise the distance in bytes
    // back to the EntryBlock it was carved from (fills the struct's padding).
    uint32_t blockOffset;

    // The key and payload bytes follow the object in the same allocation.
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    const uint8_t* payload() const { return bytes() + keyLength; }
    uint32_t payloadLength() const { return uint32_t{totalLength} - keyLength; }
};

void FreeEntry(Entry* e);
struct EntryDeleter {
    void operator()(Entry* e) const { FreeEntry(e); }
};
using EntryPtr = std::unique_ptr<Entry, EntryDeleter>;

// A free-standing entry with room for the key and payload; the caller fills
// bytes(). Its page-tree links are null and its count 0 until it is inserted.
EntryPtr NewEntry(uint32_t keyLength, uint32_t payloadLength);
// Convenience: an entry with the given key and payload bytes.
EntryPtr MakeEntry(const void* key, uint32_t keyLength, const void* payload, uint32_t payloadLength);
EntryPtr CopyEntryKey(const Entry* e);
EntryPtr CopyEntry(const Entry* e);

int CompareKeys(const Entry* a, const Entry* b);

// How many of the bytes a[0..n) and b[0..n) are equal from the start,
// compared eight at a time.
inline size_t CommonBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            // The first differing byte is the lowest set byte of the
            // difference read in memory order.
            const uint64_t d = std::endian::native == std::endian::big ? __builtin_bswap64(x ^ y) : x ^ y;
            return i + static_cast<size_t>(__builtin_ctzll(d)) / 8;
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// One allocation that holds the entries of a page being loaded, so that a
// page of n entries costs one allocation instead of n. Every entry carved
// from the block holds a reference to it, and so does the EntryBlock object
// while it lives; the memory goes with the last reference. An entry of a
// block is therefore used exactly like any other: it may move to another
// page in a split, leave its page in a delete and be freed with FreeEntry at
// any time, in any order, before or after its siblings and its page.
// The price: one live entry keeps the whole block (at most a few pages'
// worth of bytes) in memory.
class EntryBlock;

// Frees the block (base() of an EntryBlock no longer alive) when exactly
// `entries` references to it are left, and those are entries the caller
// gives up at once (a page whose tree is still exactly the entries it was
// loaded with): one free instead of one per entry, without touching them.
// False, with nothing freed, when the count differs.
bool FreeBlockOfEntries(void* base, uint32_t entries);

class EntryBlock {
public:
    // A block with room for entries whose byte lengths sum to at most
    // entryBytes, count of them.
    EntryBlock(size_t count, size_t entryBytes);
    ~EntryBlock();
    EntryBlock(const EntryBlock&) = delete;
    EntryBlock& operator=(const EntryBlock&) = delete;

    // The next entry of the block, like NewEntry. Taking more than the
    // block was sized for is InternalError(check::kEntryTooLong).
    EntryPtr Take(uint32_t keyLength, uint32_t payloadLength);

    // Bytes the block needs for one entry of `total` bytes, and whether it
    // still has them.
    static size_t Footprint(size_t total);
    bool HasRoomFor(size_t total) const { return Footprint(total) <= size_ - used_; }

    // The block's memory, for FreeBlockOfEntries.
    void* base() const { return base_; }
    size_t size() const { return size_; }

private:
    uint8_t* base_;
    size_t used_;
    size_t size_;
};

}  // namespace zvl

#endif
