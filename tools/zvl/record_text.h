// A record as a row of text: the columns of a table for CSV and JSON
// records, and the conversion of a whole record with its memos.
//
// Columns are the record's value-holding elements in field list order —
// every field that is neither a group nor an overlay, one column per array
// element ("NAME[2]"; members of a dimensioned group carry the group's
// element number first) — followed by the memos. A field without a name of
// its own is the column "#N", N its position in the field list from 1. Overlays are left out
// because their bytes are already some other column's.
#ifndef ZVL_TOOL_RECORD_TEXT_H
#define ZVL_TOOL_RECORD_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema.h"

namespace zvl::tool {

struct Column {
    std::string header;
    int field = -1;        // index into TableSchema::fields, or -1 for a memo
    int memo = -1;         // index into TableSchema::memos
    uint32_t offset = 0;   // of the element in the record
};

std::vector<Column> TableColumns(const TableSchema& schema);

// Maps a header row onto the columns (names compared ignoring case):
// order[i] is the column of header cell i. Refuses unknown and repeated
// names, listing every unknown one, before anything is imported.
bool MatchHeader(const std::vector<Column>& columns, const std::vector<std::string>& header,
                 std::vector<int>& order, std::string& error);

// A record of blank text and zero numbers: what columns left out of an
// import hold.
void BlankRecord(const TableSchema& schema, const std::vector<Column>& columns, uint8_t* record);

// Appends the text of one column, a memo's from memoValues (one per
// memo); a refusal names the column.
bool AppendColumnText(const TableSchema& schema, const Column& column, const uint8_t* record,
                      const std::vector<std::string>& memoValues, std::string& out, std::string& error);

// The text of every column, memos from memoValues (one per memo).
bool RecordToRow(const TableSchema& schema, const std::vector<Column>& columns, const uint8_t* record,
                 const std::vector<std::string>& memoValues, std::vector<std::string>& row, std::string& error);

// Fills the record and memo values from cells placed by MatchHeader; the
// record and memos should be blank beforehand. A refusal names the column.
bool RowToRecord(const TableSchema& schema, const std::vector<Column>& columns, const std::vector<int>& order,
                 const std::vector<std::string_view>& cells, uint8_t* record, std::vector<std::string>& memoValues,
                 std::string& error);

}  // namespace zvl::tool

#endif
