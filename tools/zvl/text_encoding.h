// Text between the tool's outside world and the records it reads and writes.
//
// CSV and JSON files are UTF-8 (what spreadsheets and editors write); the
// text a table holds is in the Windows character set, Windows-1252, the
// set in which programs hand records to the driver. Every byte of 1252 has
// a UTF-8 form, the five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) included as the control characters of the same number, so a
// stored text always survives an export and import unchanged.
#ifndef ZVL_TOOL_TEXT_ENCODING_H
#define ZVL_TOOL_TEXT_ENCODING_H

#include <cstdint>
#include <string>
#include <string_view>

namespace zvl::tool {

// Windows-1252 bytes to UTF-8. Never fails.
std::string Win1252ToUtf8(std::string_view text);
// The same, appended to out.
void AppendWin1252AsUtf8(std::string& out, std::string_view text);

// UTF-8 to Windows-1252. On malformed UTF-8 or a character the set lacks,
// returns false and sets error to a sentence naming the character.
bool Utf8ToWin1252(std::string_view text, std::string& out, std::string& error);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogates).
void AppendUtf8(std::string& out, uint32_t codePoint);

// Decodes one UTF-8 character at text[at]; advances at. Returns false on a
// malformed sequence (at is then left unchanged).
bool DecodeUtf8(std::string_view text, size_t& at, uint32_t& codePoint);

}  // namespace zvl::tool

#endif
