// Loading the page: reading records into rows in either direction, and the
// two ways of rebuilding the page (around rows or a record, and at a key).
#include "browse_list.h"

#include <algorithm>
#include <cstring>

namespace sarnovax {

// Reads fillCount_ records in fillDirection_ (1 toward the start, 2 toward
// the end). The boundary row is re-read first so that the reads continue
// beyond it. What is left in fillCount_ is the number of records not found.
void BrowseList::FillRows() {
    const bool forward = fillDirection_ == 2;
    // When the last row's record is gone (deleted or re-keyed by another
    // station), the re-read already returns the record after it: that one
    // is the first new row, not a duplicate to step over.
    bool pending = false;
    if (!rows_.empty()) {
        const BrowseRow& edge = forward ? rows_.back() : rows_.front();
        ResetTo(edge.token);
        const int32_t code = ReadNext();
        if (code != 0) {
            ReadFailed(code);
            addRows_ = true;
            return;
        }
        pending = forward && Token() != edge.token;
    }
    const bool bulk = fillCount_ > 1;
    if (bulk) Option("QUICKSCAN=on");
    while (fillCount_ != 0) {
        const int32_t code = pending ? 0 : forward ? ReadNext() : ReadPrevious();
        pending = false;
        if (code == 33) break;
        if (ReadFailed(code)) {
            addRows_ = true;
            return;
        }
        if (addRows_) {
            const int visible = std::max(1, list_.VisibleRows());
            while (RowCount() >= visible) {
                if (forward) rows_.erase(rows_.begin());
                else rows_.pop_back();
            }
            if (forward) rows_.push_back(BuildRow());
            else rows_.insert(rows_.begin(), BuildRow());
        }
        --fillCount_;
    }
    if (bulk) Option("QUICKSCAN=off");
    addRows_ = true;
}

// Rebuilds the page. Mode 1: at the view's current record; mode 4: the last
// page; otherwise around the rows on display (keeping the current row's
// record current), or from the start when there are none.
void BrowseList::RefreshPage(int mode) {
    owner_.SetWaitCursor(true);
    if (mode == 1) {
        savedPosition_ = Token();
        if (savedPosition_.empty()) ResetView();
        else ResetTo(savedPosition_);
    } else if (!rows_.empty()) {
        const int row = currentRow_ >= 1 && currentRow_ <= RowCount() ? currentRow_ : RowCount();
        savedPosition_ = rows_[static_cast<size_t>(row - 1)].token;
        ResetTo(rows_.front().token);
    } else {
        savedPosition_.clear();
        ResetView();
    }
    rows_.clear();
    fillCount_ = std::max(1, list_.VisibleRows());
    fillDirection_ = mode == 4 ? 1 : 2;
    FillRows();
    if (!savedPosition_.empty() && fillCount_ > 0) {
        if (rows_.empty()) ResetView();
        fillDirection_ = fillDirection_ == 2 ? 1 : 2;
        FillRows();
    }
    if (!rows_.empty()) {
        if (!savedPosition_.empty()) {
            auto found = std::find_if(rows_.begin(), rows_.end(), [&](const BrowseRow& r) {
                return r.token == savedPosition_;
            });
            currentRow_ = found == rows_.end() ? RowCount()
                                               : static_cast<int>(found - rows_.begin()) + 1;
        } else {
            currentRow_ = mode == 4 ? RowCount() : 1;
        }
        Show();
        CopyRowToBuffer(currentRow_);
        owner_.EnableRowActions(true);
    } else {
        ClearRecord(member_.table);
        currentRow_ = 0;
        Show();
        owner_.EnableRowActions(false);
    }
    owner_.SetWaitCursor(false);
}

// Positions the page at a key value. Mode 1: the view's current record;
// mode 2: the key value in the record buffer (record order: the table's
// current record, or the first record when it has none); otherwise the
// start of the order. A probe read tells whether a record lies there: if
// not, the last page is shown.
void BrowseList::LocateByKey(int mode) {
    if (mode == 1) {
        ResetTo(Token());
    } else {
        const bool atValue = mode == 2;
        if (atValue && Order().key == nullptr && !InMemory()) {
            // The table's current record, as a record-order position.
            Tes_VIEW_CLOSE(view_);
            Tes_VIEW_SetOrder(view_, nullptr);
            std::string current = Token();
            OpenView(false);
            if (!current.empty()) ResetTo(current);
        } else {
            OpenView(atValue);
        }
    }
    rows_.clear();
    addRows_ = false;
    fillCount_ = 1;
    fillDirection_ = 2;
    FillRows();
    if (failed_) return;
    if (fillCount_ > 0) RefreshPage(4);
    else RefreshPage(1);
    PostNewSelection();
}

}  // namespace sarnovax
