// PRINTREGISTRATIONFORM: the tester registration form as a report: one
// page holding the tester details once, between the program's header and
// the maker's addresses. The form reads no table, so it is the same one
// page however many sermons the catalogue holds (none included). It shows
// the page in REPORTPREVIEW and prints it when the user chooses "&Print!".
// Leaves CallResponse 1 when the page was previewed, 2 when the report
// could not be laid out.
//
// Contract
//   Job:     print the tester registration form as a report, previewed first
//   Owns:    the report while it runs
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none: a failed print is told in a message
#ifndef SARNOVAX_REGISTRATION_REPORT_H
#define SARNOVAX_REGISTRATION_REPORT_H

#include "tsrun_report.h"

#include <cstdint>

namespace sarnovax {

// "PRINTREGISTRATIONFORM$REPORT": header, detail (band 2) and footer over
// the process-wide tester details.
const TesReportDecl& RegistrationReportDecl();
constexpr int32_t kRegistrationDetailBand = 2;

void PRINTREGISTRATIONFORM();

}  // namespace sarnovax

#endif
