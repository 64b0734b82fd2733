// zvl build, pack, empty, remove, copy and rename: one driver operation
// each on a table.
//
// build, pack and empty need the table to themselves, so they open it for
// reading and writing while denying other programs write access. empty and
// remove destroy records that cannot be brought back, so they run only
// with --yes. remove, and copy or rename of a whole data file, need no
// description of the table (the driver works on the file or drops the
// table by name); copying or renaming a table does, since the driver
// attaches it.
#include <cstring>
#include <ostream>

#include "access.h"
#include "btree.h"
#include "commands.h"
#include "data_file.h"
#include "driver_records.h"
#include "engine_guard.h"
#include "entry.h"
#include "entry_layout.h"
#include "integrity_check.h"
#include "os_file.h"
#include "stored_tables.h"
#include "table_handle.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

constexpr uint32_t kExclusiveWrite = kModeReadWrite | kShareDenyWrite;

std::string Shown(const TableName& n) { return n.file + "!" + n.tableShown(); }

// Throws away every entry of a key and marks the key incomplete from its
// first record on, exactly as APPEND leaves a key, so that the driver's
// build makes all of it again from the records. The changes stay in the
// data file's cache and reach the disk with the build's own commits, so a
// crash leaves either the old key or a key marked for building.
void DiscardKeyEntries(TableHandle& h, const KeyInfo& key) {
    DataFile* f = h.file;
    LeaveReadMode(f);
    const uint8_t number = static_cast<uint8_t>(key.keyNumber);
    const uint8_t prefix[5] = {h.tableId[0], h.tableId[1], h.tableId[2], h.tableId[3], number};
    EntryPtr probe = MakeEntry(prefix, sizeof prefix, nullptr, 0);
    for (;;) {
        Entry* e = FindNextEntry(f, probe.get());
        if (e == nullptr || e->keyLength < sizeof prefix || std::memcmp(e->bytes(), prefix, sizeof prefix) != 0) break;
        DeleteEntry(f, e);
    }
    uint8_t countKey[kCountKeyLength];
    WriteCountKey(countKey, h.tableId, number);
    uint8_t count[kCountPayloadLength];
    WriteCountPayload(count, RecordCount{0, 1});
    EntryPtr search = MakeEntry(countKey, kCountKeyLength, nullptr, 0);
    DeleteEntry(f, FindEntry(f, search.get()));
    InsertEntry(f, MakeEntry(countKey, kCountKeyLength, count, kCountPayloadLength));
}

// --rebuild works below the driver, so it first makes sure the tree it
// works on is sound.
bool TreeIsSound(Invocation& inv, const TableName& name) {
    std::string path, error;
    if (!ResolveDataFile(name.file, path, error)) {
        inv.Error(error);
        return false;
    }
    ReadOnlyDataFile file;
    if (file.Open(path, inv.owner.value(), error) != kExitOk) {
        inv.Error(error);
        return false;
    }
    if (file.empty()) return true;
    const IntegrityReport report = CheckIntegrity(file.file());
    if (report.ok()) return true;
    inv.Error(path + ": the tree itself is damaged (" + report.problems.front() +
              "; see zvl check); keys are rebuilt only over a sound tree");
    return false;
}

