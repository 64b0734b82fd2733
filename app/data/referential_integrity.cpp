// GuardedDelete and GuardedUpdate over the file statements, and the child
// rules they run inside their transaction.
//
// A child rule looks for the children of one parent value: it positions the
// child table at the first key entry not below the value and reads forward
// while the child's linking field equals the value with letter case ignored,
// as the key orders them; only a child whose field equals the value exactly
// is a child of the parent (the key ignores letter case, the rule does not),
// so one in other letters is stepped over and the children after it are
// still found. A cascade deletes or rewrites each such
// child and reads on; the driver continues a key-ordered read from the place
// the record held before it was deleted or rewritten, so the next read
// returns the next child that still carries the old value.
#include "referential_integrity.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kept_record.h"
#include "referential_rules.h"
#include "standard_messages.h"
#include "table_service.h"
#include "tsrun_file_statements.h"
#include "tsrun_text.h"

namespace sarnovax {
namespace {

enum class Side { Delete, Change };

// The tables of a transaction list other than the parent, acquired for the
// length of one operation.
class AcquiredOthers {
public:
    explicit AcquiredOthers(std::span<const TableId> list) {
        for (TableId t : list.subspan(1)) {
            AcquireTable(t);
            acquired_.push_back(t);
        }
    }
    ~AcquiredOthers() {
        for (auto it = acquired_.rbegin(); it != acquired_.rend(); ++it) ReleaseTable(*it);
    }
    AcquiredOthers(const AcquiredOthers&) = delete;
    AcquiredOthers& operator=(const AcquiredOthers&) = delete;

private:
    std::vector<TableId> acquired_;
};

int32_t StartTransaction(std::span<const TableId> list) {
    std::vector<void*> files;
    for (TableId t : list) files.push_back(Table(t).declaration);
    return Tes_LOGOUT(kTransactionWaitSeconds, files.data(), static_cast<int32_t>(files.size()));
}

// Rolls back the calling thread's transaction, when it still has one (a
// LOGOUT that failed has already rolled back what it had enlisted).
void RollBack() {
    if (Tes_TransactionFileCount() >= 0) Tes_ROLLBACK();
}

// Text equality with the shorter value padded with blanks.
bool SameText(std::span<const char> a, std::span<const char> b) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char ca = i < a.size() ? a[i] : ' ';
        const char cb = i < b.size() ? b[i] : ' ';
        if (ca != cb) return false;
    }
    return true;
}

// The same, with letters compared as the keys compare them (case folded).
bool SameTextIgnoringCase(std::span<const char> a, std::span<const char> b) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (Tes_isftoupper(ca) != Tes_isftoupper(cb)) return false;
    }
    return true;
}

