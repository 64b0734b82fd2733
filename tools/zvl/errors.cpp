// The table of driver and operating-system error meanings.
#include "errors.h"

namespace zvl::tool {

// Turns a numeric failure code into the text a user reads. The table is the single source of
// meanings; the lookup scans it and falls back to a generic text with the number, and the message
// builder joins file, optional table, number and meaning. An unknown code therefore still gives a
// complete message.
const std::vector<ErrorMeaning>& ErrorMeanings() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const std::vector<ErrorMeaning> table = {
        {2, "no such table in the data file, or no such file"},
        {3, "path not found"},
        {4, "too many open files"},
        {5, "access denied (write access needed, record held by another program, or the name exists)"},
        {6, "the file handle is no longer valid"},
        {8, "not enough memory"},
        {31, "input/output error: the disk or the network drive failed"},
        {32, "the lock could not be taken in time, or another program has the file open in a mode that excludes this one"},
        {33, "no record there (no current record, no sequence, or none in that direction), or a lock violation"},
        {35, "record not found"},
        {36, "not a data file of this format, or the owner password is wrong"},
        {37, "the table is not open"},
        {40, "the record would duplicate a unique key"},
        {43, "the record is held by another program"},
        {45, "the file name is empty or not valid"},
        {47, "the declaration is not valid, or differs from the table definition stored in the data file"},
        {52, "the table is already open"},
        {54, "creating the table is not permitted"},
        {56, "a transaction is active on the file"},
        {63, "exclusive access is needed"},
        {75, "the field list is malformed, or a key component is an array"},
        {76, "an index component names a field the table does not have"},
        {79, "a field type this driver does not store"},
        {80, "an operation this driver does not perform, or the file exists"},
        {87, "an invalid parameter reached the operating system"},
        {89, "the record was changed by another program since it was read"},
        {112, "the disk is full"},
    };
    return table;
}

std::string ErrorMeaningOf(int32_t code) {
    // A linear scan that takes the first match, so the lookup itself does not depend on the order
    // of the table.
    for (const ErrorMeaning& e : ErrorMeanings()) {
        if (e.code == code) return e.meaning;
    }
    return "operating-system error " + std::to_string(code);
}

std::string DescribeError(const std::string& file, const std::string& table, int32_t code) {
    std::string where = file;
    // With file a.dat, table T and code 112 the result is "a.dat!T: error 112 (the disk is full)";
    // with an empty table the "!T" is left out.
    if (!table.empty()) where += "!" + table;
    return where + ": error " + std::to_string(code) + " (" + ErrorMeaningOf(code) + ")";
}

}  // namespace zvl::tool
