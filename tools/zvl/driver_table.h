// One table as the tool uses it through the driver's entry point.
//
// DriverTable owns a declaration built from a schema and makes each file
// statement one ZARVELIN call, exactly as a program's runtime would: string
// arguments pushed on the string stack (the last argument first, so the
// driver takes them in order), the error code cleared before and read
// after, a string result (NAME, SEND, POSITION, KEYPOSITION, BLOBGET,
// BLOBGETPROPERTY) taken off the stack — and anything else a call leaves
// there, so the stack stays balanced. Failures come back as the driver's
// code, and Describe turns one into the tool's message (file, table, code,
// meaning). A table still open when the DriverTable goes is closed. Every
// call runs guarded: a damaged or unreadable file throws DamagedFile, which
// the command framework turns into its message and exit status 2.
#ifndef ZVL_TOOL_DRIVER_TABLE_H
#define ZVL_TOOL_DRIVER_TABLE_H

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "declaration.h"
#include "schema.h"
#include "table_argument.h"

namespace zvl::tool {

// A driver call met a damaged or unreadable file (the engine's internal
// error, caught): what() is the message for the user, naming the file and
// the advice to run zvl check. No further call is made on that table.
struct DamagedFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The message for engine report engineText met on file.
std::string DamageMessage(const std::string& file, const std::string& engineText);

struct DriverResult {
    int32_t code = 0;        // the driver's error code, 0 for success
    intptr_t value = 0;      // the call's result value
    std::string text;        // the string result, for operations that have one
};

class DriverTable {
public:
    DriverTable(const TableSchema& schema, const TableName& name, const std::string& owner, bool allowCreate);
    ~DriverTable();
    DriverTable(const DriverTable&) = delete;
    DriverTable& operator=(const DriverTable&) = delete;

    DriverResult Call(int32_t operation, std::initializer_list<intptr_t> arguments = {},
                      const std::vector<std::string>& strings = {});

    // "FILE!TABLE: error N (meaning)".
    std::string Describe(int32_t code) const;

    OwnedDeclaration& declaration() { return declaration_; }
    const TableSchema& schema() const { return schema_; }
    const TableName& name() const { return name_; }
    bool open() const { return open_; }

private:
    TableSchema schema_;
    TableName name_;
    OwnedDeclaration declaration_;
    bool open_ = false;
    bool damaged_ = false;
};

// Hands the transaction control file's path to the driver (process-wide),
// as the --tcf option asks. Returns the driver's code.
int32_t SetControlFile(const std::string& path);

}  // namespace zvl::tool

#endif
