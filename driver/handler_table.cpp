// The handler of every operation code. Operation families add their
// handlers here as they are built (ops_read.cpp, ops_write.cpp, ...); a null
// entry is answered with 80 once the operation's access check passes.
#include <array>

#include "driver.h"
#include "driver_testing.h"

namespace zvl {
namespace {

using HandlerTable = std::array<Handler, ZVL_OPERATION_COUNT + 1>;

constexpr HandlerTable MakeHandlerTable() {
    HandlerTable t{};
    t[ZVL_OP_NAME] = HandleName;
    t[ZVL_OP_SEND] = HandleSend;
    t[ZVL_OP_KEYNUMBER] = HandleKeyNumber;
    return t;
}

constexpr HandlerTable kHandlers = MakeHandlerTable();

// Messages of SEND other than "REGISTER"; none yet.
constexpr MessageHandler kMessageHandler = nullptr;

HandlerTable testHandlers{};
MessageHandler testMessageHandler = nullptr;

bool InRange(int32_t operation) { return operation >= 1 && operation <= ZVL_OPERATION_COUNT; }

}  // namespace

Handler HandlerFor(int32_t operation) {
    if (!InRange(operation)) return nullptr;
    Handler h = testHandlers[operation];
    return h != nullptr ? h : kHandlers[operation];
}

MessageHandler SendMessageHandler() {
    return testMessageHandler != nullptr ? testMessageHandler : kMessageHandler;
}

Handler ReplaceHandlerForTesting(int32_t operation, Handler handler) {
    if (!InRange(operation)) return nullptr;
    Handler before = HandlerFor(operation);
    testHandlers[operation] = handler;
    return before;
}

MessageHandler ReplaceMessageHandlerForTesting(MessageHandler handler) {
    MessageHandler before = SendMessageHandler();
    testMessageHandler = handler;
    return before;
}

}  // namespace zvl
