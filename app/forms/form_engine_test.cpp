// The form engine driven without widgets over the tables kept in memory:
// inserts completing, cancelled and refused as duplicates, changes through
// the guarded update (a renamed title cascading, a record another station
// changed), deletes through the guarded delete, and the field behaviours.
#include "forms/form_engine.h"

#include "data/memory_tables_test_support.h"
#include "forms/record_fields.h"
#include "common/process_state.h"
#include "tsrun_picture.h"
#include "tsrun_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace sarnovax {
namespace {

using memtables::Tables;
using Strings = std::vector<std::string>;
using enum TableId;

// Record fields are fixed-width and blank-padded with no terminator, so the whole width is blanked
// first. A shorter value then leaves nothing of the previous one behind, and a longer one is cut
// at the width.
void SetText(char* field, size_t width, const std::string& value) {
    std::memset(field, ' ', width);
    std::memcpy(field, value.data(), std::min(value.size(), width));
}
// The label must name a known record field: the optional is dereferenced without a check, here and
// in FieldWidth.
char* FindRecordFieldData(const char* label) { return FindRecordField(label)->data; }
size_t FieldWidth(const char* label) { return FindRecordField(label)->layout->size; }
// Takes the width from the array type, so a caller naming a record's field directly cannot pass a
// wrong size.
template <size_t N>
void SetText(char (&field)[N], const std::string& value) { SetText(field, N, value); }
// Builds the string from exactly N bytes because the field has no terminator, then trims it so
// tests can compare with plain literals.
template <size_t N>
std::string TextOf(const char (&field)[N]) { return Tables::Trim(std::string(field, N)); }

// A window that records what the engine asked of it.
struct RecordingWindow final : FormWindow {
    // Holds the calls in the order the engine made them. Tests compare the whole list, look at its
    // last entry, or search it with Saw.
    Strings log;
    // Stands in for a running validation pass. StartValidation sets it, but nothing here visits
    // the entries, so a test has to clear it before it calls Completed.
    bool validating = false;
    bool closePosted = false;
    std::string title;

