// Allocation and ordering of entries. An entry is one allocation: the fixed
// fields, then its bytes, so a page of small entries costs one allocation each.
#include "entry.h"

#include <cstring>
#include <new>

#include "format.h"
#include "os_file.h"

namespace zvl {

void FreeEntry(Entry* e) {
    if (e != nullptr) ::operator delete(e);
}

EntryPtr NewEntry(uint32_t keyLength, uint32_t payloadLength) {
    if (uint64_t{keyLength} + payloadLength > kMaxEntryBytes) InternalError(check::kEntryTooLong);
    uint32_t total = keyLength + payloadLength;
    void* memory = ::operator new(sizeof(Entry) + total);
    Entry* e = static_cast<Entry*>(memory);
    e->left = e->right = e->parent = nullptr;
    e->child = 0;
    e->subtreeCount = 0;
    e->totalLength = static_cast<uint16_t>(total);
    e->keyLength = static_cast<uint16_t>(keyLength);
    return EntryPtr(e);
}

EntryPtr MakeEntry(const void* key, uint32_t keyLength, const void* payload, uint32_t payloadLength) {
    EntryPtr e = NewEntry(keyLength, payloadLength);
    if (keyLength != 0) std::memcpy(e->bytes(), key, keyLength);
    if (payloadLength != 0) std::memcpy(e->bytes() + keyLength, payload, payloadLength);
    return e;
}

EntryPtr CopyEntryKey(const Entry* e) { return MakeEntry(e->bytes(), e->keyLength, nullptr, 0); }

EntryPtr CopyEntry(const Entry* e) {
    return MakeEntry(e->bytes(), e->keyLength, e->payload(), e->payloadLength());
}

int CompareKeys(const Entry* a, const Entry* b) {
    uint32_t common = a->keyLength < b->keyLength ? a->keyLength : b->keyLength;
    if (common != 0) {
        int c = std::memcmp(a->bytes(), b->bytes(), common);
        if (c != 0) return c;
    }
    return int{a->keyLength} - int{b->keyLength};
}

}  // namespace zvl
