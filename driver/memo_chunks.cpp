// Memo chunking and reassembly (layout in memo_chunks.h).
#include "memo_chunks.h"

#include <cstring>

#include "entry_layout.h"
#include "tsrun_text.h"

namespace zvl {
namespace {

// A memo flagged binary keeps its bytes as they are even in an OEM table, since converting them
// would corrupt data that is not text.
bool ConvertsText(const MemoInfo& memo, bool oemTable) {
    return oemTable && (memo.flags & kMemoNoConversion) == 0 && (memo.flags & kMemoBinary) == 0;
}

// Where chunk `chunk`'s value bytes start, and how many it carries.
uint64_t ChunkStart(uint32_t chunk) { return uint64_t(chunk) * kMemoChunkSize; }
// A 600-byte value gives 256, 256 and 88 bytes for chunks 0 to 2. A chunk past the end gives 0, so
// the subtraction below cannot wrap.
uint32_t ChunkValueBytes(const MemoValue& value, uint32_t chunk) {
    const uint64_t start = ChunkStart(chunk);
    if (start >= value.length) return 0;
    const uint64_t rest = value.length - start;
    return rest < kMemoChunkSize ? static_cast<uint32_t>(rest) : kMemoChunkSize;
}

}  // namespace

MemoValue TextMemoValue(const MemoInfo& memo, bool oemTable) {
    // A null buffer counts as empty, and a buffer of only spaces shrinks to length 0, so neither
    // produces a chunk.
    uint32_t length = memo.buffer == nullptr ? 0 : memo.size;
    while (length > 0 && memo.buffer[length - 1] == ' ') --length;
    return {reinterpret_cast<const uint8_t*>(memo.buffer), length, false,
            ConvertsText(memo, oemTable)};
}

MemoValue BinaryMemoValue(const void* bytes, uint32_t length) {
    return {static_cast<const uint8_t*>(bytes), bytes == nullptr ? 0 : length, true, false};
}

bool MemoValueFits(uint32_t length) { return length <= kMaxMemoValueLength; }

uint32_t MemoChunkCount(const MemoValue& value) {
    // Rounds up: 600 bytes give 855 / 256 = 3 chunks, and 0 bytes give none. Lengths that pass
    // MemoValueFits cannot overflow the sum.
    return (value.length + kMemoChunkSize - 1) / kMemoChunkSize;
}

uint32_t MemoChunkPayloadLength(const MemoValue& value, uint32_t chunk) {
    const uint32_t bytes = ChunkValueBytes(value, chunk);
    return value.binary && chunk == 0 ? bytes + kBinaryLengthPrefix : bytes;
}

void WriteMemoChunk(const MemoValue& value, uint32_t chunk, uint8_t* out) {
    if (value.binary && chunk == 0) {
        // Low byte first, as BinaryMemoLength reads it: 600 (0x258) is written as 58 02 00 00.
        for (int i = 0; i < 4; ++i) *out++ = static_cast<uint8_t>(value.length >> (8 * i));
    }
    // The prefix does not shift the value offsets: chunk 1 starts at value byte 256 for text and
    // binary alike.
    const uint8_t* source = value.bytes + ChunkStart(chunk);
    const uint32_t n = ChunkValueBytes(value, chunk);
    if (value.toOem) {
        Tes_CharToOemBuff(source, out, n);
    } else {
        std::memcpy(out, source, n);
    }
}

bool MemoChunkEquals(const MemoValue& value, uint32_t chunk, const uint8_t* payload,
                     uint32_t length) {
    // Comparing lengths first also keeps memcmp within the bytes that WriteMemoChunk fills in.
    if (length != MemoChunkPayloadLength(value, chunk)) return false;
    uint8_t expected[kMemoChunkSize + kBinaryLengthPrefix];
    WriteMemoChunk(value, chunk, expected);
    return std::memcmp(expected, payload, length) == 0;
}

MemoFill BeginTextFill(const MemoInfo& memo, bool oemTable) {
    return {reinterpret_cast<uint8_t*>(memo.buffer), memo.buffer == nullptr ? 0 : memo.size, 0, 0,
            false, ConvertsText(memo, oemTable)};
}

bool BinaryMemoLength(const uint8_t* firstPayload, uint32_t length, uint32_t* total) {
    if (length < kBinaryLengthPrefix) return false;
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // shift into the sign bit.
    const uint32_t stored = uint32_t(firstPayload[0]) | uint32_t(firstPayload[1]) << 8 |
                            uint32_t(firstPayload[2]) << 16 | uint32_t(firstPayload[3]) << 24;
    // No stored value can be longer; a larger figure is damage, and sizing
    // a BLOB by it would ask for up to 4 GB.
    if (stored > kMaxMemoValueLength) return false;
    *total = stored;
    return true;
}

MemoFill BeginBinaryFill(void* value, uint32_t total) {
    return {static_cast<uint8_t*>(value), value == nullptr ? 0 : total, 0, 0, true, false};
}

bool AppendMemoChunk(MemoFill& fill, uint16_t chunk, const uint8_t* payload, uint32_t length) {
    // A skipped or repeated chunk is refused before the fill changes.
    if (chunk != fill.nextChunk) return false;
    if (fill.binary && chunk == 0) {
        if (length < kBinaryLengthPrefix) return false;
        payload += kBinaryLengthPrefix;
        length -= kBinaryLengthPrefix;
    }
    // Counted even when no room is left, so later chunks of an overlong value still match the
    // expected order.
    ++fill.nextChunk;
    // With capacity 300, chunk 0 places 256 bytes and chunk 1 only 44. Since n never exceeds room,
    // filled stays within capacity.
    const uint32_t room = fill.capacity - fill.filled;
    const uint32_t n = length < room ? length : room;
    // Also covers a null destination, whose capacity is 0, before any pointer is formed from it.
    if (n == 0) return true;
    uint8_t* out = fill.destination + fill.filled;
    if (fill.fromOem) {
        Tes_OemToCharBuff(payload, out, n);
    } else {
        std::memcpy(out, payload, n);
    }
    fill.filled += n;
    return true;
}

void FinishMemoFill(MemoFill& fill) {
    // Puts back the trailing spaces that TextMemoValue cut off; without any chunk the whole
    // destination becomes spaces.
    if (fill.capacity > fill.filled) {
        std::memset(fill.destination + fill.filled, ' ', fill.capacity - fill.filled);
    }
    fill.filled = fill.capacity;
}

}  // namespace zvl