    void Open(const char* section, const char* t) override {
        // A null title is recorded as empty, since building a std::string from a null pointer is
        // undefined.
        title = t == nullptr ? "" : t;
        log.push_back(std::string("open ") + section);
    }
    void Close(const char* section) override { log.push_back(std::string("close ") + section); }
    void Redisplay() override { log.push_back("redisplay"); }
    void DisplayField(std::string_view f) override { log.push_back("display " + std::string(f)); }
    void FocusFirstField() override { log.push_back("focus first"); }
    void FocusField(std::string_view f) override {
        validating = false;  // a selection stops the validation pass
        log.push_back("focus " + std::string(f));
    }
    bool FocusOnButton() override { return focusOnButton; }
    // Set by a test to act out leaving an entry by clicking a button. It is read by the engine but
    // not logged.
    bool focusOnButton = false;
    void FocusSecondControl() override { log.push_back("focus second"); }
    void StartValidation() override {
        validating = true;
        log.push_back("validate");
    }
    // Decides which way FieldAccepted goes: the check made for a save while true, the check made
    // on leaving an entry while false.
    bool ValidationRunning() override { return validating; }
    void PostClose() override {
        closePosted = true;
        log.push_back("post close");
    }
    void SetWaitCursor(bool wait) override { log.push_back(wait ? "wait" : "normal"); }
    // Matches a whole log entry, so the text must include the argument, as in "focus VOT:BOOK".
    bool Saw(const std::string& what) const {
        return std::find(log.begin(), log.end(), what) != log.end();
    }
};

// Lookup browses: what they were called with, and what the user does there.
struct Browses final : ProcedureCaller {
    struct Seen {
        std::string procedure;
        int32_t request;
    };
    std::vector<Seen> calls;
    // Runs only when response is kResponseCompleted, so a test may leave it set while the browse
    // acts as cancelled.
    std::function<void()> onCall;       // the user's choice, if any
    int32_t response = kResponseCancelled;
    void Call(const char* procedure) override {
        // The request is recorded before the next line resets it; the other way round every call
        // would be seen with kRequestNone.
        calls.push_back({procedure, CallRequest});
        CallRequest = kRequestNone;
        // The choice writes the row's key into the lookup table's record buffer. That must happen
        // before returning, because the engine copies the key from there into the entry once it
        // sees the completed response.
        if (response == kResponseCompleted && onCall) onCall();
        CallResponse = response;
    }
};

// The comment's date (a packed field: read by value, never by reference).
int32_t CommentDate() {
    const int32_t date = commentsRecord.date;
    return date;
}

// Plays the caller, the window's event loop and the user around one engine at a time. A test fills
// the record buffer, starts a form with Call, feeds events to the engine, and ends with Leave. The
// window, browses and messages members keep what the engine did for the assertions.
class FormEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Link snapshots, record buffers, CallRequest and CallResponse are process-wide, so
        // whatever an earlier test left in them would otherwise leak into this one.
        ClearLinkSnapshots();
        for (const CatalogueTable& t : CatalogueTables()) ClearRecord(t.id);
        CallRequest = CallResponse = 0;
    }
    // A caller's side of a form call: the request set, the engine started.
    FormEngine& Call(const char* procedure, int32_t request) {
        // The request has to be in place before Start, which takes it over.
        CallRequest = request;
        // Assigning the new engine destroys the previous one, so a reference returned by an
        // earlier Call must not be used after this line.
        engine = std::make_unique<FormEngine>(*FindFormMember(procedure), window, browses);
        // A fixed day makes the filled-in date predictable; the default is the clock.
        engine->today = [] { return Tes_DateToDay(2026, 12, 18); };
        // False after a delete, which has already finished by the time Start returns.
        opened = engine->Start();
        return *engine;
    }
    // The user presses OK and the validation pass runs through.
    void PressOk() {
        // Sends no FieldAccepted between OK and Completed, so lookup entries are not checked on
        // this path. Tests about lookup values at save time feed that event themselves.
        engine->OkPressed();
        window.validating = false;
        engine->Completed();
    }
    int32_t Leave() {
        engine->Finish();
        return CallResponse;
    }

    Tables tables;
    memtables::Messages messages;
    RecordingWindow window;
    Browses browses;
    // Declared after window and browses, which the engine refers to, so it is destroyed before
    // them.
    std::unique_ptr<FormEngine> engine;
    bool opened = false;
};

TEST_F(FormEngineTest, AnInsertIsAddedOrCancelled) {
    FormEngine& form = Call("UpdateOccassions", kRequestInsert);
    ASSERT_TRUE(opened);
    // Start has consumed the request, so a procedure called later cannot mistake it for its own.
    EXPECT_EQ(CallRequest, 0);
    EXPECT_EQ(window.title, "Adding a Occassion Record");
    EXPECT_EQ(TableUseCount(Occassion), 1);
    form.WindowOpened();
    // The whole log is compared, so an extra or reordered call during opening fails here.
    EXPECT_EQ(window.log, (Strings{"open UpdateOccassions", "redisplay", "focus second"}));
    SetText(occassionRecord.occassion, "Easter");
    PressOk();
    EXPECT_TRUE(window.Saw("validate"));
    EXPECT_TRUE(window.closePosted);
    EXPECT_EQ(Leave(), kResponseCompleted);
    EXPECT_EQ(tables.Values(Occassion, "OCC:OCCASSION"), (Strings{"Easter"}));
    EXPECT_EQ(window.log.back(), "close UpdateOccassions");
    EXPECT_EQ(TableUseCount(Occassion), 0);
    EXPECT_TRUE(messages.shown.empty());

    // Cancelled: nothing added, response 2.
    window = RecordingWindow();
    Call("UpdateOccassions", kRequestInsert);
    SetText(occassionRecord.occassion, "Lent");
    // Goes through engine because form refers to the first engine, which the second Call
    // destroyed.
    engine->CancelPressed();
    EXPECT_TRUE(window.closePosted);
    EXPECT_EQ(Leave(), kResponseCancelled);
    EXPECT_EQ(tables.Values(Occassion, "OCC:OCCASSION"), (Strings{"Easter"}));
}

