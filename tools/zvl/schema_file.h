// Reading a schema file a user hands to `zvl create`.
//
// The whole file is read (at most maxBytes; a schema is a few kilobytes,
// so anything far larger is refused rather than read into memory), parsed
// by the strict JSON reader and checked completely (schema.h) — the driver's
// verdict on the declaration included — before any data file is touched.
// Messages start with the file's name.
#ifndef ZVL_TOOL_SCHEMA_FILE_H
#define ZVL_TOOL_SCHEMA_FILE_H

#include <cstddef>
#include <istream>
#include <string>

#include "schema.h"

namespace zvl::tool {

constexpr size_t kMaxSchemaFileBytes = size_t(4) << 20;

// path "-" reads stdin.
bool LoadSchemaFile(const std::string& path, std::istream& stdinStream, TableSchema& out, std::string& error,
                    size_t maxBytes = kMaxSchemaFileBytes);

}  // namespace zvl::tool

#endif
