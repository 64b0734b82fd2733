// The operation table: for every operation code 1 to 79, which state bits it
// needs and refuses, how it changes the state word, its post-actions, and
// which strings it takes from and pushes onto the string stack.
//
// Contract
//   Job:     the state rules of every operation code, checked before its
//            handler runs and applied after it
//   Owns:    nothing: a constant table
//   Threads: read-only data, any thread
//   Codes:   CheckAccess: 0, the refusal (80, 37, 33, 63, 5, 52, 56) or -1
//            for a silent failure
#ifndef ZVL_ACCESS_TABLE_H
#define ZVL_ACCESS_TABLE_H

#include <cstdint>

namespace zvl {

struct AccessRow {
    uint32_t post;       // post-actions on success
    uint32_t need;       // state bits needed
    uint32_t refuse;     // state bits refused
    uint32_t set;        // set on success
    uint32_t clear;      // cleared on success
    uint32_t failClear;  // cleared on failure
};

// The row of an operation; all zero for a code outside 1..79.
const AccessRow& AccessRowOf(int32_t operation);

// The access check of an operation against a state word: 0 when it passes,
// else the error (80 for a code outside 1..79, 37, 33, 63, 5, 52, 56), or -1
// for a silent failure that sets no error code.
int32_t CheckAccess(int32_t operation, uint32_t state);

// What an operation does with the string stack, on every path.
struct StringUse {
    uint8_t takenBeforeCheck;   // popped before the handle and the access check
    uint8_t takenAfterCheck;    // popped only when the access check passes
    bool pushesResult;          // one string pushed at the end of the call
};
StringUse StringUseOf(int32_t operation);

}  // namespace zvl

#endif
