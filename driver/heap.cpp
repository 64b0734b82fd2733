// C-heap allocations of the driver, each asking the refusal check first.
#include "heap.h"

#include <cstdlib>

#include "tsrun_driver.h"

namespace zvl {
namespace {
bool (*refusal)() = nullptr;

bool AllocationFails() { return refusal != nullptr && refusal(); }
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

bool (*SetAllocationRefusal(bool (*refuse)()))() {
    bool (*before)() = refusal;
    refusal = refuse;
    return before;
}

}  // namespace zvl
