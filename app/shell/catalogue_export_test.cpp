// The catalogue's export: text outside ASCII written as UTF-8, CSV as RFC
// 4180 with ISO 8601 dates, the JSON document with each sermon's records
// nested, and the CSV files imported back through zvl into equal records;
// an export that fails partway leaves the folder as it found it.
#include "shell/catalogue_export.h"

#include "data/sermon_catalogue_test_support.h"
#include "data/table_service.h"
#include "shell/data_folder.h"
#include "shell/scratch_folder_test_support.h"
#include "shell/zvl_program.h"

#include "json.h"
#include "tsrun_file_statements.h"
#include "tsrun_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace sarnovax {
namespace {

namespace fs = std::filesystem;


// Records are in the program's character set, Windows-1252.
const char kTitle1252[] = "Caf\xE9 \x93Gr\xFC\xDF Gott\x94 f\xFCr \x80 5";
// The same text as kTitle1252 in UTF-8. Windows-1252 keeps the curly quotes (0x93, 0x94) and the
// euro sign (0x80) in a range where Latin-1 has control codes, so a conversion that took the bytes
// for Latin-1 would not give this string.
const char kTitleUtf8[] = "Café “Grüß Gott” für € 5";
// The literal is split after \xDF because a hex escape takes in every hex digit that follows:
// written in one piece, the "e" would become part of the escape.
const char kComment1252[] = "Stra\xDF" "e, \x84Trost\x93 \x96 na\xEFve";

using test_catalogue::SetText;

// Binary mode keeps the bytes as they lie on disk, so the tests can look for CR LF. A file that
// cannot be opened reads as "".
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every record of a table as its bytes (and the memo for Comments), in record order.
std::vector<std::string> Records(TableId id) {
    const CatalogueTable& t = Table(id);
    AcquireTable(id);
    std::vector<std::string> out;
    EXPECT_EQ(Tes_FILE_SETfile(t.declaration), 0);
    while (Tes_FILE_NEXT(t.declaration) == 0) {
        // The length is given explicitly, so zero bytes inside the record do not end the copy.
        std::string r(static_cast<const char*>(t.record), t.recordLength);
        // The memo lies in a buffer outside the record, so comparing record bytes alone would miss
        // a lost or altered comment. Its full size is added, the bytes after the text included.
        if (id == TableId::Comments && comComments.buffer) r.append(comComments.buffer, kCommentsMemoSize);
        out.push_back(r);
    }
    ReleaseTable(id);
    return out;
}

using CatalogueExport = test_scratch::ScratchFolderTest;

// Goes round in a circle: records are added in folder a, exported, checked as CSV and JSON,
// imported into folder b, and both folders are then compared byte for byte.
TEST_F(CatalogueExport, NonAsciiTextGoesOutAsUtf8AndComesBackThroughZvlImportUnchanged) {
    const fs::path a = root_ / "a";
    ASSERT_EQ(EnterDataFolder(a.string()), "");
    for (const CatalogueTable& t : CatalogueTables()) AcquireTable(t.id);
    for (int i = 0; i < 2; ++i) {
        ClearRecord(TableId::Sermon);
        SetText(sermonRecord.title, sizeof sermonRecord.title, i == 0 ? kTitle1252 : "Plain, with \"quotes\"");
        // Gives 81000 and 81001, so the two sermons differ in date as well as in title.
        sermonRecord.date = 81000 + i;
        SetText(sermonRecord.occasion, sizeof sermonRecord.occasion, "Ostern");
        ASSERT_EQ(Tes_FILE_ADDf(&sermonFile), 0) << Tes_ERROR();
    }
    ClearRecord(TableId::Comments);
    // The document nests records by title. With the first sermon's title, this comment and the
    // verse below belong under that sermon, and the second sermon must come out with an empty
    // list.
    SetText(commentsRecord.title, sizeof commentsRecord.title, kTitle1252);
    commentsRecord.date = 81000;
    ASSERT_NE(comComments.buffer, nullptr);
    SetText(comComments.buffer, kCommentsMemoSize, kComment1252);
    ASSERT_EQ(Tes_FILE_ADDf(&commentsFile), 0) << Tes_ERROR();
    ClearRecord(TableId::VerseNewTest);
    SetText(verseNewTestRecord.title, sizeof verseNewTestRecord.title, kTitle1252);
    SetText(verseNewTestRecord.book, sizeof verseNewTestRecord.book, "R\xF6mer");
    ASSERT_EQ(Tes_FILE_ADDf(&verseNewTestFile), 0) << Tes_ERROR();
    // Pairs with the AcquireTable loop above, so this test no longer holds the tables when the zvl
    // tool, a process of its own, reads them.
    for (const CatalogueTable& t : CatalogueTables()) ReleaseTable(t.id);

    const fs::path out = root_ / "export";
    ExportSummary summary;
    ASSERT_EQ(ExportCatalogue(a.string(), out.string(), &summary), "");
    EXPECT_EQ(summary.sermons, 2u);
    EXPECT_EQ(summary.files.front(), (out / kExportJsonName).string());
    // Ten is the JSON document plus nine tables; a table added to the catalogue changes this
    // number.
    EXPECT_EQ(summary.files.size(), 10u) << "the document and one CSV file a table";

    const std::string csv = Read(out / "sermon.csv");
    EXPECT_NE(csv.find(kTitleUtf8), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"Plain, with \"\"quotes\"\"\""), std::string::npos) << "RFC 4180 quoting: " << csv;
    EXPECT_NE(csv.find("\r\n"), std::string::npos) << "RFC 4180 line ends";
    // The commas on both sides require the date to be an unquoted field in the middle of a row.
    EXPECT_TRUE(std::regex_search(csv, std::regex(",\\d{4}-\\d{2}-\\d{2},"))) << "ISO 8601 dates: " << csv;
    EXPECT_NE(Read(out / "comments.csv").find("Straße, „Trost“ – naïve"), std::string::npos);

