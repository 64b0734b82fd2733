// A table's record buffer and current record, kept while code that is not
// the buffer's owner reads or writes the table, and put back when it is
// done.
//
// Contract
//   Job:     another procedure may be editing that very buffer (a form open
//            on the record, a form whose lookup renamed the parent): without
//            this, the user's input would be lost and that form's next write
//            would land on whichever record was read last. KeptRecord saves
//            the buffer (and its memos' texts) and the record's position on
//            construction and
//            re-reads the record and restores the buffer on destruction;
//            KeptRecords keeps one per table.
//   Owns:    the saved copy of the buffer and memo texts, and the saved
//            position, until it puts them back.
//   Threads: procedure code, under the runtime lock, for the whole time the
//            record is kept (no other procedure runs in between).
//   Codes:   the error code and the failing file are left as they were
//            before the position was taken.
#ifndef SARNOVAX_KEPT_RECORD_H
#define SARNOVAX_KEPT_RECORD_H

#include <memory>
#include <vector>

#include "catalogue_tables.h"

namespace sarnovax {

class KeptRecord {
public:
    explicit KeptRecord(const CatalogueTable& table);
    ~KeptRecord();
    KeptRecord(const KeptRecord&) = delete;
    KeptRecord& operator=(const KeptRecord&) = delete;
    TableId Id() const { return table_.id; }

private:
    const CatalogueTable& table_;
    std::vector<char> saved_;
    std::vector<std::vector<char>> memos_;   // each memo buffer's text, as the table's memos
    char token_[512];
    uint32_t tokenLength_ = 0;
};

// The kept records of one operation, one per table it touches, put back in
// the reverse order of keeping.
class KeptRecords {
public:
    void Keep(TableId id);
    ~KeptRecords();

private:
    std::vector<std::unique_ptr<KeptRecord>> kept_;
};

}  // namespace sarnovax

#endif
