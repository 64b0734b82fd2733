// CSV reading and writing (RFC 4180), one record at a time.
//
// Fields are separated by commas and records by line ends. A field that
// holds a comma, a quote, a CR or an LF is enclosed in quotes, a quote
// inside it doubled. The reader takes CRLF, LF or a lone CR as a line end,
// also inside quoted fields (where it is part of the value, kept as it
// stands), skips a UTF-8 byte-order mark at the start and lines that are
// entirely empty, and keeps a quote that appears inside an unquoted field
// as a plain character. The writer ends records with CRLF and quotes only
// what needs it. Neither holds more than one record (and the reader one
// block of input) in memory.
//
// Both work without a copy or an allocation per field: the reader reads
// its input in blocks and hands out its fields as views into the block
// (quoted fields are undoubled in place), and the writer appends to one
// output buffer (TextOutput), into which a field's text can also be
// formatted directly (OpenField/CloseField).
#ifndef ZVL_TOOL_CSV_H
#define ZVL_TOOL_CSV_H

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "text_output.h"

namespace zvl::tool {

class CsvReader {
public:
    enum class Status { Record, End, Error };

    // No single field may grow beyond maxFieldBytes, and no record beyond
    // maxFields fields: input that does is refused rather than read into
    // memory without bound.
    explicit CsvReader(std::istream& in, size_t maxFieldBytes = size_t(1) << 20, size_t maxFields = 65536);

    // Reads the next record. The views stay valid until the next call.
    // After Error (see error()), the reader stays in error: a malformed
    // record leaves no safe place to resume.
    Status Next(std::vector<std::string_view>& fields);
    // The same with copies of the fields.
    Status Next(std::vector<std::string>& fields);

    // The physical line (from 1) on which the record last returned begins.
    uint64_t recordLine() const { return recordLine_; }
    const std::string& error() const { return error_; }

private:
    // Reads more input behind what is buffered, keeping the bytes from
    // keep_ on (moved to the front); false at the end of the input.
    bool More();
    // The byte at keep_ + at, reading more input for it; -1 past the end.
    int At(size_t at) {
        while (keep_ + at >= end_) {
            if (!More()) return -1;
        }
        return static_cast<unsigned char>(buffer_[keep_ + at]);
    }
    // The end (from keep_) of the run of buffered bytes from `from` on that
    // holds none of the bytes stops[] marks.
    size_t PlainRun(size_t from, const bool* stops) const;
    void Fail(const std::string& what);
    Status Parse();

    std::istream& in_;
    size_t maxField_;
    size_t maxFields_;
    std::vector<char> buffer_;
    size_t end_ = 0;     // bytes of buffer_ that hold input
    size_t at_ = 0;      // the next byte to read
    size_t keep_ = 0;    // the first byte More() must keep: the record's
    bool inputEnded_ = false;
    // Field i is buffer_[spans_[2i], spans_[2i + 1]), offsets from keep_.
    std::vector<size_t> spans_;
    std::vector<std::string_view> views_;  // for the copying Next
    uint64_t line_ = 1;
    uint64_t recordLine_ = 0;
    bool started_ = false;
    bool failed_ = false;
    std::string error_;
};

class CsvWriter {
public:
    explicit CsvWriter(TextOutput& out) : out_(&out) {}
    // A writer with a buffer of its own, written to the stream at the
    // writer's end (or Flush()).
    explicit CsvWriter(std::ostream& out);
    ~CsvWriter();
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    void WriteRecord(const std::vector<std::string>& fields);

    // Field by field: Field() for a text at hand, or OpenField() to append
    // the field's text to the returned buffer and CloseField() when done.
    // EndRecord() ends the record; CancelRecord() takes back what the
    // record wrote so far.
    void Field(std::string_view text);
    std::string& OpenField();
    void CloseField();
    void EndRecord();
    void CancelRecord();

    // Hands everything buffered to the stream; false once the stream failed.
    bool Flush() { return out_->Flush(); }

private:
    std::unique_ptr<TextOutput> own_;
    TextOutput* out_;
    size_t recordStart_ = 0;  // in out_->text()
    size_t fieldStart_ = 0;
    size_t fields_ = 0;       // in the record so far
    bool open_ = false;       // a record has begun
    bool lastEmpty_ = false;  // the last field written was empty
    std::string quoted_;      // a field being quoted
};

// Whether a field must be enclosed in quotes when written.
bool CsvNeedsQuotes(std::string_view field);

}  // namespace zvl::tool

#endif
