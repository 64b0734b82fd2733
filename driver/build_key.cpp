// BuildKey: completing one key in batches (see build_key.h), with the
// optional record filter, and the private files of runtime indexes.
//
// Steps of one build:
//   1. attach a closed FILE (read/write, deny write) for the build's length;
//   2. parse and bind the filter, before anything changes, so that a bad text
//      leaves the key as it was;
//   3. the start: a runtime index gets a fresh private file and starts at
//      record 1, any other key at its build-from number (0: complete);
//   4. the running count: an index key keeps (and counts) its entries below
//      the start and deletes the others, a normal key takes its count;
//   5. batches from the start: the records of one batch, in record-number
//      order, give key entries sorted in memory, which are then moved into
//      the key's file in key order (several batches through sorted runs on
//      disk, build_runs.h);
//   6. flushes: the count and build-from number are written and the key's
//      file committed whenever BuildCommitDue says so, and at the end;
//   7. a duplicate in a unique key makes the result 40.
//
// Insert rule (entry, target): a unique key, or a key with duplicates that is
// not an index key when the target is the key's own file, looks the entry up
// first; when present the new entry is dropped, and for a unique key whose
// present entry names another record the new record is noted as a duplicate
// (the lowest number is kept). Otherwise the entry goes in, and an insert
// into the key's own file adds one to the running count.
//
// The build-from number written by a flush in the middle of moving a batch is
// that batch's first record, not the next batch's: should the build stop
// there, the next one repeats the batch, and the insert rule (or, for an
// index key, step 4) makes the repetition add nothing twice.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "build_key.h"
#include "build_runs.h"
#include "driver.h"
#include "entry_layout.h"
#include "key_value.h"
#include "record_image.h"
#include "table_entries.h"
#include "table_ops.h"
#include "tsrun_expr.h"

namespace zvl {
namespace {

constexpr uint32_t kOpenBuild = 0x22;  // read/write, deny write
constexpr size_t kBatchBlockBytes = size_t{1} << 20;

EntryPtr CountKey(const uint8_t tableId[4], uint8_t indexByte) {
    uint8_t key[kCountKeyLength];
    WriteCountKey(key, tableId, indexByte);
    return SearchEntry(key, kCountKeyLength);
}

bool ReadCountIn(DataFile* f, const uint8_t tableId[4], uint8_t indexByte, RecordCount* count) {
    EntryPtr search = CountKey(tableId, indexByte);
    const Entry* e = FindEntry(f, search.get());
    return e != nullptr && ReadCountPayload(e->payload(), e->payloadLength(), count);
}

// Replaces (or makes) the count entry.
void WriteCountIn(DataFile* f, const uint8_t tableId[4], uint8_t indexByte, RecordCount count) {
    EntryPtr e = NewEntry(kCountKeyLength, kCountPayloadLength);
    WriteCountKey(e->bytes(), tableId, indexByte);
    WriteCountPayload(e->bytes() + kCountKeyLength, count);
    DeleteEntry(f, FindEntry(f, e.get()));
    InsertEntry(f, std::move(e));
}

bool IsTableData(const TableHandle& h, const Entry* e) {
    return e != nullptr && e->keyLength == kDataKeyLength &&
           EntryKind(e->bytes(), e->keyLength) == kKindData && HasTableId(e->bytes(), e->keyLength, h.tableId);
}

// The first data entry of the table with a record number not below number.
const Entry* DataEntryFrom(TableHandle& h, uint32_t number) {
    uint8_t id[4];
    IdImage(number, id);
    EntryPtr search = DataSearchEntry(h, id);
    const Entry* e = FindEntry(h.file, search.get());
    if (e == nullptr) e = FindNextEntry(h.file, search.get());
    return IsTableData(h, e) ? e : nullptr;
}

uint32_t LowerNonZero(uint32_t a, uint32_t b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return a < b ? a : b;
}

struct BuildContext {
    // First word: the callback table the expression service calls while it
    // binds the filter's names.
    const TesAnnotateCallbacks* callbacks;
    TableHandle* handle;
    KeyInfo* key;
    int32_t error = 0;
    uint32_t count = 0;
    uint32_t firstDuplicate = 0;
    uint32_t continueFrom = 0;
    // Key bytes every entry of the last batch read shares with the others.
    size_t batchShared = 0;
    TesParsed* filter = nullptr;

