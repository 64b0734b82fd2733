// The catalogue's procedures by name, for the menus that start them.
//
// Procedure modules are registered by RegisterCatalogueProcedures
// (catalogue_procedures.cpp); a menu entry whose procedure is not
// registered is shown disabled. Procedures take no arguments: they read
// CallRequest.
//
// Contract
//   Job:     the catalogue's procedures by name, for the menus that start
//            them
//   Owns:    the name table (process-wide, filled once at start-up)
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   StartProcedure false when the name is unknown or no thread could
//            start
#ifndef SARNOVAX_PROCEDURE_TABLE_H
#define SARNOVAX_PROCEDURE_TABLE_H

#include <string>

namespace sarnovax {

using Procedure = void (*)();

void RegisterProcedure(const std::string& name, Procedure procedure);
// The registered procedure, null when there is none (names ignore case).
Procedure FindProcedure(const std::string& name);
// Starts a registered procedure on a new thread; false when it is not
// registered or no thread could be started.
bool StartProcedure(const std::string& name, unsigned stackSize);

}  // namespace sarnovax

#endif
