// Running engine code over a file that may be damaged.
//
// The engine reports a broken invariant (a page it cannot read, say)
// through the runtime's fatal-error service, which ends the process. The
// commands that read a file's tree directly run that code under a fatal
// hook that unwinds back to them instead, so that the damage becomes one
// more fault to report. The engine's code is exception-neutral for exactly
// this use of the hook.
#ifndef ZVL_TOOL_ENGINE_GUARD_H
#define ZVL_TOOL_ENGINE_GUARD_H

#include <string>

namespace zvl::tool {

// Runs work(); returns false with the engine's message when it stopped on
// an internal error.
template <class Work>
bool RunGuarded(Work work, std::string& fault);

}  // namespace zvl::tool

#include "engine_guard_impl.h"

#endif
