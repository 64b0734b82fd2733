// Updatesermon: the sermon form. Its window "Update/View Sermons" holds the
// sermon's fields on the General tab and, on four more tabs, the sermon's
// comments, other resources and Old and New Testament references, each a
// BrowseList of the child table restricted to the children of the sermon's
// title, with Insert, Change and Delete buttons that run the child's form.
//
// Child records are written by their own forms at once; the sermon's OK
// writes only the sermon (and, through GuardedUpdate, carries a changed
// title into its children in the same transaction).
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "browse/browse_list.h"
#include "browse/window_list_port.h"
#include "data/catalogue_tables.h"
#include "data/sermon_document.h"
#include "forms/form_controls.h"
#include "forms/form_window.h"
#include "forms/simple_forms.h"
#include "common/procedure_table.h"
#include "common/process_state.h"
#include "common/program_files.h"
#include "tsrun_desktop.h"
#include "tsrun_file_statements.h"

namespace sarnovax {
namespace {

using namespace form_controls;

// Field numbers in the order of the declaration, which is the focus order.
enum : int32_t {
    kSheet = 1,
    kGeneralTab, kTitlePrompt, kTitle, kDatePrompt, kDate, kOccasionPrompt, kOccasion, kLookup,
    kThemePrompt, kFileName, kFileNamePrompt, kTheme, kDiskPrompt, kDiskNumber,
    kCommentsTab, kCommentsList, kCommentsInsert, kCommentsChange, kCommentsDelete,
    kResourcesTab, kResourcesList, kResourcesInsert, kResourcesChange, kResourcesDelete,
    kOldTestTab, kOldTestList, kOldTestInsert, kOldTestChange, kOldTestDelete,
    kNewTestTab, kNewTestList, kNewTestInsert, kNewTestChange, kNewTestDelete,
    kOk, kCancel, kHelp,
    kChooseFile, kOpenFile
};

constexpr const char* kBrowsing = "Browsing Records";

const TesControlDecl kControls[] = {
    Sheet(kSheet, 4, 5, 269, 111),
    Tab(kGeneralTab, kSheet, "General", "View/Edit general information"),
    Prompt(kTitlePrompt, kGeneralTab, 7, 23, 19, 10, "&Title:"),
    Entry(kTitle, kGeneralTab, 55, 20, 200, 12, "@s50"),
    Prompt(kDatePrompt, kGeneralTab, 8, 39, 21, 10, "&Date:"),
    Entry(kDate, kGeneralTab, 55, 36, 100, 12, "@d2"),
    Prompt(kOccasionPrompt, kGeneralTab, 8, 54, 38, 12, "&Occasion:"),
    Entry(kOccasion, kGeneralTab, 55, 51, 120, 12, "@s30"),
    Button(kLookup, kGeneralTab, 175, 51, 13, 12, "...", "Select occasion from list"),
    Prompt(kThemePrompt, kGeneralTab, 8, 70, 29, 10, "T&heme:"),
    Entry(kFileName, kGeneralTab, 55, 82, 150, 12, "@s250"),
    Button(kChooseFile, kGeneralTab, 206, 82, 13, 12, "...", "Choose the sermon's document"),
    Button(kOpenFile, kGeneralTab, 221, 82, 34, 12, "O&pen", "Open the document with its application"),
    Prompt(kFileNamePrompt, kGeneralTab, 8, 84, 0, 0, "&File Name:"),
    Entry(kTheme, kGeneralTab, 55, 66, 120, 12, "@s30"),
    Prompt(kDiskPrompt, kGeneralTab, 8, 100, 45, 10, "Dis&k Number:"),
    Entry(kDiskNumber, kGeneralTab, 55, 98, 40, 12, "@n10"),

    Tab(kCommentsTab, kSheet, "Comments", "View/Edit comments"),
    List(kCommentsList, kCommentsTab, 8, 20, 256, 74, "46L|M~Date~@d2@1020L|M~Comments~@s255@",
         kBrowsing),
    Button(kCommentsInsert, kCommentsTab, 121, 98, 45, 14, "&Insert", "Insert comments"),
    Button(kCommentsChange, kCommentsTab, 170, 98, 45, 14, "&Change", "Change selected comment"),
    Button(kCommentsDelete, kCommentsTab, 219, 98, 45, 14, "&Delete", "Delete selected comment"),

    Tab(kResourcesTab, kSheet, "Other Resources", "View/Edit Other Resources"),
    List(kResourcesList, kResourcesTab, 8, 20, 256, 74,
         "163L|M~Other Resources~@s40@[32C|M~Page~@n8@]|M~From~[32C|M~Page~@n8@]|M~To~", kBrowsing),
    Button(kResourcesInsert, kResourcesTab, 121, 98, 45, 14, "&Insert", "Insert Other Resource"),
    Button(kResourcesChange, kResourcesTab, 170, 98, 45, 14, "&Change", "Change selected resource"),
    Button(kResourcesDelete, kResourcesTab, 219, 98, 45, 14, "&Delete", "Delete selected resource"),

    Tab(kOldTestTab, kSheet, "Old Testament", "View/Edit Old Testament References"),
    List(kOldTestList, kOldTestTab, 24, 20, 224, 74,
         "100L|M~Book~@s25@[27C|M~Chapter~@n3@24C|M~Verse~@n6@]|M~From~[33C|M~Chapter~@n3@24C|M~Verse~@n6@]|M~To~",
         kBrowsing),
    Button(kOldTestInsert, kOldTestTab, 106, 97, 45, 14, "&Insert", "Insert Old Testament Reference"),
    Button(kOldTestChange, kOldTestTab, 155, 97, 45, 14, "&Change",
           "Change selected Old Testament reference"),
    Button(kOldTestDelete, kOldTestTab, 204, 97, 45, 14, "&Delete",
           "Delete selected Old Testament reference"),

    Tab(kNewTestTab, kSheet, "New Testament", "View/Edit New Testament References"),
    List(kNewTestList, kNewTestTab, 25, 20, 225, 74,
         "100L|M~Book~@s25@[29C|M~Chapter~@n3@24C|M~Verse~@n6@]|M~From~[33C|M~Chapter~@n3@24C|M~Verse~@n6@]|M~To~",
         kBrowsing),
    Button(kNewTestInsert, kNewTestTab, 107, 97, 45, 14, "&Insert", "Insert New Testament reference"),
    Button(kNewTestChange, kNewTestTab, 156, 97, 45, 14, "&Change",
           "Change selected New Testament reference"),
    Button(kNewTestDelete, kNewTestTab, 205, 97, 45, 14, "&Delete",
           "Delete selected New Testament reference"),

    Ok(kOk, 125, 120, "Exit & save sermon"),
    Cancel(kCancel, 174, 120),
    Help(kHelp, 223, 120),
};
const TesWindowDecl kWindow =
    FormWindowDecl("UPDATESERMON$QUICKWINDOW", "Update/View Sermons", 277, 143, kControls);
const FieldBinding kBindings[] = {{kTitle, "SER:TITLE"},       {kDate, "SER:DATE"},
                                  {kOccasion, "SER:OCCASION"}, {kFileName, "SER:FILENAME"},
                                  {kTheme, "SER:THEME"},       {kDiskNumber, "SER:DISKNUMBER"}};
const LookupButtonBinding kLookups[] = {{kLookup, "SER:OCCASION"}};
const FormWindowLayout kLayout = {&kWindow, kBindings, kTitle, kOk, kCancel, kHelp, kSheet,
                                  kLookups};

// One child list: its member table, its controls and the child's form.
struct ChildListDef {
    const BrowseMember* member;
    int32_t list, insert, change, remove;
    void (*form)();
};
const std::array<ChildListDef, 4> kChildLists = {{
    {&sarnovax::kCommentsList, kCommentsList, kCommentsInsert, kCommentsChange, kCommentsDelete,
     &UpdateComments},
    {&kUsedBooksList, kResourcesList, kResourcesInsert, kResourcesChange, kResourcesDelete,
     &UpdateUsedBooks},
    {&kVerseOldTestList, kOldTestList, kOldTestInsert, kOldTestChange, kOldTestDelete,
     &UpdateVerseOldTest},
    {&kVerseNewTestList, kNewTestList, kNewTestInsert, kNewTestChange, kNewTestDelete,
     &UpdateVerseNewTest},
}};

class SermonForm;

// The form around one child list, as the browse engine sees it.
class ChildListOwner final : public BrowseOwner {
public:
    ChildListOwner(SermonForm& form, const ChildListDef& def, TesWindow window)
        : form_(form), def_(def), window_(window) {}

