// Loading and checking a schema file.
#include "schema_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "json.h"

namespace zvl::tool {
namespace {

// Reads schema text from a file or standard input under a byte limit and turns it into a
// TableSchema, or into an error led by the source's name. ReadBounded collects the text, ParseJson
// builds a JSON tree from it and SchemaFromJson fills the schema; the first step that fails ends
// the load.
bool ReadBounded(std::istream& in, size_t maxBytes, std::string& text) {
    text.clear();
    char buf[8192];
    while (in) {
        in.read(buf, sizeof buf);
        text.append(buf, static_cast<size_t>(in.gcount()));
        if (text.size() > maxBytes) return false;
    }
    return true;
}

}  // namespace

bool LoadSchemaFile(const std::string& path, std::istream& stdinStream, TableSchema& out, std::string& error,
                    size_t maxBytes) {
    const std::string shown = path == "-" ? "standard input" : path;
    std::string text;
    bool bounded;
    if (path == "-") {
        bounded = ReadBounded(stdinStream, maxBytes, text);
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = shown + ": " + std::strerror(errno);
            return false;
        }
        bounded = ReadBounded(file, maxBytes, text);
        // A read error ends ReadBounded's loop just as the end of the file does, and it still
        // returns true, so bad() is checked before the text is used.
        if (file.bad()) {
            error = shown + ": cannot be read";
            return false;
        }
    }
    if (!bounded) {
        error = shown + ": larger than " + std::to_string(maxBytes) + " bytes; not a schema";
        return false;
    }
    JsonValue json;
    std::string why;
    if (!ParseJson(text, json, why)) {
        error = shown + ": not valid JSON: " + why;
        return false;
    }
    if (!SchemaFromJson(json, out, why)) {
        error = shown + ": " + why;
        return false;
    }
    return true;
}

}  // namespace zvl::tool
