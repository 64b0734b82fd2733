// Fakes of the two ports of a BrowseList for tests without widgets: a list
// control that keeps what it is told, and an owner that records what the
// engine asked of the window and runs a scripted update form.
//
// Contract
//   Job:     fakes of a BrowseList's two ports, for browse tests without
//            widgets
//   Owns:    what the fakes were told and the scripted answers
//   Threads: the test's own thread
//   Codes:   none
#ifndef SARNOVAX_BROWSE_TEST_SUPPORT_H
#define SARNOVAX_BROWSE_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "browse/browse_list.h"
#include "common/process_state.h"

namespace sarnovax::testing {

struct FakeList : ListPort {
    int visible = 5;
    int selected = 0;
    std::vector<std::string> shown;  // first column of the rows shown
    int thumb = -1;
    bool scrollBar = true;
    int newSelectionPosts = 0;
    std::vector<ScrollRequest> scrollPosts;

    int VisibleRows() override { return visible; }
    int SelectedRow() override { return selected; }
    void SetSelectedRow(int row) override { selected = row; }
    void ShowRows(const BrowseList& list) override {
        shown.clear();
        for (int r = 1; r <= list.RowCount(); ++r) shown.push_back(list.CellText(r, 0));
    }
    void SetThumb(int position) override { thumb = position; }
    bool ScrollBarShown() override { return scrollBar; }
    void ShowScrollBar(bool on) override { scrollBar = on; }
    void PostNewSelection() override { ++newSelectionPosts; }
    void PostScrollRequest(ScrollRequest r) override { scrollPosts.push_back(r); }
};

struct FakeOwner : BrowseOwner {
    std::string sheet;
    bool gotFocus = false;
    bool selectMode = false;
    int rowActions = -1;  // -1 never told, else 0/1
    int closes = 0;
    std::string popupItems;
    int popupAnswer = 0;
    std::vector<BrowseButton> pressed;
    std::function<void()> form;
    std::vector<int32_t> formRequests;
    int refreshes = 0;
    int waitCursorDepth = 0;

    std::string SheetValue() override { return sheet; }
    bool GotFocus() override { return gotFocus; }
    bool SelectMode() override { return selectMode; }
    void SetWaitCursor(bool wait) override { waitCursorDepth += wait ? 1 : -1; }
    void EnableRowActions(bool enabled) override { rowActions = enabled ? 1 : 0; }
    void CloseWindow() override { ++closes; }
    int Popup(const std::string& items) override {
        popupItems = items;
        return popupAnswer;
    }
    void PressButton(BrowseButton b) override { pressed.push_back(b); }
    void RunUpdateForm() override {
        formRequests.push_back(CallRequest);
        CallRequest = kRequestNone;
        CallResponse = kResponseCancelled;
        if (form) form();
    }
    void RefreshWindow() override { ++refreshes; }
};

}  // namespace sarnovax::testing

#endif
