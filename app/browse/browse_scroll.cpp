// Scrolling: one row, one page, to either end, and thumb drags; the thumb
// table of an order and the thumb's place for the current row.
#include "browse_list.h"

#include <algorithm>
#include <cstring>

#include "browse_fields.h"
#include "browse_thumb.h"

namespace sarnovax {

using browse_detail::FieldAddress;

void BrowseList::OnScroll(ScrollRequest request) {
    if (rows_.empty() || request == ScrollRequest::None) return;
    lastRequest_ = request;
    const int visible = std::max(1, list_.VisibleRows());
    switch (request) {
        case ScrollRequest::RowUp:
        case ScrollRequest::RowDown: {
            const bool up = request == ScrollRequest::RowUp;
            if (up && currentRow_ > 1) {
                --currentRow_;
            } else if (!up && currentRow_ < RowCount()) {
                ++currentRow_;
            } else {
                // The page moves under the selection.
                fillCount_ = 1;
                fillDirection_ = up ? 1 : 2;
                FillRows();
            }
            break;
        }
        case ScrollRequest::PageUp:
        case ScrollRequest::PageDown: {
            const bool up = request == ScrollRequest::PageUp;
            fillCount_ = visible;
            fillDirection_ = up ? 1 : 2;
            FillRows();
            if (fillCount_ > 0) {
                if (up) currentRow_ = std::max(1, currentRow_ - fillCount_);
                else currentRow_ = std::min(RowCount(), currentRow_ + fillCount_);
            }
            break;
        }
        case ScrollRequest::Top:
        case ScrollRequest::Bottom: {
            const bool top = request == ScrollRequest::Top;
            rows_.clear();
            ResetView();
            fillCount_ = visible;
            fillDirection_ = top ? 2 : 1;
            FillRows();
            currentRow_ = rows_.empty() ? 0 : top ? 1 : RowCount();
            break;
        }
        case ScrollRequest::ViewUp:
        case ScrollRequest::ViewDown: {
            const bool up = request == ScrollRequest::ViewUp;
            const std::string selected = rows_[static_cast<size_t>(std::max(1, currentRow_) - 1)].token;
            fillCount_ = 1;
            fillDirection_ = up ? 1 : 2;
            FillRows();
            if (fillCount_ > 0) return;  // at the end already: nothing moved
            auto found = std::find_if(rows_.begin(), rows_.end(),
                                      [&](const BrowseRow& r) { return r.token == selected; });
            // Off the page: the row at the edge it left by becomes current.
            const int row = found != rows_.end() ? static_cast<int>(found - rows_.begin()) + 1
                            : up                 ? RowCount()
                                                 : 1;
            currentRow_ = row;
            Show();
            PostNewSelection();  // the reads went through the record buffer
            if (source_) PlaceFilteredThumb();
            else if (!Order().thumbTable) SetFixedThumb();
            return;
        }
        case ScrollRequest::None:
            break;
    }
    currentRow_ = std::min(currentRow_, RowCount());
    Show();
    PostNewSelection();
    if (source_) PlaceFilteredThumb();
    else if (!Order().thumbTable) SetFixedThumb();
}

// Orders without a thumb table show where the page is only roughly: at an
// end when the last reads ran out, else in the middle.
void BrowseList::SetFixedThumb() {
    const bool towardStart = lastRequest_ == ScrollRequest::RowUp ||
                             lastRequest_ == ScrollRequest::PageUp ||
                             lastRequest_ == ScrollRequest::Top;
    if (RowCount() < std::max(1, list_.VisibleRows())) thumb_ = 0;
    else if (fillCount_ > 0) thumb_ = towardStart ? 0 : 100;
    else thumb_ = 50;
    list_.SetThumb(thumb_);
}

void BrowseList::OnThumbDrag(int thumb) {
    if (thumb <= 1) {
        list_.PostScrollRequest(ScrollRequest::Top);
        return;
    }
    if (thumb >= 100) {
        list_.PostScrollRequest(ScrollRequest::Bottom);
        return;
    }
    if (source_) {
        DragFilteredThumb(thumb);
        return;
    }
    if (!Order().thumbTable || sortOrder_ < 1) return;
    const ThumbTable& table = thumbTables_[static_cast<size_t>(sortOrder_ - 1)];
    const FieldLayout* key = KeyField();
    if (key == nullptr) return;
    char* field = FieldAddress(member_.table, *key);
    const size_t entry = static_cast<size_t>(thumb - 1);
    if (!table.text.empty()) {
        std::memcpy(field, table.text[entry].data(), std::min<size_t>(key->size, table.text[entry].size()));
    } else if (!table.dates.empty() && key->size == 4) {
        std::memcpy(field, &table.dates[entry], 4);
    } else {
        return;  // not sampled (empty table)
    }
    LocateByKey(2);
}

// Samples the current order's key range with two reads: the last and the
// first record. An empty table leaves the order without samples.
void BrowseList::BuildThumbTable() {
    // A filtered order places its thumb by the rows' places in it.
    if (source_ || !Order().thumbTable || sortOrder_ < 1) return;
    const FieldLayout* key = KeyField();
    if (key == nullptr) return;
    ThumbTable& table = thumbTables_[static_cast<size_t>(sortOrder_ - 1)];
    const char* field = FieldAddress(member_.table, *key);
    Option("QUICKSCAN=on");
    ResetView();
    int32_t code = Tes_VIEW_PREVIOUS(view_);
    if (code != 0) {
        if (!ReadFailed(code)) {
            table.text.clear();
            table.dates.clear();
        }
        Option("QUICKSCAN=off");
        return;
    }
    const std::string high(field, key->size);
    ResetView();
    code = Tes_VIEW_NEXT(view_);
    if (code != 0) {
        ReadFailed(code);
        Option("QUICKSCAN=off");
        return;
    }
    const std::string low(field, key->size);
    Option("QUICKSCAN=off");
    if (key->type == ZVL_TYPE_LONG) {
        int32_t lowDay, highDay;
        std::memcpy(&lowDay, low.data(), 4);
        std::memcpy(&highDay, high.data(), 4);
        table.dates = SampleDateKeys(lowDay, highDay);
        table.text.clear();
    } else {
        table.text = SampleTextKeys(low, high, key->size);
        table.dates.clear();
    }
    // The two reads left the first record in the buffer; the current row is
    // what the window shows.
    CopyRowToBuffer(currentRow_);
}

void BrowseList::PlaceThumb() {
    if (source_) {
        PlaceFilteredThumb();
        return;
    }
    if (!Order().thumbTable || sortOrder_ < 1) return;
    const FieldLayout* key = KeyField();
    if (key == nullptr) return;
    const ThumbTable& table = thumbTables_[static_cast<size_t>(sortOrder_ - 1)];
    const char* field = FieldAddress(member_.table, *key);
    if (!table.text.empty()) {
        thumb_ = PlaceTextKey(table.text, std::string_view(field, key->size));
    } else if (!table.dates.empty()) {
        int32_t day;
        std::memcpy(&day, field, 4);
        thumb_ = PlaceDateKey(table.dates, day);
    } else {
        return;
    }
    list_.SetThumb(thumb_);
}

}  // namespace sarnovax
