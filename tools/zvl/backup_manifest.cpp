// The backup manifest as JSON (see backup_manifest.h).
#include "backup_manifest.h"

#include "backup_archive.h"
#include "json.h"


namespace zvl::tool {

// Turns a backup's description into JSON text and back. Writing builds the tree from the inside
// out, tables into files and files into the root, then prints it. Reading checks in stages: valid
// JSON, then the kind marker, then the format number, and only then the contents, so a foreign or
// unknown manifest gets its own message. The kind and format constants are shared by both
// directions, so changing either makes manifests written earlier unreadable here.
const char* const kBackupProgram = "Sarnovax Beta 1.3";

namespace {
const char* const kKind = "Sarnovax data folder";
constexpr int64_t kFormat = 1;

// Fails on a missing value, a non-integer or a negative number; out is then left as it was. The
// null check lets callers pass the result of Find directly.
bool Count(const JsonValue* v, uint64_t& out) {
    int64_t n = 0;
    if (!v || !v->integer(n) || n < 0) return false;
    out = static_cast<uint64_t>(n);
    return true;
}
}  // namespace

std::string WriteManifest(const BackupManifest& m) {
    JsonValue root = JsonValue::Object();
    root.Set("backup", JsonValue::String(kKind));
    root.Set("format", JsonValue::Integer(kFormat));
    root.Set("program", JsonValue::String(m.program));
    root.Set("created", JsonValue::String(m.created));
    root.Set("folder", JsonValue::String(m.folder));
    JsonValue files = JsonValue::Array();
    for (const ManifestFile& f : m.files) {
        JsonValue file = JsonValue::Object();
        file.Set("name", JsonValue::String(f.name));
        file.Set("bytes", JsonValue::Integer(static_cast<int64_t>(f.bytes)));
        JsonValue tables = JsonValue::Array();
        for (const ManifestTable& t : f.tables) {
            JsonValue table = JsonValue::Object();
            table.Set("name", JsonValue::String(t.name));
            table.Set("records", JsonValue::Integer(static_cast<int64_t>(t.records)));
            // Each finished child is moved into its parent, so it must be complete before this
            // point.
            tables.Push(std::move(table));
        }
        file.Set("tables", std::move(tables));
        files.Push(std::move(file));
    }
    root.Set("files", std::move(files));
    return WriteJson(root, true) + "\n";
}

// Fills m as it goes, so after a false return m may hold part of the manifest and should not be
// used.
bool ReadManifest(const std::string& text, BackupManifest& m, std::string& error) {
    JsonValue root;
    if (!ParseJson(text, root, error)) {
        error = "the manifest is not valid JSON (" + error + ")";
        return false;
    }
    // Find is reached only when the root is an object; an array or a bare number ends in the same
    // refusal as a wrong marker.
    const JsonValue* kind = root.isObject() ? root.Find("backup") : nullptr;
    if (!kind || !kind->isString() || kind->string() != kKind) {
        error = "the manifest is not that of a Sarnovax backup";
        return false;
    }
    int64_t format = 0;
    const JsonValue* f = root.Find("format");
    if (!f || !f->integer(format) || format != kFormat) {
        error = "the backup is of a format this program does not know";
        return false;
    }
    // These three fields are informative: one that is missing or not a string becomes empty and
    // does not fail the read.
    auto text_of = [&](const char* name) {
        const JsonValue* v = root.Find(name);
        return v && v->isString() ? v->string() : std::string();
    };
    m.program = text_of("program");
    m.created = text_of("created");
    m.folder = text_of("folder");
    const JsonValue* files = root.Find("files");
    if (!files || !files->isArray()) {
        error = "the manifest lists no files";
        return false;
    }
    m.files.clear();
    for (const JsonValue& item : files->items()) {
        ManifestFile file;
        const JsonValue* name = item.isObject() ? item.Find("name") : nullptr;
        // Names are checked here as well as during unpacking, so a listed path such as "../x" is
        // refused before any file is handled.
        if (!name || !name->isString() || !IsPlainMemberName(name->string()) || !Count(item.Find("bytes"), file.bytes)) {
            error = "the manifest lists a file without a plain name or size";
            return false;
        }
        file.name = name->string();
        // Duplicates must go, because ExtractBackupArchive keys its sizes by name and a later
        // entry would silently replace an earlier one.
        for (const ManifestFile& other : m.files)
            if (other.name == file.name) {
                error = "the manifest lists " + file.name + " twice";
                return false;
            }
        // A file without a tables array is accepted with no counts, but one bad entry inside an
        // array rejects the whole manifest.
        if (const JsonValue* tables = item.Find("tables"); tables && tables->isArray())
            for (const JsonValue& t : tables->items()) {
                ManifestTable table;
                const JsonValue* tn = t.isObject() ? t.Find("name") : nullptr;
                if (!tn || !tn->isString() || !Count(t.Find("records"), table.records)) {
                    error = "the manifest's table counts of " + file.name + " are damaged";
                    return false;
                }
                table.name = tn->string();
                file.tables.push_back(std::move(table));
            }
        m.files.push_back(std::move(file));
    }
    return true;
}

}  // namespace zvl::tool
