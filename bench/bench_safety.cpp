// Back Up and Export of a large catalogue against the tools a user would
// reach for: the nine data files of 100,000 sermons (each with a comment,
// an Old and a New Testament reference and a resource used) backed up by
// the catalogue's Back Up (zvl backup) and by tar; the catalogue's Export
// JSON against sqlite3 -json over the same rows in an SQLite database. All
// in one run, so the ratios compare like with like.
//
//   bench_safety [SERMONS] [FOLDER]     (default 100000, a folder in /tmp)
// The zvl program is found as the catalogue finds it (beside it, in the
// build tree, $SARNOVAX_ZVL).
#include "bench_util.h"

#include "data/catalogue_tables.h"
#include "data/table_service.h"
#include "shell/backups.h"
#include "shell/catalogue_export.h"
#include "shell/data_folder.h"

#include "tsrun_file_statements.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace sarnovax;

namespace {

void SetText(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

void Fill(int sermons) {
    const TableId tables[] = {TableId::Sermon, TableId::Comments, TableId::VerseOldTest, TableId::VerseNewTest,
                              TableId::UsedBooks};
    for (const CatalogueTable& t : CatalogueTables()) AcquireTable(t.id);
    for (TableId id : tables) Tes_FILE_STREAM(Table(id).declaration);
    for (int i = 0; i < sermons; ++i) {
        const std::string title = "Sermon number " + std::to_string(i) + " on the grace of God";
        ClearRecord(TableId::Sermon);
        SetText(sermonRecord.title, sizeof sermonRecord.title, title);
        sermonRecord.date = 70000 + i % 20000;
        SetText(sermonRecord.occasion, sizeof sermonRecord.occasion, i % 3 ? "Sunday morning" : "Easter");
        SetText(sermonRecord.theme, sizeof sermonRecord.theme, "Grace");
        SetText(sermonRecord.fileName, sizeof sermonRecord.fileName, "sermons/" + std::to_string(i) + ".odt");
        Tes_FILE_ADDf(&sermonFile);
        for (int c = 0; c < 2; ++c) {
            ClearRecord(TableId::Comments);
            SetText(commentsRecord.title, sizeof commentsRecord.title, title);
            commentsRecord.date = sermonRecord.date + c;
            SetText(comComments.buffer, kCommentsMemoSize, "Preached again at the evening service; the second "
                                                           "point needs a better illustration next time.");
            Tes_FILE_ADDf(&commentsFile);
        }
        for (int v = 0; v < 2; ++v)
            for (VerseRecord* r : {&verseOldTestRecord, &verseNewTestRecord}) {
                ClearRecord(r == &verseOldTestRecord ? TableId::VerseOldTest : TableId::VerseNewTest);
                SetText(r->title, sizeof r->title, title);
                SetText(r->book, sizeof r->book, r == &verseOldTestRecord ? "Isaiah" : "Romans");
                r->chapter[1] = static_cast<uint8_t>(0x08 + v);
                r->verse[2] = 0x28;
                Tes_FILE_ADDf(r == &verseOldTestRecord ? &verseOldTestFile : &verseNewTestFile);
            }
        ClearRecord(TableId::UsedBooks);
        SetText(usedBooksRecord.title, sizeof usedBooksRecord.title, title);
        SetText(usedBooksRecord.book, sizeof usedBooksRecord.book, "Institutes of the Christian Religion");
        Tes_FILE_ADDf(&usedBooksFile);
    }
    for (TableId id : tables) Tes_FILE_FLUSH(Table(id).declaration);
    for (const CatalogueTable& t : CatalogueTables()) ReleaseTable(t.id);
}

double Timed(const std::string& command) {
    bench::Stopwatch w;
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return w.Seconds();
}

uint64_t FolderBytes(const fs::path& folder) {
    uint64_t total = 0;
    for (const CatalogueTable& t : CatalogueTables()) {
        std::error_code ec;
        total += fs::file_size(folder / t.fileName, ec);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const int sermons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("bench-safety-" + std::to_string(getpid()));
    const fs::path data = root / "data";
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("SARNOVAX_CONFIG_DIR", root.c_str(), 1);
    setenv("ZVL_TCF", (root / "zarvelin.tcf").c_str(), 1);
    if (!EnterDataFolder(data.string()).empty()) return 1;
    bench::Stopwatch made;
    Fill(sermons);
    std::printf("catalogue of %d sermons: %.1f MB of data files, made in %.1f s\n", sermons,
                FolderBytes(data) / 1e6, made.Seconds());
    std::string files;
    for (const CatalogueTable& t : CatalogueTables()) files += std::string(" ") + t.fileName;

    // Warm the page cache the same way for both.
    Timed("cd '" + data.string() + "' && cat" + files + " > /dev/null");
    const double tarSeconds = Timed("cd '" + data.string() + "' && tar cf '" + (root / "tar.tar").string() + "'" + files);
    bench::Stopwatch b;
    const std::string backupError = BackUpFolder(data.string(), (root / "backup.zip").string());
    const double backupSeconds = b.Seconds();
    if (!backupError.empty()) std::fprintf(stderr, "backup: %s\n", backupError.c_str());
    std::printf("Back Up (zvl backup, zip)          %8.3f s\n", backupSeconds);
    std::printf("tar cf of the same files           %8.3f s\n", tarSeconds);
    std::printf("ratio Back Up / tar                %8.2f   (goal <= 2)\n", backupSeconds / tarSeconds);

    // The CSV files first (also the input of the SQLite database), then the
    // JSON document alone, timed.
    ExportSummary summary;
    std::string exportError = ExportCatalogue(data.string(), (root / "export").string(), &summary, {false, true});
    bench::Stopwatch e;
    if (exportError.empty())
        exportError = ExportCatalogue(data.string(), (root / "json").string(), &summary, {true, false});
    const double exportSeconds = e.Seconds();
    if (!exportError.empty()) std::fprintf(stderr, "export: %s\n", exportError.c_str());

    // The same rows in SQLite, from the exported CSV files; then the JSON
    // of every table.
    const fs::path db = root / "catalogue.sqlite";
    std::string load = "sqlite3 '" + db.string() + "'";
    std::string select;
    for (const CatalogueTable& t : CatalogueTables()) {
        const std::string stem = fs::path(t.fileName).stem().string();
        if (!fs::exists(root / "export" / (stem + ".csv"))) continue;
        load += " '.import --csv " + (root / "export" / (stem + ".csv")).string() + " t_" + stem + "'";
        select += "select * from t_" + stem + ";";
    }
    Timed(load);
    const double sqliteSeconds = Timed("sqlite3 -json '" + db.string() + "' '" + select + "' > '" +
                                       (root / "sqlite.json").string() + "'");
    std::printf("Export JSON (sarnovax.json)        %8.3f s\n", exportSeconds);
    std::printf("sqlite3 -json of the same rows     %8.3f s\n", sqliteSeconds);
    std::printf("ratio Export JSON / sqlite3 -json  %8.2f   (goal <= 2)\n", exportSeconds / sqliteSeconds);
    if (!std::getenv("BENCH_KEEP")) fs::remove_all(root);
    return backupError.empty() && exportError.empty() ? 0 : 1;
}
