// The driver's C-heap allocations for handles and descriptors.
//
// Every allocation a handle owns goes through these calls, so that the
// test-support library can make the Nth one fail (driver_test_support.h) and
// a test check that the build reports 8 and leaves nothing behind. All
// memory is released with std::free.
//
// Contract
//   Job:     the driver's C-heap allocations, each asking an optional refusal
//            check first
//   Owns:    nothing: blocks belong to the caller, freed with std::free
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock
//   Codes:   null when memory is short (or refused)
#ifndef ZVL_HEAP_H
#define ZVL_HEAP_H

#include <cstddef>
#include <cstdint>

namespace zvl {

// Zero-filled block of count x size bytes; null when memory is short (or
// when the refusal check says so). A zero count yields null without failing.
void* AllocZeroed(size_t count, size_t size);

// A NUL-terminated copy of a counted string, or null when memory is short.
// A null address with a zero length copies as "".
char* CopyCountedString(const char* address, uint32_t length);

// Installs the check every allocation asks first (null: none); an allocation
// it answers true for fails as if memory were short. Returns the one before.
bool (*SetAllocationRefusal(bool (*refuse)()))();

}  // namespace zvl

#endif
