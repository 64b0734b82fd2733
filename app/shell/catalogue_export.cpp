// The catalogue's export through the zvl tool (see catalogue_export.h).
#include "shell/catalogue_export.h"

#include "data/catalogue_tables.h"
#include "shell/zvl_program.h"

#include "json.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>
#include <system_error>

namespace fs = std::filesystem;
using zvl::tool::JsonValue;

namespace sarnovax {
namespace {

// Long fields that hold day numbers.
bool IsDateField(const std::string& name) { return name == "SER:DATE" || name == "COM:DATE"; }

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

// A text member of a record line as the tool's JSON writer wrote it, still
// escaped ("" when the line has none). Lines of one writer escape equal
// titles equally, so the escaped text serves as the key that links a
// sermon's records, without decoding every line.
std::string RawMember(const std::string& line, const char* name) {
    const std::string lead = std::string("\"") + name + "\":\"";
    size_t at = line.find(lead);
    if (at == std::string::npos) return "";
    at += lead.size();
    size_t end = at;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    return line.substr(at, end - at);
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

struct Part {
    TableId table;
    const char* member;  // in the document: nested in each sermon, or at the top
    const char* titleField;  // the linking title for nested parts, null at the top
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

void AppendArray(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += items[i];
    }
    out += ']';
}

}  // namespace

std::string ExportCatalogue(const std::string& folder, const std::string& target, ExportSummary* summary,
                            ExportParts parts) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return "The folder " + target + " cannot be made: " + ec.message() + ".";
    std::map<TableId, std::string> records;  // JSON lines of each table
    std::vector<std::string> written;
    for (const CatalogueTable& t : CatalogueTables()) {
        const std::string dataFile = (fs::path(folder) / t.fileName).string();
        const std::string stem = fs::path(t.fileName).stem().string();
        const std::string csv = (fs::path(target) / (stem + ".csv")).string();
        if (!fs::exists(dataFile, ec) || fs::file_size(dataFile, ec) == 0) continue;
        const std::string schema = (fs::path(target) / ("." + stem + ".schema.json")).string();
        const std::string jsonl = (fs::path(target) / ("." + stem + ".jsonl")).string();
        records[t.id] = jsonl;
        if (std::string error = WriteSchema(dataFile, schema); !error.empty()) return error;
        if (parts.csv) {
            ToolRun run = RunZvlTool({"export", "--schema", schema, dataFile}, csv);
            if (run.status != 0) return ToolError(run, "The table " + std::string(t.label) + " was not exported");
            written.push_back(csv);
        }
        if (parts.json) {
            ToolRun run = RunZvlTool({"export", "--json", "--schema", schema, dataFile}, jsonl);
            if (run.status != 0) return ToolError(run, "The table " + std::string(t.label) + " was not exported");
        }
        fs::remove(schema, ec);
    }
    if (!parts.json) {
        if (summary) summary->files = written;
        return "";
    }
    auto linesOf = [&](TableId id) {
        auto it = records.find(id);
        return it == records.end() ? std::vector<std::string>{} : Lines(it->second);
    };
    // Each nested part grouped by the title of the sermon it belongs to.
    std::map<const Part*, std::unordered_map<std::string, std::vector<std::string>>> nested;
    for (const Part& p : kParts)
        if (p.titleField)
            for (std::string& line : linesOf(p.table)) nested[&p][RawMember(line, p.titleField)].push_back(std::move(line));
    std::string out = "{\"catalogue\":\"Sarnovax\",\"exported\":";
    zvl::tool::AppendJsonString(out, zvl::tool::UtcTimestamp());
    out += ",\"sermons\":[";
    size_t sermons = 0;
    for (const std::string& line : linesOf(TableId::Sermon)) {
        if (line.size() < 2 || line.back() != '}') continue;
        const std::string title = RawMember(line, "SER:TITLE");
        if (sermons++) out += ",\n";
        out.append(line, 0, line.size() - 1);
        for (const Part& p : kParts) {
            if (!p.titleField) continue;
            out += ",\"";
            out += p.member;
            out += "\":";
            auto& byTitle = nested[&p];
            auto it = byTitle.find(title);
            AppendArray(out, it == byTitle.end() ? std::vector<std::string>{} : it->second);
        }
        out += '}';
    }
    out += "]";
    for (const Part& p : kParts) {
        if (p.titleField) continue;
        out += ",\n\"";
        out += p.member;
        out += "\":";
        AppendArray(out, linesOf(p.table));
    }
    out += "}\n";
    for (const auto& [id, path] : records) fs::remove(path, ec);
    const std::string json = (fs::path(target) / kExportJsonName).string();
    std::ofstream file(json, std::ios::binary);
    file << out;
    file.close();
    if (!file) return "The file " + json + " cannot be written.";
    written.insert(written.begin(), json);
    if (summary) {
        summary->files = written;
        summary->sermons = sermons;
    }
    return "";
}

}  // namespace sarnovax
