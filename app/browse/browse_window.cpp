// The browse procedure frame, and the owner port of its list over a window:
// the window's sheet, buttons, popup, wait cursor and focus.
#include "browse/browse_window.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browse/browse_fields.h"
#include "browse/browse_list.h"
#include "browse/window_list_port.h"
#include "data/table_service.h"
#include "common/program_files.h"
#include "common/procedure_table.h"
#include "common/process_state.h"
#include "common/window_geometry.h"

namespace sarnovax {
namespace {

// Runs one browse window from opening to closing and answers the requests its list engine makes of
// that window. Run takes the caller's request from the process-wide variables, holds the tables
// while the window is in use, and turns each event into a call on the list or on a helper here.
// The list calls back through the owner methods, some of which only post an event that returns
// through the same loop. Refreshes go through RefreshWindow, which keeps rows, locator entries and
// screen in step. The outcome gathers in localResponse_ and is handed to the caller at the very
// end.
constexpr unsigned kProcedureStack = 50000;

// One object serves one call of the procedure. It keeps only a reference to the definition, which
// therefore has to outlive Run.
class BrowseWindow final : public BrowseOwner {
public:
    explicit BrowseWindow(const BrowseWindowDef& def) : def_(def) {}

    void Run();

    // ---- BrowseOwner
    std::string SheetValue() override {
        if (def_.sheet == 0) return {};
        // Tabs count from 1, so the number is checked against the definition before it is used as
        // an index; a number outside the list reads as an empty sheet value.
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
        // The entry of the current order is switched together with Change and Delete.
        // CurrentLocator returns 0 when there is none, and the loop skips zeros.
        for (int32_t field : {def_.change, def_.remove, CurrentLocator()}) {
            if (field == 0) continue;
            if (enabled) Tes_ENABLE(window_, field);
            else Tes_DISABLE(window_, field);
        }
    }
    // Posting lets the handler that asked for the close finish first: the list and the window
    // still exist until the event loop ends.
    void CloseWindow() override { Tes_POST(window_, TES_EV_CLOSEWINDOW, 0); }
    int Popup(const std::string& items) override { return Tes_POPUP(items.c_str()); }
    // The press is posted as an accepted event, so it comes back through Run and OnAccepted like a
    // click. A button the definition leaves at 0 posts nothing.
    void PressButton(BrowseButton button) override {
        int32_t field = button == BrowseButton::Insert   ? def_.insert
                        : button == BrowseButton::Change ? def_.change
                        : button == BrowseButton::Delete ? def_.remove
                                                         : def_.select;
        if (field != 0) Tes_POST(window_, TES_EV_ACCEPTED, field);
    }
    void RunUpdateForm() override {
        // While the form runs, SelectMode answers for the form's request; the request this
        // procedure was entered with is put back afterwards.
        localRequest_ = CallRequest;
        void (*form)() = def_.member->updateForm;
        if (form == nullptr && def_.member->formName != nullptr) form = FindProcedure(def_.member->formName);
        if (form != nullptr) form();
        else CallResponse = kResponseCancelled;  // no form to run: nothing changed
        // The form's answer stays the procedure's until Select or Close sets
        // another: a window closed by its frame reports it.
        localResponse_ = CallResponse;
        localRequest_ = entryRequest_;
    }
    void FocusList() override { Tes_SELECT(window_, def_.list); }
    bool Filterable() override { return def_.filter != nullptr; }
    // Needs a filter in the definition, as ClearFilter does: callers check Filterable or
    // def_.filter first. The list is rebuilt only when edit reports true, but it gets the focus
    // back either way.
    void EditFilter() override {
        if (def_.filter->edit()) ApplyFilter(true);
        FocusList();
    }
    void ClearFilter() override {
        def_.filter->clear();
        ApplyFilter(true);
        FocusList();
    }
    // The order matters: the list is refreshed and the locator cleared before ShowLocators copies
    // dates out of the record, and only then is the screen redrawn. gotFocus_ is dropped last, so
    // that RefreshList can still learn through GotFocus that regained focus caused the refresh.
    void RefreshWindow() override {
        list_->RefreshList();
        list_->ClearLocator();
        ShowLocators();
        Tes_DISPLAY(window_, 0);
        gotFocus_ = false;
    }

private:
    // A locator entry and its key field. Text fields are bound in place; a
    // date goes through an aligned copy, as the packed record places it at
    // any offset.
    struct Locator {
        int32_t field = 0;
        const FieldLayout* key = nullptr;
        char* at = nullptr;
        int32_t day = 0;
    };

