// The filtered list: the records a filter keeps, collected once into an
// in-memory order per sort order, and the thumb over that order.
//
// The order needs no sort rule of its own: a key position string is the
// record number image (4 bytes, big-endian) followed by the record's key
// value in that key, whose bytes compare as the key orders its entries.
// Comparing the key values, then the record numbers, therefore puts the
// positions in exactly the order the key reads the records (a key with
// duplicates orders equal values by record number). A record-order
// position is the record number alone.
#include "browse_list.h"

#include <algorithm>
#include <cstring>

#include "browse_fields.h"
#include "data/kept_record.h"

namespace sarnovax {

using browse_detail::FieldAddress;

namespace {

constexpr size_t kRecordNumberSize = 4;

bool KeyOrderLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    if (n <= kRecordNumberSize) return a < b;
    const int byValue = std::memcmp(a.data() + kRecordNumberSize, b.data() + kRecordNumberSize, n - kRecordNumberSize);
    if (byValue != 0) return byValue < 0;
    return std::memcmp(a.data(), b.data(), kRecordNumberSize) < 0;
}

// A key that leaves out blank entries holds no entry for a record whose
// (single) key field is blank: text all spaces, a number 0.
bool BlankField(const char* at, const FieldLayout& field) {
    if (at == nullptr) return true;
    const char blank = field.type == ZVL_TYPE_STRING ? ' ' : '\0';
    return std::all_of(at, at + field.size, [&](char c) { return c == blank; });
}

}  // namespace

void BrowseList::SetRecordSource(RecordSource source, std::span<const TableId> alsoReads) {
    source_ = std::move(source);
    sourceTables_.assign(1, member_.table);
    for (TableId t : alsoReads)
        if (std::find(sourceTables_.begin(), sourceTables_.end(), t) == sourceTables_.end()) sourceTables_.push_back(t);
    collectedValid_ = false;
    filteredOrder_ = 0;
    memoryTokens_.clear();
    memoryAt_ = -1;
    memoryFresh_ = true;
    // The next refresh rebuilds the page from the start of the order.
    rows_.clear();
    sortOrder_ = 0;
}

void BrowseList::CollectFiltered() {
    memoryTokens_.clear();
    const SortOrderDef& order = Order();
    const FieldLayout* keyField = KeyField();
    const bool skipsBlank = order.key != nullptr && (order.key->attributes & ZVL_KEY_EXCLUDE_BLANK) != 0 &&
                            keyField != nullptr;
    // The collection reads through the record buffer: what the list stood
    // on is put back afterwards (a locate at the key value follows).
    KeptRecords kept;
    kept.Keep(member_.table);
    // Stamped before the reading: a commit while it runs leaves the
    // collection newer than its stamps, never older.
    collectedValid_ = TakeTableStamps(sourceTables_, collectedStamps_);
    const int32_t code = source_([&] {
        if (skipsBlank && BlankField(FieldAddress(member_.table, *keyField), *keyField)) return;
        std::string token = Token();
        if (!token.empty()) memoryTokens_.push_back(std::move(token));
    });
    if (ReadFailed(code)) {
        collectedValid_ = false;
        return;
    }
    std::sort(memoryTokens_.begin(), memoryTokens_.end(), KeyOrderLess);
    filteredOrder_ = sortOrder_;
}

bool BrowseList::FilteredStillCurrent() {
    if (!source_ || filteredOrder_ == 0 || !collectedValid_) return false;
    std::vector<TableStamp> now;
    return TakeTableStamps(sourceTables_, now) && now == collectedStamps_;
}

// Opens the view in the order's key for re-reads by position. A start at
// the key value stands on the first kept record at or after that value:
// one probe read of the key finds where the value lies (before the records
// are collected, as the collection reads through the buffer).
void BrowseList::OpenFiltered(bool atKeyValue) {
    const SortOrderDef& order = Order();
    Tes_VIEW_SetOrder(view_, order.key);
    std::string at;
    bool atEnd = false;
    if (atKeyValue && order.key != nullptr) {
        Tes_VIEW_SETkeyvalue(view_);
        Tes_VIEW_OPEN(view_);
        const int32_t code = Tes_VIEW_NEXT(view_);
        if (ReadFailed(code)) return;
        if (code == 0) at = Token();
        else atEnd = true;
        Tes_VIEW_CLOSE(view_);
    } else if (atKeyValue) {
        at = Token();   // record order: the table's current record
    }
    if (filteredOrder_ != sortOrder_ || filteredOrder_ == 0) CollectFiltered();
    Tes_VIEW_SET(view_);
    Tes_VIEW_OPEN(view_);
    memoryAt_ = atEnd ? static_cast<long>(memoryTokens_.size()) : at.empty() ? -1 : FilteredIndex(at);
    memoryFresh_ = true;
}

long BrowseList::FilteredIndex(const std::string& token) const {
    return static_cast<long>(std::lower_bound(memoryTokens_.begin(), memoryTokens_.end(), token, KeyOrderLess) -
                             memoryTokens_.begin());
}

// The thumb stands where the current row stands among the kept records.
void BrowseList::PlaceFilteredThumb() {
    const long count = static_cast<long>(memoryTokens_.size());
    if (count <= 1 || currentRow_ < 1 || currentRow_ > RowCount()) {
        thumb_ = 0;
    } else {
        const long index = std::min(FilteredIndex(rows_[static_cast<size_t>(currentRow_ - 1)].token), count - 1);
        thumb_ = static_cast<int>(index * 100 / (count - 1));
    }
    list_.SetThumb(thumb_);
}

void BrowseList::DragFilteredThumb(int thumb) {
    const long count = static_cast<long>(memoryTokens_.size());
    if (count == 0) return;
    const long index = std::clamp<long>(thumb * (count - 1) / 100, 0, count - 1);
    const std::string& token = memoryTokens_[static_cast<size_t>(index)];
    if (ReadFailed(Tes_VIEW_REGET(view_, token.data(), static_cast<uint32_t>(token.size())))) return;
    LocateByKey(1);
}

}  // namespace sarnovax
