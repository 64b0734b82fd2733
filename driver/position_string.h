// Position strings: what POSITION and KEYPOSITION hand a program and what
// RESETFILE, RESETKEY, REGETFILE and REGETKEY take back.
//
//   off  width               meaning
//     0      4               record number image (big-endian) of the record
//     4      key-value len   key positions only: the key value computed from
//                            the saved copy of the record (as last read or
//                            written), not from the record buffer
//
// A program may hand back a longer string (list rows keep positions in
// fixed-size tokens); only the leading bytes are read. A shorter one is
// refused with 35 and never read past its end.
//
// Contract
//   Job:     build the position strings of POSITION and KEYPOSITION and read
//            them back
//   Owns:    nothing: strings go onto the runtime's string stack or come from
//            the caller
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock
//   Codes:   ReadPosition: 0 or 35 for a string shorter than a position of
//            this key
#ifndef ZVL_POSITION_STRING_H
#define ZVL_POSITION_STRING_H

#include <cstdint>

#include "table_handle.h"

namespace zvl {

// 4 for a file position (key null), 4 + the key value's length otherwise.
uint32_t PositionLength(const KeyInfo* key);

// Writes the position of the record recordId / savedRecord into out
// (PositionLength(key) bytes).
void WritePosition(uint8_t* out, const uint8_t recordId[4], const KeyInfo* key,
                   const void* savedRecord);

// Splits a position string given by a program: the record number image and,
// for a key position, the address of the key value inside text. Returns 0,
// or 35 when text is shorter than PositionLength(key) (null text counts as
// empty).
struct ParsedPosition {
    uint8_t recordId[4];
    const uint8_t* keyValue;  // null for a file position
    uint32_t keyValueLength;
};
int32_t ReadPosition(const void* text, uint32_t length, const KeyInfo* key,
                     ParsedPosition* out);

}  // namespace zvl

#endif
