// Sorted runs of entries: the in-memory sort, run files, their merge and
// the removal of stale ones (see run_file.h).
#include "run_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "data_file.h"
#include "os_errors.h"
#include "os_file.h"
#include "page_tree_index.h"
#include "varint.h"

namespace zvl {
namespace {

constexpr size_t kRunBuffer = 16 * 1024;
// A part of a sort this small is sorted where it lies: its entries, its
// items and their copies fit the processor's cache.
constexpr size_t kCacheSortEntries = 8192;
// A batch of at most this many entries is sorted whole where it lies: the
// processor's last cache holds it, and its entries are read once more, in
// the order sorted, while they are still there.
constexpr size_t kCacheBatchEntries = 4 * kCacheSortEntries;
constexpr int kNameAttempts = 64;

}  // namespace

// A least-significant-byte-first radix sort: one counting pass per byte in
// which the items differ, each stable, over a histogram of all eight bytes
// taken in one read.
void SortByBytes(std::vector<RunSortItem>& items) {
    if (items.size() < 2) return;
    std::vector<RunSortItem> other(items.size());
    size_t counts[8][256] = {};
    for (const RunSortItem& item : items)
        for (int b = 0; b < 8; ++b) ++counts[b][(item.bytes >> (8 * b)) & 0xFF];
    for (int b = 0; b < 8; ++b) {
        size_t* count = counts[b];
        if (count[(items.front().bytes >> (8 * b)) & 0xFF] == items.size()) continue;  // all alike
        size_t offset = 0;
        for (size_t v = 0; v < 256; ++v) {
            const size_t n = count[v];
            count[v] = offset;
            offset += n;
        }
        for (const RunSortItem& item : items) other[count[(item.bytes >> (8 * b)) & 0xFF]++] = item;
        items.swap(other);
    }
}

namespace {

// A part small enough for the cache: by the eight key bytes from offset,
// then items whose bytes tie by their whole keys (both steps keep the
// part's order among equals); then packed in that order into out, or, with
// no out, only the pointers gathered into that order.
void SortInCache(EntryPtr* part, size_t n, size_t offset, EntryPacker* out) {
    std::vector<RunSortItem> items(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = RunSortItem{KeyPrefixAt(part[i].get(), static_cast<uint32_t>(offset)), uint32_t(i)};
    SortByBytes(items);
    for (size_t from = 0; from < n;) {
        size_t to = from + 1;
        while (to < n && items[to].bytes == items[from].bytes) ++to;
        if (to - from > 1)
            std::stable_sort(items.begin() + std::ptrdiff_t(from), items.begin() + std::ptrdiff_t(to),
                             [&](const RunSortItem& a, const RunSortItem& b) {
                                 return CompareKeys(part[a.at].get(), part[b.at].get()) < 0;
                             });
        from = to;
    }
    std::vector<EntryPtr> sorted(n);
    for (size_t k = 0; k < n; ++k)
        sorted[k] = out != nullptr ? out->Pack(part[items[k].at].get()) : std::move(part[items[k].at]);
    for (size_t k = 0; k < n; ++k) part[k] = std::move(sorted[k]);
}

// The head of one sorted chunk in the merge of a large sort.
struct ChunkHead {
    uint64_t bytes;  // the eight key bytes from the shared ones on
    uint32_t chunk;
    uint32_t at;     // the entry's place in the whole array
};

}  // namespace

// A batch the cache holds (a few megabytes) is sorted where it lies, its
// entries left where they are. A larger one is sorted
// as chunks the cache holds, one after another in the order the entries
// lie in memory (record order, as the batch was read), each packed anew in
// key order as it is sorted; the chunks are then merged through a heap of
// their heads, which reads each chunk front to back. No step reads entries
// scattered over more memory than the cache holds, and each entry is copied
// once. Of equal keys the earlier chunk's comes first: the sort is stable.
void SortEntriesByKey(std::vector<EntryPtr>& entries, size_t shared) {
    const size_t n = entries.size();
    if (n <= kCacheBatchEntries) return SortInCache(entries.data(), n, shared, nullptr);
    EntryPacker out;
    const size_t chunks = (n + kCacheSortEntries - 1) / kCacheSortEntries;
    for (size_t c = 0; c < chunks; ++c) {
        const size_t from = c * kCacheSortEntries;
        SortInCache(entries.data() + from, std::min(kCacheSortEntries, n - from), shared, &out);
    }
    const auto offset = static_cast<uint32_t>(shared);
    // A heap of the chunks' heads, least first; no two are equal, as the
    // chunk decides between equal keys.
    auto less = [&](const ChunkHead& a, const ChunkHead& b) {
        if (a.bytes != b.bytes) return a.bytes < b.bytes;
        const int order = CompareKeys(entries[a.at].get(), entries[b.at].get());
        return order != 0 ? order < 0 : a.chunk < b.chunk;
    };
    std::vector<ChunkHead> heap;
    heap.reserve(chunks);
    for (size_t c = 0; c < chunks; ++c) {
        const auto at = static_cast<uint32_t>(c * kCacheSortEntries);
        heap.push_back(ChunkHead{KeyPrefixAt(entries[at].get(), offset), uint32_t(c), at});
    }
    auto siftDown = [&](size_t at) {
        const ChunkHead moving = heap[at];
        for (;;) {
            size_t child = 2 * at + 1;
            if (child >= heap.size()) break;
            if (child + 1 < heap.size() && less(heap[child + 1], heap[child])) ++child;
            if (!less(heap[child], moving)) break;
            heap[at] = heap[child];
            at = child;
        }
        heap[at] = moving;
    };
    for (size_t at = heap.size(); at-- > 0;) siftDown(at);
    std::vector<EntryPtr> merged(n);
    for (size_t k = 0; k < n; ++k) {
        ChunkHead& least = heap.front();
        merged[k] = std::move(entries[least.at]);
        const size_t end = std::min(n, (size_t{least.chunk} + 1) * kCacheSortEntries);
        if (++least.at < end) {
            // The chunk's entries lie one after another: ask for the one
            // after this now, so that it is near when its turn comes.
            if (least.at + 1 < end) __builtin_prefetch(entries[least.at + 1].get());
            least.bytes = KeyPrefixAt(entries[least.at].get(), offset);
        } else {
            least = heap.back();
            heap.pop_back();
        }
        if (!heap.empty()) siftDown(0);
    }
    entries.swap(merged);
}

EntryPtr EntryPacker::Take(uint32_t keyLength, uint32_t payloadLength) {
    const uint32_t total = keyLength + payloadLength;
    if (!block_ || !block_->HasRoomFor(total)) {
        block_.reset();
        const size_t count = std::max<size_t>(1, blockBytes_ / EntryBlock::Footprint(total));
        block_ = std::make_unique<EntryBlock>(count, count * total);
    }
    return block_->Take(keyLength, payloadLength);
}

EntryPtr EntryPacker::Pack(const uint8_t* bytes, uint32_t keyLength, uint32_t totalLength) {
    EntryPtr e = Take(keyLength, totalLength - keyLength);
    if (totalLength > 0) std::memcpy(e->bytes(), bytes, totalLength);
    return e;
}

RunFile::RunFile() : file_(std::make_unique<OsFile>()) { InitOsFile(file_.get()); }

RunFile::~RunFile() {
    if (file_->handle != -1) DeleteOsFile(file_.get(), path_.c_str());
    CloseOsFile(file_.get());
}

int32_t RunFile::Create(const std::string& base, uint32_t* number, const DataFile* cipherOf) {
    const CipherKey* cipher = cipherOf != nullptr ? cipherOf->osFile.cipherKey : nullptr;
    int32_t error = 0;
    // A name another build (or this one) holds open is refused; a stale one
    // left by a build that stopped is taken over (only what is written now
    // is read).
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        path_ = base + ".zvr" + std::to_string((*number)++);
        error = OpenOsFile(file_.get(), path_.c_str(), kModeCreate, nullptr);
        if (error == 0) break;
    }
    if (error != 0 || cipher == nullptr) return error;
    // The file layer enciphers every block written through it and deciphers
    // what it reads; the copy is wiped and freed when the run is closed.
    file_->cipherKey = new (std::nothrow) CipherKey(*cipher);
    return file_->cipherKey != nullptr ? 0 : kOsNotEnoughMemory;
}

// Writes whole 64-byte blocks of the buffer (the file layer writes and reads
// in blocks); with all set, also the rest, padded with zeros.
void RunFile::Spill(bool all) {
    if (all) buffer_.resize((buffer_.size() + kBlockSize - 1) / kBlockSize * kBlockSize, 0);
    const size_t whole = buffer_.size() / kBlockSize * kBlockSize;
    if (whole == 0) return;
    WriteAt(file_.get(), written_, buffer_.data(), static_cast<uint32_t>(whole));
    written_ += static_cast<int64_t>(whole);
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(whole));
}

