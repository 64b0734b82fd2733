// Row lists: a vector of separately allocated rows, so that inserting or
// deleting moves only row pointers and a row's address stays put while the
// row exists.
#include "tsrun_lists.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Stores fixed-size rows behind a handle and addresses them by positions counted from 1. Adding
// copies the caller's bytes into a new allocation owned by the vector, and get and put copy whole
// rows out and in. The row size is set at creation, is never 0 and governs every copy, so callers'
// buffers must be at least that long. An address from Tes_GETqueueptr ends with its row, whether
// by delete, free or dispose.
struct TesQueue {
    uint32_t rowSize;
    std::vector<std::unique_ptr<unsigned char[]>> rows;
};

namespace {
// Testing for at least 1 first keeps a negative position from turning into a huge size_t.
bool InList(const TesQueue* q, int32_t position) {
    return position >= 1 && size_t(position) <= q->rows.size();
}
}  // namespace

extern "C" TesQueue* Tes_NEWqueue(uint32_t rowSize) {
    if (rowSize == 0) return nullptr;
    return new (std::nothrow) TesQueue{rowSize, {}};
}

extern "C" void Tes_DISPOSEqueue(TesQueue* queue) { delete queue; }

extern "C" uint32_t Tes_ROWSIZEqueue(const TesQueue* queue) { return queue ? queue->rowSize : 0; }

extern "C" int32_t Tes_ADDqueue(TesQueue* queue, const void* row, int32_t position) {
    if (!queue || !row) return TES_QUEUE_BADARG;
    size_t count = queue->rows.size();
    if (position < 0 || size_t(position) > count + 1) return TES_QUEUE_NOTFOUND;
    if (count >= size_t(INT32_MAX)) return 8;
    // Position 0 appends, and so does count + 1: with three rows, 0 and 4 both give index 3.
    size_t at = position == 0 ? count : size_t(position) - 1;
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[queue->rowSize]);
    if (!copy) return 8;
    std::memcpy(copy.get(), row, queue->rowSize);
    // Growing the vector can throw, and the exception must not leave a C function. On that path
    // copy still releases the new row.
    try {
        queue->rows.insert(queue->rows.begin() + long(at), std::move(copy));
    } catch (...) {
        return 8;
    }
    return 0;
}

extern "C" int32_t Tes_DELETEqueue(TesQueue* queue, int32_t position) {
    if (!queue) return TES_QUEUE_BADARG;
    if (!InList(queue, position)) return TES_QUEUE_NOTFOUND;
    queue->rows.erase(queue->rows.begin() + long(position - 1));
    return 0;
}

extern "C" void* Tes_GETqueueptr(TesQueue* queue, int32_t position) {
    if (!queue || !InList(queue, position)) return nullptr;
    return queue->rows[size_t(position - 1)].get();
}

extern "C" int32_t Tes_GETqueue(const TesQueue* queue, int32_t position, void* row) {
    if (!queue || !row) return TES_QUEUE_BADARG;
    if (!InList(queue, position)) return TES_QUEUE_NOTFOUND;
    std::memcpy(row, queue->rows[size_t(position - 1)].get(), queue->rowSize);
    return 0;
}

extern "C" int32_t Tes_PUTqueue(TesQueue* queue, int32_t position, const void* row) {
    if (!queue || !row) return TES_QUEUE_BADARG;
    if (!InList(queue, position)) return TES_QUEUE_NOTFOUND;
    // memmove allows row to be the stored row's own address, as obtained from Tes_GETqueueptr.
    std::memmove(queue->rows[size_t(position - 1)].get(), row, queue->rowSize);
    return 0;
}

extern "C" int32_t Tes_RECORDSqueue(const TesQueue* queue) {
    return queue ? int32_t(queue->rows.size()) : 0;
}

extern "C" void Tes_FREEqueue(TesQueue* queue) {
    if (queue) queue->rows.clear();
}
