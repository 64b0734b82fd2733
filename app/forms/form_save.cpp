// The form engine's writes: the save step of an insert or a change, and the
// delete that runs without a window.
#include "forms/form_engine.h"

#include "data/referential_integrity.h"
#include "data/standard_messages.h"
#include "common/process_state.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

namespace sarnovax {

void FormEngine::Delete() {
    if (ShowWarning(32) != TES_BUTTON_OK) return;
    for (;;) {
        localResponse_ = kResponseCancelled;
        window_.SetWaitCursor(true);
        const int32_t failed = GuardedDelete(member_.table);
        window_.SetWaitCursor(false);
        if (failed == 0) {
            localResponse_ = kResponseCompleted;
            return;
        }
        if (ShowWarning(18) != TES_BUTTON_YES) return;
    }
}

void FormEngine::SaveInsert() {
    ZvlDeclaration* file = Table(member_.table).declaration;
    const int32_t code = Tes_FILE_ADDf(file);
    if (code == 0) {
        localResponse_ = kResponseCompleted;
        window_.PostClose();
        return;
    }
    if (code == 40 && member_.uniqueKey != nullptr) {
        // A 40 that the key under test does not explain shows nothing: the
        // user is left to look at the input.
        if (Tes_FILE_DUPLICATEkey(file, member_.uniqueKey) != 0) {
            ShowWarning(24, member_.uniqueKeyName);
            window_.FocusFirstField();
        }
        return;
    }
    ShowWarning(14);
    window_.FocusFirstField();
}

void FormEngine::SaveChange() {
    for (;;) {
        localResponse_ = kResponseCancelled;
        window_.SetWaitCursor(true);
        const int32_t failed = GuardedUpdate(member_.table);
        window_.SetWaitCursor(false);
        if (failed == 0) {
            localResponse_ = kResponseCompleted;
            window_.PostClose();
            return;
        }
        switch (ShowWarning(16)) {
            case TES_BUTTON_YES:
                continue;
            case TES_BUTTON_NO:
                window_.PostClose();
                return;
            default:
                Refresh();
                window_.FocusFirstField();
                return;
        }
    }
}

}  // namespace sarnovax
