// Records as JSON objects (see json_records.h).
#include "json_records.h"

#include "json.h"
#include "zarvelin.h"

namespace zvl::tool {

// Turns a table record into the text of a JSON object. The constructor prepares, for each column,
// the text that goes before its value, with the brace or comma included. AppendOpen then joins
// these pieces with what Value writes, and Append adds the closing brace. Value reworks text
// already in the output through one scratch string kept between calls, so a writer serves one
// thread at a time.
JsonRecordWriter::JsonRecordWriter(const TableSchema& schema, const std::vector<Column>& columns)
    : schema_(schema), columns_(columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string name = i == 0 ? "{" : ",";
        AppendJsonString(name, columns[i].header);
        name.push_back(':');
        names_.push_back(std::move(name));
    }
}

bool JsonRecordWriter::AppendOpen(const uint8_t* record, const std::vector<std::string>& memos, std::string& t,
                                  std::string& error) {
    const size_t start = t.size();
    // The brace normally comes with the first name; with no columns there is no name, so it is
    // written here and Append still yields {}.
    if (columns_.empty()) t.push_back('{');
    for (size_t i = 0; i < columns_.size(); ++i) {
        t.append(names_[i]);
        if (!Value(columns_[i], record, memos, t, error)) {
            // Also removes whatever a refused number left behind, since Value does not trim the
            // output in that case.
            t.resize(start);
            return false;
        }
    }
    return true;
}

bool JsonRecordWriter::Append(const uint8_t* record, const std::vector<std::string>& memos, std::string& t,
                              std::string& error) {
    if (!AppendOpen(record, memos, t, error)) return false;
    t.push_back('}');
    return true;
}

bool JsonRecordWriter::Value(const Column& c, const uint8_t* record, const std::vector<std::string>& memos,
                             std::string& t, std::string& error) {
    if (c.field >= 0) {
        const FieldSchema& f = schema_.fields[c.field];
        const bool whole = f.type == ZVL_TYPE_BYTE || f.type == ZVL_TYPE_SHORT || f.type == ZVL_TYPE_USHORT ||
                           f.type == ZVL_TYPE_LONG || f.type == ZVL_TYPE_ULONG;
        const bool real = f.type == ZVL_TYPE_SREAL || f.type == ZVL_TYPE_REAL;
        if ((whole && !f.date) || real) {
            const size_t at = t.size();
            if (!AppendColumnText(schema_, c, record, memos, t, error)) return false;
            // nan, inf and -inf are no JSON numbers: they stay text.
            const char last = t.back();
            // Whole numbers are done here. A real stays a number if its text ends in a digit, as
            // 2.5 does; nan ends in n and is quoted below.
            if (!real || (last >= '0' && last <= '9')) return true;
            text_.assign(t, at, std::string::npos);
            t.resize(at);
            AppendJsonString(t, text_);
            return true;
        }
    }
    // Most values are printable ASCII, which JSON takes as it is: written
    // straight between the quotes, and escaped only when the text needs it.
    const size_t at = t.size();
    t.push_back('"');
    if (!AppendColumnText(schema_, c, record, memos, t, error)) {
        t.resize(at);
        return false;
    }
    bool plain = true;
    // Starts after the opening quote, which would itself fail the test.
    for (size_t i = at + 1; plain && i < t.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(t[i]);
        plain = b >= 0x20 && b < 0x7F && b != '"' && b != '\\';
    }
    if (plain) {
        t.push_back('"');
        return true;
    }
    text_.assign(t, at + 1, std::string::npos);
    // Cuts the opening quote too, because AppendJsonString writes its own pair.
    t.resize(at);
    AppendJsonString(t, text_);
    return true;
}

}  // namespace zvl::tool
