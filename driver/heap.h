// The driver's C-heap allocations for handles and descriptors.
//
// Every allocation a handle owns goes through these calls so that a test can
// make the Nth one fail and check that the build reports 8 and leaves
// nothing behind. All memory is released with std::free.
#ifndef ZVL_HEAP_H
#define ZVL_HEAP_H

#include <cstddef>
#include <cstdint>

namespace zvl {

// Zero-filled block of count x size bytes; null when memory is short (or
// when the test countdown says so). A zero count yields null without failing.
void* AllocZeroed(size_t count, size_t size);

// A NUL-terminated copy of a counted string, or null when memory is short.
// A null address with a zero length copies as "".
char* CopyCountedString(const char* address, uint32_t length);

// Test seam: the nth allocation from now (1 = the next) fails; 0 disables.
void FailAllocationForTesting(int nth);

}  // namespace zvl

#endif
