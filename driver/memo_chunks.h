// Cutting memo values into chunks and putting chunks back together.
//
// A memo's value is stored as memo-chunk entries (entry_layout.h) numbered
// from 0, each carrying up to 256 bytes of the value; an empty value has no
// chunk. A text memo's value is its buffer with trailing spaces removed; a
// binary memo's value is its BLOB value, and its first chunk starts with
// the value's total length:
//
//   chunk 0 of a binary memo   off 0 width 4   total value length (u32 LE)
//                              off 4 width <= 256  value bytes 0..255
//   every other chunk          off 0 width <= 256  the next value bytes
//
// Text of an OEM table is stored in the OEM set unless the memo is declared
// without conversion; conversion is byte for byte, so lengths never change.
// On reading, a text memo receives at most its size (a longer stored value
// came from a declaration with a larger memo size), a binary memo at most
// the length its first chunk gives; the rest is filled with spaces.
//
// Contract
//   Job:     cut a memo's value into numbered chunks and put chunks back
//            together
//   Owns:    nothing: values point into the record buffer or the caller's
//            BLOB
//   Threads: pure functions, any thread
//   Codes:   none; fill and length checks return false for chunks that do not
//            add up
#ifndef ZVL_MEMO_CHUNKS_H
#define ZVL_MEMO_CHUNKS_H

#include <cstdint>

#include "table_handle.h"

namespace zvl {

// Chunk numbers are 16 bits, so a value has at most 65536 chunks.
constexpr uint32_t kMaxMemoChunks = 65536;
constexpr uint32_t kMaxMemoValueLength = kMaxMemoChunks * 256;
constexpr uint32_t kBinaryLengthPrefix = 4;

struct MemoValue {
    const uint8_t* bytes;
    uint32_t length;
    bool binary;  // chunk 0 carries the length prefix
    bool toOem;   // text converted to the OEM set as it is cut
};

// The value of a text memo (its buffer up to the last non-space byte).
MemoValue TextMemoValue(const MemoInfo& memo, bool oemTable);
// The value of a binary memo: length bytes at bytes.
MemoValue BinaryMemoValue(const void* bytes, uint32_t length);

// False for a value too long to be numbered in chunks (over 16 MiB); such
// a value cannot be stored.
bool MemoValueFits(uint32_t length);
uint32_t MemoChunkCount(const MemoValue& value);
// Payload length of a chunk below MemoChunkCount; at most 260.
uint32_t MemoChunkPayloadLength(const MemoValue& value, uint32_t chunk);
void WriteMemoChunk(const MemoValue& value, uint32_t chunk, uint8_t* out);
// Whether an existing chunk's payload already is this chunk (so it is kept).
bool MemoChunkEquals(const MemoValue& value, uint32_t chunk, const uint8_t* payload,
                     uint32_t length);

// Filling a memo from its chunks, read in key order.
struct MemoFill {
    uint8_t* destination;
    uint32_t capacity;   // bytes the destination takes
    uint32_t filled;
    uint32_t nextChunk;
    bool binary;
    bool fromOem;
};
MemoFill BeginTextFill(const MemoInfo& memo, bool oemTable);
// A binary value: the caller reads the total length from chunk 0
// (BinaryMemoLength; false for a chunk too short to hold it or a length no
// stored value can have), sizes the BLOB value, and fills it.
bool BinaryMemoLength(const uint8_t* firstPayload, uint32_t length, uint32_t* total);
MemoFill BeginBinaryFill(void* value, uint32_t total);
// Appends one chunk. False, and nothing placed, when the chunk is not the
// next one in order or a binary chunk 0 lacks its length prefix (damaged
// entries). Bytes beyond the capacity are dropped.
bool AppendMemoChunk(MemoFill& fill, uint16_t chunk, const uint8_t* payload, uint32_t length);
// Fills the rest of the destination with spaces.
void FinishMemoFill(MemoFill& fill);

}  // namespace zvl

#endif
