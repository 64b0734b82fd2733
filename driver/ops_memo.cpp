// The in-memory values of binary memos (BLOBs) between record operations:
// BLOBGET, BLOBSET, BLOBSIZE, BLOBSETPROPERTY and BLOBGETPROPERTY.
//
// A BLOB value is one movable block of the runtime's block service, kept
// locked while it exists (so its address stays valid); length 0 means no
// block. Reads and writes fill and store it (table_entries.h). The memo
// number argument counts from 1; a number that names no binary memo fails
// with 80, after the operation's string has been taken from the stack.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "table_entries.h"
#include "tsrun_text.h"

namespace zvl {
namespace {

constexpr int32_t kPropertySize = 31929;
constexpr int32_t kPropertyHandle = 31894;
// A value no stored memo can exceed fourfold; larger requests are refused
// with 8 rather than asking the system for gigabytes.
constexpr uint64_t kMaxBlobBytes = 4ull * 65536 * 256;

MemoInfo* BinaryMemo(Call& call) {
    MemoInfo* m = MemoArgument(call);
    return m != nullptr && (m->flags & kMemoBinary) ? m : nullptr;
}

// A property number: its leading digits, as atoi reads them (blanks and a
// sign before them), within the string's length.
int64_t ParseNumber(const TesTemp& t) {
    if (t.address == nullptr) return 0;
    const std::string text(t.address, t.length);
    return std::strtoll(text.c_str(), nullptr, 10);
}

// A property value: made of its digit characters only, every other one
// skipped ("1,0" is 10); a number too large for any value stops growing
// at a bound no value reaches.
uint64_t ParseDigits(const TesTemp& t) {
    constexpr uint64_t kBound = uint64_t{1} << 60;
    uint64_t value = 0;
    for (uint32_t i = 0; t.address != nullptr && i < t.length; ++i) {
        const char c = t.address[i];
        if (c < '0' || c > '9') continue;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > kBound) value = kBound;
    }
    return value;
}

int32_t Resize(MemoInfo& m, uint64_t bytes) {
    if (bytes > kMaxBlobBytes) return ZVL_ERR_NO_MEMORY;
    return ResizeBlob(m, static_cast<uint32_t>(bytes));
}

void DropTopString() {
    TesTemp t{};
    Tes_PopTemp(&t);
    Tes_freestr(&t);
}

}  // namespace

// Pushes bytes first..last of the value (fewer at its end; none when
// last < first or first lies beyond it). Always pushes one string.
int32_t HandleBlobGet(Call& call) {
    MemoInfo* m = BinaryMemo(call);
    if (m == nullptr) {
        Tes_PushString(nullptr, 0);
        return ZVL_ERR_NOT_SUPPORTED;
    }
    const int64_t first = NumberArgument(call, 1);
    const int64_t last = NumberArgument(call, 2);
    int64_t count = last < first ? 0 : last - first + 1;
    if (first < 0 || first >= m->valueLength) count = 0;
    if (count > int64_t{m->valueLength} - first) count = int64_t{m->valueLength} - first;
    const char* from = count > 0 ? static_cast<const char*>(m->valueAddress) + first : nullptr;
    Tes_PushString(from, static_cast<uint32_t>(count > 0 ? count : 0));
    return 0;
}

// Stores the top string into bytes first..last, growing the value when they
// reach past its end. The string is taken in every case.
int32_t HandleBlobSet(Call& call) {
    MemoInfo* m = BinaryMemo(call);
    const int64_t first = NumberArgument(call, 1);
    const int64_t last = NumberArgument(call, 2);
    const int64_t count = (last < first || first < 0) ? 0 : last - first + 1;
    if (m == nullptr) {
        DropTopString();
        return ZVL_ERR_NOT_SUPPORTED;
    }
    if (count == 0) {
        DropTopString();
        return 0;
    }
    const uint64_t end = static_cast<uint64_t>(first) + static_cast<uint64_t>(count);
    if (end > m->valueLength) {
        const int32_t error = Resize(*m, end);
        if (error != 0) {
            DropTopString();
            return error;
        }
    }
    Tes_PopString(static_cast<char*>(m->valueAddress) + first, static_cast<uint32_t>(count));
    return 0;
}

int32_t HandleBlobSize(Call& call) {
    MemoInfo* m = BinaryMemo(call);
    if (m == nullptr) return ZVL_ERR_NOT_SUPPORTED;
    call.result = static_cast<intptr_t>(m->valueLength);
    return 0;
}

// Size: resize to the value. Handle: 0 frees the value; otherwise the value
// becomes a copy of the program's block (an unknown block copies as empty).
int32_t HandleBlobSetProperty(Call& call) {
    MemoInfo* m = BinaryMemo(call);
    if (m == nullptr) return ZVL_ERR_NOT_SUPPORTED;
    const uint64_t value = ParseDigits(call.strings[0]);
    const int64_t property = ParseNumber(call.strings[1]);
    if (property == kPropertySize) return Resize(*m, value);
    if (property != kPropertyHandle) return 0;
    if (value == 0) {
        FreeBlob(*m);
        return 0;
    }
    if (value > UINT32_MAX) {  // no such block
        FreeBlob(*m);
        return 0;
    }
    const TesMemHandle block = static_cast<TesMemHandle>(value);
    const size_t size = Tes_GlobalSize(block);
    const void* source = size == 0 ? nullptr : Tes_GlobalLock(block);
    if (source == nullptr) {
        FreeBlob(*m);
        return 0;
    }
    const int32_t error = Resize(*m, size);
    if (error == 0) std::memcpy(m->valueAddress, source, size);
    Tes_GlobalUnlock(block);
    return error;
}

int32_t HandleBlobGetProperty(Call& call) {
    MemoInfo* m = BinaryMemo(call);
    if (m == nullptr) return ZVL_ERR_NOT_SUPPORTED;
    const int64_t property = ParseNumber(call.strings[0]);
    uint64_t value = 0;
    if (property == kPropertySize) value = m->valueLength;
    if (property == kPropertyHandle) value = m->globalHandle;
    const int n = std::snprintf(call.resultBuffer, sizeof call.resultBuffer, "%" PRIu64, value);
    SetResultString(call, call.resultBuffer, static_cast<uint32_t>(n));
    return 0;
}

}  // namespace zvl
