// What the user does with a list: new selections, the context menu, alert
// keys and the Insert, Change and Delete buttons that hand a request to the
// table's update form; and the list's share of every window refresh.
#include "browse_list.h"

#include <algorithm>
#include <cstring>

#include "browse_fields.h"
#include "common/process_state.h"
#include "tsrun_window.h"

namespace sarnovax {

using browse_detail::FieldAddress;

namespace {
constexpr size_t kPopupTextSize = 128;
}

void BrowseList::OnNewSelection(bool rightClick) {
    selectionPosted_ = false;
    if (rightClick) {
        ShowContextMenu();
        return;
    }
    if (rows_.empty()) return;
    const int selected = list_.SelectedRow();
    if (selected >= 1 && selected <= RowCount()) currentRow_ = selected;
    CopyRowToBuffer(currentRow_);
    const bool full = RowCount() >= std::max(1, list_.VisibleRows());
    if (list_.ScrollBarShown() != full) list_.ShowScrollBar(full);
    PlaceThumb();
    owner_.RefreshWindow();
}

std::string BrowseList::ContextMenuText() const {
    std::string text;
    const std::string change = member_.changeText;
    // Each item names its key after a tab (the menu's shortcut column).
    // Enter changes in a browse window; in select mode it selects, and in
    // a form it is the form's OK.
    const bool selectMode = owner_.SelectMode();
    const std::string changeKey = member_.child == nullptr && !selectMode ? "\tEnter" : "";
    if (!rows_.empty()) text = "&Insert\tCtrl+N|" + change + changeKey + "|&Delete\tDel";
    else text = "&Insert\tCtrl+N|~" + change + changeKey + "|~&Delete\tDel";
    if (member_.child == nullptr) {
        const bool select = !rows_.empty() && selectMode;
        text += select ? "|-|&Select\tEnter" : "|-|~&Select";
    }
    if (member_.openDocument) text += rows_.empty() ? "|-|~Open &Document" : "|-|Open &Document";
    if (member_.bibleOrder != nullptr) text += bibleOrderOn_ ? "|-|Sort as &Entered" : "|-|Sort by &Bible order";
    if (owner_.Filterable()) text += Filtered() ? "|-|&Filter...|Show &All" : "|-|&Filter...";
    if (text.size() > kPopupTextSize) text.resize(kPopupTextSize);
    return text;
}

void BrowseList::ShowContextMenu() {
    const int item = owner_.Popup(ContextMenuText());
    const int items = member_.child != nullptr ? 3 : 4;
    if (item >= 1 && item <= items) owner_.PressButton(static_cast<BrowseButton>(item));
    const int document = member_.openDocument ? items + 1 : 0;
    if (item != 0 && item == document && !rows_.empty()) {
        LoadSelectedRecord();
        member_.openDocument();
    }
    int last = document != 0 ? document : items;
    if (member_.bibleOrder != nullptr && item == ++last) {
        SetBibleOrder(!bibleOrderOn_);
        owner_.RefreshWindow();
    }
    if (owner_.Filterable()) {
        if (item == last + 1) owner_.EditFilter();
        else if (item == last + 2 && Filtered()) owner_.ClearFilter();
    }
}

bool BrowseList::OnAlertKey(int32_t keyCode) {
    const bool command = keyCode == TES_KEY_MOUSELEFT2 || keyCode == TES_KEY_INSERT || keyCode == kKeyInsertNew ||
                         keyCode == TES_KEY_DELETE || keyCode == TES_KEY_CTRLENTER || keyCode == TES_KEY_ENTER;
    if (!command) return false;
    if (keyCode == kKeyInsertNew) keyCode = TES_KEY_INSERT;
    if (!rows_.empty()) {
        // Enter on the list does what a double click does.
        if (keyCode == TES_KEY_MOUSELEFT2 || keyCode == TES_KEY_ENTER) {
            if (member_.child == nullptr && owner_.SelectMode()) {
                owner_.PressButton(BrowseButton::Select);
                return true;
            }
            owner_.PressButton(BrowseButton::Change);
            CopyRowToBuffer(currentRow_);
        } else if (keyCode == TES_KEY_INSERT) {
            owner_.PressButton(BrowseButton::Insert);
        } else if (keyCode == TES_KEY_DELETE) {
            owner_.PressButton(BrowseButton::Delete);
        } else {
            owner_.PressButton(BrowseButton::Change);
        }
    } else if (keyCode == TES_KEY_INSERT) {
        owner_.PressButton(BrowseButton::Insert);
    }
    PostNewSelection();
    return true;
}

void BrowseList::Insert() {
    LoadSelectedRecord();
    // Record number 0 leaves the table without a current record; the
    // answer does not matter.
    Tes_FILE_GETpointer(table_.declaration, 0);
    ClearRecord(member_.table);
    if (member_.child != nullptr) {
        if (member_.table == TableId::Comments && comComments.buffer != nullptr)
            std::memset(comComments.buffer, ' ', kCommentsMemoSize);
        if (const FieldLayout* title = FindField(member_.table, member_.child->titleField))
            std::memcpy(FieldAddress(member_.table, *title), rangeValue_.data(),
                        std::min<size_t>(title->size, 50));
    }
    Tes_clearerror();
    CallForm(kRequestInsert, BrowseButton::Insert);
}

void BrowseList::Change() {
    LoadSelectedRecord();
    CallForm(kRequestChange, BrowseButton::Change);
}

void BrowseList::Delete() {
    LoadSelectedRecord();
    CallForm(kRequestDelete, BrowseButton::Delete);
}

// The form runs with the view closed; afterwards the page is rebuilt at the
// saved record (completed insert or change) or around the rows on display.
void BrowseList::CallForm(int32_t request, BrowseButton button) {
    Tes_VIEW_CLOSE(view_);
    CallRequest = request;
    owner_.RunUpdateForm();
    localResponse_ = CallResponse;
    filteredOrder_ = 0;  // the form may have changed what the filter keeps
    ResetView();
    const bool completed = localResponse_ == kResponseCompleted;
    if (button == BrowseButton::Delete) {
        if (completed && currentRow_ >= 1 && currentRow_ <= RowCount())
            rows_.erase(rows_.begin() + (currentRow_ - 1));
        RefreshPage(2);
    } else if (completed) {
        LocateByKey(2);
    } else {
        RefreshPage(2);
    }
    BuildThumbTable();
    PostNewSelection();
    owner_.FocusList();
    owner_.RefreshWindow();
}

// Decides whether the page must be rebuilt: on the first refresh, when the
// order changed, when a child list's sermon changed, and when the window got
// the focus back (another window may have changed the table).
void BrowseList::CheckSortAndReset() {
    previousSortOrder_ = sortOrder_;
    resetNeeded_ = false;
    sortOrder_ = ChooseOrder();
    if (member_.child != nullptr &&
        std::memcmp(rangeValue_.data(), sermonRecord.title, sizeof sermonRecord.title) != 0)
        resetNeeded_ = true;
    if (sortOrder_ != previousSortOrder_ || resetNeeded_ || owner_.GotFocus()) {
        if (member_.child != nullptr)
            std::memcpy(rangeValue_.data(), sermonRecord.title, sizeof sermonRecord.title);
        // Another window or station may have changed what the filter keeps.
        if (sortOrder_ != previousSortOrder_ || resetNeeded_ || !FilteredStillCurrent()) filteredOrder_ = 0;
        LoadSelectedRecord();
        ResetView();
        if (previousSortOrder_ == 0) {
            if (owner_.SelectMode()) {
                LocateByKey(2);
            } else {
                RefreshPage(3);
                PostNewSelection();
            }
        } else if (resetNeeded_) {
            RefreshPage(3);
            PostNewSelection();
        } else {
            LocateByKey(2);
        }
        CopyRowToBuffer(currentRow_);
        BuildThumbTable();
    } else {
        CopyRowToBuffer(currentRow_);
    }
}

void BrowseList::RefreshList() {
    CheckSortAndReset();
    list_.SetThumb(thumb_);
}

}  // namespace sarnovax
