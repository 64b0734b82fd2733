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
#include <ostream>

#include "commands.h"
#include "driver_records.h"
#include "os_file.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

constexpr uint32_t kExclusiveWrite = kModeReadWrite | kShareDenyWrite;

std::string Shown(const TableName& n) { return n.file + "!" + n.tableShown(); }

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
    DriverTable table(schema, name, inv.owner.value(), false);
    int32_t code = table.Call(ZVL_OP_OPEN, {static_cast<intptr_t>(kExclusiveWrite)}).code;
    if (code != 0) {
        inv.Error(table.Describe(code));
        return kExitCannotStart;
    }
    code = key < 0 ? table.Call(operation).code
                   : table.Call(operation, {reinterpret_cast<intptr_t>(table.declaration().key(static_cast<size_t>(key)))})
                         .code;
    if (code != 0) {
        inv.Error(table.Describe(code));
        return kExitFailed;
    }
    code = table.Call(ZVL_OP_CLOSE).code;
    if (code != 0) {
        inv.Error(table.Describe(code) + " (closing)");
        return kExitFailed;
    }
    inv.io.out << Shown(name) << ": " << (key < 0 ? done : "key " + schema.keys[key].name + " rebuilt") << "\n";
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

int RunBuild(Invocation& inv) { return OnOpenTable(inv, ZVL_OP_BUILD, "keys rebuilt"); }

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
