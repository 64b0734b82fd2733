// Fields of the catalogue's record buffers by label, and the few value
// operations the form engine needs on them (zero tests, copies that pad or
// cut text, today's day number).
//
// Contract
//   Job:     fields of the record buffers by label, and the value operations
//            the form engine needs on them
//   Owns:    nothing: views of the tables' record buffers
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none
#ifndef SARNOVAX_RECORD_FIELDS_H
#define SARNOVAX_RECORD_FIELDS_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "data/catalogue_tables.h"

namespace sarnovax {

struct RecordField {
    TableId table;
    const FieldLayout* layout;
    char* data;  // inside the table's record buffer
};

// The field with this label ("SER:DATE"; case ignored), none if no table has
// it. "COM:COMMENTS" is the comment memo as a 500-character text, there while
// the Comments table is open.
std::optional<RecordField> FindRecordField(std::string_view label);

// A long 0, a packed decimal of value 0 (whatever its sign), a blank text.
bool IsZero(const RecordField& field);
// Text: cut or padded with blanks to the target's width. Numbers of the
// same type and width: copied as they are.
void CopyValue(const RecordField& to, const RecordField& from);
void SetLong(const RecordField& field, int32_t value);

// A number field (long or packed decimal) as a 32-bit integer, and back.
// Packed decimals: sign in the high half of byte 0 (0xF0 when negative; any
// non-zero half reads as negative), then the digits, most significant first;
// a digit half above 9 reads as 0, and only the lowest nine digits of a wider
// value are kept. A value too wide for the field keeps its lowest digits.
int32_t NumberValue(const RecordField& field);
void SetNumber(const RecordField& field, int32_t value);

// Today's date as a day number (local time).
int32_t TodayDayNumber();

}  // namespace sarnovax

#endif
