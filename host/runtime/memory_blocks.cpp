// Movable memory blocks: the global-memory service behind BLOB values.
//
// A block lives in a table keyed by its handle. Handles count upwards and
// skip zero and live ones, so a freed handle comes back only after four
// billion allocations; a stale handle therefore finds nothing instead of
// another block. Blocks move only when resized, which a locked block
// refuses, so an address obtained by Tes_GlobalLock stays valid until the
// matching unlock.
#include "tsrun_text.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
    void* address = nullptr;  // never null: size 0 keeps one byte
    size_t size = 0;
    uint32_t locks = 0;
};

struct Blocks {
    std::mutex mutex;
    std::unordered_map<TesMemHandle, Block> live;
    TesMemHandle last = 0;
};

Blocks& State() {
    static Blocks* blocks = new Blocks;  // lives as long as the process: blocks may be freed at exit
    return *blocks;
}

}  // namespace

extern "C" {

TesMemHandle Tes_GlobalAlloc(size_t size) {
    void* address = std::calloc(size == 0 ? 1 : size, 1);
    if (address == nullptr) return 0;
    Blocks& b = State();
    std::lock_guard<std::mutex> guard(b.mutex);
    do {
        ++b.last;
    } while (b.last == 0 || b.live.count(b.last) != 0);
    try {
        b.live.emplace(b.last, Block{address, size, 0});
    } catch (...) {
        std::free(address);
        return 0;
    }
    return b.last;
}

TesMemHandle Tes_GlobalReAlloc(TesMemHandle handle, size_t size) {
    Blocks& b = State();
    std::lock_guard<std::mutex> guard(b.mutex);
    auto it = b.live.find(handle);
    if (it == b.live.end() || it->second.locks != 0) return 0;
    Block& block = it->second;
    void* address = std::realloc(block.address, size == 0 ? 1 : size);
    if (address == nullptr) return 0;
    if (size > block.size) std::memset(static_cast<char*>(address) + block.size, 0, size - block.size);
    block.address = address;
    block.size = size;
    return handle;
}

void* Tes_GlobalLock(TesMemHandle handle) {
    Blocks& b = State();
    std::lock_guard<std::mutex> guard(b.mutex);
    auto it = b.live.find(handle);
    if (it == b.live.end()) return nullptr;
    ++it->second.locks;
    return it->second.address;
}

int32_t Tes_GlobalUnlock(TesMemHandle handle) {
    Blocks& b = State();
    std::lock_guard<std::mutex> guard(b.mutex);
    auto it = b.live.find(handle);
    if (it == b.live.end()) return 0;
    if (it->second.locks > 0) --it->second.locks;
    return it->second.locks != 0 ? 1 : 0;
}

size_t Tes_GlobalSize(TesMemHandle handle) {
    Blocks& b = State();
    std::lock_guard<std::mutex> guard(b.mutex);
    auto it = b.live.find(handle);
    return it == b.live.end() ? 0 : it->second.size;
}

TesMemHandle Tes_GlobalFree(TesMemHandle handle) {
    Blocks& b = State();
    std::lock_guard<std::mutex> guard(b.mutex);
    auto it = b.live.find(handle);
    if (it == b.live.end()) return handle;
    std::free(it->second.address);
    b.live.erase(it);
    return 0;
}

uint32_t Tes_GlobalBlockCount(void) {
    Blocks& b = State();
    std::lock_guard<std::mutex> guard(b.mutex);
    return static_cast<uint32_t>(b.live.size());
}

}  // extern "C"
