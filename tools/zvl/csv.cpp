// CSV reader and writer; see csv.h for the accepted form.
#include "csv.h"

#include <cstring>

namespace zvl::tool {
namespace {

constexpr size_t kFirstBlock = size_t(1) << 16;

// The bytes that make a field need quotes: , " CR LF.
struct QuoteTable {
    bool needs[256] = {};
    constexpr QuoteTable() {
        for (unsigned char c : {',', '"', '\r', '\n'}) needs[c] = true;
    }
};
constexpr QuoteTable kQuote;

// The bytes that end a run of plain field text: an unquoted field ends at
// , CR or LF; inside quotes only " CR and LF need a second look.
struct StopTable {
    bool unquoted[256] = {};
    bool quoted[256] = {};
    constexpr StopTable() {
        for (unsigned char c : {',', '\r', '\n'}) unquoted[c] = true;
        for (unsigned char c : {'"', '\r', '\n'}) quoted[c] = true;
    }
};
constexpr StopTable kStop;

}  // namespace

CsvReader::CsvReader(std::istream& in, size_t maxFieldBytes, size_t maxFields)
    : in_(in), maxField_(maxFieldBytes), maxFields_(maxFields), buffer_(kFirstBlock) {}

bool CsvReader::More() {
    if (inputEnded_) return false;
    if (keep_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + keep_, end_ - keep_);
        end_ -= keep_;
        keep_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // a record longer than the block
    // What the stream holds already, and at least one byte: a record is
    // returned as soon as its line has arrived, not when a block is full.
    std::streambuf* in = in_.rdbuf();
    if (in == nullptr || in->sgetc() == std::char_traits<char>::eof()) {
        inputEnded_ = true;
        return false;
    }
    const std::streamsize room = static_cast<std::streamsize>(buffer_.size() - end_);
    std::streamsize want = in->in_avail();
    if (want < 1) want = 1;
    if (want > room) want = room;
    const std::streamsize got = in->sgetn(buffer_.data() + end_, want);
    if (got <= 0) {
        inputEnded_ = true;
        return false;
    }
    end_ += static_cast<size_t>(got);
    return true;
}

void CsvReader::Fail(const std::string& what) {
    failed_ = true;
    error_ = "line " + std::to_string(line_) + ": " + what;
}

size_t CsvReader::PlainRun(size_t from, const bool* stops) const {
    const char* begin = buffer_.data() + keep_;
    const char* p = begin + from;
    const char* const e = buffer_.data() + end_;
    while (p < e && !stops[static_cast<unsigned char>(*p)]) ++p;
    return static_cast<size_t>(p - begin);
}

CsvReader::Status CsvReader::Parse() {
    if (failed_) return Status::Error;
    spans_.clear();
    keep_ = at_;  // what came before the record is done with
    size_t r = 0;  // the next byte, from keep_
    if (!started_) {
        started_ = true;
        // A byte-order mark is only skipped when all three bytes are there.
        if (At(0) == 0xEF) {
            if (At(1) != 0xBB || At(2) != 0xBF) {
                Fail("the file starts with a broken byte-order mark");
                return Status::Error;
            }
            r = 3;
        }
    }
    // Empty lines between records carry nothing.
    for (;;) {
        const int c = At(r);
        if (c == '\n') {
            ++r;
            ++line_;
            continue;
        }
        if (c == '\r') {
            ++r;
            if (At(r) == '\n') ++r;
            ++line_;
            continue;
        }
        if (c < 0) {
            at_ = keep_ + r;
            return Status::End;
        }
        break;
    }
    keep_ += r;
    r = 0;
    recordLine_ = line_;
    for (;;) {
        // One field, buffer_[keep_ + start, keep_ + stop).
        size_t start = r, stop;
        int c = At(r);
        if (c == '"') {
            // Undoubled in place: w never passes r.
            start = ++r;
            size_t w = r;
            const uint64_t openedOn = line_;
            for (;;) {
                // Plain text up to the next quote or line end moves in one piece.
                const size_t plain = PlainRun(r, kStop.quoted);
                if (plain > r) {
                    if (w != r) std::memmove(buffer_.data() + keep_ + w, buffer_.data() + keep_ + r, plain - r);
                    w += plain - r;
                    r = plain;
                    if (w - start > maxField_) {
                        Fail("a field is longer than " + std::to_string(maxField_) + " bytes");
                        return Status::Error;
                    }
                }
                c = At(r);
                if (c < 0) {
                    line_ = openedOn;
                    Fail("a quoted field is never closed");
                    return Status::Error;
                }
                ++r;
                if (c == '"') {
                    if (At(r) != '"') break;
                    ++r;
                } else if (c == '\n' || (c == '\r' && At(r) != '\n')) {
                    ++line_;
                }
                buffer_[keep_ + w++] = static_cast<char>(c);
                if (w - start > maxField_) {
                    Fail("a field is longer than " + std::to_string(maxField_) + " bytes");
                    return Status::Error;
                }
            }
            stop = w;
            c = At(r);
            if (c != ',' && c != '\r' && c != '\n' && c >= 0) {
                Fail("text follows the closing quote of a field");
                return Status::Error;
            }
        } else {
            // Runs to the next comma or line end: scanned in the bytes at
            // hand, reading more only where they end.
            for (;;) {
                r = PlainRun(r, kStop.unquoted);
                if (r - start > maxField_) {
                    Fail("a field is longer than " + std::to_string(maxField_) + " bytes");
                    return Status::Error;
                }
                c = At(r);
                if (c < 0 || kStop.unquoted[c]) break;
            }
            stop = r;
        }
        spans_.push_back(start);
        spans_.push_back(stop);
        if (c >= 0) ++r;
        if (c == ',') {
            if (spans_.size() / 2 >= maxFields_) {
                Fail("a record has more than " + std::to_string(maxFields_) + " fields");
                return Status::Error;
            }
            continue;
        }
        if (c == '\r') {
            if (At(r) == '\n') ++r;
            ++line_;
        } else if (c == '\n') {
            ++line_;
        }
        at_ = keep_ + r;
        return Status::Record;  // a line end or the end of the input
    }
}

CsvReader::Status CsvReader::Next(std::vector<std::string_view>& fields) {
    fields.clear();
    const Status st = Parse();
    if (st != Status::Record) return st;
    const char* base = buffer_.data() + keep_;
    for (size_t i = 0; i < spans_.size(); i += 2) fields.emplace_back(base + spans_[i], spans_[i + 1] - spans_[i]);
    return st;
}

CsvReader::Status CsvReader::Next(std::vector<std::string>& fields) {
    const Status st = Next(views_);
    fields.assign(views_.begin(), views_.end());
    return st;
}

bool CsvNeedsQuotes(std::string_view field) {
    for (const char c : field) {
        if (kQuote.needs[static_cast<unsigned char>(c)]) return true;
    }
    return false;
}

CsvWriter::CsvWriter(std::ostream& out) : own_(std::make_unique<TextOutput>(out)), out_(own_.get()) {}

CsvWriter::~CsvWriter() = default;

std::string& CsvWriter::OpenField() {
    std::string& t = out_->text();
    if (!open_) {
        open_ = true;
        recordStart_ = t.size();
    } else if (fields_ > 0) {
        t.push_back(',');
    }
    fieldStart_ = t.size();
    return t;
}

void CsvWriter::CloseField() {
    std::string& t = out_->text();
    const std::string_view f(t.data() + fieldStart_, t.size() - fieldStart_);
    ++fields_;
    lastEmpty_ = f.empty();
    if (!CsvNeedsQuotes(f)) return;
    // Each quote inside is doubled: the runs between quotes go out whole.
    quoted_.assign(f);
    t.resize(fieldStart_);
    t.push_back('"');
    size_t from = 0;
    for (size_t q = quoted_.find('"'); q != std::string::npos; q = quoted_.find('"', q + 1)) {
        t.append(quoted_, from, q + 1 - from);
        t.push_back('"');
        from = q + 1;
    }
    t.append(quoted_, from, std::string::npos);
    t.push_back('"');
}

void CsvWriter::Field(std::string_view text) {
    OpenField().append(text);
    CloseField();
}

void CsvWriter::EndRecord() {
    std::string& t = out_->text();
    // A record of one empty field would be an empty line, which readers
    // skip; quoting keeps it a record.
    if (fields_ == 1 && lastEmpty_) t.append("\"\"");
    t.append("\r\n");
    open_ = false;
    fields_ = 0;
    out_->RecordDone();
}

void CsvWriter::CancelRecord() {
    if (open_) out_->text().resize(recordStart_);
    open_ = false;
    fields_ = 0;
}

void CsvWriter::WriteRecord(const std::vector<std::string>& fields) {
    for (const std::string& f : fields) Field(f);
    EndRecord();
}

}  // namespace zvl::tool
