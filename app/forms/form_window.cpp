// The generic update-form window over the window layer and the event loop
// of an update form.
#include "forms/form_window.h"

#include <cstring>

#include "forms/record_fields.h"
#include "shell/window_geometry.h"

namespace sarnovax {
namespace {

// Packed decimal <-> integer: sign in the high half of byte 0 (0xF0 when
// negative, any non-zero half reads as negative), then the digits, most
// significant first. Values beyond 32 bits are cut to the lowest digits.
int32_t DecimalToLong(const unsigned char* p, uint32_t size) {
    int64_t value = 0;
    for (uint32_t nibble = 1; nibble < size * 2; ++nibble) {
        const unsigned d = (nibble & 1) ? (p[nibble / 2] & 0x0F) : (p[nibble / 2] >> 4);
        value = (value * 10 + (d > 9 ? 0 : d)) % 1000000000;
    }
    return static_cast<int32_t>((p[0] >> 4) != 0 ? -value : value);
}

void LongToDecimal(int32_t v, unsigned char* p, uint32_t size) {
    std::memset(p, 0, size);
    int64_t magnitude = v < 0 ? -static_cast<int64_t>(v) : v;
    for (uint32_t nibble = size * 2 - 1; nibble >= 1 && magnitude > 0; --nibble) {
        const unsigned d = static_cast<unsigned>(magnitude % 10);
        magnitude /= 10;
        if (nibble & 1) p[nibble / 2] |= static_cast<unsigned char>(d);
        else p[nibble / 2] |= static_cast<unsigned char>(d << 4);
    }
    if (v < 0) p[0] |= 0xF0;
}

}  // namespace

struct TsrunFormWindow::Shadow {
    int32_t control;
    RecordField field;
    int32_t value = 0;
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
        if (f->layout->type == ZVL_TYPE_STRING) {
            Tes_BindString(window_, b.control, f->data, f->layout->size);
        } else {
            shadows_.push_back(std::make_unique<Shadow>(Shadow{b.control, *f, 0}));
            Tes_BindLong(window_, b.control, &shadows_.back()->value);
        }
    }
    LoadNumbers();
    RestoreWindowGeometry(kFormIniFile, iniSection);
    if (title != nullptr) Tes_SetPropS(window_, 0, TES_PROP_TEXT, title);
}

void TsrunFormWindow::Close(const char* iniSection) {
    if (window_ == 0) return;
    SaveWindowGeometry(kFormIniFile, iniSection);
    Tes_CLOSEwindow(window_);
    window_ = 0;
}

void TsrunFormWindow::LoadNumbers() {
    for (const auto& s : shadows_) {
        if (s->field.layout->type == ZVL_TYPE_LONG)
            std::memcpy(&s->value, s->field.data, sizeof s->value);
        else
            s->value = DecimalToLong(reinterpret_cast<const unsigned char*>(s->field.data),
                                     s->field.layout->size);
    }
}

void TsrunFormWindow::StoreNumbers() {
    for (const auto& s : shadows_) {
        if (s->field.layout->type == ZVL_TYPE_LONG)
            std::memcpy(s->field.data, &s->value, sizeof s->value);
        else
            LongToDecimal(s->value, reinterpret_cast<unsigned char*>(s->field.data),
                          s->field.layout->size);
    }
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
