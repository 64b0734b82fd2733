// Reading the table definition a data file keeps into the tool's schema.
//
// The driver stores a table's structure when the table is created (fields
// in field list order with absolute offsets, memos, keys; numbers in 16
// bits). It does not store which fields are members of which group, so
// membership is worked out from the offsets: a field that follows a group
// and lies inside the group's first element belongs to it while the
// group's members do not yet fill it. A field that could be read either
// way (an overlay after the group is full) is read as the enclosing
// list's; it is an overlay in both readings, with the same offset, size
// and flag, so the declaration built from the result matches the stored
// definition. The reading is checked by laying the fields out again and
// comparing every size and overlay flag.
//
// The stream comes from a file: every read is checked against its end, and
// a stream that is short, malformed or inconsistent is refused with a
// message, never read past.
#ifndef ZVL_TOOL_STORED_DEFINITION_H
#define ZVL_TOOL_STORED_DEFINITION_H

#include <cstdint>
#include <string>

#include "schema.h"

namespace zvl::tool {

bool SchemaFromDefinition(const uint8_t* stream, uint32_t length, TableSchema& out, std::string& error);

}  // namespace zvl::tool

#endif
