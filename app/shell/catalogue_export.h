// Export of the whole catalogue into a folder: each table as CSV (its data
// file's name with .csv: sermon.csv, occ.csv, ...) and the whole catalogue as
// one JSON document, sarnovax.json, with every sermon's comments, scripture
// references and resources used nested in it.
//
// Contract
//   Job:     the records are read and written by the zvl tool (zvl_program.h)
//            with the writers of `zvl export`: the document by one
//            `zvl document` run (sermons in record order, each with its
//            records nested by title, then the tables of books and
//            occasions), each CSV file by `zvl export --stream`, declared
//            with the table's stored definition and dates marked, so the
//            CSV files are what `zvl import` reads: UTF-8, RFC 4180, a header
//            row of field names, dates as ISO 8601 (YYYY-MM-DD).
//            Every file is written under a temporary name in the target
//            folder and renamed only when all are written: a failed export
//            leaves no part of itself behind and an earlier export's files
//            as they were.
//   Owns:    the files it writes.
//   Threads: a procedure thread (the tool runs as a child process).
//   Codes:   "" or what went wrong in the user's words.
#ifndef SARNOVAX_CATALOGUE_EXPORT_H
#define SARNOVAX_CATALOGUE_EXPORT_H

#include <string>
#include <vector>

namespace sarnovax {

constexpr const char* kExportJsonName = "sarnovax.json";

struct ExportSummary {
    std::vector<std::string> files;  // written, in order
    size_t sermons = 0;
};

// What to write: both, unless one is turned off (the benchmark times the
// JSON document alone).
struct ExportParts {
    bool json = true;
    bool csv = true;
};

std::string ExportCatalogue(const std::string& folder, const std::string& target, ExportSummary* summary,
                            ExportParts parts = {});

}  // namespace sarnovax

#endif
