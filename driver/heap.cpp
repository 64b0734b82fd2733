// C-heap allocations of the driver, with a countdown that lets tests fail one.
#include "heap.h"

#include <cstdlib>

#include "tsrun_driver.h"

namespace zvl {
namespace {
int failCountdown = 0;

bool AllocationFails() {
    if (failCountdown <= 0) return false;
    return --failCountdown == 0;
}
}  // namespace

void* AllocZeroed(size_t count, size_t size) {
    if (count == 0 || size == 0) return nullptr;
    if (AllocationFails()) return nullptr;
    return std::calloc(count, size);
}

char* CopyCountedString(const char* address, uint32_t length) {
    if (AllocationFails()) return nullptr;
    return drv_MakeCSTRING(address, static_cast<int32_t>(length));
}

void FailAllocationForTesting(int nth) { failCountdown = nth; }

}  // namespace zvl
