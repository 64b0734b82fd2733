// Forwarding a file statement to the driver named by the FILE's declaration.
//
// The declaration block starts with the address of its driver's entry point;
// the runtime reads nothing else in it. String arguments are pushed just
// before the call and anything the driver leaves on the string stack beyond
// the depth it had before is taken off again (a string result first), so a
// statement never changes the depth, whatever the driver took or pushed.
#include "file_forwarding.h"
#include "tsrun_file_statements.h"

#include <cstring>

namespace tsrun {
namespace {

TesDriverEntry EntryOf(void* declaration) {
    TesDriverEntry entry = nullptr;
    if (declaration != nullptr) std::memcpy(&entry, declaration, sizeof entry);
    return entry;
}

void CopyResult(Statement& s, const char* address, uint32_t length) {
    s.outLength = length;
    if (s.out == nullptr || s.outSize == 0) return;
    uint32_t copied = length < s.outSize ? length : s.outSize;
    if (copied > 0 && address != nullptr) std::memcpy(s.out, address, copied);
    else copied = 0;
    if (copied < s.outSize) std::memset(s.out + copied, ' ', s.outSize - copied);
}

void DropAbove(uint32_t depth) {
    while (Tes_StringStackDepth() > depth) {
        TesTemp temp;
        Tes_PopTemp(&temp);
        Tes_freestr(&temp);
    }
}

}  // namespace

intptr_t Forward(Statement& s) {
    TesDriverEntry entry = EntryOf(s.declaration);
    if (entry == nullptr) {
        if (s.stringResult) CopyResult(s, nullptr, 0);
        Tes_seterror(kErrNotPerformed);
        Tes_FileError = s.declaration;
        return 0;
    }
    const uint32_t depth = Tes_StringStackDepth();
    for (int i = s.stringCount - 1; i >= 0; --i) Tes_PushString(s.strings[i], s.stringLengths[i]);
    intptr_t result = entry(s.operation, s.declaration, s.slots);
    if (s.stringResult) {
        if (Tes_StringStackDepth() > depth) {
            TesTemp temp;
            Tes_PopTemp(&temp);
            CopyResult(s, temp.address, temp.length);
            Tes_freestr(&temp);
        } else {
            CopyResult(s, nullptr, 0);
        }
    }
    DropAbove(depth);
    return result;
}

int32_t ForwardCode(int32_t operation, void* declaration, intptr_t slot0, intptr_t slot1) {
    Statement s;
    s.operation = operation;
    s.declaration = declaration;
    s.slots[0] = slot0;
    s.slots[1] = slot1;
    Forward(s);
    return Tes_ERRCODE();
}

}  // namespace tsrun
