// The runtime's texts for the error codes that file statements leave, and
// the driver's own error (code 90) a driver can describe in its own words.
//
// Codes below 1000 are the driver and operating-system numbers the catalogue
// speaks of (the OS numbers are the Windows-compatible ones the OS file layer
// maps errno to); where a driver code and an OS number coincide (80) the
// driver's meaning is the one a file statement can produce.
#include "tsrun_expr.h"
#include "tsrun_file_statements.h"

#include <string>

namespace {

struct ErrorText {
    int32_t code;
    const char* text;
};

constexpr ErrorText kTexts[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {31, "Input/output error (the disk or the network drive failed)"},
    {32, "File is in use by another station"},
    {33, "No record available"},
    {35, "Record not found"},
    {36, "Not a data file of this format, or wrong owner password"},
    {37, "File is not open"},
    {40, "Creates a duplicate key"},
    {43, "Record is held by another station"},
    {45, "Invalid file name"},
    {46, "Key file must be rebuilt"},
    {47, "Invalid record declaration"},
    {52, "File is already open"},
    {54, "File may not be created"},
    {56, "A transaction is already active"},
    {63, "Exclusive access required"},
    {75, "Invalid field list"},
    {76, "Invalid index component"},
    {79, "Unsupported data type"},
    {80, "Operation not supported by the driver"},
    {87, "Invalid parameter"},
    {89, "Record changed by another station"},
    {90, "File system error"},
    {91, "No transaction active"},
    {112, "Disk full"},
    {TES_EXPR_SYNTAX, "Invalid expression"},
    {TES_EXPR_UNKNOWN, "Unknown name in expression"},
    {TES_EXPR_TYPE, "Wrong type in expression"},
    {TES_EXPR_ARGS, "Wrong number of arguments in expression"},
    {TES_EXPR_UNBOUND, "Expression not bound"},
    {TES_EXPR_BINDING, "Invalid expression binding"},
    {TES_EXPR_TOODEEP, "Expression nested too deeply"},
};

thread_local std::string fileErrorCode;
thread_local std::string fileErrorMessage;

}  // namespace

extern "C" {

const char* Tes_ErrorText(int32_t code) {
    if (code == 0) return "";
    for (const ErrorText& t : kTexts)
        if (t.code == code) return t.text;
    return "Unknown error";
}

const char* Tes_ERROR(void) { return Tes_ErrorText(Tes_ERRCODE()); }

void Tes_setfileerror(const char* code, const char* message) {
    fileErrorCode = code != nullptr ? code : "";
    fileErrorMessage = message != nullptr ? message : "";
}

const char* Tes_FILEERRORCODE(void) { return fileErrorCode.c_str(); }
const char* Tes_FILEERROR(void) { return fileErrorMessage.c_str(); }

}  // extern "C"