    zvl::tool::JsonValue doc;
    std::string error;
    ASSERT_TRUE(zvl::tool::ParseJson(Read(out / kExportJsonName), doc, error)) << error;
    const zvl::tool::JsonValue* sermons = doc.Find("sermons");
    ASSERT_TRUE(sermons && sermons->isArray() && sermons->items().size() == 2);
    const zvl::tool::JsonValue& first = sermons->items()[0];
    EXPECT_EQ(first.Find("SER:TITLE")->string(), kTitleUtf8);
    ASSERT_EQ(first.Find("comments")->items().size(), 1u);
    EXPECT_EQ(first.Find("newTestamentReferences")->items()[0].Find("VNT:BOOK")->string(), "Römer");
    EXPECT_TRUE(sermons->items()[1].Find("comments")->items().empty());
    EXPECT_TRUE(doc.Find("occasions")->isArray());

    // Each CSV file imported with zvl into a fresh catalogue: equal records.
    const fs::path b = root_ / "b";
    fs::create_directories(b);
    for (TableId id : {TableId::Sermon, TableId::Comments, TableId::VerseNewTest}) {
        const CatalogueTable& t = Table(id);
        const std::string stem = fs::path(t.fileName).stem().string();
        ToolRun schema = RunZvlTool({"schema", (a / t.fileName).string()});
        ASSERT_EQ(schema.status, 0) << schema.err;
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the tool reads it.
        std::ofstream(root_ / "s.json") << schema.out;
        ToolRun made = RunZvlTool({"create", (b / t.fileName).string(), (root_ / "s.json").string()});
        ASSERT_EQ(made.status, 0) << made.err;
        // The dates come back from their ISO form through the same marks.
        std::string marked = schema.out;
        // The mark goes in front of the first closing brace after the field's name, so it becomes
        // the last member of that field's object. A schema with neither name passes through
        // unchanged.
        for (const char* date : {"\"SER:DATE\"", "\"COM:DATE\""})
            if (size_t at = marked.find(date); at != std::string::npos)
                marked.insert(marked.find('}', at), ", \"date\": true");
        // Kept apart from s.json: the table is created from the plain schema, and only the import
        // is told which fields hold ISO dates to turn back into stored numbers.
        std::ofstream(root_ / "d.json") << marked;
        ToolRun imported = RunZvlTool({"import", "--schema", (root_ / "d.json").string(), (b / t.fileName).string(),
                                       (out / (stem + ".csv")).string()});
        ASSERT_EQ(imported.status, 0) << imported.err;
    }
    ASSERT_EQ(EnterDataFolder(a.string()), "");
    // Read before the switch to folder b, because Records works on whichever data folder is
    // entered.
    const auto sermonsA = Records(TableId::Sermon), commentsA = Records(TableId::Comments),
               versesA = Records(TableId::VerseNewTest);
    ASSERT_EQ(EnterDataFolder(b.string()), "");
    EXPECT_EQ(Records(TableId::Sermon), sermonsA);
    EXPECT_EQ(Records(TableId::Comments), commentsA);
    EXPECT_EQ(Records(TableId::VerseNewTest), versesA);
    // Two empty lists would also compare equal; the count shows that there were records to
    // compare.
    EXPECT_EQ(sermonsA.size(), 2u);
}

