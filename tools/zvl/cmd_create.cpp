// zvl create FILE!TABLE SCHEMA.json [--replace]
//
// The schema is read and checked completely first (schema_file.h), so a
// schema the driver would refuse never reaches a file. CREATE empties a
// table that exists, so unless --replace is given the table is first
// looked for with a read-only OPEN: found (or found with another
// definition, 47), it is left alone.
#include <ostream>

#include "commands.h"
#include "driver_table.h"
#include "os_file.h"
#include "schema_file.h"
#include "zarvelin.h"

namespace zvl::tool {

int RunCreate(Invocation& inv) {
    TableName name;
    std::string error;
    if (!ParseTableName(inv.arguments[0], name, error)) {
        inv.Error(error);
        return kExitCannotStart;
    }
    TableSchema schema;
    if (!LoadSchemaFile(inv.arguments[1], inv.io.in, schema, error)) {
        inv.Error(error);
        return kExitFailed;
    }
    DriverTable table(schema, name, inv.owner.value(), true);
    if (!inv.flag("replace")) {
        const DriverResult probe = table.Call(ZVL_OP_OPEN, {static_cast<intptr_t>(kModeReadOnly | kShareDenyNone)});
        if (probe.code == 0 || probe.code == ZVL_ERR_INVALID_DECLARATION) {
            if (probe.code == 0) table.Call(ZVL_OP_CLOSE);
            inv.Error(name.file + "!" + name.tableShown() +
                      ": the table exists; --replace re-creates it, discarding its records");
            return kExitFailed;
        }
        if (probe.code != ZVL_ERR_FILE_NOT_FOUND) {
            inv.Error(table.Describe(probe.code));
            return kExitCannotStart;
        }
    }
    const DriverResult created = table.Call(ZVL_OP_CREATE);
    if (created.code != 0) {
        inv.Error(table.Describe(created.code));
        return kExitFailed;
    }
    inv.io.out << name.file << "!" << name.tableShown() << " created\n";
    return kExitOk;
}

}  // namespace zvl::tool
