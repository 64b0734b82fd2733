// The files the catalogue keeps for itself, by name.
//
// Contract
//   Job:     the one spelling of the catalogue's settings file, which every
//            layer of the program reads and writes through the runtime's INI
//            services (window geometry, list columns, the data folder).
//   Owns:    nothing; the file is found and locked by the INI services.
//   Threads: constants, usable from any thread.
//   Codes:   none.
#ifndef SARNOVAX_PROGRAM_FILES_H
#define SARNOVAX_PROGRAM_FILES_H

namespace sarnovax {

// The settings file, in the runtime's INI folder.
inline constexpr const char* kIniFile = "SARNOVAX.INI";

}  // namespace sarnovax

#endif