TEST_F(FormEngineTest, AFailedInsertKeepsTheFormOpenWithTheRightMessage) {
    // One failed save: either a seeded row collides with the typed value, or addFaults scripts the
    // code that ADD returns. messages lists the message ids expected, and an empty list means the
    // form stays open silently.
    struct InsertCase {
        const char* name;
        const char* procedure;
        TableId table;
        const char* field;
        std::deque<int32_t> addFaults;  // scripted ADD codes; empty: the table decides
        std::vector<int> messages;
        std::string text;               // the message's text, when one shows
    };
    const std::vector<InsertCase> cases = {
        {"occasion exists (other case)", "UpdateOccassions", Occassion, "OCC:OCCASSION", {}, {24},
         "Adding this record creates a duplicate entry for the key:OCC:Key_Occassion"},
        {"sermon title exists", "Updatesermon", Sermon, "SER:TITLE", {}, {24},
         "Adding this record creates a duplicate entry for the key:SER:KeyTitle"},
        {"resource exists", "UpdateMiscBook", MiscBook, "MIS:MISCBOOK", {}, {24},
         "Adding this record creates a duplicate entry for the key:MIS:KeyMiscBook"},
        {"40 the key does not explain", "EditOldTest", OldTest, "OLD:OLDTESTBOOK", {40}, {}, ""},
        {"40 on a form without a unique key", "UpdateComments", Comments, "COM:TITLE", {40},
         {14}, ""},
        {"disk error", "EditNewTest", NewTest, "NEW:NEWTESTBOOK", {5}, {14}, ""},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh tables and messages for each case keep rows, scripted faults and recorded messages
        // from carrying over to the next.
        Tables t;
        memtables::Messages m;
        window = RecordingWindow();
        // The stored value is upper case while "Easter" is typed below, so the collision also
        // shows that the key ignores case.
        if (c.addFaults.empty()) t.Add(c.table, {{c.field, "EASTER"}});
        t.Fail(c.table, 1, c.addFaults);
        Call(c.procedure, kRequestInsert);
        ClearRecord(c.table);
        SetText(FindRecordFieldData(c.field), FieldWidth(c.field), "Easter");
        // Counted after seeding and before saving, so the same comparison serves seeded cases (one
        // row) and scripted ones (none).
        const size_t before = t.State(c.table).rows.size();
        PressOk();
        EXPECT_EQ(m.Ids(), c.messages);
        // The id check above does not stop the test on failure, so an empty list must be ruled out
        // before its first element is read.
        if (!c.text.empty() && !m.shown.empty()) {
            EXPECT_EQ(m.shown[0].caption, "Duplicate Key Error");
            EXPECT_EQ(m.shown[0].text, c.text);
        }
        // The focus moves to the first field exactly when a message was shown. The unexplained 40
        // gives neither, yet the form still stays open.
        EXPECT_EQ(window.Saw("focus first"), !c.messages.empty());
        EXPECT_FALSE(window.closePosted);
        EXPECT_EQ(t.State(c.table).rows.size(), before);
        EXPECT_EQ(Tables::Trim(std::string(FindRecordFieldData(c.field), 6)), "Easter")
            << "the typed value stays";

        // The user corrects the input and saves again.
        SetText(FindRecordFieldData(c.field), FieldWidth(c.field), "Whitsun");
        // The single scripted fault was used up by the first save, so this one reaches the table,
        // and "Whitsun" collides with nothing.
        PressOk();
        EXPECT_TRUE(window.closePosted);
        EXPECT_EQ(Leave(), kResponseCompleted);
        // Taking the last value steps past the seeded "EASTER" row in the cases that have one.
        EXPECT_EQ(t.Values(c.table, c.field).back(), "Whitsun");
    }
}

