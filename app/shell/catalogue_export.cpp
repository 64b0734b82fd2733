// The catalogue's export through the zvl tool (see catalogue_export.h).
#include "shell/catalogue_export.h"

#include "data/catalogue_tables.h"
#include "shell/zvl_program.h"

#include "json.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using zvl::tool::JsonValue;

namespace sarnovax {
namespace {

// Long fields that hold day numbers.
const char* const kDateFields[] = {"SER:DATE", "COM:DATE"};
bool IsDateField(const std::string& name) {
    for (const char* date : kDateFields)
        if (name == date) return true;
    return false;
}

std::string ToolError(const ToolRun& run, const std::string& what) {
    std::string text = run.err;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.rfind("zvl: ", 0) == 0) text.erase(0, 5);
    return what + (text.empty() ? "." : ":\n" + text);
}

// The table's stored definition with its dates marked, as a schema file.
std::string WriteSchema(const std::string& dataFile, const std::string& schemaFile) {
    ToolRun run = RunZvlTool({"schema", dataFile});
    if (run.status != 0) return ToolError(run, "The definition of " + dataFile + " cannot be read");
    JsonValue schema;
    std::string error;
    if (!zvl::tool::ParseJson(run.out, schema, error)) return "The definition of " + dataFile + " is unreadable: " + error;
    JsonValue marked = JsonValue::Object();
    for (const auto& [name, value] : schema.members()) {
        if (name != "fields") {
            marked.Set(name, value);
            continue;
        }
        JsonValue fields = JsonValue::Array();
        for (const JsonValue& f : value.items()) {
            JsonValue field = f;
            const JsonValue* n = f.Find("name");
            if (n && n->isString() && IsDateField(n->string())) field.Set("date", JsonValue::Bool(true));
            fields.Push(std::move(field));
        }
        marked.Set(name, std::move(fields));
    }
    std::ofstream out(schemaFile, std::ios::binary);
    out << zvl::tool::WriteJson(marked, true);
    return out.good() ? "" : "The file " + schemaFile + " cannot be written.";
}

struct Part {
    TableId table;
    const char* member;      // in the document: nested in each sermon, or at the top
    const char* linkColumn;  // the sermon's title in a nested part, null at the top
};
const Part kParts[] = {
    {TableId::Comments, "comments", "COM:TITLE"},
    {TableId::VerseNewTest, "newTestamentReferences", "VNT:TITLE"},
    {TableId::VerseOldTest, "oldTestamentReferences", "VOT:TITLE"},
    {TableId::UsedBooks, "resourcesUsed", "USE:TITLE"},
    {TableId::Occassion, "occasions", nullptr},
    {TableId::NewTest, "newTestamentBooks", nullptr},
    {TableId::OldTest, "oldTestamentBooks", nullptr},
    {TableId::MiscBook, "otherResources", nullptr},
};

// One part of zvl document's description: the table's data file (a missing
// or empty one gives no records) and its date fields.
JsonValue DescribePart(const std::string& folder, TableId id, const char* member) {
    const CatalogueTable& t = Table(id);
    JsonValue part = JsonValue::Object();
    part.Set("member", JsonValue::String(member));
    part.Set("table", JsonValue::String((fs::path(folder) / t.fileName).string()));
    part.Set("optional", JsonValue::Bool(true));
    JsonValue dates = JsonValue::Array();
    for (const char* date : kDateFields)
        if (std::string(date).rfind(std::string(t.prefix) + ":", 0) == 0) dates.Push(JsonValue::String(date));
    part.Set("dates", std::move(dates));
    return part;
}

// The whole document, sermons with their records nested by title: what
// zvl document is asked to write.
std::string DocumentDescription(const std::string& folder) {
    JsonValue head = JsonValue::Object();
    head.Set("catalogue", JsonValue::String("Sarnovax"));
    head.Set("exported", JsonValue::String(zvl::tool::UtcTimestamp()));
    JsonValue sermons = DescribePart(folder, TableId::Sermon, "sermons");
    JsonValue nested = JsonValue::Array();
    JsonValue parts = JsonValue::Array();
    for (const Part& p : kParts) {
        if (!p.linkColumn) continue;
        JsonValue part = DescribePart(folder, p.table, p.member);
        part.Set("link", JsonValue::String(p.linkColumn));
        part.Set("parent", JsonValue::String("SER:TITLE"));
        nested.Push(std::move(part));
    }
    sermons.Set("nested", std::move(nested));
    parts.Push(std::move(sermons));
    for (const Part& p : kParts)
        if (!p.linkColumn) parts.Push(DescribePart(folder, p.table, p.member));
    JsonValue description = JsonValue::Object();
    description.Set("head", std::move(head));
    description.Set("parts", std::move(parts));
    return zvl::tool::WriteJson(description, true);
}

// The records of a part from zvl document's last line, "written: sermons N, ...".
size_t WrittenRecords(const std::string& err, const std::string& member) {
    const std::string lead = member + " ";
    size_t at = err.rfind("written: ");
    if (at == std::string::npos) return 0;
    at = err.find(lead, at);
    return at == std::string::npos ? 0 : std::strtoull(err.c_str() + at + lead.size(), nullptr, 10);
}

// Files written under temporary names in the target folder and given their
// own names only when everything is written: a failed export leaves no
// half-written file behind and the previous export's files as they were.
class Staged {
public:
    explicit Staged(std::string target) : target_(std::move(target)) {}
    ~Staged() {
        std::error_code ec;
        for (const auto& [temporary, name] : files_) fs::remove(temporary, ec);
    }
    // The temporary path to write the file name into; a helper file
    // (keep false) is removed in the end whatever happens.
    std::string Add(const std::string& name, bool keep = true) {
        const std::string temporary =
            (fs::path(target_) / ("." + name + "." + std::to_string(::getpid()) + ".partial")).string();
        files_.emplace_back(temporary, keep ? name : "");
        return temporary;
    }
    // Renames every file to its name; the paths written, or an error.
    std::string Commit(std::vector<std::string>& written) {
        std::error_code ec;
        for (auto& [temporary, name] : files_) {
            if (name.empty()) continue;
            const std::string path = (fs::path(target_) / name).string();
            fs::rename(temporary, path, ec);
            if (ec) return "The file " + path + " cannot be written: " + ec.message() + ".";
            written.push_back(path);
        }
        return "";
    }

private:
    std::string target_;
    std::vector<std::pair<std::string, std::string>> files_;  // temporary, name ("" for scratch)
};

}  // namespace

