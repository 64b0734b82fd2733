// A record as one JSON object: members named as the table's columns
// (record_text.h), whole numbers (dates excepted) and finite reals as JSON
// numbers, everything else — decimals included, so no digit is lost — as
// strings. The JSON lines of `zvl export --json` and the objects of
// `zvl document` are written by this one writer.
#ifndef ZVL_TOOL_JSON_RECORDS_H
#define ZVL_TOOL_JSON_RECORDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "record_text.h"
#include "schema.h"

namespace zvl::tool {

class JsonRecordWriter {
public:
    // schema and columns must outlive the writer.
    JsonRecordWriter(const TableSchema& schema, const std::vector<Column>& columns);

    // Appends "{...}" (no line end). On a refusal out is left as it was
    // and error names the column.
    bool Append(const uint8_t* record, const std::vector<std::string>& memos, std::string& out, std::string& error);
    // The same object without its closing '}', for a caller that adds
    // members of its own and closes it.
    bool AppendOpen(const uint8_t* record, const std::vector<std::string>& memos, std::string& out,
                    std::string& error);

private:
    bool Value(const Column& c, const uint8_t* record, const std::vector<std::string>& memos, std::string& t,
               std::string& error);

    const TableSchema& schema_;
    const std::vector<Column>& columns_;
    std::vector<std::string> names_;  // '{' or ',', the member name, ':'
    std::string text_;                // a value being escaped
};

}  // namespace zvl::tool

#endif