TEST_F(FormEngineTest, AChangedSermonTitleIsCarriedIntoItsChildren) {
    tables.Add(Comments, {{"COM:TITLE", "Old"}});
    tables.Add(VerseOldTest, {{"VOT:TITLE", "Old"}});
    const int64_t sermon = tables.Add(Sermon, {{"SER:TITLE", "Old"}});
    // A change expects the caller to have left the record in the buffer, and this must come before
    // Call because Start takes the link snapshot.
    tables.Load(Sermon, sermon);
    FormEngine& form = Call("Updatesermon", kRequestChange);
    ASSERT_TRUE(opened);
    EXPECT_EQ(window.title, "Record Will Be Changed");
    EXPECT_EQ(std::string(Links.sermon, 3), "Old") << "the snapshot is taken at entry";
    form.WindowOpened();
    // Typed after Start, so the snapshot still holds "Old" while the buffer holds "New"; the
    // children stored under the old title can then be found and renamed.
    SetText(sermonRecord.title, "New");
    PressOk();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Leave(), kResponseCompleted);
    EXPECT_EQ(tables.Values(Sermon, "SER:TITLE"), (Strings{"New"}));
    EXPECT_EQ(tables.Values(Comments, "COM:TITLE"), (Strings{"New"}));
    EXPECT_EQ(tables.Values(VerseOldTest, "VOT:TITLE"), (Strings{"New"}));
    // Checks every table of the catalogue, not just Sermon, so a child table left acquired by the
    // cascade would show up.
    for (const CatalogueTable& t : CatalogueTables()) EXPECT_EQ(TableUseCount(t.id), 0);
    EXPECT_TRUE(window.Saw("wait"));
    EXPECT_EQ(window.log.back(), "close Updatesermon");
}

TEST_F(FormEngineTest, ARecordAnotherStationChangedAsksToTryAgain) {
    const int32_t yes = TES_BUTTON_YES, no = TES_BUTTON_NO, cancel = TES_BUTTON_CANCEL;
    const int64_t book = tables.Add(OldTest, {{"OLD:OLDTESTBOOK", "Genesis"}});
    tables.Load(OldTest, book);
    // Done after Load, so the record in the buffer is already out of date when the save is
    // attempted.
    tables.ChangeBehind(OldTest, book);
    Call("EditOldTest", kRequestChange);
    SetText(oldTestRecord.oldTestBook, "Exodus");

    // Yes fails again while the record stays changed; Cancel keeps the form open.
    messages.answers = {1, yes, 1, cancel};
    // Answers are used up one per message: 1 closes message 15, Yes to 16 tries again, 1 closes
    // the second 15, and Cancel to 16 ends the attempt. The ids therefore come as 15, 16, 15, 16.
    PressOk();
    EXPECT_EQ(messages.Ids(), (std::vector<int>{15, 16, 15, 16}));
    EXPECT_EQ(messages.shown[0].text, "This record was changed by another station.");
    EXPECT_EQ(messages.shown[1].text,
              "An error was experienced changing this record.  Do you want to try to save again?");
    EXPECT_FALSE(window.closePosted);
    EXPECT_EQ(window.log.back(), "focus first");

    // No closes the form unsaved; the buffer keeps the user's input.
    messages.shown.clear();
    messages.answers = {1, no};
    PressOk();
    EXPECT_EQ(messages.Ids(), (std::vector<int>{15, 16}));
    EXPECT_TRUE(window.closePosted);
    EXPECT_EQ(Leave(), kResponseCancelled);
    EXPECT_EQ(tables.Values(OldTest, "OLD:OLDTESTBOOK"), (Strings{"Genesis"}));
    EXPECT_EQ(TextOf(oldTestRecord.oldTestBook), "Exodus");
}

