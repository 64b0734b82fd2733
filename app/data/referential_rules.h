// The catalogue's referential rules as data: which child tables refer to a
// parent by value, what a delete or a change of the parent does to them, and
// which tables each guarded operation holds in its transaction.
//
// Contract
//   Job:     the referential rules as data: children by value, what a
//            parent's delete or change does, the tables each guarded
//            operation holds
//   Owns:    nothing: constant tables
//   Threads: constant data, any thread
//   Codes:   none
#ifndef SARNOVAX_REFERENTIAL_RULES_H
#define SARNOVAX_REFERENTIAL_RULES_H

#include <span>

#include "catalogue_tables.h"
#include "link_snapshot.h"

namespace sarnovax {

enum class DeleteRule { None, Restrict, Cascade };

// One child of a parent: its linking field, read through the key on it.
// A change of the parent's linking value always cascades.
struct ChildRule {
    TextField field;
    ZvlKeyBlock* key;
    DeleteRule onDelete;
    // What a child is called in a confirmation, one and several ("scripture
    // reference", "scripture references"): the rules that cascade a delete.
    const char* childNoun = nullptr;
    const char* childNouns = nullptr;
};

struct ReferentialRules {
    std::span<const ChildRule> children;     // in the order they run
    std::span<const TableId> deleteTables;   // the parent first
    std::span<const TableId> updateTables;   // the parent first
};

const ReferentialRules& RulesOf(TableId parent);

}  // namespace sarnovax

#endif
