// Key builds: the batched build every build operation runs, the component
// lists of runtime indexes, and the private in-memory files those indexes
// keep their entries in.
//
//   BuildKey          completes one key from its build-from number (a runtime
//                     index: from record 1 into a fresh private file), with an
//                     optional filter that leaves records out. Records are read
//                     in record-number order in batches of the sort budget
//                     (engine memory_budget.h, 256 MiB of key entries by
//                     default): a key that fits is sorted whole in memory; a
//                     larger one batch by batch through sorted runs on disk.
//                     The entries are moved into the key's file in key order
//                     (into whole new leaves, engine leaf_append.h), which is
//                     committed whenever BuildCommitDue says so (its dirty
//                     pages reach the stream budget, memory_budget.h), so
//                     memory stays near one batch plus the budgets whatever
//                     the size of the table.
//   SetComponents     a runtime index's components from a text such as
//                     "-SER:DATE,SER:TITLE".
//   FreeRuntimeIndex  drops a runtime index's private file (detach, EMPTY).
//
// Codes: 0; 40 a unique key met a value twice (the lowest-numbered record
// keeps it, the key stays incomplete from the first duplicate); 76 an
// unknown field name, 8 memory, 47 a component list whose key value is too
// long to store; kFilterInvalid a filter text that does not parse or names
// something unknown; a commit error of the key's file; an attach error when
// the FILE was closed and could not be opened.
//
// Contract
//   Job:     build one key's entries from the records (batched, through
//            sorted runs when large), and the component lists and private
//            files of runtime indexes
//   Owns:    the batches and runs of the build under way; a runtime index's
//            private file belongs to its key descriptor
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock
//   Codes:   0, 8 memory, 47 a key value too long or an unknown field, a
//            commit or attach error of the key's file, kRunDamaged
#ifndef ZVL_BUILD_KEY_H
#define ZVL_BUILD_KEY_H

#include <cstdint>

#include "entry_layout.h"
#include "table_handle.h"

namespace zvl {

constexpr int32_t kFilterInvalid = 90;

// filter: a NUL-terminated expression text, or null for none.
int32_t BuildKey(TableHandle& h, KeyInfo& key, const char* filter);
int32_t SetComponents(TableHandle& h, KeyInfo& key, const char* text, uint32_t length);
void FreeRuntimeIndex(KeyInfo& key);
// The key's entry count and build-from number, from the file its entries are
// in (a runtime index's private file). False when there is none.
bool ReadKeyCount(const TableHandle& h, const KeyInfo& key, RecordCount* count);
void FreeRuntimeIndexes(TableHandle& h);

// Whether a key build commits the key's file now: the one place that
// decides how much a build (and PACK, which builds) holds uncommitted.
bool BuildCommitDue(const DataFile& file);

// The number of key entries per batch for a key value of that length.
// The sort budget (engine memory_budget.h) counts each entry as its key
// value plus 38 bytes; at least one entry.
uint32_t BuildBatchSize(uint32_t keyValueLength);

}  // namespace zvl

#endif
