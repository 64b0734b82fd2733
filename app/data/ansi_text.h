// Stored text (Windows-1252) to and from UTF-8, for what crosses into the
// world outside the files: the command line, the terminal, the passage
// reader. Conversions go through the C library's iconv.
//
// Contract
//   Job:     AnsiToUtf8 converts every byte (the five that Windows-1252
//            leaves undefined become U+FFFD); Utf8ToAnsi converts text that
//            Windows-1252 can hold and reports false for any character it
//            cannot (nothing is replaced), or for input that is not UTF-8.
//   Owns:    nothing.
//   Threads: any.
//   Codes:   none: Utf8ToAnsi's false is the only failure.
#ifndef SARNOVAX_ANSI_TEXT_H
#define SARNOVAX_ANSI_TEXT_H

#include <string>
#include <string_view>

namespace sarnovax {

std::string AnsiToUtf8(std::string_view ansi);
bool Utf8ToAnsi(std::string_view utf8, std::string& ansi);

}  // namespace sarnovax

#endif
