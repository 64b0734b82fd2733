// FindByPassage: "have I preached on this passage?". The user types a
// passage in any usual form; the list shows every sermon whose Old or New
// Testament references overlap it, in Bible order then date; Enter or a
// double click opens the sermon's form, and the list is found again when
// the form closes (the sermon may have changed).
#include "browse/find_procedures.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "browse/sermon_results.h"
#include "data/ansi_text.h"
#include "data/passage_parser.h"
#include "data/table_service.h"
#include "shell/main_frame.h"
#include "shell/process_state.h"
#include "shell/window_geometry.h"
#include "tsrun_file_statements.h"

namespace sarnovax {
namespace {

enum : int32_t {
    FLD_PASSAGE_PROMPT = 1, FLD_PASSAGE, FLD_FIND, FLD_STATUS, FLD_LIST, FLD_OPEN, FLD_CLOSE, FLD_HELP
};

const TesControlDecl kControls[] = {
    {TES_CTL_PROMPT, FLD_PASSAGE_PROMPT, 0, 6, 8, 0, 0, "&Passage:", nullptr, nullptr, 0, 0},
    {TES_CTL_ENTRY, FLD_PASSAGE, 0, 42, 6, 190, 12, nullptr, "@s60", "A passage such as Rom 8:28-39, Ps 23 or 1 Cor 13", 0, 0},
    {TES_CTL_BUTTON, FLD_FIND, 0, 238, 5, 50, 14, "&Find", nullptr, "Find the sermons on this passage", 0,
     TES_CF_DEFAULT},
    {TES_CTL_STRING, FLD_STATUS, 0, 6, 24, 340, 10, "Type a passage and press Find.", nullptr, nullptr, 0, 0},
    {TES_CTL_LIST, FLD_LIST, 0, 6, 36, 346, 120, nullptr, nullptr, "Sermons on the passage", 0, TES_CF_VSCROLL},
    {TES_CTL_BUTTON, FLD_OPEN, 0, 200, 162, 52, 14, "View/&Change", nullptr, "View or change the selected sermon", 0, 0},
    {TES_CTL_BUTTON, FLD_CLOSE, 0, 256, 162, 45, 14, "Close", nullptr, "Close the window", 0, 0},
    {TES_CTL_BUTTON, FLD_HELP, 0, 305, 162, 45, 14, "Help", nullptr, "Get help", TES_STD_HELPINDEX, 0},
};

TesWindowDecl MakeWindow() {
    static TesControlDecl controls[std::size(kControls)];
    std::copy(std::begin(kControls), std::end(kControls), controls);
    controls[FLD_LIST - 1].format = kSermonResultFormat;
    TesWindowDecl d{};
    d.name = "FINDBYPASSAGE$QUICKWINDOW";
    d.title = "Find by Passage";
    d.kind = TES_WK_CHILD;
    d.x = -1;
    d.y = -1;
    d.width = 358;
    d.height = 182;
    d.fontFace = "MS Sans Serif";
    d.fontPoints = 8;
    d.flags = TES_WF_RESIZE;
    d.controls = controls;
    d.controlCount = static_cast<int32_t>(std::size(kControls));
    return d;
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

class FindPassageWindow {
public:
    void Run();

private:
    void Find();
    void Open();

    TesWindow window_ = 0;
    char passage_[61] = {};
    std::unique_ptr<SermonResultList> results_;
    bool found_ = false;
};

// Reads the passage, finds its sermons and shows them, or says what could
// not be read.
void FindPassageWindow::Find() {
    const std::string typed = AnsiToUtf8(std::string_view(passage_, sizeof passage_ - 1));
    const PassageParse p = ParsePassage(typed);
    if (!p.ok) {
        std::string message;
        Utf8ToAnsi(p.error, message);
        Tes_SetPropS(window_, FLD_STATUS, TES_PROP_TEXT, message.c_str());
        results_->Show({});
        found_ = false;
        Tes_SELECT(window_, FLD_PASSAGE);
        return;
    }
    Tes_SetWaitCursor(1);
    SermonHits r = FindByPassage(p.passage);
    Tes_SetWaitCursor(0);
    std::string status = FormatPassage(p.passage) + ": ";
    if (r.error != 0) status += std::string("the references could not all be read (") + Tes_ErrorText(r.error) + "); ";
    status += r.hits.empty() ? std::string("no sermon has a reference to it.")
                             : Plural(r.hits.size(), "sermon", "sermons") + ".";
    std::string shown;
    Utf8ToAnsi(status, shown);
    Tes_SetPropS(window_, FLD_STATUS, TES_PROP_TEXT, shown.c_str());
    found_ = !r.hits.empty();
    results_->Show(std::move(r.hits));
    if (found_) Tes_SELECT(window_, FLD_LIST);
}

void FindPassageWindow::Open() {
    const SermonHit* hit = results_->Selected();
    if (hit == nullptr) return;
    OpenSermonForm(*hit);
    Find();   // the sermon or its references may have changed
}

void FindPassageWindow::Run() {
    CallRequest = kRequestNone;
    for (TableId t : kPassageTables) AcquireTable(t);
    static const TesWindowDecl kWindow = MakeWindow();
    window_ = Tes_OPENwindow(&kWindow);
    if (window_ != 0) {
        RestoreWindowGeometry(kIniFile, "FindByPassage");
        std::memset(passage_, ' ', sizeof passage_ - 1);
        Tes_BindString(window_, FLD_PASSAGE, passage_, sizeof passage_ - 1);
        results_ = std::make_unique<SermonResultList>(window_, FLD_LIST);
        results_->AlertOpenKeys();
        Tes_DISABLE(window_, FLD_OPEN);
        while (Tes_NextEvent(window_) != 0) {
            const int32_t event = Tes_EVENT();
            const int32_t field = Tes_FIELD();
            if (field == 0) {
                if (event == TES_EV_OPENWINDOW) Tes_SELECT(window_, FLD_PASSAGE);
            } else if (field == FLD_LIST) {
                if (results_->OnEvent(event)) Open();
            } else if (event == TES_EV_ACCEPTED) {
                if (field == FLD_FIND) Find();
                else if (field == FLD_OPEN) Open();
                else if (field == FLD_CLOSE) Tes_POST(window_, TES_EV_CLOSEWINDOW, 0);
            }
            if (found_) Tes_ENABLE(window_, FLD_OPEN);
            else Tes_DISABLE(window_, FLD_OPEN);
        }
        results_.reset();
        SaveWindowGeometry(kIniFile, "FindByPassage");
        Tes_CLOSEwindow(window_);
    }
    for (TableId t : kPassageTables) ReleaseTable(t);
    CallResponse = kResponseCancelled;
}

}  // namespace

void FindSermonsByPassage() {
    FindPassageWindow window;
    window.Run();
}

}  // namespace sarnovax
