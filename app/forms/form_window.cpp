// The generic update-form window over the window layer and the event loop
// of an update form.
#include "forms/form_window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "data/standard_messages.h"
#include "forms/record_fields.h"
#include "common/program_files.h"
#include "common/window_geometry.h"
#include "tsrun_picture.h"

namespace sarnovax {
// Binds a form's controls to record fields and drives the form engine with the window's events.
// RunUpdateForm builds window and engine, and once Start succeeds RunFormEvents loops:
// StoreNumbers writes the shadows into the record, then the event is passed on. A Shadow is the
// 32-bit value the window edits for a number or an option group; Load fills it from the record and
// Store writes it back. Redisplay and DisplayField load first, because the loop's next store would
// otherwise overwrite a value the engine had just put in the record.
struct TsrunFormWindow::Shadow {
    int32_t control;
    RecordField field;
    std::span<const char* const> choices;
    int32_t value = 0;

    void Load() {
        if (choices.empty()) {
            value = NumberValue(field);
            return;
        }
        value = 0;
        const std::string_view text(field.data, field.layout->size);
        // A choice matches when the field starts with it and holds only blanks after it: with
        // choices "AM" and "PM", a field of "PM  " gives 2. No match leaves 0.
        for (size_t i = 0; i < choices.size(); ++i) {
            const std::string_view choice = choices[i];
            if (text.substr(0, choice.size()) == choice &&
                text.find_first_not_of(' ', choice.size()) == std::string_view::npos)
                value = static_cast<int32_t>(i + 1);
        }
    }
    // For an option group, a value of 0 writes nothing, so a text that matches no button survives
    // the store after every event.
    void Store() const {
        if (choices.empty()) {
            SetNumber(field, value);
        } else if (value >= 1 && static_cast<size_t>(value) <= choices.size()) {
            const std::string_view choice = choices[static_cast<size_t>(value) - 1];
            // The text is cut to the field's size and the rest filled with blanks, the form Load
            // expects when it compares.
            const size_t n = std::min<size_t>(choice.size(), field.layout->size);
            std::memcpy(field.data, choice.data(), n);
            std::memset(field.data + n, ' ', field.layout->size - n);
        }
    }
};

// Only a reference to the layout is kept, so the layout must outlive the window.
TsrunFormWindow::TsrunFormWindow(const FormWindowLayout& layout) : layout_(layout) {}

// Covers a form left without Close; the geometry is not saved on this path.
TsrunFormWindow::~TsrunFormWindow() {
    if (window_ != 0) Tes_CLOSEwindow(window_);
}

void TsrunFormWindow::Open(const char* iniSection, const char* title) {
    window_ = Tes_OPENwindow(layout_.window);
    if (window_ == 0) return;
    for (const FieldBinding& b : layout_.bindings) {
        const std::optional<RecordField> f = FindRecordField(b.field);
        // A binding whose label is not found is skipped, and its control stays unbound.
        if (!f) continue;
        if (f->layout->type == ZVL_TYPE_STRING && b.choices.empty()) {
            Tes_BindString(window_, b.control, f->data, f->layout->size);
        } else {
            // Each shadow is allocated on its own because the window layer is given the address of
            // its value; stored directly in the vector, it would move when the vector grows.
            shadows_.push_back(std::make_unique<Shadow>(Shadow{b.control, *f, b.choices, 0}));
            Tes_BindLong(window_, b.control, &shadows_.back()->value);
        }
    }
    // The shadows start at 0, so they are loaded before the first event; otherwise the first
    // StoreNumbers would put zeros in the record.
    LoadNumbers();
    RestoreWindowGeometry(kIniFile, iniSection);
    if (title != nullptr) Tes_SetPropS(window_, 0, TES_PROP_TEXT, title);
}

void TsrunFormWindow::Close(const char* iniSection) {
    if (window_ == 0) return;
    // The geometry is read from the open window, so it is saved before closing. Clearing the
    // handle afterwards keeps the destructor from closing it twice.
    SaveWindowGeometry(kIniFile, iniSection);
    Tes_CLOSEwindow(window_);
    window_ = 0;
}

void TsrunFormWindow::LoadNumbers() {
    for (const auto& s : shadows_) s->Load();
}

void TsrunFormWindow::StoreNumbers() {
    for (const auto& s : shadows_) s->Store();
}

const char* TsrunFormWindow::FieldOf(int32_t control) const {
    for (const FieldBinding& b : layout_.bindings)
        if (b.control == control) return b.field;
    return nullptr;
}

void TsrunFormWindow::Redisplay() {
    LoadNumbers();
    Tes_DISPLAY(window_, 0);
}

void TsrunFormWindow::DisplayField(std::string_view field) {
    LoadNumbers();
    const std::optional<RecordField> wanted = FindRecordField(field);
    for (const FieldBinding& b : layout_.bindings) {
        const std::optional<RecordField> f = FindRecordField(b.field);
        // Fields are compared by their address in the record buffer, so the label's case does not
        // matter and every control bound to the field is redrawn.
        if (wanted && f && f->data == wanted->data) Tes_DISPLAY(window_, b.control);
    }
}

void TsrunFormWindow::FocusFirstField() {
    if (!layout_.bindings.empty()) Tes_SELECT(window_, layout_.bindings.front().control);
}

void TsrunFormWindow::FocusField(std::string_view field) {
    const std::optional<RecordField> wanted = FindRecordField(field);
    for (const FieldBinding& b : layout_.bindings) {
        const std::optional<RecordField> f = FindRecordField(b.field);
        if (wanted && f && f->data == wanted->data) {
            Tes_SELECT(window_, b.control);
            return;
        }
    }
}

const TesControlDecl* TsrunFormWindow::Declared(int32_t control) const {
    for (int32_t i = 0; i < layout_.window->controlCount; ++i)
        if (layout_.window->controls[i].field == control) return &layout_.window->controls[i];
    return nullptr;
}

bool TsrunFormWindow::FocusOnButton() {
    // Clicked: the button speaks for itself. Reached with Tab (the "..."
    // right after its entry): the user is moving on.
    const TesControlDecl* focused = Declared(Tes_GetPropL(window_, 0, TES_PROP_FOCUS));
    // A focused button counts only when the mouse put the focus there.
    return focused != nullptr && focused->kind == TES_CTL_BUTTON &&
           Tes_GetPropL(window_, 0, TES_PROP_MOUSEFOCUS) == 1;
}

bool TsrunFormWindow::RefuseImpossibleDate(int32_t control) {
    const TesControlDecl* entry = Declared(control);
    if (entry == nullptr || entry->kind != TES_CTL_ENTRY || entry->format == nullptr) return false;
    TesPicture picture{};
    // The picture compiler is given the format with a leading @, which a declaration may omit:
    // "d2" becomes "@d2".
    const std::string format = entry->format[0] == '@' ? entry->format : std::string("@") + entry->format;
    if (Tes_PictureCompile(format.c_str(), &picture) != 0 || picture.kind != TES_PIC_DATE) return false;
    char shown[64] = {};
    Tes_GetPropS(window_, control, TES_PROP_VALUE, shown, sizeof shown);
    const std::string text = shown;
    if (text.find_first_not_of(' ') == std::string::npos) return false;  // no date: 0
    double day = 0;
    // A result of 0 means the text parsed as a date, so there is nothing to refuse.
    if (Tes_PictureParseNumber(&picture, shown, &day) == 0) return false;
    ShowWarning(41, shown, "mm/dd/yyyy");
    Tes_SELECT(window_, control);
    return true;
}

void TsrunFormWindow::FocusSecondControl() { Tes_SELECT(window_, layout_.openFocus); }
void TsrunFormWindow::StartValidation() { Tes_ValidateAll(window_); }
bool TsrunFormWindow::ValidationRunning() { return Tes_ValidateAllRunning(window_) != 0; }
void TsrunFormWindow::PostClose() { Tes_POST(window_, TES_EV_CLOSEWINDOW, 0); }
void TsrunFormWindow::SetWaitCursor(bool wait) { Tes_SetWaitCursor(wait ? 1 : 0); }

// Events pass through in a fixed order: store the shadows, offer the event to extra, apply the
// refused-date rule, then dispatch. Finish runs after the loop, and also when there is no window
// and the loop never starts.
void RunFormEvents(FormEngine& engine, TsrunFormWindow& window, const FormWindowLayout& layout,
                   const ExtraEvents& extra) {
    const TesWindow w = window.Handle();
    // A date just refused keeps the focus; an OK pressed with it (Enter in
    // the entry) was answered by the refusal and waits for the user.
    int32_t refused = 0;
    while (w != 0 && Tes_NextEvent(w) != 0) {
        // Comes before any handler, so that extra and the engine read from the record what the
        // user has just entered.
        window.StoreNumbers();
        const int32_t event = Tes_EVENT();
        const int32_t control = Tes_FIELD();
        if (extra && extra(event, control)) continue;
        const char* field = window.FieldOf(control);
        // Selecting the refused entry again ends the hold, and the next OK is passed on as usual.
        if (event == TES_EV_SELECTED && control == refused) refused = 0;
        if (refused != 0 && event == TES_EV_ACCEPTED && control == layout.okButton) continue;
        switch (event) {
            case TES_EV_OPENWINDOW: engine.WindowOpened(); break;
            case TES_EV_GAINFOCUS: engine.GotFocus(); break;
            case TES_EV_COMPLETED: engine.Completed(); break;
            case TES_EV_SELECTED:
                if (layout.sheet != 0 && control == layout.sheet) engine.SheetEvent();
                else if (field != nullptr) engine.FieldSelected(field);
                break;
            case TES_EV_NEWSELECTION:
            case TES_EV_TABCHANGING:
                if (layout.sheet != 0 && control == layout.sheet) engine.SheetEvent();
                break;
            case TES_EV_ACCEPTED:
                // Tested before the engine hears of the entry, so no lookup or other field
                // handling runs on a date that was refused.
                if (field != nullptr && window.RefuseImpossibleDate(control)) {
                    refused = control;  // not passed on: the entry keeps the focus
                } else if (control == layout.okButton) {
                    engine.OkPressed();
                } else if (control == layout.cancelButton) {
                    engine.CancelPressed();
                } else if (layout.sheet != 0 && control == layout.sheet) {
                    engine.SheetEvent();
                } else if (field != nullptr) {
                    engine.FieldAccepted(field);
                } else {
                    // A control that is neither bound nor one of the form's own buttons may be a
                    // "..." button; it is passed on under its entry's label.
                    for (const LookupButtonBinding& b : layout.lookupButtons)
                        if (b.control == control) engine.LookupButton(b.entryField);
                }
                break;
            default:
                break;  // close window, close down, Help: nothing of the form's own
        }
    }
    engine.Finish();
}

// Window and caller are declared before the engine, so they are destroyed after it. When Start
// returns false, neither the loop nor Finish runs.
void RunUpdateForm(const FormMember& member, const FormWindowLayout& layout) {
    TsrunFormWindow window(layout);
    RegisteredProcedureCaller procedures;
    FormEngine engine(member, window, procedures);
    if (engine.Start()) RunFormEvents(engine, window, layout);
}

}  // namespace sarnovax
