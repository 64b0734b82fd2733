// The form engine's writes: the save step of an insert or a change, and the
// delete that runs without a window.
#include "forms/form_engine.h"

#include "data/referential_integrity.h"
#include "data/standard_messages.h"
#include "common/process_state.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sarnovax {

namespace {

// "its 12 scripture references" for what a delete takes with it.
std::string WhatGoesWith(const std::vector<CascadeCount>& counts) {
    std::string out;
    for (const CascadeCount& c : counts) {
        if (!out.empty()) out += " and ";
        out += "its " + std::to_string(c.records) + " " + (c.records == 1 ? c.rule->childNoun : c.rule->childNouns);
    }
    return out;
}

std::string Trimmed(std::span<const char> text) {
    std::string s(text.data(), text.size());
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace

// The confirmation names what goes with the record, counted now: another
// station may have added or removed children since the list was read.
int32_t FormEngine::ConfirmDelete() {
    const std::optional<std::vector<CascadeCount>> counts = CountDeleteCascade(member_.table);
    if (!counts) return TES_BUTTON_CANCEL;
    if (counts->empty()) return ShowWarning(32);
    const std::optional<TextField> link = LinkingField(member_.table);
    return ShowWarning(43, link ? Trimmed(link->Buffer()).c_str() : "", WhatGoesWith(*counts).c_str());
}

void FormEngine::Delete() {
    if (ConfirmDelete() != TES_BUTTON_OK) return;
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
