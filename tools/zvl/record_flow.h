// The work of `zvl import` and `zvl export`, apart from where records go
// to or come from.
//
// Import reads CSV record by record: the header row is matched against the
// table's columns first, so an unknown column stops the import before any
// record is added; each following record becomes one record image with its
// memo values and is handed to a RecordSink (the driver's ADD, or a test's
// table). A record that cannot be converted or that the sink refuses is
// reported as "line N: reason" and the import goes on, unless it was asked
// to stop at the first refusal. A failure that also took records added
// before it (a stream's commit that failed) stops the import: it says how
// many of the records added are stored and the input line to resume from,
// the line of the first record lost. The last line is "N added, M
// refused", N the records stored.
//
// Export takes records from a RecordSource (the driver's reads in record or
// key order) and writes CSV with a header row or JSON lines (one object per
// record, json_records.h). A failed write of the output (a full disk) is a
// failed export, not a short one.
#ifndef ZVL_TOOL_RECORD_FLOW_H
#define ZVL_TOOL_RECORD_FLOW_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "progress.h"
#include "record_text.h"
#include "schema.h"

namespace zvl::tool {

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Called once before the first record and once after the last (also
    // after a stop): the place for STREAM/FLUSH or LOGOUT/COMMIT/ROLLBACK.
    // completed is false when the import stopped early (stop-on-error, a
    // malformed input); a sink working in a transaction then discards
    // everything and says so through discarded(). A non-empty error from
    // Begin stops the import; from End it is reported.
    virtual bool Begin(std::string& error) = 0;
    virtual bool End(bool completed, std::string& error) = 0;
    // True once End threw away the records added (a rolled-back transaction).
    virtual bool discarded() const { return false; }
    // Adds one record; false with the reason when it is refused.
    virtual bool Add(const uint8_t* record, const std::vector<std::string>& memoValues, std::string& error) = 0;
    // After a failed Add or End: true when the failure also took records
    // added before it (a stream whose commit failed); *lost is how many,
    // the last ones added. Nothing can be added after it.
    virtual bool LostAdded(uint64_t* lost) const { return false; }
};

struct ImportOptions {
    bool stopOnError = false;
};

struct ImportOutcome {
    uint64_t added = 0;     // stored, in the end
    uint64_t refused = 0;
    uint64_t resumeLine = 0;  // after records were lost: the input line to start again from
    bool stopped = false;   // the input or the sink failed, or stop-on-error
    int exitStatus = 0;     // 0 nothing refused, 1 otherwise
};

// Messages and the summary go to `report` (standard error in the tool).
ImportOutcome ImportCsv(const TableSchema& schema, std::istream& csv, RecordSink& sink, const ImportOptions& options,
                        std::ostream& report, ProgressLine* progress);

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The next record: true with the record image (schema.recordLength
    // bytes) and memo values; false at the end or on failure (error set).
    virtual bool Next(const uint8_t*& record, const std::vector<std::string>*& memoValues, std::string& error) = 0;
};

struct ExportOutcome {
    uint64_t written = 0;
    bool failed = false;
    std::string error;
};

ExportOutcome ExportRecords(const TableSchema& schema, RecordSource& source, bool json, std::ostream& out,
                            ProgressLine* progress);

}  // namespace zvl::tool

#endif
