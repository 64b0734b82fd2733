// Where a report goes when it is printed to a file instead of a printer:
// the folder for such files, the file a report is written to, and the
// printer set-up's proposal and choice of that folder. GUI thread for the
// printer calls; the folder itself may be read and set from any thread.
#ifndef TSRUN_REPORT_OUTPUT_H
#define TSRUN_REPORT_OUTPUT_H

#include "tsrun_report.h"

#include <QString>

class QPrinter;

namespace tsrun::report {

// The folder prints to a file go to: the one set (when it exists), else
// the user's documents folder (created when missing), else the home folder.
QString PdfFolder();
void SetPdfFolder(const QString& folder);
void WatchPdfFolder(TesPdfFolderChosen callback);

// A file name for a document of that name, made safe for a file system
// ("Sermon List" -> "Sermon List.pdf"; '/', '\', ':' and '$' become '-').
QString PdfFileName(const QString& documentName);
// documentName's file in the PDF folder; when that file exists already, the
// first free "<name> (2).pdf", "<name> (3).pdf", ... so that no earlier
// print is overwritten.
QString FreshPdfPath(const QString& documentName);

// Before the printer set-up shows: a printer printing to a file that has no
// file of the user's yet is given one in the PDF folder (named after the
// last document printed), so the dialog proposes that folder instead of the
// current directory.
void ProposeOutputFile(QPrinter& printer);
// After the set-up was accepted: the folder of the file it prints to
// becomes the PDF folder and is reported to the watcher. A file name the
// user left as proposed chooses only the folder.
void TakeChosenOutputFile(const QPrinter& printer);
// The file a print to a file writes: the one the user named in the set-up,
// else FreshPdfPath(documentName).
QString OutputFileFor(const QPrinter& printer, const QString& documentName);

}  // namespace tsrun::report

#endif