TEST_F(FormEngineTest, ADeleteAsksFirstAndNeverOpensTheWindow) {
    const int32_t ok = TES_BUTTON_OK, cancel = TES_BUTTON_CANCEL;
    const int32_t yes = TES_BUTTON_YES, no = TES_BUTTON_NO;
    // One child row is what makes the confirmation speak of "its 1 scripture reference".
    tables.Add(VerseNewTest, {{"VNT:BOOK", "Mark"}});
    const int64_t mark = tables.Add(NewTest, {{"NEW:NEWTESTBOOK", "Mark"}});

    // Cancel: nothing deleted.
    tables.Load(NewTest, mark);
    messages.answers = {cancel};
    Call("EditNewTest", kRequestDelete);
    EXPECT_FALSE(opened);
    EXPECT_EQ(CallResponse, kResponseCancelled);
    EXPECT_EQ(messages.Ids(), (std::vector<int>{43})) << "the confirmation names the reference that goes too";
    EXPECT_EQ(messages.shown[0].caption, "Confirm Delete");
    EXPECT_EQ(messages.shown[0].text,
              "You've selected to delete \"Mark\" and its 1 scripture reference.  Press OK to confirm deletion of "
              "these records.");
    EXPECT_EQ(tables.Values(NewTest, "NEW:NEWTESTBOOK"), (Strings{"Mark"}));
    EXPECT_EQ(tables.Values(VerseNewTest, "VNT:BOOK"), (Strings{"Mark"})) << "counting changed nothing";

    // OK: deleted through the guarded delete, its references with it.
    messages.answers = {ok};
    // No second Load is needed: the cancelled delete left the "Mark" record in the buffer.
    Call("EditNewTest", kRequestDelete);
    EXPECT_FALSE(opened);
    EXPECT_EQ(CallResponse, kResponseCompleted);
    EXPECT_TRUE(tables.Values(NewTest, "NEW:NEWTESTBOOK").empty());
    EXPECT_TRUE(tables.Values(VerseNewTest, "VNT:BOOK").empty());
    EXPECT_EQ(TableUseCount(NewTest), 0);

    // Refused by a child: asked again on Yes, given up on No.
    messages.shown.clear();
    // Unlike the scripture references of "Mark", which went with the book, a comment blocks the
    // deletion of its sermon.
    tables.Add(Comments, {{"COM:TITLE", "Psalm 23"}});
    const int64_t sermon = tables.Add(Sermon, {{"SER:TITLE", "Psalm 23"}});
    tables.Load(Sermon, sermon);
    // In order: OK to the confirmation 32, 1 to the refusal 13, Yes to 18 for another try, 1 to
    // the second 13, and No to 18, which gives up.
    messages.answers = {ok, 1, yes, 1, no};
    Call("Updatesermon", kRequestDelete);
    EXPECT_FALSE(opened);
    EXPECT_EQ(messages.Ids(), (std::vector<int>{32, 13, 18, 13, 18}));
    EXPECT_EQ(messages.shown[2].text,
              "An error was experienced deleting this record.  Do you want to try to save again?");
    EXPECT_EQ(CallResponse, kResponseCancelled);
    EXPECT_EQ(tables.Values(Sermon, "SER:TITLE"), (Strings{"Psalm 23"}));
    // The log was not cleared between the three deletes, so this covers all of them: no open,
    // close, display or focus.
    for (const std::string& step : window.log)
        EXPECT_TRUE(step == "wait" || step == "normal") << step;  // only the wait cursor
    // Without this the loop above would also pass on an empty log.
    EXPECT_TRUE(window.Saw("wait"));
}