// Opens FILE!TABLE exclusively for writing and runs one operation.
int OnOpenTable(Invocation& inv, int32_t operation, const char* done) {
    TableName name;
    TableSchema schema;
    std::string error;
    if (!ParseTableName(inv.arguments[0], name, error)) {
        inv.Error(error);
        return kExitCannotStart;
    }
    if (!SchemaForTable(inv, name, schema)) return kExitCannotStart;
    int key = -1;
    if (inv.values.count("key") != 0) {
        key = FindKey(schema, inv.value("key"));
        if (key < 0) {
            inv.Error("the table has no key \"" + inv.value("key") + "\"");
            return kExitCannotStart;
        }
        operation = ZVL_OP_BUILDKEY;
    }
    const bool rebuild = inv.flag("rebuild");
    if (rebuild && !TreeIsSound(inv, name)) return kExitFailed;
    DriverTable table(schema, name, inv.owner.value(), false);
    int32_t code = table.Call(ZVL_OP_OPEN, {static_cast<intptr_t>(kExclusiveWrite)}).code;
    if (code != 0) {
        inv.Error(table.Describe(code));
        return kExitCannotStart;
    }
    auto keyArgument = [&](size_t k) { return reinterpret_cast<intptr_t>(table.declaration().key(k)); };
    std::vector<size_t> indexKeys;  // BUILD leaves them alone; --rebuild builds them one by one
    if (rebuild) {
        TableHandle* h = HandleOf(table.declaration().get());
        std::string fault;
        const bool ok = RunGuarded(
            [&] {
                for (uint32_t k = 0; k < h->keyCount; ++k) {
                    const KeyInfo& info = h->keys[k];
                    if ((info.flags & kKeyRuntimeIndex) || (key >= 0 && k != static_cast<uint32_t>(key))) continue;
                    DiscardKeyEntries(*h, info);
                    if (key < 0 && (info.flags & kKeyIndex)) indexKeys.push_back(k);
                }
            },
            fault);
        if (!ok) {
            inv.Error(Shown(name) + ": " + fault);
            return kExitFailed;
        }
    }
    code = key < 0 ? table.Call(operation).code : table.Call(operation, {keyArgument(static_cast<size_t>(key))}).code;
    for (size_t k : indexKeys) {
        if (code == 0) code = table.Call(ZVL_OP_BUILDKEY, {keyArgument(k)}).code;
    }
    if (code != 0) {
        inv.Error(table.Describe(code));
        return kExitFailed;
    }
    code = table.Call(ZVL_OP_CLOSE).code;
    if (code != 0) {
        inv.Error(table.Describe(code) + " (closing)");
        return kExitFailed;
    }
    inv.io.out << Shown(name) << ": " << (key < 0 ? done : "key " + schema.keys[key].name + (rebuild ? " rebuilt" : " built")) << "\n";
    return kExitOk;
}

bool Confirmed(Invocation& inv, const std::string& what) {
    if (inv.flag("yes")) return true;
    inv.Error(what + " cannot be undone; give --yes to confirm");
    return false;
}

// The driver's form of a destination: FILE!TABLE becomes FILE\!TABLE.
std::string DriverForm(const std::string& argument, bool& namesTable) {
    TableName n;
    std::string error;
    namesTable = argument.find('!') != std::string::npos && ParseTableName(argument, n, error);
    return namesTable ? n.driverName() : argument;
}

int CopyOrRename(Invocation& inv, int32_t operation, const char* done) {
    TableName source;
    std::string error;
    if (!ParseTableName(inv.arguments[0], source, error)) {
        inv.Error(error);
        return kExitCannotStart;
    }
    bool destinationIsTable = false;
    const std::string destination = DriverForm(inv.arguments[1], destinationIsTable);
    TableSchema schema;
    // A table is attached by the driver and must be declared; a whole file
    // is copied or renamed as it stands.
    if ((!source.table.empty() || destinationIsTable) && !SchemaForTable(inv, source, schema)) return kExitCannotStart;
    DriverTable table(schema, source, inv.owner.value(), false);
    const int32_t code = table.Call(operation, {}, {destination}).code;
    if (code != 0) {
        inv.Error(table.Describe(code));
        return kExitFailed;
    }
    inv.io.out << inv.arguments[0] << " " << done << " " << inv.arguments[1] << "\n";
    return kExitOk;
}

}  // namespace

int RunBuild(Invocation& inv) {
    return OnOpenTable(inv, ZVL_OP_BUILD, inv.flag("rebuild") ? "keys rebuilt" : "keys built");
}

int RunPack(Invocation& inv) { return OnOpenTable(inv, ZVL_OP_PACK, "packed"); }

int RunEmpty(Invocation& inv) {
    if (!Confirmed(inv, "emptying a table")) return kExitCannotStart;
    return OnOpenTable(inv, ZVL_OP_EMPTY, "emptied");
}

int RunRemove(Invocation& inv) {
    if (!Confirmed(inv, "removing a table")) return kExitCannotStart;
    TableName name;
    std::string error;
    if (!ParseTableName(inv.arguments[0], name, error)) {
        inv.Error(error);
        return kExitCannotStart;
    }
    // REMOVE drops the table by name whatever its definition, so an empty
    // declaration serves.
    DriverTable table(TableSchema{}, name, inv.owner.value(), false);
    const int32_t code = table.Call(ZVL_OP_REMOVE).code;
    if (code != 0) {
        inv.Error(table.Describe(code));
        return kExitFailed;
    }
    inv.io.out << Shown(name) << ": removed\n";
    return kExitOk;
}

int RunCopy(Invocation& inv) { return CopyOrRename(inv, ZVL_OP_COPY, "copied to"); }

int RunRename(Invocation& inv) { return CopyOrRename(inv, ZVL_OP_RENAME, "renamed to"); }

}  // namespace zvl::tool
