// Columns of a table and whole-record text conversion.
#include "record_text.h"

#include <cctype>
#include <cstring>

#include "values.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

std::string Lower(const std::string& s) {
    std::string out = s;
    // The cast to unsigned char matters: tolower is undefined for negative values, which UTF-8
    // bytes above 127 would be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Adds the columns of the fields whose parent is `parent`, for one element
// of that group placed at `shift` bytes from its first element.
void AddColumns(const TableSchema& s, int parent, uint32_t shift, const std::string& suffix,
                std::vector<Column>& out) {
    for (size_t i = 0; i < s.fields.size(); ++i) {
        const FieldSchema& f = s.fields[i];
        // Skipping an overlay also skips the fields below it, since the recursion never enters it.
        if (f.parent != parent || f.overlay) continue;
        for (uint32_t e = 0; e < f.elements; ++e) {
            const std::string element = f.elements > 1 ? "[" + std::to_string(e + 1) + "]" : "";
            // Offsets of members already include the start of their group, so only the distance
            // from the first element is passed down. With group elements of 10 bytes and a member
            // at offset 14, the member of the second element is at 24.
            const uint32_t at = shift + e * f.elementSize();
            if (f.type == ZVL_TYPE_GROUP) {
                AddColumns(s, static_cast<int>(i), at, suffix + element, out);
                continue;
            }
            Column c;
            // A field without a name of its own (empty, or shared with
            // another field or a memo) is known by its position.
            const bool own = !f.name.empty() && FindField(s, f.name) == static_cast<int>(i);
            // The group's index comes before the field's own: the third field, if nameless, is
            // "#3[2][4]" for its fourth element within the group's second.
            c.header = (own ? f.name : "#" + std::to_string(i + 1)) + suffix + element;
            c.field = static_cast<int>(i);
            c.offset = f.offset + at;
            out.push_back(c);
        }
    }
}

}  // namespace

std::vector<Column> TableColumns(const TableSchema& schema) {
    std::vector<Column> out;
    // Top-level fields have the parent -1. Memo columns follow all field columns, and this order
    // is also the column order of an export.
    AddColumns(schema, -1, 0, "", out);
    for (size_t m = 0; m < schema.memos.size(); ++m) {
        Column c;
        c.header = schema.memos[m].name;
        // Only the memo index is set here; the functions below tell the two kinds of column apart
        // by c.memo >= 0.
        c.memo = static_cast<int>(m);
        out.push_back(c);
    }
    return out;
}

bool MatchHeader(const std::vector<Column>& columns, const std::vector<std::string>& header,
                 std::vector<int>& order, std::string& error) {
    // order maps each header cell to an index in columns, with -1 for a name not found.
    order.assign(header.size(), -1);
    std::vector<bool> used(columns.size(), false);
    std::string unknown;
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string want = Lower(header[i]);
        for (size_t c = 0; c < columns.size(); ++c) {
            if (Lower(columns[c].header) == want) order[i] = static_cast<int>(c);
        }
        if (order[i] < 0) {
            // Unknown names are gathered so that one message can list them all. The continue also
            // keeps -1 from being used as an index into used.
            unknown += (unknown.empty() ? "\"" : ", \"") + header[i] + "\"";
            continue;
        }
        // Names are compared without case, so "S:TITLE,s:title" is refused here; two cells would
        // otherwise write to the same place.
        if (used[order[i]]) {
            error = "the column \"" + header[i] + "\" appears twice in the header";
            return false;
        }
        used[order[i]] = true;
    }
    if (!unknown.empty()) {
        error = "the table has no column " + unknown;
        return false;
    }
    return true;
}

void BlankRecord(const TableSchema& schema, const std::vector<Column>& columns, uint8_t* record) {
    // Zeroing the whole record also covers bytes that belong to no column. String elements are
    // then filled with spaces, each at its own offset.
    std::memset(record, 0, schema.recordLength);
    for (const Column& c : columns) {
        if (c.field < 0) continue;
        const FieldSchema& f = schema.fields[c.field];
        if (f.type == ZVL_TYPE_STRING) std::memset(record + c.offset, ' ', f.elementSize());
    }
}

bool AppendColumnText(const TableSchema& schema, const Column& c, const uint8_t* record,
                      const std::vector<std::string>& memoValues, std::string& out, std::string& error) {
    if (c.memo >= 0) {
        AppendMemoText(schema.memos[c.memo], memoValues[c.memo], out);
        return true;
    }
    std::string why;
    if (AppendFieldText(schema.fields[c.field], record + c.offset, out, why)) return true;
    error = c.header + ": " + why;
    return false;
}

bool RecordToRow(const TableSchema& schema, const std::vector<Column>& columns, const uint8_t* record,
                 const std::vector<std::string>& memoValues, std::vector<std::string>& row, std::string& error) {
    // AppendColumnText adds to the end of its output, so the strings must start empty. On failure
    // the row is left partly filled.
    row.assign(columns.size(), std::string());
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!AppendColumnText(schema, columns[i], record, memoValues, row[i], error)) return false;
    }
    return true;
}

bool RowToRecord(const TableSchema& schema, const std::vector<Column>& columns, const std::vector<int>& order,
                 const std::vector<std::string_view>& cells, uint8_t* record, std::vector<std::string>& memoValues,
                 std::string& error) {
    // Only surplus values are an error. With three names in the header, a row of two values is
    // accepted and the third column keeps what the caller put there, while four values are
    // refused.
    if (cells.size() > order.size()) {
        error = "the record has " + std::to_string(cells.size()) + " values but the header names " +
                std::to_string(order.size()) + " columns";
        return false;
    }
    memoValues.resize(schema.memos.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        // This needs an order from a MatchHeader call that returned true; after a failed one it
        // may hold -1.
        const Column& c = columns[order[i]];
        std::string why;
        const bool ok = c.memo >= 0 ? TextToMemo(schema.memos[c.memo], cells[i], memoValues[c.memo], why)
                                    : TextToField(schema.fields[c.field], cells[i], record + c.offset, why);
        if (!ok) {
            // Cells before the failing one are already in record and memoValues, so the caller
            // must drop or reset both, as ImportCsv does before each row.
            error = c.header + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace zvl::tool
