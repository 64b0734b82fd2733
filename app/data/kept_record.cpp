// KeptRecord: a record buffer and current record saved and put back.
#include "kept_record.h"

#include <algorithm>

#include "tsrun_file_statements.h"

namespace sarnovax {

// Saves the buffer and memo texts first, then asks the driver for the record's position.
// Destruction must re-read the record before copying the saved bytes back, since the read
// overwrites the buffer. KeptRecords ignores a second Keep of a table, so the earliest state is
// the one restored.
KeptRecord::KeptRecord(const CatalogueTable& table)
    : table_(table),
      saved_(static_cast<const char*>(table.record), static_cast<const char*>(table.record) + table.recordLength) {
    for (const ZvlMemoBlock* m : table.memos)
        memos_.emplace_back(m->buffer, m->buffer != nullptr ? m->buffer + m->size : m->buffer);
    uint32_t length = 0;
    const int32_t savedCode = Tes_ERRCODE();
    void* const savedFile = Tes_FileError;
    // On failure the length stays 0, and the destructor then restores the buffer without a
    // re-read.
    if (Tes_FILE_POSITIONf(table.declaration, token_, sizeof token_, &length) == 0)
        tokenLength_ = std::min<uint32_t>(length, sizeof token_);
    if (savedCode != 0) Tes_seterror(savedCode);
    else Tes_clearerror();
    Tes_FileError = savedFile;
}

KeptRecord::~KeptRecord() {
    if (tokenLength_ > 0) Tes_FILE_REGETf(table_.declaration, token_, tokenLength_);
    std::copy(saved_.begin(), saved_.end(), static_cast<char*>(table_.record));
    for (size_t i = 0; i < memos_.size() && i < table_.memos.size(); ++i) {
        const ZvlMemoBlock* m = table_.memos[i];
        // Skips a memo whose buffer was absent at either end.
        if (m->buffer != nullptr && memos_[i].size() == m->size) std::copy(memos_[i].begin(), memos_[i].end(), m->buffer);
    }
}

void KeptRecords::Keep(TableId id) {
    for (const auto& k : kept_)
        if (k->Id() == id) return;
    kept_.push_back(std::make_unique<KeptRecord>(Table(id)));
}

KeptRecords::~KeptRecords() {
    while (!kept_.empty()) kept_.pop_back();
}

}  // namespace sarnovax