    ~BuildContext() { Tes_FreeParsed(filter); }
};

int32_t VariableInRecord(void* context, TesExprVariable* variable) {
    const auto* c = static_cast<const BuildContext*>(context);
    const auto at = reinterpret_cast<uintptr_t>(Tes_AddressUfo(variable));
    const auto start = reinterpret_cast<uintptr_t>(c->handle->record);
    return at - start < c->handle->recordLength ? 1 : 0;
}

void ReleaseVariable(TesExprVariable* variable) { Tes_FreeUfo(variable); }

const TesAnnotateCallbacks kCallbacks{VariableInRecord, ReleaseVariable};

// The record's scalar fields under their declared names, read from the
// record buffer at every evaluation. Arrays are left out: a name stands for
// one value.
std::vector<TesBinding> FieldBindings(const TableHandle& h) {
    std::vector<TesBinding> bindings;
    const auto* record = static_cast<const uint8_t*>(h.record);
    for (uint32_t i = 0; i < h.fieldCount; ++i) {
        const FieldInfo& f = h.fields[i];
        if (f.name == nullptr || f.elementCount != 1 || f.type == ZVL_TYPE_GROUP) continue;
        bindings.push_back(TesBinding{f.name, f.type, f.size, f.decimalPlaces, record + f.offset});
    }
    return bindings;
}

int32_t PrepareFilter(BuildContext& c, const char* text) {
    if (text == nullptr) return 0;
    c.filter = Tes_ParseCString(text);
    if (c.filter == nullptr) return ZVL_ERR_NO_MEMORY;
    if (Tes_ExprError(c.filter) != 0) return kFilterInvalid;
    std::vector<TesBinding> bindings = FieldBindings(*c.handle);
    if (Tes_AnnotateParsedWith(c.filter, bindings.data(), bindings.size(), &c) != 0) return kFilterInvalid;
    return 0;
}

bool IsRuntime(const KeyInfo& key) { return (key.flags & kKeyRuntimeIndex) != 0; }

// The insert rule with the key's own file as the target (a batch is the
// target of SortAndDrop below). path: the descent remembered between
// inserts.
void Place(BuildContext& c, EntryPtr e, InsertPath* path) {
    const KeyInfo& key = *c.key;
    const bool unique = !(key.flags & kKeyDuplicates);
    if (unique || !(key.flags & kKeyIndex)) {
        const Entry* present = FindEntry(key.keyFile, e.get());
        if (present != nullptr) {
            if (unique && std::memcmp(KeyEntryRecordId(present), KeyEntryRecordId(e.get()), 4) != 0) {
                c.firstDuplicate = LowerNonZero(c.firstDuplicate, IdNumber(KeyEntryRecordId(e.get())));
            }
            return;
        }
    }
    InsertEntry(key.keyFile, std::move(e), path);
    ++c.count;
}

// Step 6. buildFrom: where the key is incomplete from, besides duplicates.
void Flush(BuildContext& c, uint32_t buildFrom) {
    TableHandle& h = *c.handle;
    KeyInfo& key = *c.key;
    const uint8_t keyNumber = static_cast<uint8_t>(key.keyNumber);
    RecordCount count{c.count, IsRuntime(key) ? 0 : LowerNonZero(c.firstDuplicate, buildFrom)};
    WriteCountIn(key.keyFile, h.tableId, keyNumber, count);
    // A runtime index lives only in memory: there is nothing to commit.
    if (IsRuntime(key)) return;
    const int32_t error = CommitDataFile(key.keyFile);
    if (error != 0 && c.error == 0) c.error = error;
}

// Step 4 for an index key: entries of records from the start on go.
void KeepEntriesBelow(BuildContext& c, uint32_t start) {
    TableHandle& h = *c.handle;
    KeyInfo& key = *c.key;
    uint8_t prefix[5];
    std::memcpy(prefix, h.tableId, 4);
    prefix[4] = static_cast<uint8_t>(key.keyNumber);
    EntryPtr at = SearchEntry(prefix, 5);
    for (;;) {
        Entry* e = FindNextEntry(key.keyFile, at.get());
        if (!SameIndex(e, prefix)) break;
        at = CopyEntryKey(e);
        if (IdNumber(KeyEntryRecordId(e)) < start) {
            ++c.count;
        } else {
            DeleteEntry(key.keyFile, e);
        }
    }
}

// Whether the record now in the buffer gives an entry.
bool Counts(BuildContext& c) {
    if (IsBlankKey(*c.key, c.handle->record)) return false;
    return c.filter == nullptr || Tes_EvalS(c.filter, 1) != 1;
}

// The key entries of one batch in key order.
using SortedBatch = std::vector<EntryPtr>;

// Bytes every key seen so far shares with the first one (first, when e is
// the first), given what the keys before e share.
size_t SharedWithFirst(const Entry* first, const Entry* e, size_t shared) {
    if (e == first) return first->keyLength;
    return CommonBytes(e->bytes(), first->bytes(), std::min<size_t>(shared, e->keyLength));
}

// Orders a batch by key and applies the insert rule with the batch as its
// target: of entries with equal keys (only a unique key has them) the first
// stays, and a unique key notes the others as duplicates. Equal keys keep
// record order, and the records were read in number order, so the entry
// that stays is the lowest-numbered record's, as when the entries are
// inserted one by one into a tree that is looked up first.
//
// The keys of a batch share their first bytes (the table and key, often a
// common start of the values): shared, counted as the batch was read, lets
// the sort order by the eight bytes after them (engine SortEntriesByKey).
void SortAndDrop(BuildContext& c, SortedBatch& batch, size_t shared) {
    if (batch.empty()) return;
    SortEntriesByKey(batch, shared);
    const bool unique = !(c.key->flags & kKeyDuplicates);
    size_t kept = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        if (kept > 0 && CompareKeys(batch[kept - 1].get(), batch[i].get()) == 0) {
            const uint8_t* added = KeyEntryRecordId(batch[i].get());
            if (unique && std::memcmp(KeyEntryRecordId(batch[kept - 1].get()), added, kIdLength) != 0)
                c.firstDuplicate = LowerNonZero(c.firstDuplicate, IdNumber(added));
            continue;  // dropped: freed when its place is taken or the batch shrinks
        }
        if (kept != i) batch[kept] = std::move(batch[i]);
        ++kept;
    }
    batch.resize(kept);
}

// Step 5.2: the records of one batch from record number start, their key
// entries sorted; sets the continue-from number. The batch is sorted as an
// array rather than in a temporary in-memory tree: the same order and the
// same entries, for a fraction of the work.
SortedBatch SortBatch(BuildContext& c, uint32_t start) {
    TableHandle& h = *c.handle;
    KeyInfo& key = *c.key;
    const uint32_t batchSize = BuildBatchSize(KeyValueLength(key));
    SortedBatch batch;
    // Room for the table's records (the count is only a hint: a batch holds
    // whatever the records give, up to its size).
    RecordCount table{};
    const uint64_t records = ReadRecordCount(h, kTableCountIndex, &table) ? uint64_t{table.entries} + 1 : batchSize;
    batch.reserve(static_cast<size_t>(std::min<uint64_t>(batchSize, records)));
    // The batch's entries are carved from blocks of a megabyte (engine
    // EntryPacker): an allocation per block instead of one per entry. The
    // sort packs the entries anew in key order, and the blocks go with it.
    const uint32_t keyLength = KeyEntryKeyLength(key), payloadLength = KeyEntryPayloadLength(key);
    EntryPacker packer(kBatchBlockBytes);
    const Entry* data = DataEntryFrom(h, start);
    size_t shared = 0;
    for (uint32_t n = 0; data != nullptr && n < batchSize; ++n) {
        uint8_t id[4];
        std::memcpy(id, data->bytes() + 5, 4);
        if (LoadRecordImage(h, data->payload(), data->payloadLength(), h.record) && Counts(c)) {
            EntryPtr e = packer.Take(keyLength, payloadLength);
            std::memset(e->bytes(), 0, e->totalLength);
            WriteKeyEntry(e->bytes(), key, h.tableId, h.record, id);
            shared = SharedWithFirst(batch.empty() ? e.get() : batch.front().get(), e.get(), shared);
            batch.push_back(std::move(e));
        }
        const Entry* next = FindNextEntry(h.file, data);
        data = IsTableData(h, next) ? next : nullptr;
    }
    c.continueFrom = data != nullptr ? IdNumber(data->bytes() + 5) : 0;
    c.batchShared = shared;
    SortAndDrop(c, batch, shared);
    return batch;
}

// Whether the key has no entry in its file.
bool KeyRangeEmpty(const BuildContext& c) {
    uint8_t prefix[5];
    std::memcpy(prefix, c.handle->tableId, 4);
    prefix[4] = static_cast<uint8_t>(c.key->keyNumber);
    EntryPtr search = SearchEntry(prefix, 5);
    return !SameIndex(FindNextEntry(c.key->keyFile, search.get()), prefix);
}

// Step 5.4: entries into the key's file one after another, flushing at the
// stream budget (StreamCommitDue) with `unbuilt` as the build-from number (the first record
// whose entries may not all be in yet).
//
// A stream that starts while the key has no entry and brings its entries in
// key order (a whole build from its first record, a restart excepted) needs
// no lookups: the only entry the insert rule's lookup could find is the one
// moved just before, with an equal key, so the new entry is compared with
// that one instead. The outcome is the insert rule's: the duplicate noted,
// the entry dropped, the count right. An entry out of order (it cannot come
// from a sorted stream) puts the stream back on the looked-up rule. The
// inserts in order remember their descent, which the next entry mostly
// shares; so do the looked-up inserts of a restarted build.
class Mover {
public:
    explicit Mover(BuildContext& c) : c_(c), ordered_(KeyRangeEmpty(c)), leaves_(c.key->keyFile) {}