    bool GotFocus() override;
    void SetWaitCursor(bool wait) override { Tes_SetWaitCursor(wait ? 1 : 0); }
    void EnableRowActions(bool enabled) override {
        for (int32_t field : {def_.change, def_.remove}) {
            if (enabled) Tes_ENABLE(window_, field);
            else Tes_DISABLE(window_, field);
        }
    }
    void CloseWindow() override { Tes_POST(window_, TES_EV_CLOSEWINDOW, 0); }
    int Popup(const std::string& items) override { return Tes_POPUP(items.c_str()); }
    void PressButton(BrowseButton button) override {
        const int32_t field = button == BrowseButton::Insert   ? def_.insert
                              : button == BrowseButton::Change ? def_.change
                              : button == BrowseButton::Delete ? def_.remove
                                                               : 0;
        if (field != 0) Tes_POST(window_, TES_EV_ACCEPTED, field);
    }
    void RunUpdateForm() override;
    void FocusList() override { Tes_SELECT(window_, def_.list); }
    void RefreshWindow() override;

private:
    SermonForm& form_;
    const ChildListDef& def_;
    TesWindow window_;
};

// The form engine with the four lists: their share of every refresh of the
// window, and the events of their controls.
class SermonForm final : public FormEngine {
public:
    SermonForm(const FormMember& member, TsrunFormWindow& window, ProcedureCaller& procedures)
        : FormEngine(member, window, procedures), window_(window) {}

