// Printing a previewed report, and telling the user where it went: a report
// printed without a printer is saved as a PDF file, and the user is told its
// full path in a message and in the frame's status bar. The folder of such
// files is kept in the INI file ([Printing] Folder) once the user chose one
// in Print Setup; before that it is the user's documents folder.
//
// Contract
//   Job:     print a report and say where a PDF went; keep the PDF folder
//   Owns:    nothing; the report is the caller's
//   Threads: PrintReport on procedure threads under the runtime lock;
//            the folder watcher on the GUI thread
//   Codes:   PrintReport: true when the report was printed or saved
#ifndef SARNOVAX_REPORT_PRINTING_H
#define SARNOVAX_REPORT_PRINTING_H

#include "tsrun_report.h"

#include <string>

namespace sarnovax {

// Gives the runtime the remembered PDF folder and remembers the one the
// user chooses in Print Setup. Called once at start-up.
void InitialiseReportPrinting(const char* iniFile);

// Prints report; on failure shows failureText. A PDF file's path is told in
// a message and in the frame's status bar.
bool PrintReport(TesReport* report, const char* failureText);

// The status bar's and the message's words for a saved PDF (UTF-8 path).
std::string SavedPdfMessage(const std::string& path);
std::string SavedPdfStatus(const std::string& path);

}  // namespace sarnovax

#endif
