// Registration of FILEs as open with the runtime, and their per-thread views.
//
// The runtime keeps no view machinery of its own for drivers here; it counts
// activations per declaration so that tests and the catalogue can see which
// FILEs a driver left registered.
#include "tsrun_driver.h"

#include <map>
#include <mutex>

namespace {
std::mutex mutex;
std::map<void*, int32_t>& active() {
    static std::map<void*, int32_t> counts;
    return counts;
}
}  // namespace

extern "C" {

void Tes_ThreadedFileOpen(void*) {}
void Tes_ThreadedFileClose(void*) {}

void Tes_activate_drv(void* declaration, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    std::lock_guard<std::mutex> lock(mutex);
    ++active()[declaration];
}

void Tes_deactivate_drv(void* declaration) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = active().find(declaration);
    if (it == active().end()) return;
    if (--it->second <= 0) active().erase(it);
}

int32_t Tes_ActiveFileCount(void* declaration) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = active().find(declaration);
    return it == active().end() ? 0 : it->second;
}

}  // extern "C"