namespace {

// Widths of the numbers that lead an entry (base 128, as in build_runs.h):
// every length is below 2^14, and the rest is doubled for its flag.
constexpr size_t kSharedDigits = 2, kRestDigits = 3, kKeyLengthDigits = 2;
constexpr size_t kMostHead = kSharedDigits + kRestDigits + kKeyLengthDigits;

// Appends v to the head being written at out[n...]; the new length.
size_t PutNumber(uint8_t* out, size_t n, uint32_t v) { return static_cast<size_t>(PutVarint(out + n, v) - out); }

// Reads a number of at most `groups` bytes from [*at, end); false when it
// runs past either.
bool GetNumber(const uint8_t** at, const uint8_t* end, size_t groups, uint32_t* v) {
    uint64_t value = 0;
    if (!GetVarint(at, end, groups, &value)) return false;
    *v = static_cast<uint32_t>(value);  // at most three groups: 21 bits
    return true;
}

}  // namespace

// The entry before is kept with room for the longest entry of the run so
// far: a run's entries are mostly of one length.
void RunFile::KeepLast(uint32_t shared, const uint8_t* rest, uint32_t restLength, uint32_t keyLength) {
    const uint32_t total = shared + restLength;
    if (total > lastRoom_) {
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(total);
        if (shared > 0) std::memcpy(grown.get(), last_.get(), shared);
        last_ = std::move(grown);
        lastRoom_ = total;
    }
    if (restLength > 0) std::memcpy(last_.get() + shared, rest, restLength);
    lastLength_ = total;
    lastKeyLength_ = keyLength;
}

