// Clearing record buffers and binding their fields by name for filters.
#include "catalogue_tables.h"

#include <cstring>
#include <vector>

#include "tsrun_expr.h"

namespace sarnovax {

// Works on a table's record buffer through the field layouts in its descriptor, so the same loops
// serve each table. Clearing writes blanks or zero bytes at each field's offset; binding gives the
// expression evaluator the field's name, type, size and address in that same buffer. Unbinding
// goes by name and takes a scope, which should be the one used to bind. PackedValue stands apart
// and decodes a packed decimal from its bytes.
void ClearRecord(TableId id) {
    const CatalogueTable& t = Table(id);
    char* record = static_cast<char*>(t.record);
    for (const FieldLayout& f : t.fields)
        std::memset(record + f.offset, f.type == ZVL_TYPE_STRING ? ' ' : 0, f.size);
}

int32_t BindTableFields(TableId id, int32_t scope) {
    const CatalogueTable& t = Table(id);
    const char* record = static_cast<const char*>(t.record);
    std::vector<TesBinding> bindings;
    for (const FieldLayout& f : t.fields) {
        int32_t type = f.type == ZVL_TYPE_STRING    ? TES_VAR_STRING
                       : f.type == ZVL_TYPE_DECIMAL ? TES_VAR_DECIMAL
                                                    : TES_VAR_LONG;
        bindings.push_back(TesBinding{f.name, type, f.size, 0, record + f.offset});
    }
    // The memo lies outside the record and has no buffer at first. Until it has one it is left out
    // without an error, so a caller who needs it must bind again later.
    if (id == TableId::Comments && comComments.buffer != nullptr)
        bindings.push_back(
            TesBinding{"COM:Comments", TES_VAR_STRING, kCommentsMemoSize, 0, comComments.buffer});
    return Tes_BindExprFields(bindings.data(), bindings.size(), scope);
}

void UnbindTableFields(TableId id, int32_t scope) {
    for (const FieldLayout& f : Table(id).fields) Tes_UnbindExpr(f.name, scope);
    if (id == TableId::Comments) Tes_UnbindExpr("COM:Comments", scope);
}

// The high half of the first byte is the sign, nonzero meaning negative, and the digits follow: 00
// 00 00 00 12 gives 12, and 10 12 gives -12.
int32_t PackedValue(const uint8_t* p, uint32_t size) {
    if (size == 0) return 0;
    int64_t value = 0;
    for (uint32_t nibble = 1; nibble < size * 2; ++nibble) {
        const unsigned d = (nibble & 1) ? (p[nibble / 2] & 0x0F) : (p[nibble / 2] >> 4);
        // Keeping the last nine digits makes the result fit an int32_t; a half-byte above 9 counts
        // as the digit 0.
        value = (value * 10 + (d > 9 ? 0 : d)) % 1000000000;
    }
    return static_cast<int32_t>((p[0] >> 4) != 0 ? -value : value);
}

}  // namespace sarnovax
