// A driver declaration block built from a schema, with storage it owns.
//
// The driver expects what a 4GL compiler lays down in a program's static
// data: the declaration block, its field list stream, key and memo blocks,
// their strings and the record buffer, all at fixed addresses for as long
// as the FILE is used. OwnedDeclaration keeps every one of them in members
// whose addresses never change once built (it cannot be copied or moved),
// so the block may be handed to ZARVELIN for its whole life.
//
// On destruction a handle the driver left in the block is discarded; a
// FILE still open must be closed through ZARVELIN first (the owner of the
// declaration does that), since discarding never closes.
#ifndef ZVL_TOOL_DECLARATION_H
#define ZVL_TOOL_DECLARATION_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "schema.h"
#include "zarvelin.h"

namespace zvl::tool {

// The field list stream of a schema's fields: groups nest their members,
// member offsets are written relative to their group, an array field gets
// one dimension of its element count.
std::vector<uint8_t> FieldListStream(const TableSchema& schema);

class OwnedDeclaration {
public:
    // name is the driver's form ("FILE\!TABLE" or "FILE"); an empty owner
    // means no password. allowCreate sets the create permission.
    OwnedDeclaration(const TableSchema& schema, const std::string& name, const std::string& owner,
                     bool allowCreate);
    ~OwnedDeclaration();
    OwnedDeclaration(const OwnedDeclaration&) = delete;
    OwnedDeclaration& operator=(const OwnedDeclaration&) = delete;

    ZvlDeclaration* get() { return &decl_; }
    uint8_t* record() { return record_.data(); }
    uint32_t recordLength() const { return decl_.recordLength; }
    ZvlKeyBlock* key(size_t i) { return &keys_[i]; }
    ZvlMemoBlock* memo(size_t i) { return &memos_[i]; }

private:
    ZvlString Keep(const std::string& s);

    ZvlDeclaration decl_{};
    std::vector<uint8_t> fieldList_;
    std::vector<uint8_t> record_;
    std::deque<std::string> strings_;
    std::string owner_;
    std::deque<std::vector<int32_t>> components_;
    std::deque<ZvlKeyBlock> keys_;
    std::deque<ZvlMemoBlock> memos_;
    std::vector<ZvlKeyBlock*> keyAddresses_;
    std::vector<ZvlMemoBlock*> memoAddresses_;
};

}  // namespace zvl::tool

#endif
