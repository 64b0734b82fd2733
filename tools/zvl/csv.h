// CSV reading and writing (RFC 4180), one record at a time.
//
// Fields are separated by commas and records by line ends. A field that
// holds a comma, a quote, a CR or an LF is enclosed in quotes, a quote
// inside it doubled. The reader takes CRLF, LF or a lone CR as a line end,
// also inside quoted fields (where it is part of the value, kept as it
// stands), skips a UTF-8 byte-order mark at the start and lines that are
// entirely empty, and keeps a quote that appears inside an unquoted field
// as a plain character. The writer ends records with CRLF and quotes only
// what needs it. Neither holds more than one record in memory.
#ifndef ZVL_TOOL_CSV_H
#define ZVL_TOOL_CSV_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace zvl::tool {

class CsvReader {
public:
    enum class Status { Record, End, Error };

    // No single field may grow beyond maxFieldBytes, and no record beyond
    // maxFields fields: input that does is refused rather than read into
    // memory without bound.
    explicit CsvReader(std::istream& in, size_t maxFieldBytes = size_t(1) << 20, size_t maxFields = 65536);

    // Reads the next record into fields. After Error (see error()), the
    // reader stays in error: a malformed record leaves no safe place to
    // resume.
    Status Next(std::vector<std::string>& fields);

    // The physical line (from 1) on which the record last returned begins.
    uint64_t recordLine() const { return recordLine_; }
    const std::string& error() const { return error_; }

private:
    int Get();
    int Peek();
    void Fail(const std::string& what);

    std::istream& in_;
    size_t maxField_;
    size_t maxFields_;
    uint64_t line_ = 1;
    uint64_t recordLine_ = 0;
    bool started_ = false;
    bool failed_ = false;
    std::string error_;
};

class CsvWriter {
public:
    explicit CsvWriter(std::ostream& out) : out_(out) {}
    void WriteRecord(const std::vector<std::string>& fields);

private:
    std::ostream& out_;
};

// Whether a field must be enclosed in quotes when written.
bool CsvNeedsQuotes(const std::string& field);

}  // namespace zvl::tool

#endif
