// zvl tables, zvl schema and zvl check: what a data file's tree holds,
// read without the driver (stored_tables.h), and the schema other
// commands declare a table with when --schema is not given.
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "btree.h"
#include "commands.h"
#include "data_file.h"
#include "entry.h"
#include "engine_guard.h"
#include "entry_layout.h"
#include "format.h"
#include "schema_file.h"
#include "stored_definition.h"
#include "stored_tables.h"
#include "integrity_check.h"
#include "table_check.h"
#include "tsrun_driver.h"
#include "tsrun_text.h"

namespace zvl::tool {
namespace {

// The table name as the driver stores it: upper case by the runtime's
// collation, "UNNAMED" for a file alone.
std::string StoredName(const TableName& n) {
    // Lets a file named without a table find the entry stored as UNNAMED.
    if (n.table.empty()) return "UNNAMED";
    std::string s = n.table;
    // The cast to unsigned char keeps bytes above 0x7F from reaching the runtime as negative
    // values.
    for (char& c : s) c = static_cast<char>(Tes_isftoupper(static_cast<unsigned char>(c)));
    return s;
}

// Compares exactly, so the name must already be in the form StoredName gives. The result points
// into the caller's vector and is valid only while that vector lives unchanged; null means no such
// table.
const StoredTable* FindTable(const std::vector<StoredTable>& tables, const std::string& name) {
    for (const StoredTable& t : tables) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

std::string TableList(const std::vector<StoredTable>& tables) {
    std::string s;
    for (const StoredTable& t : tables) s += (s.empty() ? "" : ", ") + t.name;
    return s.empty() ? "none" : s;
}

// Reads the stored schema of a table; false with the exit status set.
bool StoredSchema(Invocation& inv, const TableName& name, TableSchema& schema, int& status) {
    std::string path, error;
    if (!ResolveDataFile(name.file, path, error)) {
        inv.Error(error);
        status = kExitCannotStart;
        return false;
    }
    ReadOnlyDataFile file;
    // Open's own status goes back to the caller, so RunSchema can exit with the code that fits the
    // failure.
    status = file.Open(path, inv.owner.value(), error);
    if (status != kExitOk) {
        inv.Error(error);
        return false;
    }
    std::vector<StoredTable> tables;
    // An empty file has no tree to read; its table list stays empty, and the lookup below reports
    // "no table" with "(tables: none)". A failure while reading comes back from RunGuarded as
    // false, with its text in error.
    if (!file.empty() && !RunGuarded([&] { tables = ReadStoredTables(file.file()); }, error)) {
        inv.Error(path + ": the tree cannot be read: " + error);
        status = kExitFailed;
        return false;
    }
    const StoredTable* t = FindTable(tables, StoredName(name));
    if (t == nullptr) {
        inv.Error(path + ": no table " + StoredName(name) + " (tables: " + TableList(tables) + ")");
        status = kExitFailed;
        return false;
    }
    if (!SchemaFromDefinition(t->definition.data(), static_cast<uint32_t>(t->definition.size()), schema, error)) {
        inv.Error(path + "!" + t->name + ": " + error);
        status = kExitFailed;
        return false;
    }
    return true;
}

}  // namespace

// The schema option wins, and then the data file is not opened at all. Failures are already
// reported when this returns false, so callers only choose an exit status.
bool SchemaForTable(Invocation& inv, const TableName& name, TableSchema& schema) {
    std::string error;
    if (inv.values.count("schema") != 0) {
        // The command's input stream goes along for a schema given as "-"; RunImport refuses that
        // when the records come from there too.
        if (LoadSchemaFile(inv.value("schema"), inv.io.in, schema, error)) return true;
        inv.Error(error);
        return false;
    }
    // Needed for the call only: the finer status is dropped, as the result here is just true or
    // false.
    int status;
    return StoredSchema(inv, name, schema, status);
}

int RunTables(Invocation& inv) {
    std::string path, error;
    if (!ResolveDataFile(inv.arguments[0], path, error)) {
        inv.Error(error);
        return kExitCannotStart;
    }
    ReadOnlyDataFile file;
    const int status = file.Open(path, inv.owner.value(), error);
    if (status != kExitOk) {
        inv.Error(error);
        return status;
    }
    // A file without a tree has no tables: nothing is printed and the command succeeds.
    if (file.empty()) return kExitOk;
    std::vector<StoredTable> tables;
    if (!RunGuarded([&] { tables = ReadStoredTables(file.file()); }, error)) {
        inv.Error(path + ": the tree cannot be read: " + error);
        return kExitFailed;
    }
    for (const StoredTable& t : tables) {
        std::string line = t.name;
        // Pads to 20 columns, so OLD gets 17 blanks; a longer name is not cut and moves its count
        // to the right.
        if (line.size() < 20) line.append(20 - line.size(), ' ');
        // A table without a stored count shows "?", which keeps it apart from one with 0 records.
        inv.io.out << line << " " << (t.hasCount ? std::to_string(t.records) : "?") << "\n";
    }
    return kExitOk;
}

int RunSchema(Invocation& inv) {
    TableName name;
    std::string error;
    if (!ParseTableName(inv.arguments[0], name, error)) {
        inv.Error(error);
        return kExitCannotStart;
    }
    TableSchema schema;
    int status;
    // Goes to StoredSchema directly, not through SchemaForTable, so the output comes from the data
    // file and the exit status is kept.
    if (!StoredSchema(inv, name, schema, status)) return status;
    inv.io.out << WriteJson(SchemaToJson(schema), true) << "\n";
    return kExitOk;
}

int RunCheck(Invocation& inv) {
    std::string path, error;
    if (!ResolveDataFile(inv.arguments[0], path, error)) {
        inv.Error(error);
        return kExitCannotStart;
    }
    DataFileCheck check;
    const int status = CheckDataFile(path, inv.owner.value(), check, error);
    // Only this status ends the command here. Others fall through, and the outcome is taken from
    // what CheckDataFile put into check.
    if (status == kExitCannotStart) {
        inv.Error(error);
        return status;
    }
    if (check.empty) {
        inv.io.out << path << ": empty, nothing to check\n";
        return kExitOk;
    }
    const std::vector<std::string>& faults = check.faults;
    // Faults are the command's result, so they go to standard output, one line each with the path;
    // error output is kept for a check that could not start.
    for (const std::string& f : faults) inv.io.out << path << ": " << f << "\n";
    if (!faults.empty()) {
        inv.io.out << path << ": " << faults.size() << (faults.size() == 1 ? " fault\n" : " faults\n");
        return kExitFailed;
    }
    // Reached only when the list of faults is empty, so the counts printed describe a tree found
    // sound.
    const IntegrityReport& report = check.report;
    inv.io.out << path << ": sound (" << report.entries << " entries in " << report.pages << " pages"
               << (report.pendingLog ? ", read through an interrupted commit's log" : "") << ")\n";
    return kExitOk;
}

}  // namespace zvl::tool
