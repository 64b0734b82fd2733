// The Testament book tables filled with the canon's books when the
// catalogue creates them.
//
// Contract
//   Job:     FillTestamentBooks adds the 39 (OldTest) or 27 (NewTest) book
//            names in their canonical English form to a table that the
//            catalogue has just created and opened, in one transaction. A
//            table that holds any record is left as it is.
//   Owns:    nothing; the table stays the catalogue's.
//   Threads: procedure code, under the runtime lock.
//   Codes:   0, or the file statement's error code (the table is then left
//            empty: the transaction is rolled back).
#ifndef SARNOVAX_TESTAMENT_BOOKS_H
#define SARNOVAX_TESTAMENT_BOOKS_H

#include <cstdint>

#include "data/catalogue_tables.h"

namespace sarnovax {

int32_t FillTestamentBooks(TableId id);

}  // namespace sarnovax

#endif
