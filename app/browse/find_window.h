// The frame both find windows share: an entry for what to find, a Find
// button, a line that says what was found (or what could not be read), the
// result list (sermon_results.h), View/Change, Close, Help; for long
// searches a progress bar and Cancel.
//
// Contract
//   Job:     FindWindow::Run acquires the window's tables, opens the window,
//            runs its events and releases the tables. Find (Enter, the Find
//            button, or, for windows that find as the user types, a pause
//            in typing while searches answer within 100 ms, or the last
//            one says the next will) hands the typed
//            text to the subclass, which shows hits or a message. Enter or a
//            double click on a result opens the sermon's form; the search is
//            run again when the form closes. Prepare runs once when the
//            window opens (Find Sermons reads the texts it keeps then).
//   Owns:    the window while Run runs, the hits shown and the last text
//            searched.
//   Threads: the procedure thread that calls Run; the sermon form runs on it.
//   Codes:   none returned: what a search could not read is said on the
//            window's status line.
#ifndef SARNOVAX_FIND_WINDOW_H
#define SARNOVAX_FIND_WINDOW_H

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "browse/sermon_results.h"

namespace sarnovax {

struct FindWindowTexts {
    const char* windowName;     // "FINDBYPASSAGE$QUICKWINDOW"
    const char* title;
    const char* prompt;         // "&Passage:"
    const char* entryTip;
    const char* findTip;
    const char* hint;           // the status line before the first search
    const char* iniSection;
    bool asYouType;
};

class FindWindow {
public:
    explicit FindWindow(const FindWindowTexts& texts);
    virtual ~FindWindow();
    FindWindow(const FindWindow&) = delete;
    FindWindow& operator=(const FindWindow&) = delete;

    void Run(std::span<const TableId> tables);

    // Field numbers, for tests.
    enum : int32_t {
        kPrompt = 1, kEntry, kFind, kStatus, kList, kOpen, kClose, kHelp, kProgress, kCancel
    };

protected:
    // Finds what was typed (UTF-8) and calls ShowHits or ShowMessage.
    virtual void Find(const std::string& typed) = 0;
    // Runs once the window is open, before anything is typed, with the
    // progress of a search: what makes the first search quick.
    virtual void Prepare() {}

    void ShowMessage(const std::string& utf8);
    void ShowHits(std::vector<SermonHit> hits, const std::string& statusUtf8);
    // For long searches: shows the progress bar and Cancel once the search
    // has run a moment, moves the bar, and takes the events that came in
    // meanwhile. False when the user cancelled or closed the window.
    bool Progress(int done, int total);
    // The search that just ran was slow for a reason the next one will not
    // have (the texts it read are now kept): typing goes on finding.
    void NextSearchIsQuick() { nextQuick_ = true; }

private:
    void Busy(const std::function<void()>& work);
    void RunFind();
    void Open();
    void OnTimer();
    std::string Typed();

    FindWindowTexts texts_;
    std::vector<TesControlDecl> controls_;
    TesWindowDecl decl_{};
    TesWindow window_ = 0;
    char entry_[121] = {};
    int32_t progress_ = 0;
    std::unique_ptr<SermonResultList> results_;
    std::string lastSearched_;
    std::chrono::steady_clock::time_point started_;
    bool fast_ = true;          // the next search is expected within 100 ms
    bool nextQuick_ = false;
    bool searching_ = false;
    bool stop_ = false;
    bool progressShown_ = false;
};

}  // namespace sarnovax

#endif
