// Encoding and decoding of page images.
//
// PageImage layout (at the page's home offset 512 + 256 x page number, in a
// slot of RoundUpToUnit(storedLength) bytes; little-endian):
//
//   offset          width          field           meaning
//   0               i32            imageOffset     home file offset; filled when written
//   4               u16            storedLength    meaningful bytes as stored
//   6               u16            unpackedLength  length with the entry stream uncompressed
//   8               u16            sizeEstimate    the page's size estimate (>= unpackedLength)
//   10              u16            entryCount      entries in the page
//   12              u8             level           0 leaf; parents one above their children
//   13              u32 x count    child array     interior pages only, in key order
//   13 [+4 x count] -              entry stream    run-length compressed when stored < unpacked
//   storedLength    -              filler          0xB0 to the end of the slot
//
// Entry stream, each entry relative to the one before it in the page:
//
//   part           width                  present when   meaning
//   flags          u8                     always         0x80 total length follows, 0x40 key
//                                                        length follows, 0x3F bytes shared
//                                                        with the previous entry (0..63)
//   total length   u16                    flag 0x80      else equal to the previous entry's
//   key length     u16                    flag 0x40      else equal to the previous entry's
//   bytes          total - shared         always         the rest of key and payload
//
// The first entry carries both lengths and shares nothing.
#include "page_image.h"

#include <algorithm>
#include <cstring>

#include "data_file.h"
#include "format.h"
#include "os_file.h"
#include "page_cache.h"
#include "page_tree.h"
#include "run_length.h"

namespace zvl {

namespace {

constexpr uint8_t kHasTotal = 0x80, kHasKey = 0x40, kSharedMask = 0x3F;
constexpr uint8_t kFiller = 0xB0;

uint32_t SharedPrefix(const Entry* prev, const Entry* e) {
    const uint32_t limit = std::min<uint32_t>({kSharedMask, prev->totalLength, e->totalLength});
    return static_cast<uint32_t>(CommonBytes(prev->bytes(), e->bytes(), limit));
}

// CompareKeys(prev, e) < 0, knowing that the first `shared` bytes of both
// are equal (e's were copied from prev's): only the bytes after them are
// compared, which for a table's keys is usually one.
bool FollowsInOrder(const Entry* prev, const Entry* e, uint32_t shared) {
    const uint32_t common = std::min<uint32_t>(prev->keyLength, e->keyLength);
    const uint32_t start = std::min(shared, common);
    if (common > start) {
        // Usually the first byte after the shared ones decides.
        const uint8_t a = prev->bytes()[start], b = e->bytes()[start];
        if (a != b) return a < b;
        const int c = std::memcmp(prev->bytes() + start + 1, e->bytes() + start + 1, common - start - 1);
        if (c != 0) return c < 0;
    }
    return prev->keyLength < e->keyLength;
}

uint32_t HeaderLength(size_t n, uint8_t level) {
    return kPageHeaderSize + (level > 0 ? 4 * static_cast<uint32_t>(n) : 0);
}

// The page's entries in key order, in a list kept for the thread.
const std::vector<Entry*>& PageEntries(const DataFile* f, const CachedPage* page) {
    thread_local std::vector<Entry*> out;
    out.clear();
    if (page->tree == nullptr) return out;
    PrefetchPageEntries(page);
    AppendInOrder(page->tree, &f->sentinel, out);
    return out;
}

}  // namespace

uint32_t EntrySize(const Entry* e, uint8_t level) { return uint32_t{e->totalLength} + (level == 0 ? 5 : 9); }

uint32_t UnpackedImageLength(const Entry* const* entries, size_t n, uint8_t level) {
    uint32_t length = HeaderLength(n, level);
    const Entry* prev = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const Entry* e = entries[i];
        uint32_t shared = prev ? SharedPrefix(prev, e) : 0;
        length += 1 + e->totalLength - shared;
        if (!prev || e->totalLength != prev->totalLength) length += 2;
        if (!prev || e->keyLength != prev->keyLength) length += 2;
        prev = e;
    }
    return length;
}

