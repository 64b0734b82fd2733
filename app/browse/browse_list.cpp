// The browse engine's state and its view: making and freeing the list,
// opening the view at its start, rows built from and copied back into the
// record buffer, position tokens, read errors and new selection notices.
#include "browse_list.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "browse_fields.h"
#include "data/standard_messages.h"
#include "tsrun_expr.h"

namespace sarnovax {

using browse_detail::CellOf;
using browse_detail::FieldAddress;

namespace {
constexpr int kRecordRetrievalError = 35;
constexpr size_t kRangeLength = 50;
}  // namespace

BrowseList::BrowseList(const BrowseMember& member, ListPort& list, BrowseOwner& owner)
    : member_(member), table_(Table(member.table)), list_(list), owner_(owner),
      view_(Tes_VIEW_New(table_.declaration)), thumbTables_(member.orders.size() + 1) {
    std::memset(rangeValue_.data(), ' ', kRangeLength);
    rangeValue_[kRangeLength] = '\0';
    if (member_.child != nullptr) {
        TesBinding range{member_.child->valueName, TES_VAR_STRING, kRangeLength, 0,
                         rangeValue_.data()};
        Tes_BindExpr(&range, TES_BIND_THREAD);
    }
}

BrowseList::~BrowseList() {
    if (member_.child != nullptr) Tes_UnbindExpr(member_.child->valueName, TES_BIND_THREAD);
    Tes_VIEW_Free(view_);
}

// Sort order n is orders[n - 1]; the one after the member's orders is its
// Bible order, chosen from the context menu.
const SortOrderDef& BrowseList::Order() const {
    if (member_.bibleOrder != nullptr && sortOrder_ == static_cast<int>(member_.orders.size()) + 1)
        return *member_.bibleOrder;
    size_t index = sortOrder_ >= 1 ? static_cast<size_t>(sortOrder_ - 1) : 0;
    return member_.orders[std::min(index, member_.orders.size() - 1)];
}

const FieldLayout* BrowseList::KeyField() const {
    return FindField(member_.table, Order().keyField);
}

int BrowseList::ChooseOrder() {
    if (bibleOrderOn_) return static_cast<int>(member_.orders.size()) + 1;
    if (member_.orders.size() == 1) return 1;
    std::string sheet = owner_.SheetValue();
    while (!sheet.empty() && sheet.back() == ' ') sheet.pop_back();
    int fallback = 1;
    for (size_t i = 0; i < member_.orders.size(); ++i) {
        const char* tab = member_.orders[i].tabText;
        if (tab == nullptr) fallback = static_cast<int>(i) + 1;
        else if (sheet == tab) return static_cast<int>(i) + 1;
    }
    return fallback;
}

// Closes the view and opens it in the current order, at the beginning or at
// the key value in the record buffer, with the member's filter. A child list
// first puts the sermon's title into its own title field, so a start at the
// key value begins at the sermon's first child.
//
// An order kept in memory is loaded here: a child list's range is read along
// its title key from the sermon's first child, any other list in record
// order. A start at the key value then stands on the table's current record.
void BrowseList::OpenView(bool atKeyValue) {
    Tes_VIEW_CLOSE(view_);
    FindBlankRecords();
    atStart_ = !atKeyValue || KeyFieldBlank();
    if (source_) {
        OpenFiltered(atKeyValue);
        return;
    }
    const SortOrderDef& order = Order();
    const bool memory = order.memoryKey != nullptr;
    Tes_VIEW_SetOrder(view_, !memory ? order.key : member_.child != nullptr ? member_.orders[0].key : nullptr);
    const std::string current = memory ? Token() : std::string();
    if (member_.child != nullptr) {
        if (const FieldLayout* title = FindField(member_.table, member_.child->titleField))
            std::memcpy(FieldAddress(member_.table, *title), sermonRecord.title,
                        std::min<size_t>(title->size, sizeof sermonRecord.title));
    }
    if (memory ? member_.child != nullptr : atKeyValue && order.key != nullptr) Tes_VIEW_SETkeyvalue(view_);
    else Tes_VIEW_SET(view_);
    Tes_VIEW_SetFilter(view_, member_.child != nullptr && !memory ? member_.child->filter : "");
    Tes_VIEW_OPEN(view_);
    if (memory) LoadMemoryOrder(current, atKeyValue);
}

// Reads the range once and sorts the positions by the order's sort bytes
// (ties in the order read). The table's current record and its buffer are
// read back afterwards, so what the list stood on is still current.
void BrowseList::LoadMemoryOrder(const std::string& current, bool atCurrent) {
    memoryTokens_.clear();
    memoryAt_ = -1;
    memoryFresh_ = true;
    const FieldLayout* title = member_.child != nullptr ? FindField(member_.table, member_.child->titleField) : nullptr;
    std::vector<std::pair<std::string, std::string>> sorted;
    int32_t code;
    while ((code = Tes_VIEW_NEXT(view_)) == 0) {
        // The title key holds the sermon's children together: the first
        // other title ends the range.
        if (title != nullptr &&
            strncasecmp(FieldAddress(member_.table, *title), rangeValue_.data(), std::min<size_t>(title->size, 50)) != 0)
            break;
        sorted.emplace_back(Order().memoryKey(), Token());
    }
    if (ReadFailed(code)) return;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    memoryTokens_.reserve(sorted.size());
    for (auto& entry : sorted) memoryTokens_.push_back(std::move(entry.second));
    if (current.empty()) {
        ClearRecord(member_.table);
        return;
    }
    Tes_VIEW_REGET(view_, current.data(), static_cast<uint32_t>(current.size()));
    if (atCurrent) ResetTo(current);
}

int32_t BrowseList::ReadMemoryAt(long index) {
    if (index < 0 || index >= static_cast<long>(memoryTokens_.size())) return 33;
    const std::string& token = memoryTokens_[static_cast<size_t>(index)];
    const int32_t code = Tes_VIEW_REGET(view_, token.data(), static_cast<uint32_t>(token.size()));
    if (code != 0) return code;
    memoryAt_ = index;
    memoryFresh_ = false;
    return 0;
}

int32_t BrowseList::ReadNext() {
    if (!blankTokens_.empty()) return ReadNextWithBlanks();
    if (!InMemory()) return Tes_VIEW_NEXT(view_);
    return ReadMemoryAt(memoryAt_ < 0 ? 0 : memoryFresh_ ? memoryAt_ : memoryAt_ + 1);
}

int32_t BrowseList::ReadPrevious() {
    if (!blankTokens_.empty()) return ReadPreviousWithBlanks();
    if (!InMemory()) return Tes_VIEW_PREVIOUS(view_);
    return ReadMemoryAt(memoryAt_ < 0 ? static_cast<long>(memoryTokens_.size()) - 1
                        : memoryFresh_ ? memoryAt_
                                       : memoryAt_ - 1);
}

void BrowseList::ResetView() { OpenView(false); }

std::string BrowseList::Token() {
    // A blank record read by number has the token it is listed with.
    if (blankAt_ >= 0) return blankTokens_[static_cast<size_t>(blankAt_)];
    std::string token(kPositionTokenSize, ' ');
    uint32_t length = 0;
    if (Tes_VIEW_POSITION(view_, token.data(), kPositionTokenSize, &length) != 0 || length == 0)
        return {};
    return token;
}

void BrowseList::ResetTo(const std::string& token) {
    if (!blankTokens_.empty()) {
        auto blank = std::find(blankTokens_.begin(), blankTokens_.end(), token);
        blankAt_ = blank == blankTokens_.end() ? -1 : static_cast<long>(blank - blankTokens_.begin());
        blankFresh_ = blankAt_ >= 0;
        // A blank record no longer among them: the reads start again.
        atStart_ = blankAt_ < 0 && IsBlankToken(token);
        if (atStart_) Tes_VIEW_SET(view_);
        if (blankAt_ >= 0 || atStart_) return;
    }
    if (!InMemory()) {
        Tes_VIEW_RESET(view_, token.data(), static_cast<uint32_t>(token.size()));
        return;
    }
    if (source_) {
        // A record the filter no longer keeps: the reads go on from where
        // it would stand.
        memoryAt_ = FilteredIndex(token);
        memoryFresh_ = true;
        return;
    }
    // A record no longer in the range: the reads continue from the start.
    auto found = std::find(memoryTokens_.begin(), memoryTokens_.end(), token);
    memoryAt_ = found == memoryTokens_.end() ? -1 : static_cast<long>(found - memoryTokens_.begin());
    memoryFresh_ = true;
}

BrowseRow BrowseList::BuildRow() {
    BrowseRow row;
    for (const char* name : member_.projected) {
        const FieldLayout* field = FindField(member_.table, name);
        if (field == nullptr) continue;
        const char* at = FieldAddress(member_.table, *field);
        if (at != nullptr) row.fields.append(at, field->size);
        else row.fields.append(field->size, ' ');
    }
    row.token = Token();
    return row;
}

void BrowseList::CopyRowToBuffer(int row) {
    if (row < 1 || row > RowCount()) return;
    const std::string& bytes = rows_[static_cast<size_t>(row - 1)].fields;
    size_t at = 0;
    for (const char* name : member_.projected) {
        const FieldLayout* field = FindField(member_.table, name);
        if (field == nullptr) continue;
        if (char* to = FieldAddress(member_.table, *field); to != nullptr && at + field->size <= bytes.size())
            std::memcpy(to, bytes.data() + at, field->size);
        at += field->size;
    }
}

std::string BrowseList::CellText(int row, size_t column) const {
    if (row < 1 || row > RowCount()) return {};
    const std::string& bytes = rows_[static_cast<size_t>(row - 1)].fields;
    size_t at = 0;
    size_t index = 0;
    for (const char* name : member_.projected) {
        const FieldLayout* field = FindField(member_.table, name);
        if (field == nullptr) continue;
        if (index++ == column && at + field->size <= bytes.size()) {
            // A record listed for its blank key says so where its key is.
            if (field == KeyField() && IsBlankToken(rows_[static_cast<size_t>(row - 1)].token)) return kBlankCell;
            return CellOf(*field, std::string_view(bytes).substr(at, field->size));
        }
        at += field->size;
    }
    return {};
}

// End of data is no error. Anything else is shown once, with the table's
// label, and the window is asked to close: the loaded rows are not trusted.
bool BrowseList::ReadFailed(int32_t code) {
    if (code == 0 || code == 33) return false;
    if (!failed_) {
        failed_ = true;
        ShowWarning(kRecordRetrievalError, table_.label);
        owner_.CloseWindow();
    }
    return true;
}

void BrowseList::Option(const char* text) {
    if (!member_.quickScan) return;
    char reply[80];
    uint32_t length = 0;
    const int32_t error = Tes_ERRCODE();
    Tes_FILE_SEND(table_.declaration, text, static_cast<uint32_t>(std::strlen(text)), reply,
                  sizeof reply, &length);
    // The reply and any complaint are of no interest to the list.
    if (error == 0) Tes_clearerror();
}

int BrowseList::OrderOfColumn(size_t column) const {
    size_t index = 0;
    for (const char* name : member_.projected) {
        const FieldLayout* field = FindField(member_.table, name);
        if (field == nullptr) continue;
        if (index++ != column) continue;
        for (size_t i = 0; i < member_.orders.size(); ++i) {
            const SortOrderDef& order = member_.orders[i];
            if (order.tabText != nullptr && order.keyField != nullptr &&
                FindField(member_.table, order.keyField) == field)
                return static_cast<int>(i) + 1;
        }
        return 0;
    }
    return 0;
}

void BrowseList::Show() {
    list_.ShowRows(*this);
    list_.SetSelectedRow(currentRow_);
}

void BrowseList::PostNewSelection() {
    if (selectionPosted_) return;
    selectionPosted_ = true;
    list_.PostNewSelection();
}

void BrowseList::LoadSelectedRecord() {
    if (rows_.empty()) return;
    const int selected = list_.SelectedRow();
    if (selected >= 1 && selected <= RowCount()) currentRow_ = selected;
    currentRow_ = std::clamp(currentRow_, 1, RowCount());
    const std::string& token = rows_[static_cast<size_t>(currentRow_ - 1)].token;
    Tes_VIEW_WATCH(view_);
    Reget(token);
}

int32_t BrowseList::Reget(const std::string& token) {
    blankAt_ = -1;
    if (!IsBlankToken(token)) return Tes_VIEW_REGET(view_, token.data(), static_cast<uint32_t>(token.size()));
    auto blank = std::find(blankTokens_.begin(), blankTokens_.end(), token);
    if (blank != blankTokens_.end()) blankAt_ = static_cast<long>(blank - blankTokens_.begin());
    blankFresh_ = false;
    return Tes_FILE_REGETf(table_.declaration, token.data(), 4);
}

std::string BrowseList::ThumbEntry(int i) const {
    if (sortOrder_ < 1 || i < 1 || i > 100) return {};
    const ThumbTable& table = thumbTables_[static_cast<size_t>(sortOrder_ - 1)];
    if (!table.text.empty()) return table.text[static_cast<size_t>(i - 1)];
    if (!table.dates.empty()) return std::to_string(table.dates[static_cast<size_t>(i - 1)]);
    return {};
}

}  // namespace sarnovax
