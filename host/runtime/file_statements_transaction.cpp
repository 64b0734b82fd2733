// LOGOUT, COMMIT and ROLLBACK over several FILEs.
//
// A driver enlists one FILE per LOGOUT call and takes no waiting time, so the
// runtime does the rest of the statement: it enlists the FILEs one after the
// other, tries a busy FILE again until the statement's time is up, and when
// one cannot be enlisted it rolls back the ones it already enlisted so that
// the program is left with no transaction at all. It remembers the FILEs of
// the calling thread's transaction so that COMMIT and ROLLBACK, which the
// program states without naming files, reach every one of them.
#include "file_forwarding.h"
#include "tsrun_file_statements.h"

#include "tsrun_threads.h"

#include <cstddef>
#include <vector>

namespace {

struct Transaction {
    bool active = false;
    std::vector<void*> files;
};
thread_local Transaction transaction;

// Between two attempts at a busy FILE: a hundredth of a second with the
// runtime lock released, so that the other procedure threads run and the
// other program can finish.
void PauseBeforeRetry() { Tes_Sleep(1); }

// Sends operation to every FILE of the list, last first when reverse is set.
// Returns the first failure's code and declaration; the error code is left
// as the whole statement's outcome.
int32_t SendToAll(int32_t operation, const std::vector<void*>& files, bool reverse) {
    int32_t firstError = 0;
    void* failedFile = nullptr;
    const size_t n = files.size();
    for (size_t i = 0; i < n; ++i) {
        void* file = files[reverse ? n - 1 - i : i];
        Tes_clearerror();
        int32_t code = tsrun::ForwardCode(operation, file);
        if (code != 0 && firstError == 0) {
            firstError = code;
            failedFile = file;
        }
    }
    if (firstError != 0) {
        Tes_seterror(firstError);
        Tes_FileError = failedFile;
    } else {
        Tes_clearerror();
    }
    return firstError;
}

int32_t EndTransaction(int32_t operation) {
    if (!transaction.active) {
        Tes_seterror(tsrun::kErrNoLogout);
        Tes_FileError = nullptr;
        return tsrun::kErrNoLogout;
    }
    std::vector<void*> files;
    files.swap(transaction.files);
    transaction.active = false;
    return SendToAll(operation, files, false);
}

}  // namespace

extern "C" {

int32_t Tes_LOGOUT(int32_t timeoutSeconds, void* const* declarations, int32_t count) {
    if (transaction.active) {
        Tes_seterror(tsrun::kErrLogoutActive);
        Tes_FileError = count > 0 && declarations != nullptr ? declarations[0] : nullptr;
        return tsrun::kErrLogoutActive;
    }
    const int64_t deadline =
        static_cast<int64_t>(Tes_clock()) + static_cast<int64_t>(timeoutSeconds) * 100;
    if (declarations == nullptr) count = 0;
    std::vector<void*> enlisted;
    for (int32_t i = 0; i < count; ++i) {
        void* file = declarations[i];
        int32_t code;
        for (;;) {
            Tes_clearerror();
            code = tsrun::ForwardCode(tsrun::kOpLogout, file);
            if (code != tsrun::kErrBusy || static_cast<int64_t>(Tes_clock()) >= deadline) break;
            PauseBeforeRetry();
        }
        if (code != 0) {
            SendToAll(tsrun::kOpRollback, enlisted, true);
            Tes_seterror(code);
            Tes_FileError = file;
            return code;
        }
        enlisted.push_back(file);
    }
    transaction.files.swap(enlisted);
    transaction.active = true;
    Tes_clearerror();
    return 0;
}

int32_t Tes_COMMIT(void) { return EndTransaction(tsrun::kOpCommit); }
int32_t Tes_ROLLBACK(void) { return EndTransaction(tsrun::kOpRollback); }

int32_t Tes_TransactionFileCount(void) {
    return transaction.active ? static_cast<int32_t>(transaction.files.size()) : -1;
}

}  // extern "C"
