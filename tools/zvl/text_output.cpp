// The output buffer of the text writers.
#include "text_output.h"

namespace zvl::tool {

TextOutput::TextOutput(std::ostream& out, size_t capacity) : out_(out), capacity_(capacity) {
    // Room for a full buffer and the record that takes it past capacity.
    text_.reserve(capacity_ + capacity_ / 2);
}

TextOutput::~TextOutput() { Flush(); }

void TextOutput::Write() {
    if (!text_.empty()) out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
}

bool TextOutput::Flush() {
    Write();
    out_.flush();
    return static_cast<bool>(out_);
}

}  // namespace zvl::tool
