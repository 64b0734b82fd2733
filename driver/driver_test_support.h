// Test seams of the driver layer, in the test-support library that only
// tests, fuzzers and benchmarks link (never TSZVL32).
//
// Contract
//   Job:     replace a dispatcher handler or the end-of-operation flush's
//            questions to the engine, fail the Nth driver allocation,
//            lower the open-run cap of key builds, so tests can reach the
//            driver's failure paths.
//   Owns:    nothing; each call changes process-wide driver state until it
//            is undone by the matching call.
//   Threads: call only while no driver call runs.
//   Codes:   none.
#ifndef ZVL_DRIVER_TEST_SUPPORT_H
#define ZVL_DRIVER_TEST_SUPPORT_H

#include <cstddef>

#include "driver.h"
#include "handler_slots.h"

namespace zvl {

// Puts a handler in place of the table's entry for one operation code (null
// restores the table's own) and returns what was in place before.
Handler ReplaceHandlerForTesting(int32_t operation, Handler handler);
// The same for the handler of SEND messages other than "REGISTER".
MessageHandler ReplaceMessageHandlerForTesting(MessageHandler handler);
// Puts the pair in place of what the end-of-operation flush asks the engine
// (whether a stream's commit is due; the commit and the return to read
// mode); a null member, or {}, restores the engine's own. Returns the pair
// in place before.
FlushServices ReplaceFlushServicesForTesting(const FlushServices& services);
// The nth driver allocation from now (1 = the next) fails; 0 disables.
void FailAllocationForTesting(int nth);
// Builds keep at most `limit` runs open (0: the driver's own cap); returns
// the previous setting (build_runs.h, SetOpenRunLimit).
size_t SetOpenRunLimitForTesting(size_t limit);

}  // namespace zvl

#endif