std::string ExportCatalogue(const std::string& folder, const std::string& target, ExportSummary* summary,
                            ExportParts parts) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return "The folder " + target + " cannot be made: " + ec.message() + ".";
    Staged staged(target);
    std::vector<std::string> written;
    size_t sermons = 0;
    if (parts.json) {
        const std::string description = staged.Add("document.json", false);
        {
            std::ofstream out(description, std::ios::binary);
            out << DocumentDescription(folder);
            if (!out.flush()) return "The file " + description + " cannot be written.";
        }
        const std::string json = staged.Add(kExportJsonName);
        ToolRun run = RunZvlTool({"document", description}, json);
        if (run.status != 0) return ToolError(run, "The catalogue was not written as JSON");
        sermons = WrittenRecords(run.err, "sermons");
    }
    if (parts.csv) {
        for (const CatalogueTable& t : CatalogueTables()) {
            const std::string dataFile = (fs::path(folder) / t.fileName).string();
            const std::string stem = fs::path(t.fileName).stem().string();
            if (!fs::exists(dataFile, ec) || fs::file_size(dataFile, ec) == 0) continue;
            const std::string schema = staged.Add(stem + ".schema.json", false);
            if (std::string error = WriteSchema(dataFile, schema); !error.empty()) return error;
            ToolRun run = RunZvlTool({"export", "--stream", "--schema", schema, dataFile}, staged.Add(stem + ".csv"));
            if (run.status != 0) return ToolError(run, "The table " + std::string(t.label) + " was not exported");
        }
    }
    if (std::string error = staged.Commit(written); !error.empty()) return error;
    if (summary) {
        summary->files = written;
        summary->sermons = sermons;
    }
    return "";
}

}  // namespace sarnovax
