// The operations the dispatcher answers itself: NAME, SEND "REGISTER" and
// KEYNUMBER, and the argument helpers every handler uses.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"

namespace zvl {

KeyInfo* KeyArgument(const Call& call, int slot) {
    auto* block = reinterpret_cast<ZvlKeyBlock*>(ArgumentSlot(call, slot));
    if (block == nullptr) return nullptr;
    void* info = block->keyInfo;
    TableHandle& h = *call.handle;
    for (uint32_t i = 0; i < h.keyCount; ++i) {
        if (&h.keys[i] == info) return &h.keys[i];
    }
    return nullptr;
}

MemoInfo* MemoArgument(const Call& call) {
    const uint16_t n = MemoNumberArgument(call);
    TableHandle& h = *call.handle;
    return n >= 1 && n <= h.memoCount ? &h.memos[n - 1] : nullptr;
}

// The data file's path once open; before that the name as declared.
int32_t HandleName(Call& call) {
    const TableHandle& h = *call.handle;
    if ((h.state & kStateOpen) && h.name != nullptr) {
        SetResultString(call, h.name, static_cast<uint32_t>(std::strlen(h.name)));
    } else {
        ZvlString name = call.declaration->name;
        SetResultString(call, name.address, name.address == nullptr ? 0 : name.length);
    }
    return 0;
}

// "REGISTER" (exactly, case-sensitive) answers the registration record's
// address as the result and in decimal; other messages go to the message
// handler.
int32_t HandleSend(Call& call) {
    const TesTemp& message = call.strings[0];
    char* text = drv_MakeCSTRING(message.address, static_cast<int32_t>(message.length));
    if (text == nullptr) return 0;  // nothing can be said without the message
    int32_t error = 0;
    if (std::strcmp(text, "REGISTER") == 0) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(&ZVL_DrvReg);
        call.result = static_cast<intptr_t>(address);
        int n = std::snprintf(call.resultBuffer, sizeof call.resultBuffer, "%" PRIuPTR, address);
        SetResultString(call, call.resultBuffer, static_cast<uint32_t>(n));
        if (!(call.handle->state & kStateOpen)) call.handle->postActions |= kPostDiscard;
    } else {
        MessageHandler handler = SendMessageHandler();
        error = handler != nullptr ? handler(call, text) : ZVL_ERR_NOT_SUPPORTED;
    }
    std::free(text);
    return error;
}

// Position (from 1) of the key given to the last SET or RESET, 0 for none.
int32_t HandleKeyNumber(Call& call) {
    const TableHandle& h = *call.handle;
    call.result = h.setKey == nullptr ? 0 : static_cast<intptr_t>(h.setKey - h.keys) + 1;
    return 0;
}

}  // namespace zvl
