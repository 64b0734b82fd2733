// PRINTREGISTRATIONFORM: the tester registration form as a report. It walks
// the sermon table in record order under a progress window, printing one
// detail band of tester details per record (the band shows no sermon
// field), then shows the pages in REPORTPREVIEW and prints them when the
// user chooses "&Print!". An empty table prints nothing.
//
// Contract
//   Job:     print the tester registration form as a report, previewed first
//   Owns:    the report and its progress window while it runs
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   none: an empty table prints nothing
#ifndef SARNOVAX_REGISTRATION_REPORT_H
#define SARNOVAX_REGISTRATION_REPORT_H

#include "tsrun_report.h"

#include <cstdint>
#include <string>

namespace sarnovax {

// "PRINTREGISTRATIONFORM$REPORT": header, detail (band 2) and footer over
// the process-wide tester details.
const TesReportDecl& RegistrationReportDecl();
constexpr int32_t kRegistrationDetailBand = 2;

// The progress window's second text line for a percentage:
// right-aligned in three places, then "% Completed".
std::string ProgressLine(int32_t percentage);
// The percentage after bytesProcessed of expectedTotal, capped at 100.
int32_t ProgressPercentage(int64_t bytesProcessed, int64_t expectedTotal);

void PRINTREGISTRATIONFORM();

}  // namespace sarnovax

#endif
