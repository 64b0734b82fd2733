// Inside the browse engine: where a projected or key field lives in memory,
// and its text as a list cell.
//
// Contract
//   Job:     where a browse's projected and key fields lie in the record
//            buffer, and a field's text as a list cell
//   Owns:    nothing: views of the table's record buffer
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none
#ifndef SARNOVAX_BROWSE_FIELDS_H
#define SARNOVAX_BROWSE_FIELDS_H

#include <string>
#include <string_view>

#include "browse_members.h"

namespace sarnovax::browse_detail {

// The field's bytes in its table's record buffer; the memo of Comments lives
// in the driver's buffer, nullptr while the table is not open.
char* FieldAddress(TableId table, const FieldLayout& field);

// A cell: text without its trailing blanks, longs and packed decimals in
// decimal.
std::string CellOf(const FieldLayout& field, std::string_view bytes);

}  // namespace sarnovax::browse_detail

#endif
