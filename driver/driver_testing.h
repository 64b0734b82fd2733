// Test seams of the driver layer. Not part of any interface a program sees.
#ifndef ZVL_DRIVER_TESTING_H
#define ZVL_DRIVER_TESTING_H

#include "driver.h"

namespace zvl {

// Puts a handler in place of the table's entry for one operation code (null
// restores the table's own) and returns what was in place before.
Handler ReplaceHandlerForTesting(int32_t operation, Handler handler);
// The same for the handler of SEND messages other than "REGISTER".
MessageHandler ReplaceMessageHandlerForTesting(MessageHandler handler);

}  // namespace zvl

#endif
