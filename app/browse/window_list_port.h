// The list port of a BrowseList over a list control of a window of the
// window layer: rows, selection, thumb and scroll bar through the window
// services, notices and requests posted to the list's own event queue. A
// browse window has one; a form with child lists one per list.
//
// Contract
//   Job:     a BrowseList's list port over a window's list control: rows,
//            selection, thumb and scroll bar
//   Owns:    nothing: the control is the window's
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none
#ifndef SARNOVAX_WINDOW_LIST_PORT_H
#define SARNOVAX_WINDOW_LIST_PORT_H

#include "browse/browse_list.h"
#include "tsrun_window.h"

namespace sarnovax {

class WindowListPort final : public ListPort {
public:
    // columns: the number of projected fields given to the control per row.
    WindowListPort(TesWindow window, int32_t field, size_t columns)
        : window_(window), field_(field), columns_(columns) {}

    int VisibleRows() override;
    int SelectedRow() override;
    void SetSelectedRow(int row) override;
    void ShowRows(const BrowseList& list) override;
    void SetThumb(int position) override;
    bool ScrollBarShown() override;
    void ShowScrollBar(bool shown) override;
    void PostNewSelection() override;
    void PostScrollRequest(ScrollRequest request) override;

    // Hands one event of the list control to the list; other events are
    // ignored. Returns false for an alert key that is no command key of the
    // list (the sermon browse forwards those to its locator).
    static bool Dispatch(BrowseList& list, int32_t event);

private:
    TesWindow window_;
    int32_t field_;
    size_t columns_;
};

}  // namespace sarnovax

#endif
