// The driver's test seams (driver_test_support.h), over the slots and
// settings the driver keeps for them.
#include "driver_test_support.h"

#include "build_runs.h"
#include "handler_slots.h"
#include "heap.h"

namespace zvl {
namespace {
// Allocations still to come up to and including the one to refuse; 0 when none is pending.
int failCountdown = 0;

// Refuses exactly one allocation. From 3, the first two calls leave 2 and 1 and return false, the
// third reaches 0 and returns true, and later calls stop at the guard.
bool CountdownRefuses() {
    if (failCountdown <= 0) return false;
    return --failCountdown == 0;
}
}  // namespace

Handler ReplaceHandlerForTesting(int32_t operation, Handler handler) {
    Handler* slot = HandlerSlot(operation);
    // A code without a slot changes nothing.
    if (slot == nullptr) return nullptr;
    Handler before = *slot;
    *slot = handler != nullptr ? handler : OwnHandler(operation);
    return before;
}

MessageHandler ReplaceMessageHandlerForTesting(MessageHandler handler) {
    MessageHandler* slot = MessageHandlerSlot();
    MessageHandler before = *slot;
    *slot = handler != nullptr ? handler : OwnMessageHandler();
    return before;
}

FlushServices ReplaceFlushServicesForTesting(const FlushServices& services) {
    FlushServices* slot = FlushServicesSlot();
    // Copied before the slot is overwritten, so the caller can pass it back to restore it.
    const FlushServices before = *slot;
    *slot = services;
    return before;
}

void FailAllocationForTesting(int nth) {
    failCountdown = nth;
    SetAllocationRefusal(nth > 0 ? CountdownRefuses : nullptr);
}

size_t SetOpenRunLimitForTesting(size_t limit) { return SetOpenRunLimit(limit); }

}  // namespace zvl
