// The generic update-form window over the window layer and the event loop
// of an update form.
#include "forms/form_window.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "forms/record_fields.h"
#include "common/program_files.h"
#include "common/window_geometry.h"

namespace sarnovax {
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
        for (size_t i = 0; i < choices.size(); ++i) {
            const std::string_view choice = choices[i];
            if (text.substr(0, choice.size()) == choice &&
                text.find_first_not_of(' ', choice.size()) == std::string_view::npos)
                value = static_cast<int32_t>(i + 1);
        }
    }
    void Store() const {
        if (choices.empty()) {
            SetNumber(field, value);
        } else if (value >= 1 && static_cast<size_t>(value) <= choices.size()) {
            const std::string_view choice = choices[static_cast<size_t>(value) - 1];
            const size_t n = std::min<size_t>(choice.size(), field.layout->size);
            std::memcpy(field.data, choice.data(), n);
            std::memset(field.data + n, ' ', field.layout->size - n);
        }
    }
};

TsrunFormWindow::TsrunFormWindow(const FormWindowLayout& layout) : layout_(layout) {}

TsrunFormWindow::~TsrunFormWindow() {
    if (window_ != 0) Tes_CLOSEwindow(window_);
}

void TsrunFormWindow::Open(const char* iniSection, const char* title) {
    window_ = Tes_OPENwindow(layout_.window);
    if (window_ == 0) return;
    for (const FieldBinding& b : layout_.bindings) {
        const std::optional<RecordField> f = FindRecordField(b.field);
        if (!f) continue;
        if (f->layout->type == ZVL_TYPE_STRING && b.choices.empty()) {
            Tes_BindString(window_, b.control, f->data, f->layout->size);
        } else {
            shadows_.push_back(std::make_unique<Shadow>(Shadow{b.control, *f, b.choices, 0}));
            Tes_BindLong(window_, b.control, &shadows_.back()->value);
        }
    }
    LoadNumbers();
    RestoreWindowGeometry(kIniFile, iniSection);
    if (title != nullptr) Tes_SetPropS(window_, 0, TES_PROP_TEXT, title);
}

void TsrunFormWindow::Close(const char* iniSection) {
    if (window_ == 0) return;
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
        if (wanted && f && f->data == wanted->data) Tes_DISPLAY(window_, b.control);
    }
}

void TsrunFormWindow::FocusFirstField() {
    if (!layout_.bindings.empty()) Tes_SELECT(window_, layout_.bindings.front().control);
}

void TsrunFormWindow::FocusSecondControl() { Tes_SELECT(window_, layout_.openFocus); }
void TsrunFormWindow::StartValidation() { Tes_ValidateAll(window_); }
bool TsrunFormWindow::ValidationRunning() { return Tes_ValidateAllRunning(window_) != 0; }
void TsrunFormWindow::PostClose() { Tes_POST(window_, TES_EV_CLOSEWINDOW, 0); }
void TsrunFormWindow::SetWaitCursor(bool wait) { Tes_SetWaitCursor(wait ? 1 : 0); }

void RunFormEvents(FormEngine& engine, TsrunFormWindow& window, const FormWindowLayout& layout,
                   const ExtraEvents& extra) {
    const TesWindow w = window.Handle();
    while (w != 0 && Tes_NextEvent(w) != 0) {
        window.StoreNumbers();
        const int32_t event = Tes_EVENT();
        const int32_t control = Tes_FIELD();
        if (extra && extra(event, control)) continue;
        const char* field = window.FieldOf(control);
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
                if (control == layout.okButton) {
                    engine.OkPressed();
                } else if (control == layout.cancelButton) {
                    engine.CancelPressed();
                } else if (layout.sheet != 0 && control == layout.sheet) {
                    engine.SheetEvent();
                } else if (field != nullptr) {
                    engine.FieldAccepted(field);
                } else {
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

void RunUpdateForm(const FormMember& member, const FormWindowLayout& layout) {
    TsrunFormWindow window(layout);
    RegisteredProcedureCaller procedures;
    FormEngine engine(member, window, procedures);
    if (engine.Start()) RunFormEvents(engine, window, layout);
}

}  // namespace sarnovax