    // False once a flush failed.
    bool Move(EntryPtr e, uint32_t unbuilt) {
        if (!ordered_ || !MoveInOrder(e)) {
            leaves_.Link();  // the lookup must see every entry moved before
            Place(c_, std::move(e), &path_);
        }
        if (BuildCommitDue(*c_.key->keyFile)) {
            leaves_.Link();
            Flush(c_, unbuilt);
        }
        return c_.error == 0;
    }

    // The entries still held for a leaf go in.
    void Finish() { leaves_.Link(); }

private:
    // True when e was dealt with; false (e untouched) when it must be placed
    // by the looked-up rule.
    bool MoveInOrder(EntryPtr& e) {
        const KeyInfo& key = *c_.key;
        const bool unique = !(key.flags & kKeyDuplicates);
        const bool looksUp = unique || !(key.flags & kKeyIndex);
        if (haveLast_) {
            const int order = CompareToLast(e.get());
            if (order < 0 || (order == 0 && !looksUp)) {
                ordered_ = false;
                return false;
            }
            if (order == 0) {
                if (unique && std::memcmp(lastId_, KeyEntryRecordId(e.get()), kIdLength) != 0)
                    c_.firstDuplicate = LowerNonZero(c_.firstDuplicate, IdNumber(KeyEntryRecordId(e.get())));
                return true;
            }
        }
        lastKey_.assign(e->bytes(), e->bytes() + e->keyLength);
        std::memcpy(lastId_, KeyEntryRecordId(e.get()), kIdLength);
        haveLast_ = true;
        leaves_.Append(std::move(e));
        ++c_.count;
        return true;
    }