std::vector<uint8_t> SerializeEntries(const Entry* const* entries, size_t n, uint8_t level, uint32_t sizeEstimate) {
    // The plain image and its compressed form are built in buffers kept for
    // the thread; the image returned is allocated once, at its slot's size.
    thread_local std::vector<uint8_t> plain, packed;
    uint32_t h = HeaderLength(n, level);
    if (plain.size() < std::max(h, sizeEstimate)) plain.resize(std::max(h, sizeEstimate));
    uint8_t* base = plain.data();
    std::memset(base, 0, kPageHeaderSize);
    Put16(base + kSizeEstimateAt, sizeEstimate);
    Put16(base + kEntryCountAt, static_cast<uint32_t>(n));
    base[kLevelAt] = level;
    if (level > 0)
        for (size_t i = 0; i < n; ++i) Put32(base + kPageHeaderSize + 4 * i, static_cast<uint32_t>(entries[i]->child));

    // Encode the stream; the size estimate bounds it, so check each entry
    // before writing it into the buffer of that size.
    size_t at = h;
    const Entry* prev = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const Entry* e = entries[i];
        uint32_t shared = prev ? SharedPrefix(prev, e) : 0;
        bool total = !prev || e->totalLength != prev->totalLength;
        bool key = !prev || e->keyLength != prev->keyLength;
        size_t need = 1 + (total ? 2 : 0) + (key ? 2 : 0) + (e->totalLength - shared);
        if (at + need > sizeEstimate) InternalError(check::kOverEstimate);
        base[at++] = static_cast<uint8_t>((total ? kHasTotal : 0) | (key ? kHasKey : 0) | shared);
        if (total) { Put16(base + at, e->totalLength); at += 2; }
        if (key) { Put16(base + at, e->keyLength); at += 2; }
        std::memcpy(base + at, e->bytes() + shared, e->totalLength - shared);
        at += e->totalLength - shared;
        prev = e;
    }
    uint32_t unpacked = static_cast<uint32_t>(at);
    if (unpacked > sizeEstimate) InternalError(check::kOverEstimate);  // a header longer than the estimate
    Put16(base + kUnpackedLengthAt, unpacked);

    // Compression is used only when it saves at least one unit of slot.
    if (packed.size() < unpacked + 10) packed.resize(unpacked + 10);
    size_t streamLength = unpacked - h;
    size_t compressed = CompressRuns(base + h, streamLength, packed.data() + h);
    uint32_t stored = unpacked;
    const uint8_t* chosen = base;
    if (compressed < streamLength && RoundUpToUnit(h + static_cast<uint32_t>(compressed)) < RoundUpToUnit(unpacked)) {
        std::memcpy(packed.data(), base, h);
        stored = h + static_cast<uint32_t>(compressed);
        chosen = packed.data();
    }
    uint32_t slot = RoundUpToUnit(stored);
    if (slot > kMaxSlotSize) InternalError(check::kSlotTooLarge);
    std::vector<uint8_t> image;
    image.reserve(slot);
    image.assign(chosen, chosen + stored);
    Put16(image.data() + kStoredLengthAt, stored);
    image.resize(slot, kFiller);
    return image;
}

std::vector<uint8_t> SerializePage(const DataFile* f, const CachedPage* page) {
    const std::vector<Entry*>& entries = PageEntries(f, page);
    return SerializeEntries(entries.data(), entries.size(), page->level, page->sizeEstimate);
}

void FillChildArray(std::vector<uint8_t>& image, const DataFile* f, const CachedPage* page) {
    if (page->level == 0) return;
    const std::vector<Entry*>& entries = PageEntries(f, page);
    if (image.size() < kPageHeaderSize + 4 * entries.size()) InternalError(check::kSlotMismatch);
    for (size_t i = 0; i < entries.size(); ++i)
        Put32(image.data() + kPageHeaderSize + 4 * i, static_cast<uint32_t>(entries[i]->child));
}