// Stores value into field, cut or padded with blanks to the field's width.
void StoreText(std::span<char> field, std::span<const char> value) {
    const size_t n = std::min(field.size(), value.size());
    std::copy_n(value.begin(), n, field.begin());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

// Walks the children of value v under rule (see the file comment), calling
// onChild with the child in its buffer; onChild returns false to stop the
// walk. Returns 0 when the walk ended (no child left or stopped), else the
// failed read's error code.
int32_t ForEachChild(const ChildRule& rule, const std::string& v, const std::function<bool()>& onChild) {
    const CatalogueTable& child = Table(rule.field.table);
    const std::span<char> f = rule.field.Buffer();
    ClearRecord(child.id);
    StoreText(f, v);
    Tes_FILE_SETkeyvalue(child.declaration, rule.key);
    for (;;) {
        const int32_t read = Tes_FILE_NEXT(child.declaration);
        if (read == 33) return 0;
        if (read != 0) return read;
        if (!SameText(f, v)) {
            // The key ignores letter case: a child whose value differs from v
            // only in case sorts among v's children and is no child of this
            // parent, but those after it still are.
            if (SameTextIgnoringCase(f, v)) continue;
            return 0;
        }
        if (!onChild()) return 0;
    }
}

// Runs one child rule for value v (a copy: the rule may overwrite the buffer
// the value came from). newValue is the value a change carries. Returns true
// when the rule passed.
bool RunChildRule(const ChildRule& rule, Side side, const std::string& v,
                  const std::string& newValue, KeptRecords& kept) {
    if (side == Side::Delete && rule.onDelete == DeleteRule::None) return true;
    const CatalogueTable& child = Table(rule.field.table);
    kept.Keep(child.id);
    bool passed = true;
    const int32_t walked = ForEachChild(rule, v, [&] {
        if (side == Side::Delete && rule.onDelete == DeleteRule::Restrict) {
            ShowWarning(13, child.label);
            return passed = false;
        }
        if (side == Side::Delete) {
            if (Tes_FILE_DELETE(child.declaration) != 0) {
                ShowWarning(17, child.label);
                return passed = false;
            }
        } else {
            StoreText(rule.field.Buffer(), newValue);
            if (Tes_FILE_PUTf(child.declaration) != 0) {
                ShowWarning(15, child.label);
                return passed = false;
            }
        }
        return true;
    });
    if (walked != 0) {
        ShowWarning(35, child.label);
        return false;
    }
    return passed;
}

std::string Text(std::span<const char> s) { return std::string(s.data(), s.size()); }

// Whether the buffer's record has no entry in the table's first key: the key
// leaves blank values out and every component of it is blank (text all
// spaces, any other field all zero bytes).
bool LeftOutOfFirstKey(const CatalogueTable& table) {
    const ZvlKeyBlock* key = table.keys[0];
    if (!(key->attributes & ZVL_KEY_EXCLUDE_BLANK)) return false;
    const auto* record = static_cast<const unsigned char*>(table.record);
    for (uint8_t i = 0; i < key->componentCount; ++i) {
        const int32_t number = key->components[i];
        if (number < 1 || static_cast<size_t>(number) > table.fields.size()) return false;
        const FieldLayout& field = table.fields[static_cast<size_t>(number - 1)];
        const unsigned char blank = field.type == ZVL_TYPE_STRING ? ' ' : 0;
        for (uint32_t b = 0; b < field.size; ++b)
            if (record[field.offset + b] != blank) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<CascadeCount>> CountDeleteCascade(TableId id) {
    std::vector<CascadeCount> counts;
    const std::optional<TextField> link = LinkingField(id);
    if (!link) return counts;
    const std::string value = Text(link->Buffer());
    const ReferentialRules& rules = RulesOf(id);
    AcquiredOthers others(rules.deleteTables);
    KeptRecords kept;  // put back before the tables are released
    for (const ChildRule& rule : rules.children) {
        if (rule.onDelete != DeleteRule::Cascade) continue;
        kept.Keep(rule.field.table);
        CascadeCount count{&rule, 0};
        if (ForEachChild(rule, value, [&] { return ++count.records, true; }) != 0) {
            ShowWarning(35, Table(rule.field.table).label);
            return std::nullopt;
        }
        if (count.records > 0) counts.push_back(count);
    }
    return counts;
}

// The record is found again by its position in the first key; a record that
// key leaves out (a blank title, say) has no entry there and is found by its
// place in the table instead, so that it can be deleted too.
int32_t GuardedDelete(TableId id) {
    const CatalogueTable& table = Table(id);
    const ReferentialRules& rules = RulesOf(id);

    char token[kPositionTokenSize];
    uint32_t tokenLength = 0;
    const bool byRecord = LeftOutOfFirstKey(table);
    const int32_t positioned =
        byRecord ? Tes_FILE_POSITIONf(table.declaration, token, sizeof token, &tokenLength)
                 : Tes_FILE_POSITIONkey(table.declaration, table.keys[0], token, sizeof token, &tokenLength);
    if (positioned != 0) {
        ShowWarning(17, table.label);
        return 1;
    }
    tokenLength = std::min<uint32_t>(tokenLength, sizeof token);

    AcquiredOthers others(rules.deleteTables);
    KeptRecords kept;  // put back after the commit or rollback, before the release
    if (StartTransaction(rules.deleteTables) != 0) {
        ShowWarning(34, "Delete", table.label);
        RollBack();
        return 1;
    }
    // The record as it stands now that the transaction holds the table. A
    // record that can no longer be read is not deleted blind.
    const int32_t reread = byRecord ? Tes_FILE_REGETf(table.declaration, token, tokenLength)
                                    : Tes_FILE_REGETkey(table.declaration, table.keys[0], token, tokenLength);
    if (reread != 0) {
        ShowWarning(17, table.label);
        RollBack();
        return 1;
    }
    if (const std::optional<TextField> link = LinkingField(id)) {
        const std::string value = Text(link->Buffer());
        for (const ChildRule& rule : rules.children) {
            if (!RunChildRule(rule, Side::Delete, value, value, kept)) {
                RollBack();
                return 1;
            }
        }
    }
    if (Tes_FILE_DELETE(table.declaration) != 0) {
        ShowWarning(17, table.label);
        RollBack();
        return 1;
    }
    // A commit that fails has written nothing durable: the delete did not
    // happen, and the caller must not be told it did.
    if (Tes_COMMIT() != 0) {
        ShowWarning(17, table.label);
        return 1;
    }
    return 0;
}

int32_t GuardedUpdate(TableId id) {
    const CatalogueTable& table = Table(id);
    const ReferentialRules& rules = RulesOf(id);

    AcquiredOthers others(rules.updateTables);
    KeptRecords kept;
    if (StartTransaction(rules.updateTables) != 0) {
        ShowWarning(34, "Update", table.label);
        RollBack();
        return 1;
    }
    const int32_t written = Tes_FILE_PUTf(table.declaration);
    if (written != 0) {
        ShowWarning(15, written == 89 ? "Record Changed by Another Station" : table.label);
        RollBack();
        return 1;
    }
    if (const std::optional<TextField> link = LinkingField(id)) {
        const std::string snapshot = Text(LinkSnapshot(id));
        const std::string newValue = Text(link->Buffer());
        for (const ChildRule& rule : rules.children) {
            if (SameText(snapshot, newValue)) break;
            if (!RunChildRule(rule, Side::Change, snapshot, newValue, kept)) {
                RollBack();
                return 1;
            }
        }
    }
    if (Tes_COMMIT() != 0) {
        ShowWarning(15, table.label);
        return 1;
    }
    return 0;
}

}  // namespace sarnovax
