// The slots the dispatcher takes its handlers from (handler_table.cpp) and
// the slot of the end-of-operation flush (flush.cpp).
//
// Contract
//   Job:     one slot per operation code and one for SEND messages other
//            than "REGISTER", filled with the driver's own handlers at load;
//            the dispatcher reads them on every call. The flush slot is
//            empty: the flush asks the engine itself unless a member is set.
//   Owns:    nothing; the slots are process-wide.
//   Threads: read and written under the runtime lock, like every driver call.
//   Codes:   none; a code outside 1..ZVL_OPERATION_COUNT has no slot (null).
//
// Only the test-support library writes a slot (driver_test_support.h), to
// put a failing or recording handler or flush in place of the driver's own.
#ifndef ZVL_HANDLER_SLOTS_H
#define ZVL_HANDLER_SLOTS_H

#include "driver.h"

namespace zvl {

Handler* HandlerSlot(int32_t operation);
Handler OwnHandler(int32_t operation);  // the driver's own handler of the code
MessageHandler* MessageHandlerSlot();
MessageHandler OwnMessageHandler();

// What the end-of-operation flush asks in place of the engine; a null member
// leaves that question to the engine (StreamCommitDue; CommitDataFile and
// EnterReadMode).
struct FlushServices {
    bool (*streamCommitDue)(TableHandle& handle);
    int32_t (*commitAndEnterReadMode)(TableHandle& handle);  // 0 or an OS error
};
FlushServices* FlushServicesSlot();

}  // namespace zvl

#endif