void RunFile::Append(const Entry* e) {
    const uint32_t total = e->totalLength;
    const uint8_t* bytes = e->bytes();
    const auto shared = static_cast<uint32_t>(CommonBytes(last_.get(), bytes, std::min(lastLength_, total)));
    const uint32_t rest = total - shared;
    const bool newKeyLength = e->keyLength != lastKeyLength_;
    uint8_t head[kMostHead];
    size_t n = PutNumber(head, 0, shared);
    n = PutNumber(head, n, rest << 1 | (newKeyLength ? 1u : 0u));
    if (newKeyLength) n = PutNumber(head, n, e->keyLength);
    buffer_.insert(buffer_.end(), head, head + n);
    buffer_.insert(buffer_.end(), bytes + shared, bytes + total);
    KeepLast(shared, bytes + shared, rest, e->keyLength);
    logical_ += static_cast<int64_t>(n + rest);
    if (buffer_.size() >= kRunBuffer) Spill(false);
}

int32_t RunFile::Finish() {
    Spill(true);
    std::vector<uint8_t>().swap(buffer_);
    lastLength_ = 0;
    lastKeyLength_ = 0;
    return static_cast<int32_t>(file_->writeError);
}

// Makes at least `need` unread bytes available; false when the run holds
// fewer (what it holds is then available). Reads whole blocks and drops the
// padding past the last entry.
bool RunFile::Fill(uint32_t need) {
    if (buffer_.size() - pos_ >= need) return true;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
    const int64_t want = static_cast<int64_t>(std::max<size_t>(kRunBuffer, need + kBlockSize));
    const int64_t chunk = std::min<int64_t>(written_ - readAt_, want / kBlockSize * kBlockSize);
    if (chunk > 0) {
        const size_t old = buffer_.size();
        buffer_.resize(old + static_cast<size_t>(chunk));
        // A run this build wrote that cannot be read back (a network drive
        // gone, a disk failing) ends the build with the OS error; a run
        // shorter than written is damaged.
        const int read = TryReadAt(file_.get(), readAt_, buffer_.data() + old, static_cast<uint32_t>(chunk));
        if (read != 0) {
            buffer_.resize(old);
            if (read != kShortRead && readError_ == 0) readError_ = read;
            return false;
        }
        readAt_ += chunk;
        if (readAt_ > logical_) buffer_.resize(buffer_.size() - static_cast<size_t>(readAt_ - logical_));
    }
    return buffer_.size() - pos_ >= need;
}

