// RunGuarded's body (engine_guard.h).
#ifndef ZVL_TOOL_ENGINE_GUARD_IMPL_H
#define ZVL_TOOL_ENGINE_GUARD_IMPL_H

#include <stdexcept>

#include "tsrun_driver.h"

namespace zvl::tool {

// Turns a fatal engine error into a C++ exception: the hook throws the type declared here, and
// RunGuarded catches that type alone and hands its text back.
struct EngineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void ThrowEngineFault(int32_t, const char* text) { throw EngineFault(text); }

template <class Work>
bool RunGuarded(Work work, std::string& fault) {
    // Kept so that a guarded call inside another restores the outer hook.
    const TesFatalHook before = Tes_SetFatalHook(ThrowEngineFault);
    bool ok = true;
    try {
        work();
    } catch (const EngineFault& e) {
        fault = e.what();
        ok = false;
    }
    Tes_SetFatalHook(before);
    return ok;
}

}  // namespace zvl::tool

#endif
