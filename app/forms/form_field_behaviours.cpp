// The form engine's field behaviours: today's date, range ends and lookup
// fields, run when an entry is selected or accepted.
#include "forms/form_engine.h"

#include "forms/record_fields.h"
#include "shell/process_state.h"
#include "tsrun_file_statements.h"

namespace sarnovax {
namespace {

bool SameField(const char* label, std::string_view field) {
    if (label == nullptr) return false;
    const std::optional<RecordField> a = FindRecordField(label);
    const std::optional<RecordField> b = FindRecordField(field);
    return a && b && a->data == b->data;
}

}  // namespace

const LookupRule* FormEngine::LookupOf(std::string_view entryField) const {
    for (const LookupRule& rule : member_.lookups)
        if (SameField(rule.entryField, entryField)) return &rule;
    return nullptr;
}

// The browse in select mode, opened at the entry's value; a chosen row's key
// comes back into the entry, cut or padded to the entry's width, and is shown
// at once: during the validation pass the window is not refreshed, and the
// pass stores what the entry shows.
void FormEngine::CallLookup(const LookupRule& rule) {
    const RecordField entry = *FindRecordField(rule.entryField);
    const RecordField key = *FindRecordField(rule.keyField);
    localRequest_ = kRequestSelect;
    CallRequest = kRequestSelect;
    procedures_.Call(rule.browseProcedure);
    if (CallResponse == kResponseCompleted) {
        CopyValue(entry, key);
        window_.DisplayField(rule.entryField);
    }
}

void FormEngine::FieldSelected(std::string_view field) {
    if (SameField(member_.todayField, field)) {
        const RecordField date = *FindRecordField(field);
        if (IsZero(date)) {
            SetLong(date, today());
            window_.DisplayField(field);
        }
    }
    for (const RangeEndRule& range : member_.rangeEnds) {
        if (!SameField(range.endField, field)) continue;
        const RecordField end = *FindRecordField(range.endField);
        if (IsZero(end)) {
            CopyValue(end, *FindRecordField(range.startField));
            window_.DisplayField(field);
        }
    }
    if (const LookupRule* rule = LookupOf(field)) {
        const RecordField entry = *FindRecordField(rule->entryField);
        CopyValue(*FindRecordField(rule->keyField), entry);
        if (Tes_FILE_GETkey(Table(rule->lookupTable).declaration, rule->key) != 0)
            CallLookup(*rule);
        localRequest_ = entryRequest_;
        Refresh();
    }
}

void FormEngine::FieldAccepted(std::string_view field) {
    if (LookupOf(field) == nullptr) return;
    gotFocus_ = true;
    localRequest_ = entryRequest_;
    Refresh();
}

void FormEngine::LookupButton(std::string_view entryField) {
    const LookupRule* rule = LookupOf(entryField);
    if (rule == nullptr) return;
    CopyValue(*FindRecordField(rule->keyField), *FindRecordField(rule->entryField));
    CallLookup(*rule);
    gotFocus_ = true;
    localRequest_ = entryRequest_;
    Refresh();
}

}  // namespace sarnovax
