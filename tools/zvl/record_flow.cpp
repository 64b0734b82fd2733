// CSV import and CSV/JSON-lines export over record sinks and sources.
#include "record_flow.h"

#include <algorithm>

#include "csv.h"
#include "json_records.h"
#include "text_output.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

// A blank value for each memo: a text memo's blank buffer, a binary
// memo's empty value.
std::vector<std::string> BlankMemos(const TableSchema& schema) {
    std::vector<std::string> v;
    // ImportCsv starts every row from these values, so a memo column missing from the header is
    // stored blank. A text memo of size 20 starts as 20 spaces.
    for (const MemoSchema& m : schema.memos) v.push_back(m.binary ? std::string() : std::string(m.size, ' '));
    return v;
}

}  // namespace

ImportOutcome ImportCsv(const TableSchema& schema, std::istream& csv, RecordSink& sink, const ImportOptions& options,
                        std::ostream& report, ProgressLine* progress) {
    ImportOutcome o;
    // Every return goes through here. The progress line is erased first so that the summary starts
    // on an empty line, and o is captured by reference, so the counts are those at the moment of
    // the call.
    auto summary = [&] {
        if (progress != nullptr) progress->Finish();
        report << o.added << " added, " << o.refused << " refused\n";
        o.exitStatus = (o.refused == 0 && !o.stopped) ? 0 : 1;
        return o;
    };
    CsvReader reader(csv);
    const std::vector<Column> columns = TableColumns(schema);
    std::vector<std::string> header;
    std::vector<std::string_view> cells;
    std::vector<int> order;
    std::string error;
    // The header is read and matched before sink.Begin, so input with a bad header leaves the sink
    // untouched: neither Begin nor End is called.
    const CsvReader::Status first = reader.Next(header);
    if (first == CsvReader::Status::Error) {
        report << reader.error() << "\n";
        o.stopped = true;
        return summary();
    }
    if (first == CsvReader::Status::End) {
        report << "line 1: the input has no header row\n";
        o.stopped = true;
        return summary();
    }
    if (!MatchHeader(columns, header, order, error)) {
        report << "line " << reader.recordLine() << ": " << error << "\n";
        o.stopped = true;
        return summary();
    }
    // When Begin fails, End is not called, so a sink has to undo a half-done Begin by itself.
    if (!sink.Begin(error)) {
        report << error << "\n";
        o.stopped = true;
        return summary();
    }
    // At least one byte is kept even for a record length of 0, because data() of an empty vector
    // may be null and the pointer is handed on to memset and the sink.
    std::vector<uint8_t> record(schema.recordLength == 0 ? 1 : schema.recordLength);
    std::vector<std::string> memos;
    // The input line of every record added, to name where to start again
    // when a failure takes records added before it.
    std::vector<uint64_t> addedLines;
    uint64_t lost = 0;
    for (;;) {
        const CsvReader::Status st = reader.Next(cells);
        if (st == CsvReader::Status::End) break;
        if (st == CsvReader::Status::Error) {
            // Nothing after a malformed record can be trusted to line up.
            report << reader.error() << "\n";
            o.stopped = true;
            break;
        }
        // The record and memo buffers are reused, so both are reset for each row. Otherwise
        // columns missing from the header, or from a short row, would keep the values of the row
        // before.
        BlankRecord(schema, columns, record.data());
        memos = BlankMemos(schema);
        bool ok = RowToRecord(schema, columns, order, cells, record.data(), memos, error);
        // The sink sees only rows that converted in full; error holds the reason of whichever step
        // failed.
        if (ok) ok = sink.Add(record.data(), memos, error);
        if (ok) {
            ++o.added;
            addedLines.push_back(reader.recordLine());
        } else {
            // The count is erased before the message is written; the Update at the end of the loop
            // draws it again at once.
            if (progress != nullptr) progress->Finish();
            report << "line " << reader.recordLine() << ": " << error << "\n";
            if (sink.LostAdded(&lost)) {
                // Not this record's fault: it goes with the ones lost.
                o.resumeLine = reader.recordLine();
                o.stopped = true;
                break;
            }
            ++o.refused;
            if (options.stopOnError) {
                o.stopped = true;
                break;
            }
        }
        if (progress != nullptr) progress->Update(o.added + o.refused);
    }
    // Noted before End, because a failed Add may already have set lost and resumeLine. In that
    // case a failing End must not ask the sink again and overwrite them.
    const bool lostBefore = o.resumeLine != 0;
    // End is called after a stop as well, with completed false, so that the sink can close or
    // discard its work.
    if (!sink.End(!o.stopped, error)) {
        report << error << "\n";
        o.stopped = true;
        // The last commit failed: no input line is left to resume from but
        // the ones it lost.
        if (!lostBefore && sink.LostAdded(&lost)) o.resumeLine = reader.recordLine() + 1;
    }
    if (o.resumeLine != 0) {
        lost = std::min<uint64_t>(lost, o.added);
        o.added -= lost;
        if (lost > 0) o.resumeLine = addedLines[o.added];
        report << "the stream's commit failed: " << lost << " of the records added before it were not stored; "
               << o.added << " are stored; resume the import from input line " << o.resumeLine << "\n";
    }
    if (sink.discarded()) {
        // The message needs the old count, so added is set to 0 only afterwards and the summary
        // then reports 0 added.
        report << "the transaction was rolled back: none of the " << o.added << " records added was kept\n";
        o.added = 0;
    }
    return summary();
}

ExportOutcome ExportRecords(const TableSchema& schema, RecordSource& source, bool json, std::ostream& out,
                            ProgressLine* progress) {
    ExportOutcome o;
    const std::vector<Column> columns = TableColumns(schema);
    TextOutput text(out);
    CsvWriter csv(text);
    JsonRecordWriter lines(schema, columns);
    // The header row is written before the first read, so an empty table still gives a CSV file
    // with its column names.
    if (!json) {
        for (const Column& c : columns) csv.Field(c.header);
        csv.EndRecord();
    }
    for (;;) {
        const uint8_t* record = nullptr;
        const std::vector<std::string>* memos = nullptr;
        std::string error;
        // Next returns false both at the end and on failure; only a non-empty error tells them
        // apart. error is declared inside the loop so that it starts empty for each record.
        if (!source.Next(record, memos, error)) {
            if (!error.empty()) {
                o.failed = true;
                o.error = error;
            }
            break;
        }
        bool ok = true;
        if (json) {
            ok = lines.Append(record, *memos, text.text(), error);
            if (ok) {
                text.text().push_back('\n');
                text.RecordDone();
            }
        } else {
            // The loop ends at the first column that fails, but that field is still closed before
            // the record is cancelled.
            for (size_t i = 0; ok && i < columns.size(); ++i) {
                ok = AppendColumnText(schema, columns[i], record, *memos, csv.OpenField(), error);
                csv.CloseField();
            }
            if (ok) csv.EndRecord();
            else csv.CancelRecord();
        }
        if (!ok) {
            o.failed = true;
            // written counts finished records only, so after 4 of them a failure is reported as
            // "record 5".
            o.error = "record " + std::to_string(o.written + 1) + ": " + error;
            break;
        }
        ++o.written;
        if (progress != nullptr) progress->Update(o.written);
    }
    if (progress != nullptr) progress->Finish();
    // The flush runs even after a failed record, and the first failure keeps its message.
    if (!text.Flush() && !o.failed) {
        o.failed = true;
        o.error = "the records cannot be written out (is the disk full?)";
    }
    return o;
}

}  // namespace zvl::tool