EntryPtr RunFile::Next(int32_t* error) {
    if (buffer_.size() == pos_ && readAt_ >= logical_) return nullptr;
    // The head is read from what the run holds: at its end, fewer bytes
    // than the longest head may be left.
    Fill(kMostHead);
    const uint8_t* at = buffer_.data() + pos_;
    const uint8_t* const end = buffer_.data() + buffer_.size();
    uint32_t shared = 0, restAndFlag = 0, keyLength = lastKeyLength_;
    bool fits = GetNumber(&at, end, kSharedDigits, &shared) && GetNumber(&at, end, kRestDigits, &restAndFlag);
    if (fits && (restAndFlag & 1) != 0) fits = GetNumber(&at, end, kKeyLengthDigits, &keyLength);
    const uint32_t rest = restAndFlag >> 1;
    const uint32_t total = shared + rest;
    const auto head = static_cast<uint32_t>(at - (buffer_.data() + pos_));
    if (!fits || shared > lastLength_ || total > kMaxEntryBytes || keyLength > total || !Fill(head + rest)) {
        *error = readError_ != 0 ? readError_ : kRunDamaged;
        return nullptr;
    }
    const uint8_t* bytes = buffer_.data() + pos_ + head;  // Fill may have moved the buffer
    KeepLast(shared, bytes, rest, keyLength);
    EntryPtr e = packer_.Pack(last_.get(), keyLength, total);
    pos_ += head + rest;
    // The merge asks this run for its next entry only after taking entries
    // from every other run; ask the processor for its bytes now, so they are
    // near when they are copied (a hint: no byte is read here).
    if (buffer_.size() - pos_ >= 128) {
        __builtin_prefetch(buffer_.data() + pos_);
        __builtin_prefetch(buffer_.data() + pos_ + 64);
    }
    return e;
}

RunMerge::RunMerge(std::vector<RunFile*> runs, size_t shared)
    : runs_(std::move(runs)), shared_(static_cast<uint32_t>(shared)) {
    heap_.reserve(runs_.size());
    for (size_t r = 0; r < runs_.size() && error_ == 0; ++r) {
        EntryPtr e = runs_[r]->Next(&error_);
        if (e) {
            const uint64_t bytes = KeyPrefixAt(e.get(), shared_);
            heap_.push_back(Head{bytes, std::move(e), r});
        }
    }
    for (size_t at = heap_.size(); at-- > 0;) SiftDown(at);
}

// No two heads are equal: the run decides between equal keys.
bool RunMerge::Before(const Head& a, const Head& b) {
    if (a.bytes != b.bytes) return a.bytes < b.bytes;
    const int order = CompareKeys(a.entry.get(), b.entry.get());
    return order != 0 ? order < 0 : a.run < b.run;
}

// Moves heap_[at] down to its place: the lesser child moves up into the
// hole until the entry goes there.
void RunMerge::SiftDown(size_t at) {
    Head moving = std::move(heap_[at]);
    for (;;) {
        size_t child = 2 * at + 1;
        if (child >= heap_.size()) break;
        if (child + 1 < heap_.size() && Before(heap_[child + 1], heap_[child])) ++child;
        if (!Before(heap_[child], moving)) break;
        heap_[at] = std::move(heap_[child]);
        at = child;
    }
    heap_[at] = std::move(moving);
}

EntryPtr RunMerge::Next(int32_t* error) {
    if (error_ != 0 || heap_.empty()) {
        if (error_ != 0 && *error == 0) *error = error_;
        return nullptr;
    }
    EntryPtr least = std::move(heap_.front().entry);
    EntryPtr next = runs_[heap_.front().run]->Next(&error_);
    if (error_ != 0) {
        if (*error == 0) *error = error_;
        return nullptr;
    }
    if (next) {
        heap_.front().bytes = KeyPrefixAt(next.get(), shared_);
        heap_.front().entry = std::move(next);
    } else {
        heap_.front() = std::move(heap_.back());
        heap_.pop_back();
    }
    if (!heap_.empty()) SiftDown(0);
    return least;
}

void RemoveStaleRuns(const std::string& base, uint32_t from) {
    for (uint32_t n = from;; ++n) {
        const std::string path = base + ".zvr" + std::to_string(n);
        // The name exists when it opens or another open holds it; any other
        // answer (missing, or a folder this station cannot read) ends the
        // search.
        OsFile probe;
        InitOsFile(&probe);
        const int probed = OpenOsFile(&probe, path.c_str(), kModeReadOnly | kShareDenyNone, nullptr);
        CloseOsFile(&probe);
        if (probed != 0 && probed != kOsSharingViolation) return;
        OsFile run;
        InitOsFile(&run);
        if (OpenOsFile(&run, path.c_str(), kModeCreate, nullptr) == 0) {
            DeleteOsFile(&run, path.c_str());
        }
        CloseOsFile(&run);
    }
}

}  // namespace zvl
