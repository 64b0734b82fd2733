// Building a table handle from a declaration block, and discarding it.
//
// The build copies what the handle needs from the declaration (strings,
// limits, attribute bits), reads the field list, then the keys and the
// memos. Any failure discards the partly built handle, so a declaration that
// fails leaves nothing allocated and its driver-object field zero.
#include "table_handle.h"

#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "entry_layout.h"
#include "field_list.h"
#include "heap.h"
#include "table_entries.h"

namespace zvl {
namespace {

// Copies an optional declaration string: null address, null copy.
int32_t CopyOptional(const ZvlString& s, char** out) {
    // A null address is accepted only with length 0. A null address that claims a length is
    // refused as an invalid declaration. On the accepted path *out is not written, so it stays
    // null because the descriptors come from AllocZeroed.
    if (s.address == nullptr) return s.length == 0 ? 0 : ZVL_ERR_INVALID_DECLARATION;
    if (s.length > INT32_MAX) return ZVL_ERR_INVALID_DECLARATION;
    *out = CopyCountedString(s.address, s.length);
    return *out == nullptr ? ZVL_ERR_NO_MEMORY : 0;
}

uint8_t HandleFlags(uint8_t attributes) {
    uint8_t f = 0;
    if (attributes & 0x02) f |= kFlagCarried02;
    if (attributes & ZVL_DECL_CREATE) f |= kFlagCreate;
    if (attributes & 0x08) f |= kFlagCarried08;
    if (attributes & ZVL_DECL_OEM) f |= kFlagOem;
    return f;
}

uint8_t KeyFlags(uint32_t attributes, uint32_t componentCount) {
    uint8_t f = 0;
    if (attributes & ZVL_KEY_DUPLICATES) f |= kKeyDuplicates;
    if (attributes & ZVL_KEY_EXCLUDE_BLANK) f |= kKeyExcludeBlank;
    if (attributes & ZVL_KEY_NOCASE) f |= kKeyNoCase;
    if (attributes & 0x0008) f |= kKeyCarried08;
    if (attributes & 0x0010) f |= kKeyCarried10;
    if (attributes & ZVL_KEY_INDEX) {
        // The runtime index bit depends on the declared component count as well as the attribute:
        // an index key with no components gets 0x20 | 0x40 = 0x60, the same key with one component
        // only 0x20.
        f |= kKeyIndex;
        if (componentCount == 0) f |= kKeyRuntimeIndex;
    }
    return f;
}

// A component names field n (from 1) ascending, or -n descending. Fields
// that are arrays, do not exist, or reach past the record cannot be keyed.
int32_t ReadComponent(const TableHandle& h, int32_t number, KeyComponent* out) {
    // INT32_MIN is refused before the negation below, because its negative does not fit in int32_t
    // and the overflow would be undefined behavior.
    if (number == 0 || number == INT32_MIN) return ZVL_ERR_FIELD_LIST;
    const uint32_t n = static_cast<uint32_t>(number < 0 ? -number : number);
    if (n > h.fieldCount) return ZVL_ERR_FIELD_LIST;
    // Numbers count from 1 and the array from 0, so -6 becomes n = 6, selects fields[5] and sets
    // descending. The pointer goes into the handle's own field array, which must therefore stay in
    // place as long as the key does.
    FieldInfo* field = &h.fields[n - 1];
    if (field->elementCount > 1) return ZVL_ERR_FIELD_LIST;
    // The sum is taken in 64 bits so that a large offset plus size cannot wrap and pass. A field
    // at offset 59 with size 4 ends at 63: it fits a record of 63 bytes and is refused for one of
    // 60.
    if (uint64_t(field->offset) + field->size > h.recordLength) return ZVL_ERR_FIELD_LIST;
    out->field = field;
    out->descending = number < 0 ? 1 : 0;
    return 0;
}

// Reads one key. A malformed component is remembered and reading goes on, so
// that every key is described; memory exhaustion stops at once.
int32_t ReadKey(TableHandle& h, ZvlKeyBlock* block, KeyInfo& k, int32_t* keyError) {
    k.handle = &h;
    k.block = block;
    // A missing block counts as a malformed key, not as a reason to stop: the error goes to
    // keyError, where the first one recorded wins, and the 0 returned lets ReadKeys continue with
    // the next key.
    if (block == nullptr) {
        if (*keyError == 0) *keyError = ZVL_ERR_FIELD_LIST;
        return 0;
    }
    ZvlString name = block->name, label = block->label;
    int32_t error = CopyOptional(name, &k.name);
    if (error == 0) error = CopyOptional(label, &k.label);
    if (error != 0) return error;
    const uint32_t count = block->componentCount;
    k.flags = KeyFlags(block->attributes, count);
    // From here the program's block points into the handle. The address holds because ReadKeys
    // allocates the whole key array once and never moves it. If a string copy above failed, the
    // block was not touched and DiscardHandle leaves it alone.
    block->keyInfo = &k;
    if (count == 0) return 0;
    const int32_t* numbers = block->components;
    if (numbers == nullptr) {
        if (*keyError == 0) *keyError = ZVL_ERR_FIELD_LIST;
        return 0;
    }
    k.components = static_cast<KeyComponent*>(AllocZeroed(count, sizeof(KeyComponent)));
    if (k.components == nullptr) return ZVL_ERR_NO_MEMORY;
    k.componentCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t e = ReadComponent(h, numbers[i], &k.components[i]);
        // ReadComponent writes its output only on success, so a bad component keeps a null field.
        // Such a key never reaches a caller, since the recorded error makes the whole build fail.
        if (e != 0 && *keyError == 0) *keyError = e;
    }
    return 0;
}

int32_t ReadKeys(TableHandle& h, const ZvlDeclaration* d) {
    ZvlKeyBlock* const* blocks = d->keys;
    if (blocks == nullptr || d->keyCount == 0) return 0;
    if (d->keyCount > kMaxKeys) return ZVL_ERR_INVALID_DECLARATION;
    h.keys = static_cast<KeyInfo*>(AllocZeroed(d->keyCount, sizeof(KeyInfo)));
    if (h.keys == nullptr) return ZVL_ERR_NO_MEMORY;
    // The count is set before any key is read, so a failure halfway makes DiscardHandle visit
    // every slot. Slots not yet read are still zeroed, and freeing their null pointers does
    // nothing.
    h.keyCount = d->keyCount;
    int32_t keyError = 0;
    for (uint32_t i = 0; i < h.keyCount; ++i) {
        int32_t error = ReadKey(h, blocks[i], h.keys[i], &keyError);
        if (error != 0) return error;
    }
    // Malformed keys are reported only after the loop, so running out of memory on a later key
    // takes precedence over an earlier malformed one.
    return keyError;
}

int32_t ReadMemo(ZvlMemoBlock* block, MemoInfo& m) {
    // Unlike a malformed key, a malformed memo ends the reading at once.
    if (block == nullptr) return ZVL_ERR_FIELD_LIST;
    const uint32_t size = block->size;
    if (size > kMaxMemoSize) return ZVL_ERR_INVALID_DECLARATION;
    ZvlString name = block->name, label = block->label;
    int32_t error = CopyOptional(name, &m.name);
    if (error == 0) error = CopyOptional(label, &m.label);
    if (error != 0) return error;
    m.size = size;
    m.flags = block->attributes;
    m.block = block;
    // A memo of size 0 gets no buffer, and its block then receives a null buffer pointer. Other
    // sizes start out as blanks rather than zeros.
    if (size > 0) {
        m.buffer = static_cast<char*>(AllocZeroed(size, 1));
        if (m.buffer == nullptr) return ZVL_ERR_NO_MEMORY;
        std::memset(m.buffer, ' ', size);
    }
    // Both pointers are stored only after the last step that can fail, so an unfinished memo
    // leaves nothing in its block.
    block->buffer = m.buffer;
    block->memoInfo = &m;
    return 0;
}

int32_t ReadMemos(TableHandle& h, const ZvlDeclaration* d) {
    ZvlMemoBlock* const* blocks = d->memos;
    if (blocks == nullptr || d->memoCount == 0) return 0;
    h.memos = static_cast<MemoInfo*>(AllocZeroed(d->memoCount, sizeof(MemoInfo)));
    if (h.memos == nullptr) return ZVL_ERR_NO_MEMORY;
    h.memoCount = d->memoCount;
    for (uint32_t i = 0; i < h.memoCount; ++i) {
        int32_t error = ReadMemo(blocks[i], h.memos[i]);
        if (error != 0) return error;
    }
    return 0;
}

int32_t FillHandle(TableHandle& h, ZvlDeclaration* d) {
    const uint32_t recordLength = d->recordLength;
    if (recordLength > kMaxRecordLength) return ZVL_ERR_INVALID_DECLARATION;
    ZvlString name = d->name, owner = d->owner, driverString = d->driverString;
    int32_t error = CopyOptional(name, &h.name);
    if (error == 0) error = CopyOptional(owner, &h.owner);
    if (error == 0) error = CopyOptional(driverString, &h.driverString);
    if (error != 0) return error;
    // The record length and the field list must be in place before the keys are read, because
    // ReadComponent checks each component against both. The entry limits are checked last, on a
    // fully described handle.
    h.block = d;
    h.record = d->record;
    h.recordLength = recordLength;
    h.flags = HandleFlags(d->attributes);
    error = ReadFieldList(d->fieldList, h);
    if (error == 0) error = ReadKeys(h, d);
    if (error == 0) error = ReadMemos(h, d);
    if (error == 0) error = CheckEntryLimits(h);
    return error;
}

}  // namespace

