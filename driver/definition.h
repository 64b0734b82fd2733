// The table definition stored in a data file, and its check at open time.
//
// CREATE stores the declaration's structure (fields, memos, keys) as a byte
// stream cut into definition chunks of up to 512 bytes (entry_layout.h);
// OPEN compares the stored stream with the opening declaration. Structure
// must agree (types, offsets, sizes, counts, key components and their
// direction, key flags); names, labels, pictures, decimal bytes, text
// lengths, memo sizes and memo flags may differ. The stream comes from the
// file: every read is checked against its end, and a stream that ends early
// or holds a malformed string counts as a structural difference.
//
// Contract
//   Job:     write a table's definition into its data file at CREATE and
//            compare it with the opening declaration at OPEN
//   Owns:    the definition stream it builds; the stored chunks are the data
//            file's
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock
//   Codes:   0, 8 memory, 47 a structural difference, or the engine's error
#ifndef ZVL_DEFINITION_H
#define ZVL_DEFINITION_H

#include <cstdint>

#include "table_handle.h"

namespace zvl {

// A definition stream in one C-heap buffer (owned).
class DefinitionBytes {
public:
    DefinitionBytes() = default;
    ~DefinitionBytes();
    DefinitionBytes(const DefinitionBytes&) = delete;
    DefinitionBytes& operator=(const DefinitionBytes&) = delete;

    const uint8_t* data() const { return bytes_; }
    uint32_t length() const { return length_; }

    // Chunks of the stream as stored: 512 bytes each, the last one holding
    // the rest (no chunk for an empty stream, no empty last chunk).
    uint32_t ChunkCount() const;
    void Chunk(uint32_t chunk, const uint8_t** bytes, uint32_t* length) const;

    // Assembling a stored stream from its chunks, read in chunk order: 0, or
    // 47 for a chunk over 512 bytes or one after a short chunk (a damaged
    // definition), or 8 when memory is short.
    int32_t AppendChunk(const uint8_t* bytes, uint32_t length);

private:
    friend int32_t WriteDefinition(const TableHandle& handle, DefinitionBytes* out);
    uint8_t* bytes_ = nullptr;
    uint32_t length_ = 0;
    bool shortChunkSeen_ = false;
};

// The stream of a handle's declaration: 0, 8 (memory), or 47 when the
// declaration cannot be described (more than 65535 fields, or a stream too
// long for 16-bit chunk numbers).
int32_t WriteDefinition(const TableHandle& handle, DefinitionBytes* out);

// Compares a stored stream with the handle: 0 same, 1 only names, pictures
// and the tolerated values differ, 2 a structural difference or a damaged
// stream (the open fails with 47).
int32_t CheckDefinition(const TableHandle& handle, const uint8_t* stored, uint32_t length);

}  // namespace zvl

#endif
