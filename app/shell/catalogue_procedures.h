// The catalogue's procedures that the menus can start, registered by name
// before Main builds its menu. Each procedure module adds one call here;
// an explicit list (rather than static registrars) keeps the linker from
// dropping a module of the static app_core library that nothing names.
//
// Contract
//   Job:     register every procedure the menus can start
//   Owns:    nothing: it fills the procedure table once
//   Threads: procedure threads, one at a time under the runtime lock (called
//            at start-up)
//   Codes:   none
#ifndef SARNOVAX_CATALOGUE_PROCEDURES_H
#define SARNOVAX_CATALOGUE_PROCEDURES_H

namespace sarnovax {

void RegisterCatalogueProcedures();

}  // namespace sarnovax

#endif
