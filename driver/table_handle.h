// The driver's per-declaration state: the table handle and the field, key
// and memo descriptors built from a FILE's declaration block.
//
// A handle is built by the first driver call that finds the declaration's
// driver-object field zero, lives in that field across calls, and is
// discarded by the dispatcher (after CLOSE, a failed OPEN, error 37, or an
// operation on a closed FILE that carries the discard post-action). Every
// descriptor, string and buffer it points to is owned by it and lives on the
// C heap; DiscardHandle frees them all. The engine objects (DataFile, Cursor,
// Entry) are attached and released by the table lifecycle code; a handle is
// discarded only when it is not attached.
//
// Contract
//   Job:     the per-declaration state: table handle and its field, key and
//            memo descriptors
//   Owns:    the handle owns its descriptors and names; the declaration block
//            stays the program's
//   Threads: one driver call at a time: the dispatcher runs under the runtime
//            lock
//   Codes:   BuildHandle: 0, 8 memory, 47 a declaration that does not
//            describe a table
#ifndef ZVL_TABLE_HANDLE_H
#define ZVL_TABLE_HANDLE_H

#include <cstdint>

#include "zarvelin.h"

namespace zvl {

struct DataFile;
struct Cursor;
struct Entry;
struct StepHint;
struct LeafHint;
struct TableHandle;

// Records and descriptors keep these limits; larger declarations get 47.
constexpr uint32_t kMaxRecordLength = 64000;
constexpr uint32_t kMaxTextLength = 64000;
constexpr uint32_t kMaxMemoSize = 64000;
constexpr uint32_t kMaxKeys = 240;
constexpr uint32_t kMaxDimensions = 4;

// One entry of the field list, in stream order: a group and then its members.
struct FieldInfo {
    uint8_t type;             // field list type code
    uint32_t offset;          // from the start of the record (group offsets added)
    char* name;               // owned, as declared, with its prefix
    uint32_t elementCount;    // product of the array dimensions, 1 for a scalar
    uint32_t size;            // element size x element count
    uint32_t overlay;         // 1 when the field shares storage with an earlier one
    uint32_t index;           // the entry's position in the list, from 0
    uint8_t decimalPlaces;    // type 10 only
    uint8_t byteSize;         // type 10 only
    uint32_t declaredLength;  // types 18, 19, 20
    char* picture;            // owned; types 18, 19, 20
};

struct KeyComponent {
    FieldInfo* field;
    uint32_t descending;      // 0 ascending, 1 descending
};

// KeyInfo flag bits, from the KeyBlock attribute word.
constexpr uint8_t kKeyDuplicates = 0x01;    // 0x0001
constexpr uint8_t kKeyExcludeBlank = 0x02;  // 0x0002
constexpr uint8_t kKeyNoCase = 0x04;        // 0x0004
constexpr uint8_t kKeyCarried08 = 0x08;     // 0x0008, carried, not used
constexpr uint8_t kKeyCarried10 = 0x10;     // 0x0010, carried, not used
constexpr uint8_t kKeyIndex = 0x20;         // 0x4000: not maintained by record changes
constexpr uint8_t kKeyRuntimeIndex = 0x40;  // 0x4000 with no components

struct KeyInfo {
    TableHandle* handle;
    char* name;                 // owned: the KeyBlock's first string
    char* label;                // owned
    KeyComponent* components;   // owned
    uint32_t componentCount;
    uint8_t flags;
    ZvlKeyBlock* block;
    uint32_t keyNumber;         // the key's index byte in its entries, set at attach
    DataFile* keyFile;          // the table's data file, or a runtime index's own
    Cursor* keyCursor;          // on the key's record-count entry
};

// MemoInfo flag bits, the MemoBlock attribute byte as declared.
constexpr uint32_t kMemoNoConversion = 0x02;
constexpr uint32_t kMemoBinary = 0x04;

struct MemoInfo {
    char* name;                 // owned
    char* label;                // owned
    char* buffer;               // owned value buffer, size bytes, also in the MemoBlock
    uint32_t size;
    uint32_t flags;
    ZvlMemoBlock* block;
    Cursor* cursor;
    uint32_t valueLength;       // of a binary value
    void* valueAddress;
    uint32_t globalHandle;
};

// State word bits.
constexpr uint32_t kStateOpen = 0x01;
constexpr uint32_t kStateCurrent = 0x02;    // the record buffer holds a record read
constexpr uint32_t kStateLogout = 0x04;     // enlisted in the current transaction
constexpr uint32_t kStateStream = 0x08;     // end-of-operation commits deferred
constexpr uint32_t kStateLocked = 0x10;     // this program holds the table lock
constexpr uint32_t kStateSequence = 0x20;   // a sequence start has been set
constexpr uint32_t kStateWrite = 0x40;      // opened with write access
constexpr uint32_t kStateExclusive = 0x80;  // opened denying write, or table locked

// Post-action word bits (one call's life).
constexpr uint32_t kPostClearError = 0x01;
constexpr uint32_t kPostDiscard = 0x02;
constexpr uint32_t kPostRemember = 0x04;

// Handle flag bits, from declaration attribute bits 0x02, 0x04, 0x08, 0x20.
constexpr uint8_t kFlagCarried02 = 0x01;
constexpr uint8_t kFlagCreate = 0x02;
constexpr uint8_t kFlagCarried08 = 0x04;
constexpr uint8_t kFlagOem = 0x10;

// openFlags bits.
constexpr uint32_t kAttached = 0x01;          // the data file is open through this handle
constexpr uint32_t kHoldRequested = 0x02;
constexpr uint32_t kHeld = 0x04;
constexpr uint32_t kWatchRequested = 0x08;
constexpr uint32_t kWatched = 0x10;
constexpr uint32_t kNoMemoNextRead = 0x20;
constexpr uint32_t kMemosNotLoaded = 0x40;

struct TableHandle {
    char* name;                 // owned: the declared name; after attach the data-file path
    char* owner;                // owned or null
    char* driverString;         // owned or null, not interpreted
    uint8_t flags;
    void* record;
    uint32_t recordLength;
    MemoInfo* memos;            // owned array
    uint32_t memoCount;
    KeyInfo* keys;              // owned array
    uint32_t keyCount;
    FieldInfo* fields;          // owned array
    uint32_t fieldCount;
    uint32_t openMode;
    uint32_t lastOperation;
    uint32_t state;
    uint32_t postActions;
    ZvlDeclaration* block;
    KeyInfo* setKey;            // key of the last SET/RESET, or null
    uint32_t openFlags;
    uint8_t tableId[4];
    uint32_t sequenceMode;
    KeyInfo* sequenceKey;
    Entry* position;            // owned (an engine entry, FreeEntry) or null
    // The entry the last step of the sequence found in the table's data file
    // (engine StepHint), which the next step starts from while the engine
    // trusts it; owned (C heap) or null, emptied when the table is detached.
    StepHint* stepHint;
    // The leaves the last two record lookups by number and the last memo
    // lookup landed in (engine LeafHint; table_entries.h), where the next
    // lookups of a scan mostly land too; owned (C heap) or null, emptied when
    // the table is detached.
    LeafHint* leafHints;
    uint8_t currentId[4];
    char* positionBuffer;       // owned (C heap) or null
    int32_t holdSeconds;
    uint8_t* savedRecord;       // owned (C heap) or null, recordLength bytes
    int32_t holdStart;
    DataFile* file;
    Cursor* dataCursor;
    Cursor* insertCursor;
    // The stream's account (stream_state.cpp): changes answered 0 and not
    // yet committed, the data file's change epoch they belong to, the
    // error of the failed commit that broke the stream (0 while it is
    // sound), and how many answered changes that commit gave up.
    uint32_t streamDeferred;
    uint32_t streamEpoch;
    int32_t streamError;
    uint32_t streamLost;
};

// The handle a declaration holds, or null.
inline TableHandle* HandleOf(const ZvlDeclaration* declaration) {
    return static_cast<TableHandle*>(declaration->driverObject);
}

// Builds the handle of a declaration whose driver-object field is zero and
// stores it there. Returns 0, or 8 (memory), 47 (limits), 75 (malformed field
// list or key), 79 (unstored type); on failure nothing is left behind and the
// field is zero. Besides the declaration limits above, 47 also refuses a
// table whose entries the data file's tree cannot hold: a record longer than
// 15067 bytes, or a key value longer than 15067 bytes (15063 for a key that
// allows duplicates); see entry_layout.h.
int32_t BuildHandle(ZvlDeclaration* declaration);

// Frees the handle and everything it owns, clears the pointers the driver
// stored into the declaration's key and memo blocks, and zeroes the
// declaration's driver-object field. No-op when there is no handle.
void DiscardHandle(ZvlDeclaration* declaration);

}  // namespace zvl

#endif