    void SetUpSelectButton();
    void StartOtherProcedure(const BrowseProcedureButton& b);
    bool OnShortcut(int32_t event);
    std::string GeometrySection() const;
    void OnAccepted(int32_t field);
    void BindLocators();
    void ShowLocators();
    Locator* LocatorOf(int32_t field);
    int32_t CurrentLocator() const;
    void ForwardTypedKey(int32_t keyChar);
    void SortByColumn(int column);
    void ApplyFilter(bool refresh);

    const BrowseWindowDef& def_;
    TesWindow window_ = 0;
    // Declared before list_, which holds a reference to the port, so that the port is destroyed
    // after the list.
    std::unique_ptr<WindowListPort> port_;
    std::unique_ptr<BrowseList> list_;
    // Starts as the caller's request and changes only while an update form runs; entryRequest_
    // keeps the original throughout.
    int32_t localRequest_ = 0;
    int32_t entryRequest_ = 0;
    int32_t localResponse_ = kResponseCancelled;
    bool windowOpened_ = false;
    bool gotFocus_ = false;
    std::vector<Locator> locators_;
};

void BrowseWindow::BindLocators() {
    const auto orders = def_.member->orders;
    // Locator entries and orders run in parallel: entry i belongs to order i + 1. A pair is
    // skipped when the entry is 0, the order has no locator or its key field is not found.
    for (size_t i = 0; i < def_.locators.size() && i < orders.size(); ++i) {
        if (def_.locators[i] == 0 || !orders[i].locator) continue;
        Locator l;
        l.field = def_.locators[i];
        l.key = FindField(def_.member->table, orders[i].keyField);
        l.at = l.key != nullptr ? browse_detail::FieldAddress(def_.member->table, *l.key) : nullptr;
        if (l.at == nullptr) continue;
        locators_.push_back(l);
    }
    // Binding waits until the vector is complete, because it hands out the address of l.day, and a
    // later push_back could move the elements and leave the window with a stale address. For the
    // same reason locators_ must not change while the window is open.
    for (Locator& l : locators_) {
        if (l.key->type == ZVL_TYPE_LONG) Tes_BindLong(window_, l.field, &l.day);
        else Tes_BindString(window_, l.field, l.at, l.key->size);
    }
    if (locators_.empty()) return;
    // The printable keys (with and without Shift) reach the procedure as
    // alert keys of the list instead of going nowhere.
    for (int32_t code = 0x20; code <= 0xFF; ++code) {
        if (code >= 0x7F && code < 0xA0) continue;
        Tes_ALERT(window_, def_.list, code);
        Tes_ALERT(window_, def_.list, code | TES_KEY_SHIFT);
    }
}

// Only dates need copying, since text entries are bound straight to the record. memcpy copes with
// a field at an unaligned offset.
void BrowseWindow::ShowLocators() {
    for (Locator& l : locators_)
        if (l.key->type == ZVL_TYPE_LONG) std::memcpy(&l.day, l.at, sizeof l.day);
}

BrowseWindow::Locator* BrowseWindow::LocatorOf(int32_t field) {
    for (Locator& l : locators_)
        if (l.field == field) return &l;
    return nullptr;
}

int32_t BrowseWindow::CurrentLocator() const {
    if (!list_ || !list_->HasLocator()) return 0;
    // Sort orders count from 1. An order of 0 would wrap to a huge index, which the bounds test
    // below turns into 0, meaning no entry.
    const size_t index = static_cast<size_t>(list_->SortOrder() - 1);
    return index < def_.locators.size() ? def_.locators[index] : 0;
}

// The key goes to the entry as if it had been typed there: the entry shows
// empty after every refresh, so its text is what it held plus the key, with
// the cursor after it.
void BrowseWindow::ForwardTypedKey(int32_t keyChar) {
    const int32_t entry = CurrentLocator();
    if (entry == 0 || !list_->ForwardsTypedKey(keyChar)) return;
    Tes_SELECT(window_, entry);
    char text[256] = {};
    // Asking for one byte less than the buffer holds keeps room for the key. The buffer starts
    // zeroed, so "Ab" plus 'c' is still terminated after the append.
    Tes_GetPropS(window_, entry, TES_PROP_VALUE, text, sizeof text - 1);
    const size_t length = std::strlen(text);
    text[length] = static_cast<char>(keyChar);
    Tes_SetPropS(window_, entry, TES_PROP_VALUE, text);
}

// A lookup opens over the form that called it, not inside the frame: its
// place is its own, not the browse window's.
std::string BrowseWindow::GeometrySection() const {
    // The entry request stays fixed for the whole call, so the place is saved to the same section
    // it was restored from. Column widths use the plain section in both modes.
    return entryRequest_ == kRequestSelect ? std::string(def_.iniSection) + "Lookup" : def_.iniSection;
}

// A click on a column header chooses the tab whose order sorts by it.
void BrowseWindow::SortByColumn(int column) {
    if (def_.sheet == 0 || column < 1) return;
    // The event counts columns from 1 and OrderOfColumn from 0; a result of 0 means no order sorts
    // by that column.
    const int order = list_->OrderOfColumn(static_cast<size_t>(column - 1));
    if (order == 0) return;
    const std::string wanted = def_.member->orders[static_cast<size_t>(order - 1)].tabText;
    for (size_t i = 0; i < def_.tabs.size(); ++i) {
        char text[81] = {};
        Tes_GetPropS(window_, def_.tabs[i], TES_PROP_TEXT, text, sizeof text);
        if (wanted != text) continue;
        // If the tab is already in front, the list is left as it is and only takes the focus.
        if (Tes_GetPropL(window_, def_.sheet, TES_PROP_SELECTED) != static_cast<int32_t>(i) + 1) {
            Tes_SetPropL(window_, def_.sheet, TES_PROP_SELECTED, static_cast<int32_t>(i) + 1);
            RefreshWindow();
        }
        FocusList();
        return;
    }
}

// The list shows what the filter keeps (or everything again), and the
// title says whether a filter is on.
void BrowseWindow::ApplyFilter(bool refresh) {
    const BrowseFilterDef& f = *def_.filter;
    const bool on = f.on();
    // An empty RecordSource puts the list back on its own reads. The state is asked once, so
    // source and title cannot disagree.
    list_->SetRecordSource(on ? BrowseList::RecordSource(f.source) : BrowseList::RecordSource(), f.tables);
    Tes_SetPropS(window_, 0, TES_PROP_TEXT, on ? f.filteredTitle().c_str() : def_.window->title);
    if (refresh) RefreshWindow();
}

void BrowseWindow::StartOtherProcedure(const BrowseProcedureButton& b) {
    if (!StartProcedure(b.procedure, kProcedureStack))
        Tes_MessageBox("The window could not be opened.", b.procedure, TES_ICON_EXCLAMATION, TES_BUTTON_OK,
                       TES_BUTTON_OK);
}

// A procedure button's shortcut, from the window or from the list.
bool BrowseWindow::OnShortcut(int32_t event) {
    // Returning true makes Run skip the rest of its handling, so a shortcut pressed in the list is
    // not also passed on as a typed key.
    if (event != TES_EV_ALERTKEY) return false;
    if (Tes_KEYCODE() == kKeyInsertNew) {
        list_->OnAlertKey(kKeyInsertNew);  // from any control of the window
        return true;
    }
    for (const BrowseProcedureButton& b : def_.procedureButtons) {
        if (b.key != 0 && Tes_KEYCODE() == b.key) {
            StartOtherProcedure(b);
            return true;
        }
    }
    return false;
}

void BrowseWindow::SetUpSelectButton() {
    // Outside select mode the button is both hidden and disabled, so it appears only when a caller
    // is waiting for a choice.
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
    // The definition uses 0 for a button the window lacks, so without this test field 0 would
    // match the first absent one.
    if (field == 0) return;
    if (field == def_.insert) {
        list_->Insert();
    } else if (field == def_.change) {
        list_->Change();
    } else if (field == def_.remove) {
        list_->Delete();
    } else if (field == def_.select) {
        // The selected record is loaded before the close is posted. Close does the same but
        // answers cancelled, and either answer replaces one left by an update form.
        list_->LoadSelectedRecord();
        localResponse_ = kResponseCompleted;
        CloseWindow();
    } else if (field == def_.close) {
        list_->LoadSelectedRecord();
        localResponse_ = kResponseCancelled;
        CloseWindow();
    } else if (def_.filter != nullptr && field == def_.filter->button) {
        list_->LoadSelectedRecord();
        EditFilter();
    } else if (field == def_.help) {
        list_->LoadSelectedRecord();  // no help content of its own
    } else {
        for (const BrowseProcedureButton& b : def_.procedureButtons)
            if (field == b.field) StartOtherProcedure(b);
    }
}

void BrowseWindow::Run() {
    // The request is copied before the shared variables are reset, so that whatever this window
    // calls later does not find the old request still standing.
    localRequest_ = entryRequest_ = CallRequest;
    localResponse_ = kResponseCancelled;
    CallRequest = kRequestNone;
    CallResponse = kResponseNone;
    const TableId table = def_.member->table;
    AcquireTable(table);
    const std::span<const TableId> filterTables = def_.filter != nullptr ? def_.filter->tables : std::span<const TableId>();
    for (TableId t : filterTables) AcquireTable(t);

    // If the window does not open, the loop and the saving are skipped, but the tables are still
    // released and the caller gets the cancelled answer set above.
    window_ = Tes_OPENwindow(def_.window);
    if (window_ != 0) {
        RestoreWindowGeometry(kIniFile, GeometrySection().c_str());
        RestoreListColumns(kIniFile, def_.iniSection, def_.list);
        port_ = std::make_unique<WindowListPort>(window_, def_.list, def_.member->projected.size());
        list_ = std::make_unique<BrowseList>(*def_.member, *port_, *this);
        SetUpSelectButton();
        BindLocators();
        // No refresh is needed yet: the first open-window event in the loop below fills the list,
        // by then with the filter in place.
        if (def_.filter != nullptr && def_.filter->on()) ApplyFilter(false);
        for (int32_t key : {TES_KEY_MOUSELEFT2, TES_KEY_INSERT, TES_KEY_DELETE, TES_KEY_CTRLENTER, TES_KEY_ENTER})
            Tes_ALERT(window_, def_.list, key);
        Tes_ALERT(window_, 0, kKeyInsertNew);
        for (const BrowseProcedureButton& b : def_.procedureButtons) {
            if (b.key == 0) continue;
            Tes_ALERT(window_, 0, b.key);
            Tes_ALERT(window_, def_.list, b.key);
        }
        while (Tes_NextEvent(window_) != 0) {
            const int32_t event = Tes_EVENT();
            const int32_t field = Tes_FIELD();
            if (OnShortcut(event)) {
                continue;
            } else if (field == 0) {
                // The flag limits the initial fill to the first open-window event. Field 0 is
                // handled ahead of the other fields, so a sheet or list left at 0 cannot match by
                // accident.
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
                // Header clicks are taken here; other events go to the list first, and only an
                // alert key it declines is forwarded to the locator entry as typing.
                if (event == TES_EV_HEADERCLICK)
                    SortByColumn(Tes_EventValue());
                else if (!WindowListPort::Dispatch(*list_, event) && event == TES_EV_ALERTKEY)
                    ForwardTypedKey(Tes_KEYCHAR());
            } else if (Locator* locator = LocatorOf(field)) {
                // Only the entry of the current order starts a search. A date was typed into the
                // aligned copy, so it has to be written to the record before the list looks it up;
                // text is already there.
                if (event == TES_EV_ACCEPTED && field == CurrentLocator()) {
                    if (locator->key->type == ZVL_TYPE_LONG)
                        std::memcpy(locator->at, &locator->day, sizeof locator->day);
                    list_->OnLocatorAccepted();
                }
            } else if (event == TES_EV_ACCEPTED) {
                OnAccepted(field);
            }
        }
        // The list goes before the tables it reads are released, while its port and window still
        // exist.
        list_.reset();
    }
    for (TableId t : filterTables) ReleaseTable(t);
    ReleaseTable(table);
    if (window_ != 0) {
        // Columns and geometry are read from the live window, so they are saved before it closes.
        SaveListColumns(kIniFile, def_.iniSection, def_.list);
        SaveWindowGeometry(kIniFile, GeometrySection().c_str());
        Tes_CLOSEwindow(window_);
    }
    // A form may have left 0 as its response; the caller then gets cancelled instead.
    CallResponse = localResponse_ != 0 ? localResponse_ : kResponseCancelled;
}

}  // namespace

void RunBrowseProcedure(const BrowseWindowDef& def) {
    BrowseWindow window(def);
    window.Run();
}

}  // namespace sarnovax
