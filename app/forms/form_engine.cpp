// The frame of every update form: entry, the window's events, leaving.
#include "forms/form_engine.h"

#include "data/link_snapshot.h"
#include "data/table_service.h"
#include "forms/record_fields.h"
#include "common/procedure_table.h"
#include "common/process_state.h"

namespace sarnovax {

// Looks the name up at each call. An unregistered name ends like a cancelled call, with the
// request cleared, so the caller still finds a definite response.
void RegisteredProcedureCaller::Call(const char* procedure) {
    const Procedure p = FindProcedure(procedure);
    if (p == nullptr) {
        CallRequest = kRequestNone;
        CallResponse = kResponseCancelled;
        return;
    }
    p();
}

FormEngine::FormEngine(const FormMember& member, FormWindow& window, ProcedureCaller& procedures)
    : today(&TodayDayNumber), member_(member), window_(window), procedures_(procedures) {}

// Returns true while the window is open for events, false once the form has finished; a repeated
// call only reports which.
bool FormEngine::Start() {
    if (started_) return !finished_;
    started_ = true;
    // The request is copied before the global is cleared, so a procedure called from this form
    // does not inherit it.
    localRequest_ = entryRequest_ = CallRequest;
    localResponse_ = kResponseCancelled;
    CallRequest = kRequestNone;
    CallResponse = kResponseNone;
    // (A right mouse button that started the call leaves no key behind in
    // this window layer, so there is nothing to forget.)
    for (TableId t : member_.tables) AcquireTable(t);
    // Whatever the request: a change cascades from the linking value as
    // the caller loaded it.
    TakeLinkSnapshot(member_.table);

    // A delete opens no form window, so windowOpened_ stays false and Finish closes none.
    if (entryRequest_ == kRequestDelete) {
        Delete();
        Finish();
        return false;
    }
    window_.Open(member_.procedure,
                 entryRequest_ == kRequestInsert   ? member_.insertTitle
                 : entryRequest_ == kRequestChange ? member_.changeTitle
                                                   : nullptr);
    windowOpened_ = true;
    return true;
}

// Runs once, and only after Start, so each acquired table is released exactly once, in reverse
// order.
void FormEngine::Finish() {
    if (!started_ || finished_) return;
    finished_ = true;
    Leaving();
    for (auto it = member_.tables.rbegin(); it != member_.tables.rend(); ++it) ReleaseTable(*it);
    if (windowOpened_) window_.Close(member_.procedure);
    CallResponse = localResponse_ == 0 ? kResponseCancelled : localResponse_;
}

// While validation runs nothing is redisplayed and gotFocus_ keeps its value.
void FormEngine::Refresh() {
    if (window_.ValidationRunning()) return;
    window_.Redisplay();
    gotFocus_ = false;
}

void FormEngine::WindowOpened() {
    if (!firstRefreshDone_) {
        firstRefreshDone_ = true;
        Refresh();
    }
    window_.FocusSecondControl();
}

// Marks the first refresh done, so a WindowOpened arriving later only moves the focus.
void FormEngine::GotFocus() {
    gotFocus_ = true;
    firstRefreshDone_ = true;
    Refresh();
}

void FormEngine::SheetEvent() { Refresh(); }

// Insert and change go through validation first; for other requests Completed saves nothing.
void FormEngine::OkPressed() {
    if (entryRequest_ == kRequestInsert || entryRequest_ == kRequestChange)
        window_.StartValidation();
    else
        Completed();
}

void FormEngine::CancelPressed() {
    localResponse_ = kResponseCancelled;
    window_.PostClose();
}

// A missing required field returns before anything is saved. The reference warning comes ahead of
// the save but does not stop it.
void FormEngine::Completed() {
    if ((localRequest_ == kRequestInsert || localRequest_ == kRequestChange) && RequiredFieldMissing())
        return;
    if (localRequest_ == kRequestInsert || localRequest_ == kRequestChange) WarnAboutReference();
    if (localRequest_ == kRequestInsert)
        SaveInsert();
    else if (localRequest_ == kRequestChange)
        SaveChange();
}

}  // namespace sarnovax
