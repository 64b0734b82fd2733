// A scriptable stand-in for a data-file driver, for the tests of file
// statements: it records every call (operation, declaration, slots, the
// strings it took and the string stack depth it saw) and answers as told per
// declaration and operation (error code, strings taken, string pushed,
// result value, a number of busy answers before the scripted one).
#ifndef TSRUN_FAKE_DRIVER_TEST_SUPPORT_H
#define TSRUN_FAKE_DRIVER_TEST_SUPPORT_H

#include "tsrun_file_statements.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fake {

// A declaration block as far as the runtime reads it: the entry first.
struct Declaration {
    TesDriverEntry entry;
    char rest[88];
};

struct Call {
    int32_t operation;
    void* declaration;
    intptr_t slots[3];
    std::vector<std::string> strings;
};

struct Answer {
    int32_t error = 0;
    int take = -1;                     // -1: as many as the operation has
    std::optional<std::string> push;   // a string left on the stack
    std::optional<std::string> pushExtra;
    intptr_t result = 0;
    int busyTimes = 0;                 // answer 32 this many times first
    std::vector<int32_t> sequence;     // errors of the first calls, in order;
    size_t used = 0;                   // then error for every later call
};

struct Driver {
    std::vector<Call> calls;
    std::map<std::pair<void*, int32_t>, Answer> answers;

    Answer& On(void* declaration, int32_t operation) { return answers[{declaration, operation}]; }
    std::vector<int32_t> Operations() const {
        std::vector<int32_t> out;
        for (const Call& c : calls) out.push_back(c.operation);
        return out;
    }
};

inline Driver* current = nullptr;

// Strings the driver interface has each operation take.
inline int StringsTaken(int32_t operation) {
    switch (operation) {
        case 5: case 9: case 38: case 60: case 63: case 64: case 66: case 67: return 1;
        case 34: return 2;
        default: return 0;
    }
}

inline intptr_t Entry(int32_t operation, void* declaration, intptr_t* arguments) {
    Call call{operation, declaration, {arguments[0], arguments[1], arguments[2]}, {}};
    Answer empty;
    auto it = current->answers.find({declaration, operation});
    Answer& answer = it == current->answers.end() ? empty : it->second;
    const int take = answer.take >= 0 ? answer.take : StringsTaken(operation);
    for (int i = 0; i < take; ++i) {
        TesTemp temp;
        Tes_PopTemp(&temp);
        call.strings.emplace_back(temp.address == nullptr ? "" : temp.address, temp.length);
        Tes_freestr(&temp);
    }
    int32_t error = answer.used < answer.sequence.size() ? answer.sequence[answer.used++]
                                                         : answer.error;
    if (answer.busyTimes > 0) {
        --answer.busyTimes;
        error = 32;
    }
    if (error != 0) {
        Tes_seterror(error);
        Tes_FileError = declaration;
    } else {
        Tes_clearerror();
    }
    if (answer.push) Tes_PushString(answer.push->data(), static_cast<uint32_t>(answer.push->size()));
    if (answer.pushExtra)
        Tes_PushString(answer.pushExtra->data(), static_cast<uint32_t>(answer.pushExtra->size()));
    current->calls.push_back(std::move(call));
    return answer.result;
}

inline Declaration MakeDeclaration() {
    Declaration d;
    std::memset(&d, 0, sizeof d);
    d.entry = &Entry;
    return d;
}

}  // namespace fake

#endif
