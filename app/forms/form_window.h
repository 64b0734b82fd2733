// The generic update-form window: a form's window declaration bound to its
// table's record buffer on the window layer, and the procedure frame that
// runs the form engine over that window's events.
//
// Text fields are bound to the record buffer directly. Numbers (dates and
// packed decimals) sit at unaligned offsets of packed records, and an option
// group shows a text field as the number of its radio button, so each of
// those has a 32-bit shadow that the window shows and edits; the shadow is
// loaded from the record before every display and stored back after every
// event, so the engine and the caller see only the record buffer.
//
// Contract
//   Job:     the update-form window: the form's declaration bound to its
//            record buffer, and the frame that runs the form engine over the
//            window's events
//   Owns:    the window while the form runs
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   CallResponse 1 done, 2 not done
#ifndef SARNOVAX_FORM_WINDOW_H
#define SARNOVAX_FORM_WINDOW_H

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "forms/form_engine.h"
#include "tsrun_window.h"

namespace sarnovax {

// A control bound to a record field. An option group bound to a text field
// gives the texts of its radio buttons in order: the field holds the chosen
// button's text (a text that is none of them shows no button chosen).
struct FieldBinding {
    int32_t control;
    const char* field;            // "OCC:OCCASSION"
    std::span<const char* const> choices = {};
};

// A "..." button beside a lookup entry.
struct LookupButtonBinding {
    int32_t control;
    const char* entryField;
};

struct FormWindowLayout {
    const TesWindowDecl* window;
    std::span<const FieldBinding> bindings;  // in field order; the first takes
                                             // the focus after a failed save
    int32_t openFocus;                       // the control focused when the window opens
    int32_t okButton, cancelButton, helpButton;
    int32_t sheet;                           // 0: none
    std::span<const LookupButtonBinding> lookupButtons;
};

class TsrunFormWindow final : public FormWindow {
public:
    explicit TsrunFormWindow(const FormWindowLayout& layout);
    ~TsrunFormWindow() override;
    TsrunFormWindow(const TsrunFormWindow&) = delete;
    TsrunFormWindow& operator=(const TsrunFormWindow&) = delete;

    void Open(const char* iniSection, const char* title) override;
    void Close(const char* iniSection) override;
    void Redisplay() override;
    void DisplayField(std::string_view field) override;
    void FocusFirstField() override;
    void FocusField(std::string_view field) override;
    bool FocusOnButton() override;
    void FocusSecondControl() override;
    void StartValidation() override;
    bool ValidationRunning() override;
    void PostClose() override;
    void SetWaitCursor(bool wait) override;

    TesWindow Handle() const { return window_; }
    // Stores what the user entered in number controls into the record.
    void StoreNumbers();
    // The record field bound to a control; null for none.
    const char* FieldOf(int32_t control) const;
    // A date entry showing text that is no date: says so, keeps the focus
    // there (a validation pass stops) and returns true. The record keeps
    // its previous value meanwhile.
    bool RefuseImpossibleDate(int32_t control);

private:
    struct Shadow;
    void LoadNumbers();
    const TesControlDecl* Declared(int32_t control) const;
    const FormWindowLayout& layout_;
    TesWindow window_ = 0;
    std::vector<std::unique_ptr<Shadow>> shadows_;
};

// Events a form handles before the engine (a form's own controls, such as
// child lists): returns true when it handled the event.
using ExtraEvents = std::function<bool(int32_t event, int32_t control)>;

// The event loop of an open form window feeding the engine, then leaving.
// The engine must have been started (Start returned true) over window.
void RunFormEvents(FormEngine& engine, TsrunFormWindow& window, const FormWindowLayout& layout,
                   const ExtraEvents& extra = {});

// Runs one form call over its window: the engine's frame, the event loop
// and leaving. The procedure body of an update form.
void RunUpdateForm(const FormMember& member, const FormWindowLayout& layout);

}  // namespace sarnovax

#endif
