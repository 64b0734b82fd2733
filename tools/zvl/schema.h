// The tool's description of a table: its record layout, memos and keys.
//
// One model serves three forms: the JSON a user writes or `zvl schema`
// prints, the driver's declaration block (declaration.h) and, once the
// driver reads stored definitions for the tool, the definition kept in the
// data file. The JSON form:
//
//   { "record_length": 63,            optional: the end of the last field
//     "oem": false,                   optional: text stored in the OEM set
//     "fields": [ FIELD... ],
//     "memos":  [ {"name", "label"?, "size", "binary"?, "no_conversion"?} ],
//     "keys":   [ {"name", "label"?, "components": [{"field", "descending"?}],
//                  "duplicates"?, "case_insensitive"?, "omit_blank"?,
//                  "index"?, "runtime_index"?} ] }
//
//   FIELD: {"name", "type", "offset", "size"?, "elements"?, "overlay"?,
//           "decimals"? (decimal), "picture"? (text), "date"? (long, ulong),
//           "fields"? (group members)}
//
// Types by name: byte short ushort long ulong sreal real decimal string
// cstring pstring group; the codes the driver keeps only in overlays (4, 5,
// 11, 13, 14) are written as numbers. Offsets are from the start of the
// record, members' too; "size" is the whole field (element size x
// elements) and may be left out where the type fixes it and for groups,
// whose size is their members'. "overlay" is worked out from the layout
// exactly as the driver does and, when given, must agree. Unknown members
// are refused, so that a misspelt "sise" is not silently ignored. A field
// may have an empty name (a filler); a key component names its field, or
// gives its position in the field list from 1 where it has no name.
//
// "date" marks a long or ulong field holding a day number, which CSV and
// JSON records then show as YYYY-MM-DD. It is a hint for this tool only:
// the data file does not keep it. Nor does it keep "oem", which is how the
// declaration asks the driver to convert text, not part of the table's
// structure.
#ifndef ZVL_TOOL_SCHEMA_H
#define ZVL_TOOL_SCHEMA_H

#include <cstdint>
#include <string>
#include <vector>

#include "json.h"

namespace zvl::tool {

struct FieldSchema {
    std::string name;
    uint8_t type = 0;          // field list type code (zarvelin.h)
    uint32_t offset = 0;       // absolute
    uint32_t size = 0;         // element size x elements
    uint32_t elements = 1;
    bool overlay = false;
    uint8_t decimals = 0;      // decimal
    std::string picture;       // string, cstring, pstring
    bool date = false;
    int parent = -1;           // index of the enclosing group, -1 at the top

    uint32_t elementSize() const { return elements == 0 ? 0 : size / elements; }
};

struct MemoSchema {
    std::string name;
    std::string label;
    uint32_t size = 0;
    bool binary = false;
    bool noConversion = false;
};

struct KeyComponentSchema {
    int field = 0;             // index into TableSchema::fields
    bool descending = false;
};

struct KeySchema {
    std::string name;
    std::string label;
    std::vector<KeyComponentSchema> components;
    bool duplicates = false;
    bool caseInsensitive = false;
    bool omitBlank = false;
    bool index = false;        // built on demand; without components a runtime index
    bool runtimeIndex() const { return index && components.empty(); }
};

struct TableSchema {
    uint32_t recordLength = 0;
    bool oem = false;
    std::vector<FieldSchema> fields;  // field list order: a group, then its members
    std::vector<MemoSchema> memos;
    std::vector<KeySchema> keys;
};

// The type's JSON name, or "" for a code without one.
const char* TypeName(uint8_t type);
// Element size a scalar type fixes; 0 for text, decimal and group.
uint32_t ScalarTypeSize(uint8_t type);

// Reads the JSON form, checks it and works out what it leaves to the
// layout (group sizes, overlays, the record length), then has the driver
// build a table handle from the resulting declaration, so that anything
// the driver would refuse is refused here, before any file is touched.
// On failure returns false with a message naming the field, memo or key.
bool SchemaFromJson(const JsonValue& json, TableSchema& out, std::string& error);

// Works out group sizes and overlay flags from the fields' offsets, types
// and parents, exactly as the driver reads a field list.
void LayOutFields(TableSchema& schema);

// The JSON form of a schema (every member written, defaults included).
JsonValue SchemaToJson(const TableSchema& schema);

// Index of the field named name (case-insensitive), -1 when none, -2 when
// ambiguous.
int FindField(const TableSchema& schema, const std::string& name);

}  // namespace zvl::tool

#endif