TEST_F(FormEngineTest, DatesAndRangeEndsAreFilledWhenSelectedEmpty) {
    FormEngine& form = Call("UpdateComments", kRequestInsert);
    form.FieldSelected("COM:DATE");
    EXPECT_EQ(CommentDate(), Tes_DateToDay(2026, 12, 18));
    EXPECT_TRUE(window.Saw("display COM:DATE"));
    // A date that is already set must survive selection; only a zero date is filled.
    commentsRecord.date = Tes_DateToDay(2020, 1, 1);
    form.FieldSelected("COM:Date");
    EXPECT_EQ(CommentDate(), Tes_DateToDay(2020, 1, 1));
    commentsRecord.date = 0;  // cleared by the user: filled again
    form.FieldSelected("COM:DATE");
    EXPECT_EQ(CommentDate(), Tes_DateToDay(2026, 12, 18));
    Leave();

    FormEngine& pages = Call("UpdateUsedBooks", kRequestInsert);
    const uint8_t twelve[4] = {0, 0, 0, 0x12};
    std::memcpy(usedBooksRecord.page1, twelve, 4);
    // The end page is still zero here, so it takes over the start page's value, twelve.
    pages.FieldSelected("USE:PAGE2");
    EXPECT_EQ(std::memcmp(usedBooksRecord.page2, twelve, 4), 0);
    const uint8_t thirty[4] = {0, 0, 0, 0x30};
    std::memcpy(usedBooksRecord.page2, thirty, 4);
    pages.FieldSelected("USE:PAGE2");
    EXPECT_EQ(std::memcmp(usedBooksRecord.page2, thirty, 4), 0) << "a set end is left alone";
    // Only the end field triggers the range rule, so selecting the start page does not pull thirty
    // back from the end.
    pages.FieldSelected("USE:PAGE1");
    EXPECT_EQ(std::memcmp(usedBooksRecord.page1, twelve, 4), 0);
    Leave();
}

TEST_F(FormEngineTest, LeavingALookupEntryWithAValueNotInItsTableOpensTheBrowse) {
    tables.Add(OldTest, {{"OLD:OLDTESTBOOK", "Genesis"}});
    tables.Add(OldTest, {{"OLD:OLDTESTBOOK", "Exodus"}});
    FormEngine& form = Call("UpdateVerseOldTest", kRequestInsert);
    int32_t requestDuringCall = 0;

    // Passing through, empty or not: no browse.
    form.FieldSelected("VOT:BOOK");
    // An empty entry is accepted without searching the table, so a blank lookup field can be
    // tabbed through.
    form.FieldAccepted("VOT:BOOK");
    // Differs from the stored "Genesis" only in case and still counts as found.
    SetText(verseOldTestRecord.book, "genesis");
    form.FieldSelected("VOT:BOOK");
    form.FieldAccepted("VOT:BOOK");
    EXPECT_TRUE(browses.calls.empty());

    // Left for a button (Cancel, OK, "..."): the button decides.
    SetText(verseOldTestRecord.book, "Exo");
    window.focusOnButton = true;
    form.FieldAccepted("VOT:BOOK");
    EXPECT_TRUE(browses.calls.empty());
    window.focusOnButton = false;

    // Left with a prefix: the browse opens at it; cancelled, the value stays,
    // the focus goes back to the entry, and leaving again does not reopen it.
    form.FieldAccepted("VOT:BOOK");
    // Stops the test when no call was made, because the next lines read the first element.
    ASSERT_EQ(browses.calls.size(), 1u);
    EXPECT_EQ(browses.calls[0].procedure, "UpdateOldTest");
    EXPECT_EQ(browses.calls[0].request, kRequestSelect);
    EXPECT_EQ(TextOf(oldTestRecord.oldTestBook), "Exo") << "the browse opens at the value";
    EXPECT_EQ(TextOf(verseOldTestRecord.book), "Exo");
    EXPECT_TRUE(window.Saw("focus VOT:BOOK"));
    // The engine remembers field and value together as "VOT:BOOK=Exo"; the same pair is not
    // offered again.
    form.FieldAccepted("VOT:BOOK");
    EXPECT_EQ(browses.calls.size(), 1u);

    // Another prefix, chosen: the row's key comes back into the entry, is
    // shown at once and keeps the focus.
    browses.response = kResponseCompleted;
    browses.onCall = [&] {
        // Read inside the call because the engine puts the form's own request back as soon as the
        // browse returns.
        requestDuringCall = engine->LocalRequest();
        SetText(oldTestRecord.oldTestBook, "Exodus");
    };
    // Must differ from "Exo", or it would match the remembered refusal and no browse would open.
    SetText(verseOldTestRecord.book, "Ex");
    // Clears the focus entry logged by the cancelled browse, which would otherwise satisfy the
    // check below.
    window.log.clear();
    form.FieldAccepted("VOT:BOOK");
    EXPECT_EQ(requestDuringCall, kRequestSelect);
    EXPECT_EQ(TextOf(verseOldTestRecord.book), "Exodus");
    EXPECT_TRUE(window.Saw("display VOT:BOOK"));
    EXPECT_TRUE(window.Saw("focus VOT:BOOK"));
    EXPECT_EQ(form.LocalRequest(), kRequestInsert);

    // The "..." button opens the browse even for a value that exists, and
    // gives the focus back to the entry.
    browses.onCall = [] { SetText(oldTestRecord.oldTestBook, "Genesis"); };
    window.log.clear();
    form.LookupButton("VOT:BOOK");
    // The calls so far are those for "Exo", for "Ex", and now the button's. The entry held
    // "Exodus", which is in the table, so the button does not look the value up first.
    EXPECT_EQ(browses.calls.size(), 3u);
    EXPECT_EQ(TextOf(verseOldTestRecord.book), "Genesis");
    EXPECT_TRUE(window.Saw("focus VOT:BOOK"));
    EXPECT_TRUE(form.GotFocusFlag() == false) << "the refresh after the call clears it";
    Leave();
    EXPECT_EQ(CallResponse, kResponseCancelled);
    // The lookup table is released along with the form's own.
    EXPECT_EQ(TableUseCount(OldTest), 0);
}