    // After Start opened the window: the lists over its list controls.
    void MakeLists() {
        const TesWindow w = window_.Handle();
        for (size_t i = 0; i < kChildLists.size(); ++i) {
            const ChildListDef& def = kChildLists[i];
            Child& c = children_[i];
            c.port = std::make_unique<WindowListPort>(w, def.list, def.member->projected.size());
            c.owner = std::make_unique<ChildListOwner>(*this, def, w);
            c.list = std::make_unique<BrowseList>(*def.member, *c.port, *c.owner);
            const int32_t keys[] = {TES_KEY_MOUSELEFT2, TES_KEY_INSERT, kKeyInsertNew, TES_KEY_DELETE,
                                    TES_KEY_CTRLENTER};
            for (int32_t key : keys) Tes_ALERT(w, def.list, key);
        }
    }
    void RefreshForm() { Refresh(); }

    // The events of the lists and their buttons; every button of the form
    // first loads the selected record of each list.
    bool Handle(int32_t event, int32_t control) {
        if (event == TES_EV_ACCEPTED && (control == kChooseFile || control == kOpenFile)) {
            if (control == kChooseFile) ChooseDocument();
            else OpenShownDocument();
            return true;
        }
        if (!children_[0].list) return false;
        if (event == TES_EV_ACCEPTED && IsButton(control))
            for (Child& c : children_) c.list->LoadSelectedRecord();
        for (size_t i = 0; i < kChildLists.size(); ++i) {
            const ChildListDef& def = kChildLists[i];
            BrowseList& list = *children_[i].list;
            if (control == def.list) {
                WindowListPort::Dispatch(list, event);
                return true;
            }
            if (event != TES_EV_ACCEPTED) continue;
            if (control == def.insert) list.Insert();
            else if (control == def.change) list.Change();
            else if (control == def.remove) list.Delete();
            else continue;
            return true;
        }
        return false;
    }

protected:
    // The lists' views go before their tables are released.
    void Leaving() override {
        for (Child& c : children_) c.list.reset();
    }
    void Refresh() override {
        if (window_.ValidationRunning()) return;
        if (children_[0].list) {
            // The occasion of the sermon, for whoever reads the buffer.
            std::memset(occassionRecord.occassion, ' ', sizeof occassionRecord.occassion);
            std::memcpy(occassionRecord.occassion, sermonRecord.occasion,
                        sizeof sermonRecord.occasion);
            if (Tes_FILE_GETkey(&occassionFile, &occKeyOccassion) != 0) {
                ClearRecord(TableId::Occassion);
                Tes_clearerror();
            }
            for (Child& c : children_) c.list->RefreshList();
        }
        FormEngine::Refresh();
    }

private:
    std::string ShownFileName() const {
        char value[kFileNameSize + 1] = "";
        Tes_GetPropS(window_.Handle(), kFileName, TES_PROP_VALUE, value, sizeof value);
        std::string name = value;
        name.erase(name.find_last_not_of(' ') + 1);
        return name;
    }
    // "...": a file chooser in the documents folder (or the current
    // document's); the name is kept relative to the documents folder.
    void ChooseDocument() {
        const std::string documents = DocumentsFolder(kIniFile);
        const std::string current = ShownFileName();
        const std::string start = current.empty() ? documents : DocumentPath(current, documents);
        char chosen[4096];
        if (!Tes_FileDialog(TES_FILE_OPEN, "The Sermon's Document", start.c_str(), nullptr, chosen, sizeof chosen))
            return;
        std::string error;
        const std::string name = NameToStore(chosen, documents, error);
        if (name.empty()) {
            Tes_MessageBox(error.c_str(), "File Name", TES_ICON_EXCLAMATION, TES_BUTTON_OK, TES_BUTTON_OK);
            return;
        }
        std::memset(sermonRecord.fileName, ' ', sizeof sermonRecord.fileName);
        std::memcpy(sermonRecord.fileName, name.data(), name.size());
        Tes_DISPLAY(window_.Handle(), kFileName);
        Tes_SELECT(window_.Handle(), kFileName);
    }
    void OpenShownDocument() {
        const std::string error = OpenDocument(ShownFileName(), DocumentsFolder(kIniFile));
        if (!error.empty())
            Tes_MessageBox(error.c_str(), "Open Document", TES_ICON_EXCLAMATION, TES_BUTTON_OK, TES_BUTTON_OK);
    }

