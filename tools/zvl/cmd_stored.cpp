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
#include "tree_check.h"
#include "tsrun_driver.h"
#include "tsrun_text.h"

namespace zvl::tool {
namespace {

// The table name as the driver stores it: upper case by the runtime's
// collation, "UNNAMED" for a file alone.
std::string StoredName(const TableName& n) {
    if (n.table.empty()) return "UNNAMED";
    std::string s = n.table;
    for (char& c : s) c = static_cast<char>(Tes_isftoupper(static_cast<unsigned char>(c)));
    return s;
}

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
    status = file.Open(path, inv.owner.value(), error);
    if (status != kExitOk) {
        inv.Error(error);
        return false;
    }
    std::vector<StoredTable> tables;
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

// Entries whose keys start with prefix, in key order; copies, since what a
// find returns belongs to the cache.
template <class Visit>
void ForEachWithPrefix(DataFile* f, const std::vector<uint8_t>& prefix, Visit visit) {
    std::vector<uint8_t> probe = prefix;
    for (;;) {
        EntryPtr key = MakeEntry(probe.data(), static_cast<uint32_t>(probe.size()), nullptr, 0);
        const Entry* e = FindNextEntry(f, key.get());
        if (e == nullptr || e->keyLength < prefix.size() || std::memcmp(e->bytes(), prefix.data(), prefix.size()) != 0)
            return;
        probe.assign(e->bytes(), e->bytes() + e->keyLength);
        const std::vector<uint8_t> payload(e->payload(), e->payload() + e->payloadLength());
        visit(probe, payload);
    }
}

uint64_t CountWithPrefix(DataFile* f, const std::vector<uint8_t>& prefix) {
    uint64_t n = 0;
    ForEachWithPrefix(f, prefix, [&](const std::vector<uint8_t>&, const std::vector<uint8_t>&) { ++n; });
    return n;
}

// A table id followed by one kind or key-number byte.
std::vector<uint8_t> Prefix(const uint8_t id[4], uint8_t kind) {
    std::vector<uint8_t> p;
    p.reserve(5);
    for (int i = 0; i < 4; ++i) p.push_back(id[i]);
    p.push_back(kind);
    return p;
}

// The table-level checks of one table: its definition, its record count,
// each maintained key's entries against its count and the records.
void CheckTable(DataFile* f, const StoredTable& t, std::vector<std::string>& faults) {
    const std::string where = "table " + t.name + ": ";
    TableSchema schema;
    std::string error;
    if (!SchemaFromDefinition(t.definition.data(), static_cast<uint32_t>(t.definition.size()), schema, error)) {
        faults.push_back(where + error);
        return;
    }
    const uint64_t records = CountWithPrefix(f, Prefix(t.id, kKindData));
    if (!t.hasCount) faults.push_back(where + "no record count entry");
    else if (t.records != records)
        faults.push_back(where + "its count says " + std::to_string(t.records) + " records, the file holds " +
                         std::to_string(records));
    for (size_t k = 0; k < schema.keys.size(); ++k) {
        const KeySchema& key = schema.keys[k];
        if (key.index) continue;  // built on demand, not kept with every change
        const uint8_t number = static_cast<uint8_t>(k);
        uint64_t entries = 0, orphans = 0;
        ForEachWithPrefix(f, Prefix(t.id, number), [&](const std::vector<uint8_t>& keyBytes,
                                                          const std::vector<uint8_t>& payload) {
            ++entries;
            const uint8_t* recno = key.duplicates ? keyBytes.data() + keyBytes.size() - 4 : payload.data();
            if ((key.duplicates ? keyBytes.size() < 9 : payload.size() != 4)) {
                ++orphans;
                return;
            }
            const uint8_t dataKey[kDataKeyLength] = {t.id[0], t.id[1], t.id[2], t.id[3], kKindData,
                                                     recno[0], recno[1], recno[2], recno[3]};
            EntryPtr dk = MakeEntry(dataKey, kDataKeyLength, nullptr, 0);
            if (FindEntry(f, dk.get()) == nullptr) ++orphans;
        });
        const std::string kw = where + "key " + key.name + ": ";
        const uint8_t countKey[kCountKeyLength] = {t.id[0], t.id[1], t.id[2], t.id[3], kKindCount, number};
        EntryPtr ck = MakeEntry(countKey, kCountKeyLength, nullptr, 0);
        const Entry* c = FindEntry(f, ck.get());
        if (c == nullptr || c->payloadLength() < 4) {
            faults.push_back(kw + "no count entry");
        } else if (Get32(c->payload()) != entries) {
            faults.push_back(kw + "its count says " + std::to_string(Get32(c->payload())) + " entries, the file holds " +
                             std::to_string(entries));
        }
        if (orphans > 0) faults.push_back(kw + std::to_string(orphans) + " entries lead to no record");
        if (key.omitBlank ? entries > records : entries != records)
            faults.push_back(kw + std::to_string(entries) + " entries for " + std::to_string(records) + " records");
    }
}

}  // namespace

bool SchemaForTable(Invocation& inv, const TableName& name, TableSchema& schema) {
    std::string error;
    if (inv.values.count("schema") != 0) {
        if (LoadSchemaFile(inv.value("schema"), inv.io.in, schema, error)) return true;
        inv.Error(error);
        return false;
    }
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
    if (file.empty()) return kExitOk;
    std::vector<StoredTable> tables;
    if (!RunGuarded([&] { tables = ReadStoredTables(file.file()); }, error)) {
        inv.Error(path + ": the tree cannot be read: " + error);
        return kExitFailed;
    }
    for (const StoredTable& t : tables) {
        std::string line = t.name;
        if (line.size() < 20) line.append(20 - line.size(), ' ');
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
    ReadOnlyDataFile file;
    const int status = file.Open(path, inv.owner.value(), error);
    if (status != kExitOk) {
        inv.Error(error);
        return status;
    }
    if (file.empty()) {
        inv.io.out << path << ": empty, nothing to check\n";
        return kExitOk;
    }
    std::vector<std::string> faults;
    TreeReport tree;
    // A page the engine cannot read at all ends in its internal error; here
    // that is one more fault to report, not the end of the tool.
    std::string fault;
    if (!RunGuarded(
            [&] {
                tree = CheckTree(file.file());
                faults = tree.problems;
                if (tree.ok()) {
                    for (const StoredTable& t : ReadStoredTables(file.file())) CheckTable(file.file(), t, faults);
                }
            },
            fault)) {
        faults.push_back("the tree cannot be read: " + fault);
    }
    for (const std::string& f : faults) inv.io.out << path << ": " << f << "\n";
    if (!faults.empty()) {
        inv.io.out << path << ": " << faults.size() << (faults.size() == 1 ? " fault\n" : " faults\n");
        return kExitFailed;
    }
    inv.io.out << path << ": sound (" << tree.entries << " entries in " << tree.pages << " pages)\n";
    return kExitOk;
}

}  // namespace zvl::tool