    // As CompareKeys(e, the last entry moved).
    int CompareToLast(const Entry* e) const {
        const size_t n = std::min<size_t>(e->keyLength, lastKey_.size());
        const int order = n == 0 ? 0 : std::memcmp(e->bytes(), lastKey_.data(), n);
        if (order != 0) return order;
        return static_cast<int>(e->keyLength) - static_cast<int>(lastKey_.size());
    }

    BuildContext& c_;
    bool ordered_;
    bool haveLast_ = false;
    std::vector<uint8_t> lastKey_;
    uint8_t lastId_[kIdLength] = {};
    InsertPath path_;  // looked-up entries of a restarted build often follow each other
    // Entries in order go into whole new leaves, built from the bottom up.
    LeafAppender leaves_;
};

void MoveBatch(BuildContext& c, SortedBatch& sorted, uint32_t start) {
    Mover mover(c);
    bool moved = true;
    for (size_t i = 0; i < sorted.size(); ++i) {
        // The sort leaves its entries in a few streams through memory; the
        // next ones are asked for ahead (a hint: no byte is read here).
        if (i + 4 < sorted.size()) __builtin_prefetch(sorted[i + 4].get());
        if (!(moved = mover.Move(std::move(sorted[i]), start))) break;
    }
    if (moved) mover.Finish();
    sorted.clear();
}

// Key bytes that every entry of a batch shares with the reference (the
// first entry of the first batch): at most the batch's own shared bytes
// (batchShared: the entries dropped had keys equal to kept ones), and what
// its first entry shares with the reference.
size_t SharedWith(const std::vector<uint8_t>& reference, const SortedBatch& batch, size_t batchShared) {
    if (batch.empty()) return reference.size();
    const Entry* first = batch.front().get();
    const size_t most = std::min<size_t>({batchShared, reference.size(), first->keyLength});
    return CommonBytes(first->bytes(), reference.data(), most);
}

// A run that cannot be written or read (or does not add up) ends the build.
// What the key changed since the last flush must not stay uncommitted beside
// a count that disagrees with it, for the file's next commit to store both
// and the next build to carry on from: before the merge an index key's
// entries dropped from the start (step 4), in the merge the entries moved
// since the last flush. They are committed with the count that matches
// them, the key incomplete from the build's start.
void EndWithRunError(BuildContext& c, int32_t error, uint32_t start) {
    c.error = error;
    Flush(c, start);
}

// A table of several batches: each batch goes to a run on disk, and the runs
// are merged into the key in key order (build_runs.h; a table of very many
// batches merges groups of runs on the way, so that few are open at once).
// Equal keys come from the earlier run first, so that the lowest record
// number keeps a unique value. Until the merge ends the key is incomplete
// from the build's start. The runs go with the stack, on errors too.
void BuildFromRuns(BuildContext& c, SortedBatch first, uint32_t start) {
    // The batches to expect: those of all the table's records (too many
    // when the build starts past the first record, which costs a merge a
    // few runs more than needed, never a wrong key).
    RecordCount table{};
    const uint64_t batchSize = BuildBatchSize(KeyValueLength(*c.key));
    const auto expected = static_cast<uint32_t>(
        ReadRecordCount(*c.handle, kTableCountIndex, &table) ? (table.entries + batchSize - 1) / batchSize : 0);
    RunStack runs(c.handle->file->path, c.handle->file, OpenRunLimit(), expected);
    SortedBatch sorted = std::move(first);
    // The key bytes every entry of every run shares, so that the merges can
    // order by the eight bytes after them (as the batch sort does).
    std::vector<uint8_t> reference;
    size_t shared = 0;
    for (;;) {
        if (reference.empty() && !sorted.empty()) {
            reference.assign(sorted.front()->bytes(), sorted.front()->bytes() + sorted.front()->keyLength);
            shared = reference.size();
        }
        shared = std::min(shared, SharedWith(reference, sorted, c.batchShared));
        const int32_t error = runs.Add(sorted, shared, c.continueFrom != 0);
        SortedBatch().swap(sorted);
        if (error != 0) return EndWithRunError(c, error, start);
        if (c.continueFrom == 0) break;
        sorted = SortBatch(c, c.continueFrom);
    }
    std::unique_ptr<RunMerge> merge = runs.MergeAll(shared);
    Mover mover(c);
    int32_t error = 0;
    for (EntryPtr e = merge->Next(&error); e; e = merge->Next(&error))
        if (!mover.Move(std::move(e), start)) return;  // a flush failed
    mover.Finish();
    if (error != 0) EndWithRunError(c, error, start);
}

int32_t Build(TableHandle& h, KeyInfo& key, const char* filterText) {
    LeaveReadMode(h.file);
    if (key.componentCount == 0) return 0;
    BuildContext c{&kCallbacks, &h, &key};
    int32_t error = PrepareFilter(c, filterText);
    if (error != 0) return error;

    uint32_t start = 1;
    if (IsRuntime(key)) {
        FreeRuntimeIndex(key);
        key.keyFile = new DataFile;
        WriteCountIn(key.keyFile, h.tableId, static_cast<uint8_t>(key.keyNumber), RecordCount{0, 0});
    } else {
        RecordCount count{};
        if (!ReadCountIn(key.keyFile, h.tableId, static_cast<uint8_t>(key.keyNumber), &count)) return 0;
        start = count.buildFrom;
        if (start == 0) return 0;
        if (key.flags & kKeyIndex) {
            KeepEntriesBelow(c, start);
        } else {
            c.count = count.entries;
        }
    }
    if (start != 0) {
        SortedBatch sorted = SortBatch(c, start);
        if (c.continueFrom == 0 || IsRuntime(key)) {
            // One batch (or an index in memory, which no commit bounds):
            // straight into the key.
            for (;;) {
                MoveBatch(c, sorted, start);
                start = c.continueFrom;
                if (start == 0 || c.error != 0) break;
                sorted = SortBatch(c, start);
            }
        } else {
            BuildFromRuns(c, std::move(sorted), start);
            c.continueFrom = 0;
        }
    }
    if (c.error == 0) Flush(c, c.continueFrom);
    if (c.error != 0) return c.error;
    return c.firstDuplicate != 0 ? ZVL_ERR_DUPLICATE_KEY : 0;
}

}  // namespace

