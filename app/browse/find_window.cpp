// The find windows' frame: layout, event loop, progress and Cancel, and
// finding as the user types.
#include "browse/find_window.h"

#include "data/search_result.h"

#include <cstring>
#include <functional>

#include "data/ansi_text.h"
#include "data/table_service.h"
#include "common/program_files.h"
#include "common/process_state.h"
#include "common/window_geometry.h"

namespace sarnovax {
namespace {

// Runs the find windows' event loop and hands the typed text to a subclass search, which reports
// back through ShowHits or ShowMessage. The Find button, a typing pause and the return from the
// sermon form all reach RunFind, which runs the search inside Busy. A long search calls Progress,
// which takes window events itself and returns false once the search should stop. Busy times each
// run and leaves in fast_ whether the timer may start the next one. The result list exists only
// between opening and closing the window, so the methods that use it must run from Run's loop.
constexpr auto kFastEnough = std::chrono::milliseconds(100);
constexpr auto kShowProgressAfter = std::chrono::milliseconds(150);
constexpr int32_t kTypingPause = 30;   // hundredths of a second between looks at the entry

}  // namespace

FindWindow::FindWindow(const FindWindowTexts& t) : texts_(t) {
    auto add = [&](int32_t kind, int32_t field, int32_t x, int32_t y, int32_t w, int32_t h, const char* text,
                   const char* format, const char* tip, int32_t standard, uint32_t flags) {
        controls_.push_back({kind, field, 0, x, y, w, h, text, format, tip, standard, flags});
    };
    add(TES_CTL_PROMPT, kPrompt, 6, 8, 0, 0, t.prompt, nullptr, nullptr, 0, 0);
    add(TES_CTL_ENTRY, kEntry, 42, 6, 190, 12, nullptr, "@s120", t.entryTip, 0, 0);
    add(TES_CTL_BUTTON, kFind, 238, 5, 50, 14, "&Find", nullptr, t.findTip, 0, TES_CF_DEFAULT);
    add(TES_CTL_STRING, kStatus, 6, 24, 346, 10, t.hint, nullptr, nullptr, 0, 0);
    add(TES_CTL_LIST, kList, 6, 36, 346, 120, nullptr, kSermonResultFormat, "Sermons found", 0, TES_CF_VSCROLL);
    add(TES_CTL_BUTTON, kOpen, 200, 162, 52, 14, "View/&Change", nullptr, "View or change the selected sermon", 0,
        TES_CF_DISABLED);
    add(TES_CTL_BUTTON, kClose, 256, 162, 45, 14, "Close", nullptr, "Close the window", 0, 0);
    add(TES_CTL_BUTTON, kHelp, 305, 162, 45, 14, "Help", nullptr, "Get help", TES_STD_HELPINDEX, 0);
    // Progress and Cancel start hidden and share the bottom row: the bar ends at x 136 and Cancel
    // at 185, before View/Change at 200, so showing them covers no other button.
    add(TES_CTL_PROGRESS, kProgress, 6, 164, 130, 10, nullptr, "0..100", "Searching", 0, TES_CF_HIDDEN);
    add(TES_CTL_BUTTON, kCancel, 140, 162, 45, 14, "Cancel", nullptr, "Stop the search", 0, TES_CF_HIDDEN);
    decl_.name = t.windowName;
    decl_.title = t.title;
    decl_.kind = TES_WK_CHILD;
    decl_.x = -1;
    decl_.y = -1;
    decl_.width = 358;
    decl_.height = 182;
    decl_.fontFace = "MS Sans Serif";
    decl_.fontPoints = 8;
    decl_.flags = TES_WF_RESIZE;
    // Taken after the last add, since a growing vector may move its controls and leave this
    // pointer dangling.
    decl_.controls = controls_.data();
    decl_.controlCount = static_cast<int32_t>(controls_.size());
}

FindWindow::~FindWindow() = default;

// The entry buffer is padded with spaces and its last byte is kept as terminator, so "Rom 8"
// arrives as 5 characters and 115 spaces and leaves as "Rom 8".
std::string FindWindow::Typed() {
    std::string text = AnsiToUtf8(std::string_view(entry_, sizeof entry_ - 1));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void FindWindow::ShowMessage(const std::string& utf8) {
    std::string shown;
    Utf8ToAnsi(utf8, shown);
    Tes_SetPropS(window_, kStatus, TES_PROP_TEXT, shown.c_str());
    results_->Show({});
    Tes_DISABLE(window_, kOpen);
}

void FindWindow::ShowHits(std::vector<SermonHit> hits, const std::string& statusUtf8) {
    // Noted before the hits are moved into the list, after which the vector can no longer tell.
    const bool any = !hits.empty();
    std::string shown;
    Utf8ToAnsi(statusUtf8, shown);
    Tes_SetPropS(window_, kStatus, TES_PROP_TEXT, shown.c_str());
    SearchResult found{{}, shown};
    for (const SermonHit& h : hits) found.titles.push_back(h.title);
    RememberSearchResult(std::move(found));  // for the printed sermon list
    results_->Show(std::move(hits));
    if (any) Tes_ENABLE(window_, kOpen);
    else Tes_DISABLE(window_, kOpen);
}

bool FindWindow::Progress(int done, int total) {
    if (!progressShown_ && std::chrono::steady_clock::now() - started_ >= kShowProgressAfter) {
        progressShown_ = true;
        Tes_UNHIDE(window_, kProgress);
        Tes_UNHIDE(window_, kCancel);
        Tes_ENABLE(window_, kCancel);
    }
    if (progressShown_) {
        // Widened to 64 bits because done * 100 would overflow an int from about 21.5 million; 50
        // of 200 gives 25, and a total of 0 gives 0.
        progress_ = total > 0 ? static_cast<int32_t>(static_cast<int64_t>(done) * 100 / total) : 0;
        Tes_DISPLAY(window_, kProgress);
    }
    // A close taken here ends the window's loop at its next event.
    while (!stop_ && Tes_PeekMessage() != 0) {
        if (Tes_NextEvent(window_) == 0) break;
        const int32_t event = Tes_EVENT();
        // Other events are taken but not acted on, so pressing Find during a search cannot start a
        // second one inside it.
        if (event == TES_EV_CLOSEWINDOW || (event == TES_EV_ACCEPTED && Tes_FIELD() == kCancel)) stop_ = true;
    }
    return !stop_;
}

// Runs a search (or what prepares one) with the wait cursor, progress and
// Cancel; afterwards, whether the next search is expected within 100 ms.
void FindWindow::Busy(const std::function<void()>& work) {
    searching_ = true;
    stop_ = false;
    progressShown_ = false;
    started_ = std::chrono::steady_clock::now();
    Tes_SetWaitCursor(1);
    work();
    Tes_SetWaitCursor(0);
    searching_ = false;
    // A 400 ms search turns finding by timer off unless it called NextSearchIsQuick; a later
    // search under 100 ms turns it on again.
    fast_ = nextQuick_ || std::chrono::steady_clock::now() - started_ < kFastEnough;
    nextQuick_ = false;
    if (progressShown_) {
        Tes_HIDE(window_, kProgress);
        Tes_HIDE(window_, kCancel);
    }
}

void FindWindow::RunFind() {
    const std::string typed = Typed();
    // Set before the search, so the timer does not repeat the same text even when it only produced
    // a message.
    lastSearched_ = typed;
    Busy([&] { Find(typed); });
}

void FindWindow::Open() {
    const SermonHit* hit = results_->Selected();
    if (hit == nullptr) return;
    OpenSermonForm(*hit);
    // Replaces the list's hits, so hit must not be used after this.
    RunFind();   // the sermon or its texts may have changed
}

// While searches answer at once, a pause in typing finds what was typed.
void FindWindow::OnTimer() {
    if (!fast_) return;
    char shown[sizeof entry_] = {};
    Tes_GetPropS(window_, kEntry, TES_PROP_VALUE, shown, sizeof shown - 1);
    std::string typed = AnsiToUtf8(shown);
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    if (typed == lastSearched_ || typed.empty()) return;
    // RunFind reads entry_, so the text on screen is copied there first; blanking it keeps the
    // tail of a longer earlier text from surviving.
    std::memset(entry_, ' ', sizeof entry_ - 1);
    std::memcpy(entry_, shown, std::min(std::strlen(shown), sizeof entry_ - 1));
    RunFind();
}

void FindWindow::Run(std::span<const TableId> tables) {
    CallRequest = kRequestNone;
    for (TableId t : tables) AcquireTable(t);
    window_ = Tes_OPENwindow(&decl_);
    if (window_ != 0) {
        RestoreWindowGeometry(kIniFile, texts_.iniSection);
        std::memset(entry_, ' ', sizeof entry_ - 1);
        Tes_BindString(window_, kEntry, entry_, sizeof entry_ - 1);
        Tes_BindLong(window_, kProgress, &progress_);
        results_ = std::make_unique<SermonResultList>(window_, kList);
        results_->AlertOpenKeys();
        // Without this timer OnTimer is never reached, and only Find or a closed form starts a
        // search.
        if (texts_.asYouType) Tes_SetPropL(window_, 0, TES_PROP_TIMER, kTypingPause);
        while (Tes_NextEvent(window_) != 0) {
            const int32_t event = Tes_EVENT();
            const int32_t field = Tes_FIELD();
            if (field == 0) {
                if (event == TES_EV_OPENWINDOW) {
                    Tes_SELECT(window_, kEntry);
                    // Going through Busy gives Prepare the progress bar and Cancel, and its
                    // duration also decides whether typing searches at once.
                    Busy([&] { Prepare(); });
                }
                else if (event == TES_EV_TIMER) OnTimer();
            } else if (field == kList) {
                if (results_->OnEvent(event)) Open();
            } else if (event == TES_EV_ACCEPTED) {
                if (field == kFind) RunFind();
                else if (field == kOpen) Open();
                else if (field == kClose) Tes_POST(window_, TES_EV_CLOSEWINDOW, 0);
            }
        }
        // The list is bound to the window, so it goes before the window closes; the geometry is
        // likewise saved while the window is still open.
        results_.reset();
        SaveWindowGeometry(kIniFile, texts_.iniSection);
        Tes_CLOSEwindow(window_);
    }
    // Outside the window check, so the tables are released even when the window could not be
    // opened.
    for (TableId t : tables) ReleaseTable(t);
    CallResponse = kResponseCancelled;
}

}  // namespace sarnovax
