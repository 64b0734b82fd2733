// The per-thread string stack and error code of file statements.
//
// Strings are copied on push; a popped temporary owns a malloc'ed copy with
// a NUL after its last byte, released by Tes_freestr.
#include "tsrun_driver.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Keeps a last-in first-out stack of byte strings and a separate error number, one of each per
// thread, behind C-callable functions. A push adds an entry, and each pop, whether into a
// temporary or a fixed buffer, removes the newest one, so values come back in reverse order.
// Popping an empty stack still gives a defined result: an empty temporary or a blank buffer.
thread_local std::vector<std::string> stack;
thread_local int32_t errorCode = 0;
}  // namespace

TSRUN_THREAD_LOCAL void* Tes_FileError = nullptr;

extern "C" {

void Tes_PushString(const void* address, uint32_t length) {
    if (address == nullptr) length = 0;
    stack.emplace_back(static_cast<const char*>(address), length);
}

void Tes_PopTemp(TesTemp* temp) {
    if (temp == nullptr) return;
    // The old address is overwritten, not freed, so a temporary that still owns a copy must go
    // through Tes_freestr first.
    temp->address = nullptr;
    temp->length = 0;
    if (stack.empty()) return;
    const std::string& top = stack.back();
    char* copy = static_cast<char*>(std::malloc(top.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, top.data(), top.size());
        copy[top.size()] = '\0';
        temp->address = copy;
        temp->length = static_cast<uint32_t>(top.size());
    }
    // The entry goes even when malloc failed, which keeps pushes and pops matched; the caller then
    // sees a null address.
    stack.pop_back();
}

void Tes_freestr(TesTemp* temp) {
    if (temp == nullptr) return;
    std::free(temp->address);
    temp->address = nullptr;
    temp->length = 0;
}

void Tes_PopString(void* dest, uint32_t length) {
    char* out = static_cast<char*>(dest);
    uint32_t copied = 0;
    if (!stack.empty()) {
        const std::string& top = stack.back();
        // Popping "abc" into 6 bytes copies 3 and blanks 3; "hello" into 3 bytes gives "hel" and
        // drops the rest.
        copied = top.size() < length ? static_cast<uint32_t>(top.size()) : length;
        if (out != nullptr && copied > 0) std::memcpy(out, top.data(), copied);
        stack.pop_back();
    }
    if (out != nullptr && copied < length) std::memset(out + copied, ' ', length - copied);
}

uint32_t Tes_StringStackDepth(void) { return static_cast<uint32_t>(stack.size()); }

void Tes_ClearStringStack(void) { stack.clear(); }

void Tes_seterror(int32_t code) { errorCode = code; }

void Tes_clearerror(void) { errorCode = 0; }

int32_t Tes_ERRCODE(void) { return errorCode; }

char* drv_MakeCSTRING(const char* address, int32_t length) {
    if (address == nullptr) {
        if (length > 0) return nullptr;
        address = "";
        length = 0;
    }
    // A negative length means NUL-terminated, so "xyz" with -1 gives n = 3.
    size_t n = length < 0 ? std::strlen(address) : static_cast<size_t>(length);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, address, n);
    copy[n] = '\0';
    return copy;
}

}  // extern "C"
