// A BrowseList's list control in a window: the window layer's list services
// and the translation of the control's events into the engine's requests.
#include "browse/window_list_port.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sarnovax {

// Passes a browse list's rows, selection, thumb and scroll bar to the list control as window
// properties, and turns the control's events back into calls on the list. Nothing is cached, so
// each getter asks the control afresh. The two Post methods do not call the list: they queue an
// event for the control, which reaches the list when Dispatch is handed it later.
int WindowListPort::VisibleRows() { return std::max(1, Tes_GetPropL(window_, field_, TES_PROP_ITEMS)); }
int WindowListPort::SelectedRow() { return Tes_GetPropL(window_, field_, TES_PROP_SELECTED); }
void WindowListPort::SetSelectedRow(int row) { Tes_SetPropL(window_, field_, TES_PROP_SELECTED, row); }
void WindowListPort::SetThumb(int position) { Tes_SetPropL(window_, field_, TES_PROP_THUMB, position); }
bool WindowListPort::ScrollBarShown() { return Tes_GetPropL(window_, field_, TES_PROP_VSCROLL) != 0; }
void WindowListPort::ShowScrollBar(bool shown) {
    Tes_SetPropL(window_, field_, TES_PROP_VSCROLL, shown ? 1 : 0);
}
void WindowListPort::PostNewSelection() { Tes_POST(window_, TES_EV_NEWSELECTION, field_); }

// Only Top and Bottom are posted; other requests are dropped without notice. Dispatch turns the
// two events back into the same requests.
void WindowListPort::PostScrollRequest(ScrollRequest request) {
    if (request == ScrollRequest::Top) Tes_POST(window_, TES_EV_SCROLLTOP, field_);
    if (request == ScrollRequest::Bottom) Tes_POST(window_, TES_EV_SCROLLBOTTOM, field_);
}

// All rows in one call, so the control repaints once per page.
void WindowListPort::ShowRows(const BrowseList& list) {
    const int rows = list.RowCount();
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(rows) * columns_);
    // Rows count from 1 and columns from 0. Cells go row by row: with 3 columns, row 2 column 0 is
    // texts[3].
    for (int r = 1; r <= rows; ++r)
        for (size_t c = 0; c < columns_; ++c) texts.push_back(list.CellText(r, c));
    // The pointers are taken only once texts is complete, because a vector that grows moves its
    // strings. texts must also outlive the call below.
    std::vector<const char*> cells;
    cells.reserve(texts.size());
    for (const std::string& t : texts) cells.push_back(t.c_str());
    Tes_ListSetRows(window_, field_, cells.data(), rows, static_cast<int32_t>(columns_));
}

bool WindowListPort::Dispatch(BrowseList& list, int32_t event) {
    switch (event) {
        case TES_EV_NEWSELECTION: list.OnNewSelection(Tes_KEYCODE() == TES_KEY_MOUSERIGHT); break;
        case TES_EV_SCROLLUP: list.OnScroll(ScrollRequest::RowUp); break;
        case TES_EV_SCROLLDOWN: list.OnScroll(ScrollRequest::RowDown); break;
        case TES_EV_PAGEUP: list.OnScroll(ScrollRequest::PageUp); break;
        case TES_EV_PAGEDOWN: list.OnScroll(ScrollRequest::PageDown); break;
        case TES_EV_SCROLLTOP: list.OnScroll(ScrollRequest::Top); break;
        case TES_EV_SCROLLBOTTOM: list.OnScroll(ScrollRequest::Bottom); break;
        case TES_EV_VIEWUP: list.OnScroll(ScrollRequest::ViewUp); break;
        case TES_EV_VIEWDOWN: list.OnScroll(ScrollRequest::ViewDown); break;
        case TES_EV_SCROLLDRAG: list.OnThumbDrag(Tes_EventValue()); break;
        case TES_EV_ALERTKEY: return list.OnAlertKey(Tes_KEYCODE());
        default: break;
    }
    // Events without a case also return true; only an alert key can give false.
    return true;
}

}  // namespace sarnovax
