// RunFindCommand: the data folder, the tables opened for reading, the
// finders, and their hits as lines of text.
#include "shell/find_command.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "data/ansi_text.h"
#include "data/passage_parser.h"
#include "data/word_finder.h"
#include "shell/data_folder.h"
#include "tsrun_file_statements.h"
#include "tsrun_os_open.h"
#include "tsrun_picture.h"

namespace sarnovax {
namespace {

// Answers a find from the command line and turns the result into an exit status. RunFindCommand
// checks the request first, then the folder, and only then opens the tables that kind of search
// needs; each failure goes through Fail, which writes the message and gives status 2. ReadTables
// keeps the tables open until the hits are printed.
constexpr int kFound = 0, kNothing = 1, kCannot = 2;

int Fail(const std::string& message) {
    std::fprintf(stderr, "SARNOVAX: %s\n", message.c_str());
    return kCannot;
}

std::string IsoDate(int32_t day) {
    int32_t y = 0, m = 0, d = 0;
    // Day 0, a failed conversion and year 0 give the same ten-character text, so the date column
    // keeps its width.
    if (day == 0 || Tes_DayToDate(day, &y, &m, &d) != 0 || y == 0) return "0000-00-00";
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
    return text;
}

// The tables open for reading while the object lives.
class ReadTables {
public:
    // Returns "" or what is wrong.
    std::string Open(std::span<const TableId> tables, const std::string& folder) {
        for (TableId id : tables) {
            const CatalogueTable& t = Table(id);
            const int32_t code = Tes_FILE_OPEN(t.declaration, TES_OPEN_READ | TES_SHARE_DENY_NONE);
            if (code == 2)
                return std::string("the catalogue in ") + folder + " has no " + t.fileName +
                       " (start the catalogue there once to create its tables).";
            // Code 52 is accepted like 0, and the table is closed at the end like the others.
            if (code != 0 && code != 52)
                return std::string(t.fileName) + " in " + folder + " cannot be read: " + Tes_ErrorText(code) + ".";
            open_.push_back(id);
        }
        return {};
    }
    // Only tables that did open are in the list, so a failure halfway through Open closes just
    // those.
    ~ReadTables() {
        for (TableId id : open_) Tes_FILE_CLOSE(Table(id).declaration);
    }

private:
    std::vector<TableId> open_;
};

int Print(const SermonHits& r) {
    for (const SermonHit& h : r.hits)
        std::printf("%s\t%s\t%s\n", IsoDate(h.date).c_str(), AnsiToUtf8(h.title).c_str(), AnsiToUtf8(h.matched).c_str());
    // Hits found before a read error are still printed, and flushed ahead of the message, but the
    // status is then 2.
    std::fflush(stdout);
    if (r.error != 0) {
        Fail(std::string("the catalogue could not be read to the end: ") + Tes_ErrorText(r.error) + ".");
        return kCannot;
    }
    return r.hits.empty() ? kNothing : kFound;
}

}  // namespace

bool WantsFindCommand(const CommandLine& c) { return c.findPassage.has_value() || c.findWords.has_value(); }

int RunFindCommand(const CommandLine& c) {
    // The caller must have checked WantsFindCommand: with neither option given, findWords would be
    // read while empty.
    if (c.findPassage && c.findWords) return Fail("give --find-passage or --find, not both.");
    PassageParse passage;
    std::string words;
    if (c.findPassage) {
        passage = ParsePassage(*c.findPassage);
        if (!passage.ok) return Fail(passage.error);
    } else if (!Utf8ToAnsi(*c.findWords, words)) {
        return Fail("the words hold characters the catalogue cannot store, so no sermon holds them.");
    }
    const DataFolderChoice folder = ChooseDataFolder(c.dataFolder);
    if (!folder.exists || !HoldsCatalogue(folder.path)) return Fail("there is no catalogue in " + folder.path + ".");
    // Table file names are bare, so the directory must change before Open.
    if (::chdir(folder.path.c_str()) != 0) return Fail("the data folder " + folder.path + " cannot be opened.");

    ReadTables tables;
    if (c.findPassage) {
        if (std::string wrong = tables.Open(kPassageTables, folder.path); !wrong.empty()) return Fail(wrong);
        return Print(FindByPassage(passage.passage));
    }
    if (std::string wrong = tables.Open(kWordTables, folder.path); !wrong.empty()) return Fail(wrong);
    return Print(FindByWords(words));
}

}  // namespace sarnovax
