// Sequences: the SET and RESET operations that place a sequence, and NEXT,
// PREVIOUS, SKIP, EOF and BOF that step it.
//
// A sequence walks either the table's data entries in record-number order or
// one key's entries in key order. Its position is a search entry holding the
// key bytes of the last record stepped to, never a pointer into the tree, so
// changes to that record (a PUT that changes its key value, a DELETE) do not
// move the sequence: the next step continues after the old key bytes.
//
//   mode  placed by                            next step (forward / backward)      then
//    2    SETFILE                              first / last data entry             0
//    0    a record-order step                  the data entry after / before       0
//    3    SETFILEPOINTER, RESETFILE            that record, else after / before,   0
//                                              else the table's last record
//    5    SETKEY                               first / last entry of the key       1
//    1    a key-order step                     the entry after / before            1
//    7    SETKEYVALUE                          unique: the equal entry, else       1
//                                              after / before (record number 0 /
//                                              FFFFFFFF for duplicates)
//    6    SETKEYVALUEPOINTER, RESETKEY         the equal entry, else after/before  1
//    4    SETFILEKEY                           as 7 in the key; then record order  0
//    8    SETKEYPOINTER with a pointer         that record, else the key's last    1
//                                              entry; then the record's key entry
// A step only counts when the entry found belongs to the same table and index
// (table id and fifth byte).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver.h"
#include "entry_layout.h"
#include "position_string.h"
#include "record_image.h"
#include "table_entries.h"
#include "table_ops.h"