// Names and contents of every file in folder.
std::map<std::string, std::string> Folder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // The map sorts by name, so two snapshots compare equal whatever order the directory lists its
    // files in.
    for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = Read(e.path());
    return files;
}

// Takes a snapshot of a good export, changes the catalogue, then makes the tool fail at an early
// and at a late step. After each failure the target folder must equal the snapshot in names and
// contents.
TEST_F(CatalogueExport, AFailurePartwayLeavesNoTemporaryFileAndTheEarlierExportAsItWas) {
    const fs::path a = root_ / "a";
    ASSERT_EQ(EnterDataFolder(a.string()), "");
    auto addSermon = [](const char* title) {
        for (const CatalogueTable& t : CatalogueTables()) AcquireTable(t.id);
        ClearRecord(TableId::Sermon);
        SetText(sermonRecord.title, sizeof sermonRecord.title, title);
        ASSERT_EQ(Tes_FILE_ADDf(&sermonFile), 0) << Tes_ERROR();
        ClearRecord(TableId::VerseOldTest);
        SetText(verseOldTestRecord.title, sizeof verseOldTestRecord.title, title);
        SetText(verseOldTestRecord.book, sizeof verseOldTestRecord.book, "Isaiah");
        ASSERT_EQ(Tes_FILE_ADDf(&verseOldTestFile), 0) << Tes_ERROR();
        for (const CatalogueTable& t : CatalogueTables()) ReleaseTable(t.id);
    };
    // Each call adds a sermon and an Old Testament verse under the same title, so the verse is
    // nested in that sermon.
    addSermon("The first sermon");
    const fs::path out = root_ / "export";
    ASSERT_EQ(ExportCatalogue(a.string(), out.string(), nullptr), "");
    const auto earlier = Folder(out);
    ASSERT_EQ(earlier.count(kExportJsonName), 1u);
    // Added after the snapshot so that the new export would differ from the old one; otherwise a
    // file replaced by mistake could have the same contents and go unnoticed.
    addSermon("The second sermon");

    // The zvl program fails at one step: the document, or the CSV export of
    // vot.dat once the document and other tables' CSV files are written.
    const std::string real = ZvlProgram();
    // Lies beside the export folder, not in it, so it does not show up in the snapshots.
    const fs::path failing = root_ / "failing-zvl";
    const struct {
        const char* step;     // a shell pattern over the arguments
        const char* message;  // what the export says
    } cases[] = {
        {"document*", "The catalogue was not written as JSON:\ninjected failure"},
        {"export*vot.dat*", "The table VerseOldTest was not exported:\ninjected failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        {
            // The inner block closes the script before it is run: its text must be flushed, and
            // Linux refuses to execute a file that is still open for writing.
            std::ofstream script(failing);
            // The script matches its arguments, joined by spaces, against the pattern. On a match
            // it writes to stderr and exits with 1; otherwise it becomes the real tool with the
            // same arguments. The expected messages lack the "zvl: " prefix, so the export has to
            // strip it.
            script << "#!/bin/sh\ncase \"$*\" in " << c.step
                   << ") echo 'zvl: injected failure' >&2; exit 1;; esac\nexec '" << real << "' \"$@\"\n";
        }
        fs::permissions(failing, fs::perms::owner_all);
        setenv("SARNOVAX_ZVL", failing.c_str(), 1);
        const std::string error = ExportCatalogue(a.string(), out.string(), nullptr);
        // Cleared at once, so the last export below runs the real tool again.
        unsetenv("SARNOVAX_ZVL");
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(Folder(out), earlier) << "no file left behind, none replaced";
    }
    // Without the fault the new export replaces the old one.
    ASSERT_EQ(ExportCatalogue(a.string(), out.string(), nullptr), "");
    const auto now = Folder(out);
    // The same number of files means that the new ones took the old names and were not put beside
    // them.
    EXPECT_EQ(now.size(), earlier.size());
    EXPECT_NE(now.at(kExportJsonName).find("The second sermon"), std::string::npos);
}

}  // namespace
}  // namespace sarnovax
