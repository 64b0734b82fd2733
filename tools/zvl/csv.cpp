// CSV reader and writer; see csv.h for the accepted form.
#include "csv.h"

namespace zvl::tool {

CsvReader::CsvReader(std::istream& in, size_t maxFieldBytes, size_t maxFields)
    : in_(in), maxField_(maxFieldBytes), maxFields_(maxFields) {}

int CsvReader::Get() { return in_.rdbuf()->sbumpc(); }
int CsvReader::Peek() { return in_.rdbuf()->sgetc(); }

void CsvReader::Fail(const std::string& what) {
    failed_ = true;
    error_ = "line " + std::to_string(line_) + ": " + what;
}

CsvReader::Status CsvReader::Next(std::vector<std::string>& fields) {
    using Traits = std::char_traits<char>;
    const int eof = Traits::eof();
    fields.clear();
    if (failed_) return Status::Error;
    if (!started_) {
        started_ = true;
        // A byte-order mark is only skipped when all three bytes are there.
        if (Peek() == 0xEF) {
            Get();
            if (Get() != 0xBB || Get() != 0xBF) {
                Fail("the file starts with a broken byte-order mark");
                return Status::Error;
            }
        }
    }
    // Empty lines between records carry nothing.
    for (;;) {
        int c = Peek();
        if (c == '\n') { Get(); ++line_; continue; }
        if (c == '\r') {
            Get();
            if (Peek() == '\n') Get();
            ++line_;
            continue;
        }
        if (c == eof) return Status::End;
        break;
    }
    recordLine_ = line_;
    std::string field;
    for (;;) {
        // One field.
        field.clear();
        int c = Peek();
        if (c == '"') {
            Get();
            const uint64_t openedOn = line_;
            for (;;) {
                c = Get();
                if (c == eof) {
                    line_ = openedOn;
                    Fail("a quoted field is never closed");
                    return Status::Error;
                }
                if (c == '"') {
                    if (Peek() == '"') {
                        Get();
                        field.push_back('"');
                        continue;
                    }
                    break;
                }
                if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
                field.push_back(static_cast<char>(c));
                if (field.size() > maxField_) {
                    Fail("a field is longer than " + std::to_string(maxField_) + " bytes");
                    return Status::Error;
                }
            }
            c = Peek();
            if (c != ',' && c != '\r' && c != '\n' && c != eof) {
                Fail("text follows the closing quote of a field");
                return Status::Error;
            }
        } else {
            while (c != ',' && c != '\r' && c != '\n' && c != eof) {
                field.push_back(static_cast<char>(Get()));
                if (field.size() > maxField_) {
                    Fail("a field is longer than " + std::to_string(maxField_) + " bytes");
                    return Status::Error;
                }
                c = Peek();
            }
        }
        fields.push_back(field);
        c = Get();
        if (c == ',') {
            if (fields.size() >= maxFields_) {
                Fail("a record has more than " + std::to_string(maxFields_) + " fields");
                return Status::Error;
            }
            continue;
        }
        if (c == '\r') {
            if (Peek() == '\n') Get();
            ++line_;
        } else if (c == '\n') {
            ++line_;
        }
        return Status::Record;  // a line end or the end of the input
    }
}

bool CsvNeedsQuotes(const std::string& field) {
    return field.find_first_of(",\"\r\n") != std::string::npos;
}

void CsvWriter::WriteRecord(const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out_.put(',');
        const std::string& f = fields[i];
        // A record of one empty field would be an empty line, which readers
        // skip; quoting keeps it a record.
        if (CsvNeedsQuotes(f) || (fields.size() == 1 && f.empty())) {
            // Each quote inside is doubled: the runs between quotes go out whole.
            out_.put('"');
            size_t from = 0;
            for (size_t q = f.find('"'); q != std::string::npos; q = f.find('"', q + 1)) {
                out_.write(f.data() + from, static_cast<std::streamsize>(q + 1 - from));
                out_.put('"');
                from = q + 1;
            }
            out_.write(f.data() + from, static_cast<std::streamsize>(f.size() - from));
            out_.put('"');
        } else {
            out_.write(f.data(), static_cast<std::streamsize>(f.size()));
        }
    }
    out_.write("\r\n", 2);
}

}  // namespace zvl::tool
