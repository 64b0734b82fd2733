// FindByPassage: "have I preached on this passage?". The user types a
// passage in any usual form; the list shows every sermon whose Old or New
// Testament references overlap it, in Bible order then date.
#include "browse/find_procedures.h"

#include "browse/find_window.h"
#include "data/message_text.h"
#include "data/passage_parser.h"
#include "tsrun_file_statements.h"

namespace sarnovax {
namespace {

const FindWindowTexts kTexts = {"FINDBYPASSAGE$QUICKWINDOW",
                                "Find by Passage",
                                "&Passage:",
                                "A passage such as Rom 8:28-39, Ps 23 or 1 Cor 13",
                                "Find the sermons on this passage",
                                "Type a passage and press Find.",
                                "FindByPassage",
                                false};


class PassageWindow final : public FindWindow {
public:
    PassageWindow() : FindWindow(kTexts) {}

private:
    void Find(const std::string& typed) override {
        const PassageParse p = ParsePassage(typed);
        if (!p.ok) {
            ShowMessage(p.error);
            return;
        }
        SermonHits r = FindByPassage(p.passage);
        std::string status = FormatPassage(p.passage) + ": ";
        if (r.error != 0) status += Message("the references could not all be read (%1); ", {Tes_ErrorText(r.error)});
        const size_t n = r.hits.size();
        status += n == 0   ? Message("no sermon has a reference to it.")
                  : n == 1 ? Message("1 sermon.")
                           : Message("%1 sermons.", {std::to_string(n)});
        ShowHits(std::move(r.hits), status);
    }
};

}  // namespace

void FindSermonsByPassage() {
    PassageWindow window;
    window.Run(kPassageTables);
}

}  // namespace sarnovax
