// The transaction set and its commit through the control file.
#include "transaction.h"

#include <vector>

#include "btree.h"
#include "commit.h"
#include "control_file.h"
#include "data_file.h"
#include "os_file.h"

namespace zvl {

namespace {

// Lists files newest enlisted first, skipping unchanged ones: with A, B and C enlisted in that
// order and B unchanged, the result is C, A.
std::vector<DataFile*> ChangedFiles(const TransactionSet* set) {
    std::vector<DataFile*> files;
    for (DataFile* f = set->head; f != nullptr; f = f->nextInSet)
        if (f->changed) files.push_back(f);
    return files;
}

// The key is the marker byte alone, so the new id and path replace the old marker. This must
// precede phase 1, which publishes the marker with the file's other changes.
void ReplaceMarker(DataFile* f, TransactionId id, const std::string& controlPath) {
    const uint8_t markerKey = kMarkerKey;
    EntryPtr key = MakeEntry(&markerKey, 1, nullptr, 0);
    DeleteEntry(f, FindEntry(f, key.get()));
    InsertEntry(f, MakeMarker(id, controlPath));
}

// Discards a published log; false when the reset could not be written.
bool DiscardLog(DataFile* f) {
    if (f->denyWrite) LockRegion(&f->osFile, 0, false, true);
    // Cleared first so that the result reflects this reset and not the write that made phase 1
    // fail.
    f->osFile.writeError = 0;
    ResetLog(f);
    if (f->denyWrite) UnlockRegion(&f->osFile, 0, false);
    return f->osFile.writeError == 0;
}

int CommitSeveral(TransactionSet* set, const std::vector<DataFile*>& files) {
    HeldControlFile control;
    int result = control.Open(set->controlFilePath);
    if (result != 0) return result;
    TransactionId id = 0;
    result = control.Register(&id);
    if (result != 0) return result;

    bool keepRegistered = false;
    for (size_t i = 0; i < files.size(); ++i) {
        ReplaceMarker(files[i], id, set->controlFilePath);
        result = CommitPhase(files[i], 1);
        if (result == 0) continue;
        // If the second of three files fails, i is 1 and logs 0 and 1 are reset; the third has
        // published nothing.
        for (size_t j = 0; j <= i; ++j)
            if (!DiscardLog(files[j])) keepRegistered = true;
        break;
    }
    // Reached on success and failure alike; the OR keeps a phase 1 error even when the removal
    // succeeds.
    if (!keepRegistered) result |= control.Remove(id);
    control.Close();
    if (result == 0)
        for (DataFile* f : files) CommitPhase(f, 2);
    return result;
}

}  // namespace

TransactionSet::TransactionSet() : controlFilePath(DefaultControlFilePath()) {}

TransactionSet* ProcessTransactionSet() {
    static TransactionSet set;
    return &set;
}

void SetControlFilePath(TransactionSet* set, const char* path) { set->controlFilePath = path != nullptr ? path : ""; }

// Enlisting twice must be a no-op: relinking the head would point nextInSet at itself and make the
// list endless.
void EnlistDataFile(TransactionSet* set, DataFile* f) {
    if (f->enlisted) return;
    f->enlisted = 1;
    f->nextInSet = set->head;
    set->head = f;
}

int CommitTransaction(TransactionSet* set) {
    const std::vector<DataFile*> files = ChangedFiles(set);
    int result = 0;
    if (files.size() == 1)
        result = CommitDataFile(files[0]);
    else if (files.size() > 1)
        result = CommitSeveral(set, files);
    // Needed after success too, since it clears enlisted; otherwise EnlistDataFile would ignore
    // these files in the next transaction.
    RollbackTransaction(set);
    return result;
}

void RollbackTransaction(TransactionSet* set) {
    while (DataFile* f = set->head) {
        set->head = f->nextInSet;
        AbandonChanges(f);
        f->enlisted = 0;
        f->nextInSet = nullptr;
    }
}

}  // namespace zvl
