// One output buffer in front of a stream, for writers that produce text
// field by field (CSV, JSON lines).
//
// Writers append straight into text() (formatting numbers with
// std::to_chars, copying text as it stands) and call RecordDone() after
// each record; the bytes go to the stream in one write whenever the buffer
// holds `capacity` bytes or more, and at Flush(). So the stream sees a few
// large writes, never one call per field. Not thread-safe: one writer per
// buffer.
#ifndef ZVL_TOOL_TEXT_OUTPUT_H
#define ZVL_TOOL_TEXT_OUTPUT_H

#include <cstddef>
#include <ostream>
#include <string>

namespace zvl::tool {

class TextOutput {
public:
    explicit TextOutput(std::ostream& out, size_t capacity = size_t(1) << 16);
    // Writes what is left (Flush()).
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // The bytes not yet written; append to it freely.
    std::string& text() { return text_; }
    // A record is complete: writes the buffer once it is full enough.
    void RecordDone() {
        if (text_.size() >= capacity_) Write();
    }
    // Writes everything buffered and flushes the stream. False once the
    // stream has failed (a full disk, a closed pipe).
    bool Flush();

private:
    void Write();

    std::ostream& out_;
    size_t capacity_;
    std::string text_;
};

}  // namespace zvl::tool

#endif
