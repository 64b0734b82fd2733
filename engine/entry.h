/*
 * entry.h — the tree's unit of data: a byte string of key and payload.
 *
 * Contract
 *   Job:      the in-memory Entry, its allocation (NewEntry, CopyEntry,
 *             CopyEntryKey) and key order (CompareKeys).
 *   Owns:     an EntryPtr owns its entry until it is handed to a tree
 *             (InsertEntry releases it); entries inside a page tree belong to
 *             the page and are freed with it.
 *   Threads:  none.
 *   Codes:    NewEntry reports a key plus payload of 15094 bytes or more as
 *             InternalError(check::kEntryTooLong).
 *
 * Keys compare as unsigned bytes; when one key is a prefix of the other the
 * shorter sorts first. Payload bytes never take part.
 */
#ifndef ZVL_ENTRY_H
#define ZVL_ENTRY_H

#include <cstdint>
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

}  // namespace zvl

#endif
