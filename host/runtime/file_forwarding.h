// Internal to tsrun: the operation codes file statements are forwarded with,
// and the one routine that forwards a statement to a declaration's driver.
//
// The codes are the data-file driver interface's numbering; the runtime keeps
// its own copy so that it depends on no driver.
#ifndef TSRUN_FILE_FORWARDING_H
#define TSRUN_FILE_FORWARDING_H

#include <cstdint>

namespace tsrun {

enum FileOperation : int32_t {
    kOpAdd = 1, kOpBof = 2, kOpBuild = 3, kOpAppend = 4, kOpBuildIndex = 5,
    kOpBuildKey = 6, kOpClose = 7, kOpCommit = 8, kOpCopy = 9, kOpCreate = 10,
    kOpDelete = 11, kOpDuplicate = 12, kOpEmpty = 13, kOpEof = 14,
    kOpGetByKey = 15, kOpGetByPointer = 16, kOpGetKeyPointer = 17, kOpHold = 18,
    kOpHoldWait = 19, kOpLock = 20, kOpLockWait = 21, kOpLogout = 22,
    kOpName = 23, kOpNext = 24, kOpOpen = 25, kOpPack = 26, kOpPointer = 27,
    kOpFlush = 29, kOpPut = 30, kOpPrevious = 31, kOpRecords = 32,
    kOpKeyRecords = 33, kOpBuildFiltered = 34, kOpRelease = 36, kOpRemove = 37,
    kOpRename = 38, kOpRollback = 40, kOpSetFile = 41, kOpSetFileKey = 42,
    kOpSetFilePointer = 43, kOpSetKey = 44, kOpSetKeyValue = 45,
    kOpSetKeyPointer = 46, kOpSetKeyValuePointer = 47, kOpSkip = 49,
    kOpUnlock = 50, kOpBytes = 52, kOpPutPointer = 54, kOpStream = 56,
    kOpKeyDuplicate = 57, kOpWatch = 58, kOpSend = 60, kOpPosition = 61,
    kOpKeyPosition = 62, kOpResetFile = 63, kOpResetKey = 64, kOpNoMemo = 65,
    kOpRegetFile = 66, kOpRegetKey = 67, kOpKeyNumber = 73,
};

// Runtime error codes used by the forwarding layer.
constexpr int32_t kErrNotPerformed = 80;   // no driver entry in the declaration
constexpr int32_t kErrNotOpen = 37;        // a read on a closed view
constexpr int32_t kErrBusy = 32;           // a FILE another program holds
constexpr int32_t kErrLogoutActive = 56;   // LOGOUT inside a transaction
constexpr int32_t kErrNoLogout = 91;       // COMMIT/ROLLBACK without LOGOUT

// One forwarded statement. Strings are given in the order the driver takes
// them (the first is taken first, so it is pushed last).
struct Statement {
    int32_t operation = 0;
    void* declaration = nullptr;
    intptr_t slots[3] = {0, 0, 0};
    const char* strings[2] = {nullptr, nullptr};
    uint32_t stringLengths[2] = {0, 0};
    int stringCount = 0;
    // Where a string result goes; stringResult says the operation has one.
    bool stringResult = false;
    char* out = nullptr;
    uint32_t outSize = 0;
    uint32_t outLength = 0;   // full length of the result string
};

// Calls the declaration's driver and restores the string stack to the depth
// it had before. Returns the driver's result (0 when there is no driver, in
// which case 80 is set).
intptr_t Forward(Statement& statement);

// Forward for a statement with at most two slots and no strings; returns
// Tes_ERRCODE() after the call.
int32_t ForwardCode(int32_t operation, void* declaration, intptr_t slot0 = 0, intptr_t slot1 = 0);

}  // namespace tsrun

#endif
