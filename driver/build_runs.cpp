// Run files of the key builds (see build_runs.h).
#include "build_runs.h"

#include <algorithm>
#include <cstring>

namespace zvl {
namespace {

constexpr size_t kRunBuffer = 16 * 1024;
// Bytes of the blocks entries read back are carved from. The entries of a
// run are spread over the key's leaves among those of the other runs, so a
// block is held by as many leaves as its entries reach; a small block keeps
// what the leaves in the cache hold in memory near their own size.
constexpr size_t kEntryBlockBytes = 4 * 1024;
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

RunFile::~RunFile() {
    if (file_.handle != -1) DeleteOsFile(&file_, path_.c_str());
    CloseOsFile(&file_);
}

int32_t RunFile::Create(const std::string& base, uint32_t* number) {
    int32_t error = 0;
    // A name another build (or this one) holds open is refused; a stale one
    // left by a build that stopped is taken over (only what is written now
    // is read).
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        path_ = base + ".zvr" + std::to_string((*number)++);
        error = OpenOsFile(&file_, path_.c_str(), kModeCreate, nullptr);
        if (error == 0) return 0;
    }
    return error;
}

// Writes whole 64-byte blocks of the buffer (the file layer writes and reads
// in blocks); with all set, also the rest, padded with zeros.
void RunFile::Spill(bool all) {
    if (all) buffer_.resize((buffer_.size() + kBlockSize - 1) / kBlockSize * kBlockSize, 0);
    const size_t whole = buffer_.size() / kBlockSize * kBlockSize;
    if (whole == 0) return;
    WriteAt(&file_, written_, buffer_.data(), static_cast<uint32_t>(whole));
    written_ += static_cast<int64_t>(whole);
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(whole));
}

void RunFile::Append(const Entry* e) {
    const uint8_t head[4] = {static_cast<uint8_t>(e->totalLength), static_cast<uint8_t>(e->totalLength >> 8),
                             static_cast<uint8_t>(e->keyLength), static_cast<uint8_t>(e->keyLength >> 8)};
    buffer_.insert(buffer_.end(), head, head + 4);
    buffer_.insert(buffer_.end(), e->bytes(), e->bytes() + e->totalLength);
    logical_ += 4 + int64_t{e->totalLength};
    if (buffer_.size() >= kRunBuffer) Spill(false);
}

int32_t RunFile::Finish() {
    Spill(true);
    std::vector<uint8_t>().swap(buffer_);
    return static_cast<int32_t>(file_.writeError);
}

// Makes at least `need` unread bytes available; false when the run holds
// fewer. Reads whole blocks and drops the padding past the last entry.
bool RunFile::Fill(uint32_t need) {
    if (buffer_.size() - pos_ >= need) return true;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
    const int64_t want = static_cast<int64_t>(std::max<size_t>(kRunBuffer, need + kBlockSize));
    const int64_t chunk = std::min<int64_t>(written_ - readAt_, want / kBlockSize * kBlockSize);
    if (chunk > 0) {
        const size_t old = buffer_.size();
        buffer_.resize(old + static_cast<size_t>(chunk));
        if (!ReadAt(&file_, readAt_, buffer_.data() + old, static_cast<uint32_t>(chunk))) {
            buffer_.resize(old);
            return false;
        }
        readAt_ += chunk;
        if (readAt_ > logical_) buffer_.resize(buffer_.size() - static_cast<size_t>(readAt_ - logical_));
    }
    return buffer_.size() - pos_ >= need;
}

EntryPtr RunFile::Next(int32_t* error) {
    if (buffer_.size() == pos_ && readAt_ >= logical_) return nullptr;
    if (!Fill(4)) {
        *error = kRunDamaged;
        return nullptr;
    }
    const uint16_t total = Get16(buffer_.data() + pos_);
    const uint16_t keyLength = Get16(buffer_.data() + pos_ + 2);
    if (keyLength > total || total > kMaxEntryBytes || !Fill(4u + total)) {
        *error = kRunDamaged;
        return nullptr;
    }
    const uint8_t* bytes = buffer_.data() + pos_ + 4;
    if (!block_ || !block_->HasRoomFor(total)) {
        block_.reset();
        const size_t count = std::max<size_t>(1, kEntryBlockBytes / EntryBlock::Footprint(total));
        block_ = std::make_unique<EntryBlock>(count, count * total);
    }
    EntryPtr e = block_->Take(keyLength, total - keyLength);
    std::memcpy(e->bytes(), bytes, total);
    pos_ += 4u + total;
    // The merge asks this run for its next entry only after taking entries
    // from every other run; ask the processor for its bytes now, so they are
    // near when they are copied (a hint: no byte is read here).
    if (buffer_.size() - pos_ >= 128) {
        __builtin_prefetch(buffer_.data() + pos_);
        __builtin_prefetch(buffer_.data() + pos_ + 64);
    }
    return e;
}

}  // namespace zvl
