// The record-update form engine: one call of an update form inserts,
// changes or deletes one record of its table and reports whether it did.
//
// Contract
//   Job:     the frame every update form runs (take over CallRequest, acquire
//            the tables, take the link snapshot, delete without a window or
//            open the window, the event handling, the save step (a blank
//            listing field refused first), and on
//            leaving release the tables and leave CallResponse), the field
//            behaviours (today's date, range ends, lookups), and the messages
//            of failed saves.
//   Owns:    the state of one call. The record buffer stays the table's
//            process-wide buffer: the caller leaves the record there (change,
//            delete) or clears it (insert), entry fields are bound to it and
//            on return it holds what was saved.
//   Uses:    FormWindow for everything shown (the engine touches no widget)
//            and ProcedureCaller for the lookup browses, so tests drive the
//            engine without widgets and without the browse procedures.
//   Threads: the caller's (a browse or child list); CallRequest, CallResponse
//            and the record buffers are process-wide.
//   Codes:   CallResponse 1 when the record was inserted, changed or
//            deleted in this call, 2 otherwise.
//
// Driving it: Start(); while it returns true, feed the window's events to
// the handlers until the window posts close; then Finish().
#ifndef SARNOVAX_FORM_ENGINE_H
#define SARNOVAX_FORM_ENGINE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "forms/form_member.h"

namespace sarnovax {

// The window of a form, as the engine needs it.
class FormWindow {
public:
    virtual ~FormWindow() = default;
    // Opens the window, restores its placement from the INI section and sets
    // its title.
    virtual void Open(const char* iniSection, const char* title) = 0;
    // Saves the placement under the INI section and closes the window.
    virtual void Close(const char* iniSection) = 0;
    virtual void Redisplay() = 0;                       // every control
    virtual void DisplayField(std::string_view field) = 0;
    virtual void FocusFirstField() = 0;
    // Puts the focus on the control bound to field (stops a validation pass).
    virtual void FocusField(std::string_view field) = 0;
    // The user clicked a button of the form (OK, Cancel, "...", a list's
    // buttons): leaving an entry that way is not "moving on" to the next one.
    virtual bool FocusOnButton() = 0;
    virtual void FocusSecondControl() = 0;              // the first prompt
    virtual void StartValidation() = 0;                 // visits every input, then completed
    virtual bool ValidationRunning() = 0;
    virtual void PostClose() = 0;
    virtual void SetWaitCursor(bool wait) = 0;
};

// Calls another procedure (a lookup browse) on the calling thread; the
// caller has set CallRequest, the procedure leaves CallResponse.
class ProcedureCaller {
public:
    virtual ~ProcedureCaller() = default;
    virtual void Call(const char* procedure) = 0;
};

// The caller through the shell's procedure table; a name that is not
// registered leaves CallResponse 2.
class RegisteredProcedureCaller final : public ProcedureCaller {
public:
    void Call(const char* procedure) override;
};

class FormEngine {
public:
    FormEngine(const FormMember& member, FormWindow& window, ProcedureCaller& procedures);
    virtual ~FormEngine() = default;
    FormEngine(const FormEngine&) = delete;
    FormEngine& operator=(const FormEngine&) = delete;

    // Entry of the procedure. Returns true when the window is open and its
    // events are to be handled; false when the call is over (a delete, which
    // never opens the window), Finish having run.
    bool Start();
    // Leaving: releases the tables, saves the window's placement and closes
    // it, leaves CallResponse. Runs once.
    void Finish();

    // Events of the window.
    void WindowOpened();
    void GotFocus();
    void SheetEvent();                      // accepted, new selection, tab changing, selected
    void OkPressed();
    void CancelPressed();
    void Completed();                       // the end of the validation pass: save
    void FieldSelected(std::string_view field);
    void FieldAccepted(std::string_view field);
    void LookupButton(std::string_view entryField);  // the "..." beside a lookup entry

    int32_t LocalRequest() const { return localRequest_; }
    int32_t EntryRequest() const { return entryRequest_; }
    int32_t LocalResponse() const { return localResponse_; }
    bool GotFocusFlag() const { return gotFocus_; }
    void SetLocalRequest(int32_t request) { localRequest_ = request; }
    void SetLocalResponse(int32_t response) { localResponse_ = response; }
    const FormMember& Member() const { return member_; }

    // Today's day number; the clock by default.
    std::function<int32_t()> today;

protected:
    // Refreshing the window (skipped during the validation pass). Forms with
    // child lists do more here.
    virtual void Refresh();
    // The start of leaving, before the tables are released: forms with child
    // lists drop their lists' views here.
    virtual void Leaving() {}
    FormWindow& Window() { return window_; }

private:
    // The delete's confirmation: what goes with the record, if anything.
    int32_t ConfirmDelete();
    void Delete();
    void SaveInsert();
    void SaveChange();
    const LookupRule* LookupOf(std::string_view entryField) const;
    // Calls the lookup browse at the entry's value; true when a row was
    // chosen (its key is then in the entry and shown).
    bool CallLookup(const LookupRule& rule);
    // Whether the entry's value is in the lookup table: by its key, or, for
    // a value that fills the entry (cut from a longer key), by its prefix.
    bool LookupFinds(const LookupRule& rule);
    // The validation pass reached a lookup entry: a value that is not in the
    // list is kept or replaced as the user says; false stops the pass.
    void CheckLookupForSave(const LookupRule& rule);
    // A record whose listing field is blank is never listed: refused.
    bool RequiredFieldMissing();
    void WarnAboutReference();

    const FormMember& member_;
    FormWindow& window_;
    ProcedureCaller& procedures_;
    int32_t localRequest_ = 0;
    int32_t entryRequest_ = 0;
    int32_t localResponse_ = 2;
    bool started_ = false, finished_ = false;
    bool windowOpened_ = false, firstRefreshDone_ = false;
    bool gotFocus_ = false;
    std::string declinedLookup_;  // "field=value" whose lookup the user cancelled
};

}  // namespace sarnovax

#endif