    struct Child {
        std::unique_ptr<WindowListPort> port;
        std::unique_ptr<ChildListOwner> owner;
        std::unique_ptr<BrowseList> list;
    };
    static bool IsButton(int32_t control) {
        if (control == kLookup || control == kOk || control == kCancel || control == kHelp)
            return true;
        for (const ChildListDef& def : kChildLists)
            if (control == def.insert || control == def.change || control == def.remove) return true;
        return false;
    }

    TsrunFormWindow& window_;
    std::array<Child, 4> children_;
};

bool ChildListOwner::GotFocus() { return form_.GotFocusFlag(); }

// The child's form runs with the form's request set to the child's; its
// answer becomes the form's own, so that a form closed by its frame after a
// completed child action tells the browse that something changed.
void ChildListOwner::RunUpdateForm() {
    form_.SetLocalRequest(CallRequest);
    // A form registered under the member's name takes part (tests put fakes
    // there); otherwise the child table's own form.
    void (*form)() = def_.member->updateForm;
    if (form == nullptr && def_.member->formName != nullptr) form = FindProcedure(def_.member->formName);
    if (form == nullptr) form = def_.form;
    form();
    form_.SetLocalResponse(CallResponse);
    form_.SetLocalRequest(form_.EntryRequest());
}

void ChildListOwner::RefreshWindow() { form_.RefreshForm(); }

}  // namespace

void Updatesermon() {
    TsrunFormWindow window(kLayout);
    RegisteredProcedureCaller procedures;
    SermonForm form(*FindFormMember("Updatesermon"), window, procedures);
    if (!form.Start()) return;
    form.MakeLists();
    RunFormEvents(form, window, kLayout,
                  [&form](int32_t event, int32_t control) { return form.Handle(event, control); });
}

}  // namespace sarnovax