bool BuildCommitDue(const DataFile& file) { return StreamCommitDue(&file); }

uint32_t BuildBatchSize(uint32_t keyValueLength) {
    // Far beyond any table a FILE holds (record numbers are 32 bits), and
    // never none.
    const uint64_t entries = SortBudget() / (uint64_t{keyValueLength} + 38u);
    return static_cast<uint32_t>(std::clamp<uint64_t>(entries, 1, uint64_t{1} << 31));
}

bool ReadKeyCount(const TableHandle& h, const KeyInfo& key, RecordCount* count) {
    if (key.keyFile == nullptr || (key.keyFile == h.file && !FileUsable(h))) return false;
    return ReadCountIn(key.keyFile, h.tableId, static_cast<uint8_t>(key.keyNumber), count);
}

void FreeRuntimeIndex(KeyInfo& key) {
    if (!IsRuntime(key)) return;
    delete key.keyFile;
    key.keyFile = nullptr;
}

void FreeRuntimeIndexes(TableHandle& h) {
    for (uint32_t i = 0; i < h.keyCount; ++i) FreeRuntimeIndex(h.keys[i]);
}

int32_t BuildKey(TableHandle& h, KeyInfo& key, const char* filter) {
    const bool attachHere = !(h.openFlags & kAttached);
    if (attachHere) {
        const int32_t error = AttachForCall(h, kOpenBuild);
        if (error != 0) {
            DetachTable(h);
            return error;
        }
    }
    int32_t error = FileUsable(h) ? Build(h, key, filter) : ZVL_ERR_NOT_OPEN;
    if (attachHere) {
        const int32_t detached = DetachTable(h);
        if (error == 0) error = detached;
    }
    return error;
}

}  // namespace zvl
