// Field values as text: what a CSV cell or a JSON record member holds for
// one element of a record field or for a memo, and back.
//
// Text is UTF-8 outside and Windows-1252 in the record (text_encoding.h).
//   string   blank-padded; shown without its trailing blanks
//   cstring  up to its NUL; at most size - 1 characters fit
//   pstring  its counted characters; at most size - 1 (and 255) fit
//   byte, short, ushort, long, ulong
//            whole numbers in decimal, range-checked; blank text is 0
//   long/ulong marked as dates
//            YYYY-MM-DD for a valid day number, "" for day 0, the plain
//            number otherwise (so nothing stored is lost); a plain day
//            number is also accepted
//   sreal, real
//            the shortest text that reads back to the same value ("nan",
//            "inf", "-inf" included); blank text is 0
//   decimal  packed decimal: a sign half-byte (non-zero = negative) then
//            two digits a byte; shown with exactly its decimals; more
//            decimals, or more digits than fit, are refused, not rounded
//   memo     text memos without trailing blanks, binary memos in base64
// Every refusal names the value and the reason in one sentence.
#ifndef ZVL_TOOL_VALUES_H
#define ZVL_TOOL_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "schema.h"

namespace zvl::tool {

// element points at the field's element (elementSize() bytes).
bool FieldToText(const FieldSchema& field, const uint8_t* element, std::string& out, std::string& error);
// The same text appended to out (which keeps what it held on a refusal,
// plus possibly part of the value): the writers format into their output.
bool AppendFieldText(const FieldSchema& field, const uint8_t* element, std::string& out, std::string& error);
bool TextToField(const FieldSchema& field, std::string_view text, uint8_t* element, std::string& error);

// A memo's value as the driver holds it: a text memo's buffer (size bytes,
// blank-padded) or a binary memo's bytes.
std::string MemoToText(const MemoSchema& memo, std::string_view value);
void AppendMemoText(const MemoSchema& memo, std::string_view value, std::string& out);
// Fills value: a text memo padded to its size, a binary memo's bytes.
bool TextToMemo(const MemoSchema& memo, std::string_view text, std::string& value, std::string& error);

std::string Base64Encode(std::string_view bytes);
// ASCII white space is skipped; padding is required; anything else is refused.
bool Base64Decode(std::string_view text, std::string& bytes);

}  // namespace zvl::tool

#endif