namespace zvl {
namespace {

enum Mode : uint32_t {
    kStepRecord = 0, kStepKey = 1, kFileFirst = 2, kFileAt = 3, kFileFromKey = 4,
    kKeyFirst = 5, kKeyAt = 6, kKeyValue = 7, kKeyRecord = 8
};
enum What { kRead = 0, kTest = 1, kMove = 2 };

void Prefix(const TableHandle& h, uint8_t index, uint8_t out[5]) {
    std::memcpy(out, h.tableId, 4);
    out[4] = index;
}

// First or last entry of an index (kKindData for record order, else a key
// number) in file f.
const Entry* FirstOrLast(const TableHandle& h, DataFile* f, uint8_t index, int backward) {
    uint8_t prefix[5];
    Prefix(h, index, prefix);
    const Entry* e = nullptr;
    if (!backward) {
        EntryPtr search = SearchEntry(prefix, 5);
        e = FindNextEntry(f, search.get());
    } else {
        uint8_t above[5];
        Prefix(h, static_cast<uint8_t>(index + 1), above);
        EntryPtr search = SearchEntry(above, 5);
        e = FindPreviousEntry(f, search.get());
    }
    return SameIndex(e, prefix) ? e : nullptr;
}

const Entry* StepFrom(DataFile* f, const Entry* position, int how) {
    if (how == 2) return FindEntry(f, position);
    return how == 0 ? FindNextEntry(f, position) : FindPreviousEntry(f, position);
}

// A step from the position of the step before, which starts from the entry
// that step found while the engine trusts it (scans then mostly stay in
// their page instead of descending from the root each time). Only in the
// table's own data file, whose life the handle's attachment spans.
const Entry* StepOn(TableHandle& h, DataFile* f, int backward) {
    if (f == h.file && h.stepHint == nullptr)
        h.stepHint = static_cast<StepHint*>(std::calloc(1, sizeof(StepHint)));
    if (f != h.file || h.stepHint == nullptr) return StepFrom(f, h.position, backward);
    return backward ? FindPreviousEntry(f, h.position, h.stepHint) : FindNextEntry(f, h.position, h.stepHint);
}

// The entry at the position if present, else the one after / before it.
const Entry* AtOrNext(DataFile* f, const Entry* position, int backward) {
    const Entry* e = FindEntry(f, position);
    return e != nullptr ? e : StepFrom(f, position, backward);
}

DataFile* IndexFile(const TableHandle& h) {
    return h.sequenceKey == nullptr ? h.file : h.sequenceKey->keyFile;
}

uint8_t IndexByte(const TableHandle& h) {
    return h.sequenceKey == nullptr ? kKindData : static_cast<uint8_t>(h.sequenceKey->keyNumber);
}

// A search for a SETKEYVALUE position: a unique key's entry exactly, else
// from record number 0 forwards or FFFFFFFF backwards.
const Entry* KeyValueCandidate(const TableHandle& h, DataFile* f, int backward) {
    const KeyInfo& key = *h.sequenceKey;
    EntryPtr search = CopyEntry(h.position);
    if (!(key.flags & kKeyDuplicates)) {
        const Entry* e = FindEntry(f, search.get());
        if (e != nullptr) return e;
    } else {
        std::memset(search->bytes() + search->keyLength - 4, backward ? 0xFF : 0x00, 4);
    }
    return StepFrom(f, search.get(), backward);
}

const Entry* Candidate(TableHandle& h, int backward) {
    DataFile* f = IndexFile(h);
    if (f == nullptr || !FileUsable(h) || h.position == nullptr) return nullptr;
    uint8_t prefix[5];
    Prefix(h, IndexByte(h), prefix);
    const Entry* e = nullptr;
    switch (h.sequenceMode) {
        case kFileFirst:
        case kKeyFirst:
            return FirstOrLast(h, f, IndexByte(h), backward);
        case kStepRecord:
        case kStepKey:
            e = StepOn(h, f, backward);
            break;
        case kFileAt:
            e = AtOrNext(f, h.position, backward);
            if (!SameIndex(e, prefix)) e = FirstOrLast(h, f, kKindData, 1);
            break;
        case kKeyAt:
            e = AtOrNext(f, h.position, backward);
            break;
        case kKeyValue:
        case kFileFromKey:
            e = KeyValueCandidate(h, f, backward);
            break;
        case kKeyRecord:
            // The exact data entry of the number, which is this table's.
            e = FindEntry(h.file, h.position);
            return e != nullptr ? e : FirstOrLast(h, f, IndexByte(h), 1);
        default:
            return nullptr;
    }
    return SameIndex(e, prefix) ? e : nullptr;
}

// Moves the position onto the candidate, the step's own copy of the entry
// it found.
void MovePosition(TableHandle& h, EntryPtr candidate) {
    switch (h.sequenceMode) {
        case kFileFromKey: {
            EntryPtr p = DataSearchEntry(h, KeyEntryRecordId(candidate.get()));
            SetPosition(h, std::move(p));
            h.sequenceKey = nullptr;
            h.sequenceMode = kStepRecord;
            return;
        }
        case kKeyRecord: {
            if (EntryKind(candidate->bytes(), candidate->keyLength) == kKindData) {
                std::vector<uint8_t> record(h.recordLength == 0 ? 1 : h.recordLength);
                uint8_t id[4];
                std::memcpy(id, candidate->bytes() + 5, 4);
                if (LoadRecordImage(h, candidate->payload(), candidate->payloadLength(), record.data())) {
                    SetPosition(h, MakeKeyEntry(h, *h.sequenceKey, record.data(), id));
                } else {
                    SetPosition(h, std::move(candidate));
                }
            } else {
                SetPosition(h, std::move(candidate));
            }
            h.sequenceMode = kStepKey;
            return;
        }
        default:
            // The position is the candidate's key alone; the copy is reused
            // rather than copied again (its payload bytes are simply dropped).
            candidate->totalLength = candidate->keyLength;
            SetPosition(h, std::move(candidate));
            h.sequenceMode = h.sequenceKey == nullptr ? kStepRecord : kStepKey;
            return;
    }
}

}  // namespace

// StepSequence: what 0 reads, 1 only tests, 2 moves without reading;
// backward 0 forward, 1 backward. A key entry whose record is gone is passed
// over silently.
int32_t StepSequence(TableHandle& h, int what, int backward) {
    for (;;) {
        const Entry* found = Candidate(h, backward);
        if (what == kTest) return found == nullptr ? 1 : 0;
        if (found == nullptr) {
            ClearReadRequests(h);
            return ZVL_ERR_NO_RECORD;
        }
        // A data entry's record bytes are only needed to rebuild a key
        // position (mode 8); everywhere else its key is enough.
        const bool keyOnly = h.sequenceMode != kKeyRecord && found->keyLength == kDataKeyLength &&
                             EntryKind(found->bytes(), found->keyLength) == kKindData;
        EntryPtr candidate = keyOnly ? CopyEntryKey(found) : CopyEntry(found);
        if (what == kRead) {
            // A data entry found is the record's own (record order).
            const int32_t error = ReadEntry(h, candidate.get(), keyOnly ? found : nullptr);
            if (error == ZVL_ERR_RECORD_NOT_FOUND) {
                MovePosition(h, std::move(candidate));
                continue;
            }
            if (error == ZVL_ERR_RECORD_HELD) return error;  // the hold wait tries the same record again
            if (error != 0) {
                ClearReadRequests(h);
                return error;
            }
        }
        MovePosition(h, std::move(candidate));
        ClearReadRequests(h);
        return 0;
    }
}

namespace {

int32_t NoSequenceKey(TableHandle& h) {
    h.sequenceKey = nullptr;
    SetPosition(h, nullptr);
    return ZVL_ERR_NO_RECORD;
}

void PlaceFile(TableHandle& h, uint32_t mode, const uint8_t recordId[4]) {
    h.sequenceKey = nullptr;
    h.sequenceMode = mode;
    SetPosition(h, DataSearchEntry(h, recordId));
}

void PlaceKey(TableHandle& h, KeyInfo* key, uint32_t mode, const void* record,
              const uint8_t* recordId) {
    h.sequenceKey = key;
    h.sequenceMode = mode;
    SetPosition(h, MakeKeyEntry(h, *key, record, recordId));
}

const uint8_t kNoRecord[4] = {0, 0, 0, 0};

}  // namespace

int32_t HandleSetFile(Call& call) {
    PlaceFile(*call.handle, kFileFirst, kNoRecord);
    return 0;
}

int32_t HandleSetFilePointer(Call& call) {
    const int32_t pointer = NumberArgument(call, 0);
    if (pointer <= 0) return HandleSetFile(call);
    uint8_t id[4];
    IdImage(static_cast<uint32_t>(pointer), id);
    PlaceFile(*call.handle, kFileAt, id);
    return 0;
}

// SETFILEKEY, SETKEY and SETKEYVALUE: place the sequence on the key of slot 0
// from the record buffer, in the given mode.
int32_t PlaceOnKeyArgument(Call& call, Mode mode) {
    TableHandle& h = *call.handle;
    KeyInfo* key = KeyArgument(call, 0);
    if (key == nullptr) return NoSequenceKey(h);
    PlaceKey(h, key, mode, h.record, nullptr);
    return 0;
}

int32_t HandleSetFileKey(Call& call) { return PlaceOnKeyArgument(call, kFileFromKey); }

int32_t HandleSetKey(Call& call) { return PlaceOnKeyArgument(call, kKeyFirst); }

int32_t HandleSetKeyValue(Call& call) { return PlaceOnKeyArgument(call, kKeyValue); }

int32_t HandleSetKeyPointer(Call& call) {
    TableHandle& h = *call.handle;
    KeyInfo* key = KeyArgument(call, 0);
    if (key == nullptr) return NoSequenceKey(h);
    const int32_t pointer = NumberArgument(call, 1);
    if (pointer <= 0) {
        PlaceKey(h, key, kKeyFirst, h.record, nullptr);
        return 0;
    }
    uint8_t id[4];
    IdImage(static_cast<uint32_t>(pointer), id);
    h.sequenceKey = key;
    h.sequenceMode = kKeyRecord;
    SetPosition(h, DataSearchEntry(h, id));
    return 0;
}

int32_t HandleSetKeyValuePointer(Call& call) {
    TableHandle& h = *call.handle;
    KeyInfo* key = KeyArgument(call, 0);
    if (key == nullptr) return NoSequenceKey(h);
    uint8_t id[4];
    IdImage(static_cast<uint32_t>(NumberArgument(call, 1)), id);
    PlaceKey(h, key, kKeyAt, h.record, id);
    return 0;
}

int32_t HandleResetFile(Call& call) {
    TableHandle& h = *call.handle;
    ParsedPosition p{};
    const int32_t error = ReadPosition(call.strings[0].address, call.strings[0].length, nullptr, &p);
    if (error != 0) return error;
    PlaceFile(h, kFileAt, p.recordId);
    return 0;
}

int32_t HandleResetKey(Call& call) {
    TableHandle& h = *call.handle;
    KeyInfo* key = KeyArgument(call, 0);
    if (key == nullptr) return NoSequenceKey(h);
    ParsedPosition p{};
    const int32_t error = ReadPosition(call.strings[0].address, call.strings[0].length, key, &p);
    if (error != 0) return error;
    PlaceKey(h, key, kKeyAt, nullptr, p.recordId);
    std::memcpy(h.position->bytes() + 5, p.keyValue, p.keyValueLength);
    return 0;
}

int32_t HandleNext(Call& call) { return StepSequence(*call.handle, kRead, 0); }
int32_t HandlePrevious(Call& call) { return StepSequence(*call.handle, kRead, 1); }

int32_t HandleEof(Call& call) {
    call.result = StepSequence(*call.handle, kTest, 0);
    return 0;
}
int32_t HandleBof(Call& call) {
    call.result = StepSequence(*call.handle, kTest, 1);
    return 0;
}

// Always succeeds; ends at the first move that finds no record.
int32_t HandleSkip(Call& call) {
    TableHandle& h = *call.handle;
    const int32_t count = NumberArgument(call, 0);
    const int backward = count < 0 ? 1 : 0;
    const int64_t moves = count < 0 ? -int64_t{count} : count;
    ForgetCurrent(h);
    for (int64_t i = 0; i < moves; ++i) {
        if (StepSequence(h, kMove, backward) != 0) break;
    }
    return 0;
}

}  // namespace zvl
