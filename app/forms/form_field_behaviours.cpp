// The form engine's field behaviours: today's date, range ends and lookup
// fields, run when an entry is selected or accepted.
//
// A lookup entry opens its list when the user leaves it holding a value
// that is not in the list (typed as a prefix: the list opens there), not
// when the user merely passes through it; the "..." button opens it always.
// Whichever way a row is chosen, its key lands in the entry and the focus
// goes back to the entry. On OK a value that is still not in the list (one
// the user kept, or one whose lookup record was deleted since) is kept or
// replaced as the user answers.
#include "forms/form_engine.h"

#include <algorithm>
#include <cctype>

#include "data/scripture_passage.h"
#include "data/standard_messages.h"
#include "forms/record_fields.h"
#include "common/process_state.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

namespace sarnovax {
namespace {

bool SameField(const char* label, std::string_view field) {
    if (label == nullptr) return false;
    const std::optional<RecordField> a = FindRecordField(label);
    const std::optional<RecordField> b = FindRecordField(field);
    return a && b && a->data == b->data;
}

std::string TextOf(const RecordField& f) {
    std::string text(f.data, f.layout->size);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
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
bool FormEngine::CallLookup(const LookupRule& rule) {
    const RecordField entry = *FindRecordField(rule.entryField);
    const RecordField key = *FindRecordField(rule.keyField);
    CopyValue(key, entry);
    localRequest_ = kRequestSelect;
    CallRequest = kRequestSelect;
    procedures_.Call(rule.browseProcedure);
    localRequest_ = entryRequest_;
    if (CallResponse != kResponseCompleted) return false;
    CopyValue(entry, key);
    window_.DisplayField(rule.entryField);
    return true;
}

bool FormEngine::LookupFinds(const LookupRule& rule) {
    const RecordField entry = *FindRecordField(rule.entryField);
    const RecordField key = *FindRecordField(rule.keyField);
    ZvlDeclaration* file = Table(rule.lookupTable).declaration;
    CopyValue(key, entry);
    if (Tes_FILE_GETkey(file, rule.key) == 0) return true;
    Tes_clearerror();
    const std::string value = TextOf(entry);
    if (value.empty() || value.size() < entry.layout->size || key.layout->size <= entry.layout->size)
        return false;
    // The entry is full and the key is wider: the value may be a longer
    // key cut to the entry's width. The first key from it on tells.
    CopyValue(key, entry);
    Tes_FILE_SETkeyvalue(file, rule.key);
    const bool found = Tes_FILE_NEXT(file) == 0 && StartsWithIgnoringCase(TextOf(key), value);
    Tes_clearerror();
    return found;
}

void FormEngine::CheckLookupForSave(const LookupRule& rule) {
    if (LookupFinds(rule)) return;
    const RecordField entry = *FindRecordField(rule.entryField);
    const std::string value = TextOf(entry);
    if (value.empty()) {
        // Nothing entered: the list is offered; without a choice the entry
        // stays blank.
        CallLookup(rule);
        return;
    }
    switch (ShowWarning(40, value.c_str(), rule.listName)) {
        case TES_BUTTON_YES:
            return;  // kept as it is
        case TES_BUTTON_NO:
            if (CallLookup(rule)) return;
            [[fallthrough]];
        default:
            window_.FocusField(rule.entryField);  // back to the entry, nothing saved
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
}

void FormEngine::FieldAccepted(std::string_view field) {
    const LookupRule* rule = LookupOf(field);
    if (rule == nullptr) return;
    if (window_.ValidationRunning()) {
        CheckLookupForSave(*rule);
        return;
    }
    gotFocus_ = true;
    localRequest_ = entryRequest_;
    const RecordField entry = *FindRecordField(rule->entryField);
    const std::string declined = std::string(field) + "=" + TextOf(entry);
    // Left for a button, the button decides (OK checks the value, Cancel
    // drops it, "..." opens the list anyway); a value whose list the user
    // closed without a choice is not forced on them again.
    if (!IsZero(entry) && !window_.FocusOnButton() && declined != declinedLookup_ &&
        !LookupFinds(*rule)) {
        if (!CallLookup(*rule)) declinedLookup_ = declined;
        window_.FocusField(rule->entryField);
    }
    Refresh();
}

void FormEngine::LookupButton(std::string_view entryField) {
    const LookupRule* rule = LookupOf(entryField);
    if (rule == nullptr) return;
    CallLookup(*rule);
    window_.FocusField(rule->entryField);
    gotFocus_ = true;
    localRequest_ = entryRequest_;
    Refresh();
}

bool FormEngine::RequiredFieldMissing() {
    if (member_.listingField == nullptr) return false;
    const RecordField f = *FindRecordField(member_.listingField);
    if (!IsZero(f)) return false;
    ShowWarning(42, member_.listingName);
    window_.FocusField(member_.listingField);
    return true;
}

// Users' references may predate the book table or count chapters another
// way: a chapter or verse the book does not have is shown, and saved as typed.
void FormEngine::WarnAboutReference() {
    if (member_.referenceFields == nullptr) return;
    const char* const* f = member_.referenceFields;
    const std::optional<RecordField> book = FindRecordField(f[0]);
    if (!book) return;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i)
        if (const std::optional<RecordField> n = FindRecordField(f[i + 1])) numbers[i] = NumberValue(*n);
    std::string name(book->data, book->layout->size);
    name.erase(name.find_last_not_of(' ') + 1);
    const std::string warning = ReferenceWarning(name, numbers[0], numbers[1], numbers[2], numbers[3]);
    if (warning.empty()) return;
    const std::string text = warning + " The reference is saved as typed.";
    Tes_MessageBox(text.c_str(), "Check the Reference", TES_ICON_EXCLAMATION, TES_BUTTON_OK, TES_BUTTON_OK);
}

}  // namespace sarnovax
