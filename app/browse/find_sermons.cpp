// FindSermons: words or "quoted phrases" anywhere in a sermon's texts, case
// and accents ignored, best matches first with the text where they were
// found. Small catalogues answer as the user types; a long search shows its
// progress and can be cancelled.
#include "browse/find_procedures.h"

#include "browse/find_window.h"
#include "data/ansi_text.h"
#include "data/message_text.h"
#include "data/word_finder.h"
#include "tsrun_file_statements.h"

namespace sarnovax {
namespace {

const FindWindowTexts kTexts = {"FINDSERMONS$QUICKWINDOW",
                                "Find Sermons",
                                "&Words:",
                                "Words or \"a phrase\" from a title, theme, occasion, comment, passage or resource",
                                "Find the sermons with these words",
                                "Type words or \"a phrase\" to find.",
                                "FindSermons",
                                true};

class WordsWindow final : public FindWindow {
public:
    WordsWindow() : FindWindow(kTexts) {}

private:
    // The texts are read while the user types the first word, so that the
    // first search looks only at kept texts.
    void Prepare() override {
        if (KeepWordTexts([this](int done, int total) { return Progress(done, total); }).keptNow) NextSearchIsQuick();
    }

    void Find(const std::string& typed) override {
        // Typed text came from the entry, so Windows-1252 holds all of it.
        std::string query;
        Utf8ToAnsi(typed, query);
        if (QueryTerms(query).empty()) {
            ShowMessage(Message("Type words or \"a phrase\" to find."));
            return;
        }
        WordHits r = FindByWords(query, [this](int done, int total) { return Progress(done, total); });
        if (r.keptForNext) NextSearchIsQuick();
        std::string status;
        if (r.cancelled) status = Message("Search cancelled: ");
        if (r.error != 0) status += Message("the catalogue could not all be read (%1): ", {Tes_ErrorText(r.error)});
        const size_t n = r.hits.size();
        status += n == 0   ? Message("no sermon holds these words.")
                  : n == 1 ? Message("1 sermon, best match first.")
                           : Message("%1 sermons, best matches first.", {std::to_string(n)});
        ShowHits(std::move(r.hits), status);
    }
};

}  // namespace

void FindSermons() {
    WordsWindow window;
    window.Run(kWordTables);
}

}  // namespace sarnovax
