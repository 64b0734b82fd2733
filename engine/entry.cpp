// Allocation and ordering of entries. A free-standing entry is one
// allocation: the fixed fields, then its bytes. The entries of a loaded page
// share one EntryBlock, which counts its references:
//
//   offset   width   meaning
//   0        u32     references: live entries carved from the block, plus
//                    one while its EntryBlock object exists
//   8        -       entries, each at an 8-byte boundary: the Entry fields,
//                    then its bytes; Entry::blockOffset leads back to 0
#include "entry.h"

#include <cstring>
#include <new>

#include "format.h"
#include "os_file.h"

namespace zvl {

namespace {

constexpr size_t kBlockHeader = 8;

struct BlockHeader {
    uint32_t references;
};

void Unreference(uint8_t* base) {
    BlockHeader* h = reinterpret_cast<BlockHeader*>(base);
    if (--h->references == 0) ::operator delete(base);
}

}  // namespace

void FreeEntry(Entry* e) {
    if (e == nullptr) return;
    if (e->blockOffset == 0) {
        ::operator delete(e);
        return;
    }
    Unreference(reinterpret_cast<uint8_t*>(e) - e->blockOffset);
}

size_t EntryBlock::Footprint(size_t total) {
    constexpr size_t a = alignof(Entry);
    return (sizeof(Entry) + total + a - 1) / a * a;
}

EntryBlock::EntryBlock(size_t count, size_t entryBytes)
    : base_(nullptr), used_(kBlockHeader), size_(kBlockHeader + count * Footprint(0) + entryBytes + count * (alignof(Entry) - 1)) {
    // Offsets are kept in 32 bits; no page comes near that.
    if (size_ > UINT32_MAX) InternalError(check::kEntryTooLong);
    base_ = static_cast<uint8_t*>(::operator new(size_));
    reinterpret_cast<BlockHeader*>(base_)->references = 1;
}

EntryBlock::~EntryBlock() { Unreference(base_); }

bool FreeBlockOfEntries(void* base, uint32_t entries) {
    if (reinterpret_cast<BlockHeader*>(base)->references != entries) return false;
    ::operator delete(base);
    return true;
}

EntryPtr EntryBlock::Take(uint32_t keyLength, uint32_t payloadLength) {
    if (uint64_t{keyLength} + payloadLength > kMaxEntryBytes) InternalError(check::kEntryTooLong);
    uint32_t total = keyLength + payloadLength;
    size_t need = Footprint(total);
    if (need > size_ - used_) InternalError(check::kEntryTooLong);
    Entry* e = reinterpret_cast<Entry*>(base_ + used_);
    e->left = e->right = e->parent = nullptr;
    e->child = 0;
    e->subtreeCount = 0;
    e->totalLength = static_cast<uint16_t>(total);
    e->keyLength = static_cast<uint16_t>(keyLength);
    e->blockOffset = static_cast<uint32_t>(used_);
    used_ += need;
    ++reinterpret_cast<BlockHeader*>(base_)->references;
    return EntryPtr(e);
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
    e->blockOffset = 0;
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