ParsedPage ParsePage(const uint8_t* image, size_t length) {
    if (length < kPageHeaderSize) InternalError(check::kSlotMismatch);
    uint32_t stored = Get16(image + kStoredLengthAt);
    uint32_t unpacked = Get16(image + kUnpackedLengthAt);
    uint32_t count = Get16(image + kEntryCountAt);
    ParsedPage page;
    page.storedEstimate = Get16(image + kSizeEstimateAt);
    page.level = image[kLevelAt];
    if (stored > length) InternalError(check::kSlotMismatch);
    uint32_t h = HeaderLength(count, page.level);
    // Every page on disk holds at least one entry (emptied pages are removed,
    // the root always holds the empty entry).
    if (count == 0 || h > stored || h > unpacked || stored > unpacked) InternalError(check::kBadStream);

    // A compressed stream is expanded into a buffer kept for the thread, so
    // loading a page allocates nothing for it.
    thread_local std::vector<uint8_t> expanded;
    const uint8_t* stream = image + h;
    if (stored < unpacked) {
        if (expanded.size() < unpacked - h) expanded.resize(unpacked - h);
        ExpandRuns(image + h, stored - h, expanded.data(), unpacked - h);
        stream = expanded.data();
    }
    const uint8_t* const end = stream + (unpacked - h);

    // First pass: every flag, length and shared count against the stream and
    // the entry before, and the bytes the entries need. The second pass
    // decodes the same bytes again and relies on these checks.
    size_t entryBytes = 0;
    {
        const uint8_t* p = stream;
        uint32_t total = 0, key = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (p == end) InternalError(check::kBadStream);
            uint8_t flags = *p++;
            uint32_t shared = flags & kSharedMask;
            uint32_t before = total;
            if (i == 0 && (flags & (kHasTotal | kHasKey)) != (kHasTotal | kHasKey)) InternalError(check::kBadStream);
            if (flags & kHasTotal) {
                if (end - p < 2) InternalError(check::kBadStream);
                total = Get16(p);
                p += 2;
            }
            if (flags & kHasKey) {
                if (end - p < 2) InternalError(check::kBadStream);
                key = Get16(p);
                p += 2;
            }
            if (key > total || total > kMaxEntryBytes || shared > total || shared > before)
                InternalError(check::kBadStream);
            if (static_cast<size_t>(end - p) < total - shared) InternalError(check::kBadStream);
            p += total - shared;
            entryBytes += total;
        }
        if (p != end) InternalError(check::kBadStream);
    }

    EntryBlock block(count, entryBytes);
    page.block = block.base();
    page.blockBytes = static_cast<uint32_t>(block.size());
    page.entries.reserve(count);
    const uint8_t* p = stream;
    const Entry* prev = nullptr;
    uint32_t total = 0, key = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t flags = *p++;
        uint32_t shared = flags & kSharedMask;
        if (flags & kHasTotal) { total = Get16(p); p += 2; }
        if (flags & kHasKey) { key = Get16(p); p += 2; }
        EntryPtr e = block.Take(key, total - key);
        if (shared != 0) std::memcpy(e->bytes(), prev->bytes(), shared);
        std::memcpy(e->bytes() + shared, p, total - shared);
        p += total - shared;
        if (page.level > 0) {
            int32_t child = GetI32(image + kPageHeaderSize + 4 * i);
            if (child < 0) InternalError(check::kBadStream);  // stored pages point at stored pages
            e->child = child;
        }
        if (prev && !FollowsInOrder(prev, e.get(), shared)) InternalError(check::kBadStream);
        page.entries.push_back(std::move(e));
        prev = page.entries.back().get();
    }
    return page;
}

}  // namespace zvl
