// A progress line for long imports and exports.
//
// Shown only when standard error is a terminal, so logs and pipes stay
// clean: one line, rewritten in place at most every fifth of a second
// ("import sermon.dat!UNNAMED: 12000 records"), and erased when the work
// ends so that the final summary stands alone.
#ifndef ZVL_TOOL_PROGRESS_H
#define ZVL_TOOL_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace zvl::tool {

class ProgressLine {
public:
    // fd is where the line goes; shown decides whether it appears at all
    // (ProgressLine::ForStderr decides by isatty).
    ProgressLine(int fd, bool shown, std::string label);
    static ProgressLine ForStderr(std::string label);
    ~ProgressLine() { Finish(); }

    // Called once per record; draws only when enough time has passed.
    void Update(uint64_t records);
    void Finish();
    bool shown() const { return shown_; }

private:
    void Draw(uint64_t records);

    int fd_;
    bool shown_;
    bool drawn_ = false;
    std::string label_;
    std::chrono::steady_clock::time_point last_{};
    size_t lastWidth_ = 0;
};

}  // namespace zvl::tool

#endif
