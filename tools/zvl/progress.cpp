// The progress line on a terminal.
#include "progress.h"

#include <unistd.h>

namespace zvl::tool {

ProgressLine::ProgressLine(int fd, bool shown, std::string label)
    : fd_(fd), shown_(shown), label_(std::move(label)) {}

ProgressLine ProgressLine::ForStderr(std::string label) {
    return ProgressLine(STDERR_FILENO, isatty(STDERR_FILENO) == 1, std::move(label));
}

void ProgressLine::Update(uint64_t records) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // drawn_ is false before the first draw and after Finish, so the next call then draws at once;
    // otherwise a call within 200 ms of the last draw returns.
    if (drawn_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    Draw(records);
}

void ProgressLine::Draw(uint64_t records) {
    std::string line = "\r" + label_ + ": " + std::to_string(records) + " records";
    const size_t width = line.size() - 1;  // what shows, without the \r
    // Spaces cover the tail of a longer earlier line: "import: 1000 records" shows 20 characters,
    // so "import: 999 records" with 19 gets one space.
    if (width < lastWidth_) line.append(lastWidth_ - width, ' ');
    lastWidth_ = width;
    drawn_ = true;
    // A failed write turns the line off for good.
    if (::write(fd_, line.data(), line.size()) < 0) shown_ = false;
}

void ProgressLine::Finish() {
    if (!shown_ || !drawn_) return;
    std::string erase = "\r" + std::string(lastWidth_, ' ') + "\r";
    if (::write(fd_, erase.data(), erase.size()) < 0) shown_ = false;
    drawn_ = false;
}

}  // namespace zvl::tool
