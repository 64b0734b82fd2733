// Records that an order's key leaves out because their key field is blank.
//
// A key that omits blank values has no entry for such a record, so a list
// read along it would never show it, and nobody could open or delete it;
// older versions of the catalogue saved occasions and book names blank. An
// order that lists them (SortOrderDef::listsBlank) shows them first, before
// the key's first entry, found by one pass in record order when the table
// holds more records than the key has entries (two counts, no pass in the
// usual case).
//
// A blank record's position token is the one the view gives it: its record
// number and blanks where a key value would be, which no record in the key
// has. Such a token is read back by record number.
#include "browse_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "browse_fields.h"

namespace sarnovax {

using browse_detail::FieldAddress;

namespace {
constexpr uint32_t kRecordNumberSize = 4;
}

bool BrowseList::ListsBlankRecords() const {
    const SortOrderDef& order = Order();
    const FieldLayout* key = KeyField();
    return order.listsBlank && !source_ && order.key != nullptr && order.memoryKey == nullptr &&
           member_.child == nullptr && key != nullptr && key->type == ZVL_TYPE_STRING;
}

bool BrowseList::KeyFieldBlank() const {
    const FieldLayout* key = KeyField();
    const char* at = key != nullptr ? FieldAddress(member_.table, *key) : nullptr;
    return at != nullptr && std::all_of(at, at + key->size, [](char c) { return c == ' ' || c == '\0'; });
}

bool BrowseList::IsBlankToken(const std::string& token) const {
    if (!ListsBlankRecords() || token.size() <= kRecordNumberSize) return false;
    const size_t end = std::min<size_t>(token.size(), kRecordNumberSize + KeyField()->size);
    return std::all_of(token.begin() + kRecordNumberSize, token.begin() + static_cast<long>(end),
                       [](char c) { return c == ' '; });
}

// Runs with the view closed: the pass moves the table's sequence and its
// record buffer, which are given back as they were.
void BrowseList::FindBlankRecords() {
    blankTokens_.clear();
    blankAt_ = -1;
    blankFresh_ = false;
    if (!ListsBlankRecords()) return;
    ZvlDeclaration* file = table_.declaration;
    const int32_t error = Tes_ERRCODE();
    const int32_t all = Tes_FILE_RECORDS(file);
    const int32_t keyed = Tes_FILE_KEYRECORDS(file, Order().key);
    if (all <= keyed || keyed < 0) {
        if (error == 0) Tes_clearerror();
        return;
    }
    const auto* record = static_cast<const char*>(table_.record);
    const std::vector<char> kept(record, record + table_.recordLength);
    Tes_FILE_SETfile(file);
    int32_t code;
    while (static_cast<int32_t>(blankTokens_.size()) < all - keyed && (code = Tes_FILE_NEXT(file)) == 0) {
        if (!KeyFieldBlank()) continue;
        std::string token(kPositionTokenSize, ' ');
        uint32_t length = 0;
        if (Tes_FILE_POSITIONf(file, token.data(), kRecordNumberSize, &length) == 0 && length == kRecordNumberSize)
            blankTokens_.push_back(std::move(token));
    }
    std::memcpy(table_.record, kept.data(), kept.size());
    if (error == 0) Tes_clearerror();
}

// The blank record at index or, when it is gone or has a key value by now
// (changed by another station), the next one in that direction; 33 when
// there is none.
int32_t BrowseList::ReadBlank(long index, int step) {
    for (; index >= 0 && index < static_cast<long>(blankTokens_.size()); index += step) {
        const std::string& token = blankTokens_[static_cast<size_t>(index)];
        const int32_t code = Tes_FILE_REGETf(table_.declaration, token.data(), kRecordNumberSize);
        if (code == 35 || (code == 0 && !KeyFieldBlank())) continue;
        if (code != 0) return code;
        blankAt_ = index;
        blankFresh_ = false;
        return 0;
    }
    if (Tes_ERRCODE() == 35) Tes_clearerror();
    return 33;
}

// Blank records first, then the key from its start.
int32_t BrowseList::ReadNextWithBlanks() {
    long next = -1;
    if (blankFresh_) next = blankAt_;
    else if (blankAt_ >= 0) next = blankAt_ + 1;
    else if (atStart_) next = 0;
    if (next < 0) return Tes_VIEW_NEXT(view_);
    atStart_ = false;
    const int32_t code = ReadBlank(next, +1);
    if (code != 33) return code;
    blankAt_ = -1;
    blankFresh_ = false;
    Tes_VIEW_SET(view_);
    return Tes_VIEW_NEXT(view_);
}

// The key backwards, then the blank records from the last.
int32_t BrowseList::ReadPreviousWithBlanks() {
    if (blankAt_ >= 0) return ReadBlank(blankFresh_ ? blankAt_ : blankAt_ - 1, -1);
    atStart_ = false;
    const int32_t code = Tes_VIEW_PREVIOUS(view_);
    if (code != 33) return code;
    return ReadBlank(static_cast<long>(blankTokens_.size()) - 1, -1);
}

}  // namespace sarnovax
