// Building the declaration block, field list stream, key and memo blocks
// of a schema.
//
// Field list stream written (numbers u32 little-endian):
//
//   stream := 0x16 list
//   list   := entry* 0x00
//   entry  := 0x18 offset name NUL [0x17 elements] type data
//   data   := decimal: byteSize:u8 decimals:u8 | text: length:u32 picture NUL
//           | group: list (member offsets relative to the group) | nothing
#include "declaration.h"

#include <algorithm>

#include <cstring>

#include "table_handle.h"

namespace zvl::tool {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutString(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Writes the list of entries whose parent is `parent`, starting the scan at
// `first`; fields are in stream order, so a group's members follow it.
void WriteList(const TableSchema& schema, int parent, uint32_t base, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const FieldSchema& f = schema.fields[i];
        if (f.parent != parent) continue;
        out.push_back(ZVL_FL_ENTRY);
        PutU32(out, f.offset - base);
        PutString(out, f.name);
        if (f.elements != 1) {
            out.push_back(ZVL_FL_DIMENSION);
            PutU32(out, f.elements);
        }
        out.push_back(f.type);
        switch (f.type) {
            case 10: case 11:
                out.push_back(static_cast<uint8_t>(f.elementSize()));
                out.push_back(f.decimals);
                break;
            case ZVL_TYPE_STRING: case ZVL_TYPE_CSTRING: case ZVL_TYPE_PSTRING:
                PutU32(out, f.elementSize());
                PutString(out, f.picture);
                break;
            case ZVL_TYPE_GROUP:
                WriteList(schema, static_cast<int>(i), f.offset, out);
                break;
            default:
                break;
        }
    }
    out.push_back(ZVL_FL_END);
}

}  // namespace

std::vector<uint8_t> FieldListStream(const TableSchema& schema) {
    std::vector<uint8_t> out;
    out.push_back(ZVL_FL_GROUP_START);
    WriteList(schema, -1, 0, out);
    return out;
}

ZvlString OwnedDeclaration::Keep(const std::string& s) {
    strings_.push_back(s);
    return {strings_.back().c_str(), static_cast<uint32_t>(strings_.back().size())};
}

OwnedDeclaration::OwnedDeclaration(const TableSchema& schema, const std::string& name,
                                   const std::string& owner, bool allowCreate) {
    fieldList_ = FieldListStream(schema);
    // The buffer covers the furthest field as well: an overlay may reach
    // past the record length, and nothing that reads it may run off the end.
    uint64_t bufferLength = std::max<uint64_t>(schema.recordLength, 1);
    for (const FieldSchema& f : schema.fields) bufferLength = std::max<uint64_t>(bufferLength, uint64_t(f.offset) + f.size);
    record_.assign(static_cast<size_t>(bufferLength), 0);
    decl_.name = Keep(name);
    if (!owner.empty()) {
        owner_ = owner;
        decl_.owner = {owner_.c_str(), static_cast<uint32_t>(owner_.size())};
    }
    decl_.attributes = static_cast<uint8_t>((allowCreate ? ZVL_DECL_CREATE : 0) | (schema.oem ? ZVL_DECL_OEM : 0));
    decl_.recordLength = schema.recordLength;
    decl_.fieldList = fieldList_.data();
    decl_.record = record_.data();

    for (const KeySchema& k : schema.keys) {
        std::vector<int32_t> numbers;
        for (const KeyComponentSchema& c : k.components) {
            const int32_t n = c.field + 1;
            numbers.push_back(c.descending ? -n : n);
        }
        components_.push_back(std::move(numbers));
        ZvlKeyBlock block{};
        block.name = Keep(k.name);
        block.label = Keep(k.label.empty() ? k.name : k.label);
        block.attributes = (k.duplicates ? ZVL_KEY_DUPLICATES : 0) | (k.omitBlank ? ZVL_KEY_EXCLUDE_BLANK : 0) |
                           (k.caseInsensitive ? ZVL_KEY_NOCASE : 0) | (k.index ? ZVL_KEY_INDEX : 0);
        block.componentCount = static_cast<uint8_t>(components_.back().size());
        block.components = components_.back().empty() ? nullptr : components_.back().data();
        keys_.push_back(block);
    }
    for (const MemoSchema& m : schema.memos) {
        ZvlMemoBlock block{};
        block.name = Keep(m.name);
        block.label = Keep(m.label.empty() ? m.name : m.label);
        block.attributes = static_cast<uint8_t>((m.binary ? ZVL_MEMO_BINARY : 0) | (m.noConversion ? ZVL_MEMO_NO_CONVERSION : 0));
        block.size = m.size;
        memos_.push_back(block);
    }
    for (auto& k : keys_) keyAddresses_.push_back(&k);
    for (auto& m : memos_) memoAddresses_.push_back(&m);
    decl_.keyCount = static_cast<uint8_t>(keys_.size());
    decl_.keys = keys_.empty() ? nullptr : keyAddresses_.data();
    decl_.memoCount = static_cast<uint8_t>(memos_.size());
    decl_.memos = memos_.empty() ? nullptr : memoAddresses_.data();
}

OwnedDeclaration::~OwnedDeclaration() {
    DiscardHandle(&decl_);
    // The password leaves no copy behind in freed memory.
    if (!owner_.empty()) std::memset(owner_.data(), 0, owner_.size());
}

}  // namespace zvl::tool