int32_t BuildHandle(ZvlDeclaration* declaration) {
    auto* h = static_cast<TableHandle*>(AllocZeroed(1, sizeof(TableHandle)));
    if (h == nullptr) return ZVL_ERR_NO_MEMORY;
    // The handle is stored before it is filled because DiscardHandle finds it through this field.
    // Whatever the field held before is overwritten, so callers must come with it zero.
    declaration->driverObject = h;
    int32_t error = FillHandle(*h, declaration);
    if (error != 0) DiscardHandle(declaration);
    return error;
}

void DiscardHandle(ZvlDeclaration* declaration) {
    TableHandle* h = HandleOf(declaration);
    if (h == nullptr) return;
    // This also works on a partly built handle: counts not yet set are zero, so their loops do not
    // run, and free accepts the null pointers.
    for (uint32_t i = 0; i < h->fieldCount; ++i) {
        std::free(h->fields[i].name);
        std::free(h->fields[i].picture);
    }
    for (uint32_t i = 0; i < h->keyCount; ++i) {
        KeyInfo& k = h->keys[i];
        std::free(k.name);
        std::free(k.label);
        std::free(k.components);
        // The block is cleared only if it still points to this descriptor. If one block is listed
        // as two keys, the second reading has replaced the pointer, and only the second descriptor
        // clears it.
        if (k.block != nullptr && k.block->keyInfo == &k) k.block->keyInfo = nullptr;
    }
    for (uint32_t i = 0; i < h->memoCount; ++i) {
        MemoInfo& m = h->memos[i];
        std::free(m.name);
        std::free(m.label);
        // The program must not reach a freed value buffer through its block.
        if (m.block != nullptr && m.block->memoInfo == &m) {
            m.block->memoInfo = nullptr;
            m.block->buffer = nullptr;
        }
        std::free(m.buffer);
        FreeBlob(m);
    }
    // The arrays go after the loops above, which still read the pointers held in their elements.
    std::free(h->fields);
    std::free(h->keys);
    std::free(h->memos);
    std::free(h->name);
    std::free(h->owner);
    std::free(h->driverString);
    // The position is an engine entry and must go back through FreeEntry. The buffers after it are
    // plain C heap blocks.
    FreeEntry(h->position);
    std::free(h->stepHint);
    std::free(h->leafHints);
    std::free(h->positionBuffer);
    std::free(h->savedRecord);
    std::free(h);
    declaration->driverObject = nullptr;
}

}  // namespace zvl
