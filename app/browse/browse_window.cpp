// The browse procedure frame, and the owner port of its list over a window:
// the window's sheet, buttons, popup, wait cursor and focus.
#include "browse/browse_window.h"

#include <memory>
#include <string>
#include <vector>

#include "browse/browse_list.h"
#include "browse/window_list_port.h"
#include "data/table_service.h"
#include "shell/main_frame.h"
#include "shell/process_state.h"
#include "shell/window_geometry.h"

namespace sarnovax {
namespace {

class BrowseWindow final : public BrowseOwner {
public:
    explicit BrowseWindow(const BrowseWindowDef& def) : def_(def) {}

    void Run();

    // ---- BrowseOwner
    std::string SheetValue() override {
        if (def_.sheet == 0) return {};
        const int tab = Tes_GetPropL(window_, def_.sheet, TES_PROP_SELECTED);
        if (tab < 1 || tab > static_cast<int>(def_.tabs.size())) return {};
        char text[81] = {};
        Tes_GetPropS(window_, def_.tabs[static_cast<size_t>(tab - 1)], TES_PROP_TEXT, text, sizeof text);
        return text;
    }
    bool GotFocus() override { return gotFocus_; }
    bool SelectMode() override { return localRequest_ == kRequestSelect; }
    void SetWaitCursor(bool wait) override { Tes_SetWaitCursor(wait ? 1 : 0); }
    void EnableRowActions(bool enabled) override {
        for (int32_t field : {def_.change, def_.remove}) {
            if (field == 0) continue;
            if (enabled) Tes_ENABLE(window_, field);
            else Tes_DISABLE(window_, field);
        }
    }
    void CloseWindow() override { Tes_POST(window_, TES_EV_CLOSEWINDOW, 0); }
    int Popup(const std::string& items) override { return Tes_POPUP(items.c_str()); }
    void PressButton(BrowseButton button) override {
        int32_t field = button == BrowseButton::Insert   ? def_.insert
                        : button == BrowseButton::Change ? def_.change
                        : button == BrowseButton::Delete ? def_.remove
                                                         : def_.select;
        if (field != 0) Tes_POST(window_, TES_EV_ACCEPTED, field);
    }
    void RunUpdateForm() override {
        localRequest_ = CallRequest;
        if (def_.member->updateForm != nullptr) def_.member->updateForm();
        else CallResponse = kResponseCancelled;  // no form to run: nothing changed
        // The form's answer stays the procedure's until Select or Close sets
        // another: a window closed by its frame reports it.
        localResponse_ = CallResponse;
        localRequest_ = entryRequest_;
    }
    void FocusList() override { Tes_SELECT(window_, def_.list); }
    void RefreshWindow() override {
        list_->RefreshList();
        Tes_DISPLAY(window_, 0);
        gotFocus_ = false;
    }

private:
    void SetUpSelectButton();
    void OnAccepted(int32_t field);

    const BrowseWindowDef& def_;
    TesWindow window_ = 0;
    std::unique_ptr<WindowListPort> port_;
    std::unique_ptr<BrowseList> list_;
    int32_t localRequest_ = 0;
    int32_t entryRequest_ = 0;
    int32_t localResponse_ = kResponseCancelled;
    bool windowOpened_ = false;
    bool gotFocus_ = false;
};

void BrowseWindow::SetUpSelectButton() {
    if (def_.select == 0) return;
    if (SelectMode()) {
        Tes_UNHIDE(window_, def_.select);
        Tes_ENABLE(window_, def_.select);
        Tes_SetPropS(window_, def_.select, TES_PROP_DEFAULT, "1");
    } else {
        Tes_HIDE(window_, def_.select);
        Tes_DISABLE(window_, def_.select);
    }
}

void BrowseWindow::OnAccepted(int32_t field) {
    if (field == 0) return;
    if (field == def_.insert) {
        list_->Insert();
    } else if (field == def_.change) {
        list_->Change();
    } else if (field == def_.remove) {
        list_->Delete();
    } else if (field == def_.select) {
        list_->LoadSelectedRecord();
        localResponse_ = kResponseCompleted;
        CloseWindow();
    } else if (field == def_.close) {
        list_->LoadSelectedRecord();
        localResponse_ = kResponseCancelled;
        CloseWindow();
    } else if (field == def_.help) {
        list_->LoadSelectedRecord();  // no help content of its own
    }
}

void BrowseWindow::Run() {
    localRequest_ = entryRequest_ = CallRequest;
    localResponse_ = kResponseCancelled;
    CallRequest = kRequestNone;
    CallResponse = kResponseNone;
    const TableId table = def_.member->table;
    AcquireTable(table);

    window_ = Tes_OPENwindow(def_.window);
    if (window_ != 0) {
        RestoreWindowGeometry(kIniFile, def_.iniSection);
        port_ = std::make_unique<WindowListPort>(window_, def_.list, def_.member->projected.size());
        list_ = std::make_unique<BrowseList>(*def_.member, *port_, *this);
        SetUpSelectButton();
        for (int32_t key : {TES_KEY_MOUSELEFT2, TES_KEY_INSERT, TES_KEY_DELETE, TES_KEY_CTRLENTER})
            Tes_ALERT(window_, def_.list, key);
        while (Tes_NextEvent(window_) != 0) {
            const int32_t event = Tes_EVENT();
            const int32_t field = Tes_FIELD();
            if (field == 0) {
                if (event == TES_EV_OPENWINDOW && !windowOpened_) {
                    windowOpened_ = true;
                    RefreshWindow();
                    FocusList();
                } else if (event == TES_EV_GAINFOCUS) {
                    gotFocus_ = true;
                    RefreshWindow();
                }
            } else if (field == def_.sheet) {
                if (event == TES_EV_ACCEPTED || event == TES_EV_NEWSELECTION ||
                    event == TES_EV_TABCHANGING || event == TES_EV_SELECTED)
                    RefreshWindow();
            } else if (field == def_.list) {
                WindowListPort::Dispatch(*list_, event);
            } else if (event == TES_EV_ACCEPTED) {
                OnAccepted(field);
            }
        }
        list_.reset();
    }
    ReleaseTable(table);
    if (window_ != 0) {
        SaveWindowGeometry(kIniFile, def_.iniSection);
        Tes_CLOSEwindow(window_);
    }
    CallResponse = localResponse_ != 0 ? localResponse_ : kResponseCancelled;
}

}  // namespace

void RunBrowseProcedure(const BrowseWindowDef& def) {
    BrowseWindow window(def);
    window.Run();
}

}  // namespace sarnovax