// On OK, a lookup value that is not in its table (kept by the user, or
// left by a deleted lookup record) is kept or replaced as the user answers.
TEST_F(FormEngineTest, SavingWithALookupValueNotInItsTableAsksWhetherToKeepIt) {
    tables.Add(Occassion, {{"OCC:OCCASSION", "Easter"}});
    struct Case {
        const char* name;
        std::vector<int32_t> answers;  // to "Not In List", then nothing
        bool chooses;                  // the browse returns a row
        const char* saved;             // nullptr: nothing saved, focus on the entry
    };
    const Case cases[] = {
        {"kept", {TES_BUTTON_YES}, false, "Harvest"},
        {"replaced from the list", {TES_BUTTON_NO}, true, "Easter"},
        {"list closed without a choice", {TES_BUTTON_NO}, false, nullptr},
        {"cancelled", {TES_BUTTON_CANCEL}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that saves leaves a sermon behind, and the comparison below expects exactly one
        // row.
        tables.State(Sermon).rows.clear();
        // The buffer still holds the previous case's sermon, and an insert should start from a
        // blank record.
        ClearRecord(Sermon);
        browses.calls.clear();
        messages.shown.clear();
        messages.answers.assign(c.answers.begin(), c.answers.end());
        browses.response = c.chooses ? kResponseCompleted : kResponseCancelled;
        browses.onCall = [] { SetText(occassionRecord.occassion, "Easter"); };
        FormEngine& form = Call("Updatesermon", kRequestInsert);
        SetText(sermonRecord.title, "Risen");
        SetText(sermonRecord.occasion, "Harvest");
        // Starts the validation pass, so the FieldAccepted below takes the save-time check, which
        // asks, instead of opening the browse directly.
        form.OkPressed();
        window.log.clear();
        form.FieldAccepted("SER:OCCASION");  // the pass reaches the entry
        ASSERT_EQ(messages.Ids(), (std::vector<int>{40}));
        EXPECT_NE(messages.shown[0].text.find("\"Harvest\" is not in the list of occasions"),
                  std::string::npos);
        if (c.saved != nullptr) {
            // PressOk would press OK a second time; only the end of the pass is left to act out.
            window.validating = false;
            form.Completed();
            // Yes keeps "Harvest" as typed, while No followed by a choice has already put "Easter"
            // into the entry before the save.
            EXPECT_EQ(tables.Values(Sermon, "SER:OCCASION"), (std::vector<std::string>{c.saved}));
        } else {
            // Closing the list without a choice ends the same way as Cancel: back to the entry,
            // with Completed not sent.
            EXPECT_TRUE(window.Saw("focus SER:OCCASION")) << "the pass stops at the entry";
            EXPECT_TRUE(tables.State(Sermon).rows.empty());
        }
        Leave();
    }
}

TEST_F(FormEngineTest, AChosenLookupValueIsCutToTheEntryWidthAndFoundByItsPrefix) {
    const std::string longTitle = std::string(44, 'T') + "-tail";  // 49 of MIS:MISCBOOK's 50
    tables.Add(MiscBook, {{"MIS:MISCBOOK", longTitle}});
    FormEngine& form = Call("UpdateUsedBooks", kRequestInsert);
    browses.response = kResponseCompleted;
    browses.onCall = [&] { SetText(miscBookRecord.miscBook, longTitle); };
    // One letter does not fill the entry, so it gets only the exact key search, which fails, and
    // the browse opens.
    SetText(usedBooksRecord.book, "T");
    form.FieldAccepted("USE:BOOK");
    // The entry is 40 wide, so of the 49 characters it keeps 40 T's and loses four T's and
    // "-tail".
    EXPECT_EQ(TextOf(usedBooksRecord.book), longTitle.substr(0, 40));
    // Cut, the value still finds its resource: neither leaving the entry
    // nor saving opens the browse again or asks anything.
    browses.response = kResponseCancelled;
    // The exact search fails for 40 T's, but the entry is full and the key is wider. The first key
    // from that value on is the 49-character title, which begins with it, so the value counts as
    // found.
    form.FieldAccepted("USE:BOOK");
    form.OkPressed();
    // The same search now runs as part of the save, where a value not found would bring up the
    // question.
    form.FieldAccepted("USE:BOOK");
    EXPECT_EQ(browses.calls.size(), 1u);
    EXPECT_TRUE(messages.shown.empty());
    // A full-width value that is the prefix of no key is not found.
    window.validating = false;
    // Fills all 40 characters so the prefix search does run. "X" sorts after the stored title, so
    // no key follows and the browse opens.
    std::memset(usedBooksRecord.book, 'X', sizeof usedBooksRecord.book);
    form.FieldAccepted("USE:BOOK");
    EXPECT_EQ(browses.calls.size(), 2u);
    Leave();
}

TEST_F(FormEngineTest, ARecordWithABlankListingFieldIsRefused) {
    for (const char* procedure : {"UpdateOccassions", "UpdateMiscBook", "EditOldTest", "EditNewTest",
                                  "Updatesermon"}) {
        SCOPED_TRACE(procedure);
        const FormMember& member = *FindFormMember(procedure);
        // Stops the test here, since a null listing field could not be turned into a string below.
        ASSERT_NE(member.listingField, nullptr);
        messages.shown.clear();
        window.log.clear();
        Call(procedure, kRequestInsert);
        // The buffers are blank from SetUp and nothing is typed, so the save is refused before any
        // row is added.
        PressOk();
        EXPECT_EQ(messages.Ids(), (std::vector<int>{42}));
        // The focus goes to the listing field itself, not to the form's first field as after a
        // failed save.
        EXPECT_TRUE(window.Saw("focus " + std::string(member.listingField)));
        EXPECT_FALSE(window.closePosted);
        EXPECT_TRUE(tables.State(member.table).rows.empty());
        Leave();
    }
}

}  // namespace
}  // namespace sarnovax
