// zvl import, zvl export and zvl count: a table's records through the
// driver, with the record flow of record_flow.h.
//
// Open modes: import opens for reading and writing, export and count for
// reading, all sharing the file with other programs (deny none), since the
// driver's locks keep stations apart record by record.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <fstream>
#include <istream>
#include <ostream>

#include "commands.h"
#include "driver_records.h"
#include "os_file.h"
#include "progress.h"
#include "schema_file.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

bool TableArgument(Invocation& inv, TableName& name) {
    std::string error;
    if (ParseTableName(inv.arguments[0], name, error)) return true;
    inv.Error(error);
    return false;
}

bool OpenTable(Invocation& inv, DriverTable& table, uint32_t mode) {
    const int32_t code = table.Call(ZVL_OP_OPEN, {static_cast<intptr_t>(mode)}).code;
    if (code == 0) return true;
    inv.Error(table.Describe(code));
    return false;
}

// The key named by --key, -1 without the option; false (reported) for a
// name the table has no key of.
bool KeyOption(Invocation& inv, const TableSchema& schema, int& key) {
    key = -1;
    if (inv.values.count("key") == 0) return true;
    key = FindKey(schema, inv.value("key"));
    if (key >= 0) return true;
    std::string known;
    for (const KeySchema& k : schema.keys) known += (known.empty() ? "" : ", ") + k.name;
    inv.Error("the table has no key \"" + inv.value("key") + "\"" + (known.empty() ? "" : " (keys: " + known + ")"));
    return false;
}

// An export in record order reads every page once and never again: with a
// small cache the pages it is done with make room for the next ones, and a
// page's memory is used again instead of being asked anew of the system (a
// fresh process's page faults were most of a one-pass read's system time).
// In key order the records' pages are visited again and again, so the
// process's budget stays; so does one the user set in ZVL_CACHE. The budget
// the process had is given back at the end (the driver's setting is the
// process's, and the tool's commands may run in a longer-lived process).
class OnePassCache {
public:
    OnePassCache(DriverTable& table, bool onePass) : table_(table) {
        if (!onePass || std::getenv("ZVL_CACHE") != nullptr) return;
        before_ = table_.Call(ZVL_OP_SEND, {}, {"CACHE="}).text;
        // Only ever smaller: 0 (the old cache of 99 pages a file) and budgets
        // below this one stay as they are.
        uint64_t bytes = 0;
        const auto [end, error] = std::from_chars(before_.data(), before_.data() + before_.size(), bytes);
        if (error != std::errc() || end != before_.data() + before_.size() || bytes <= kBudget) {
            before_.clear();
            return;
        }
        table_.Call(ZVL_OP_SEND, {}, {"CACHE=" + std::to_string(kBudget)});
    }
    ~OnePassCache() {
        if (!before_.empty()) table_.Call(ZVL_OP_SEND, {}, {"CACHE=" + before_});
    }
    OnePassCache(const OnePassCache&) = delete;
    OnePassCache& operator=(const OnePassCache&) = delete;

private:
    static constexpr uint64_t kBudget = uint64_t{4} << 20;
    DriverTable& table_;
    std::string before_;
};

}  // namespace

int RunImport(Invocation& inv) {
    TableName name;
    TableSchema schema;
    const std::string source = inv.arguments.size() > 1 ? inv.arguments[1] : "-";
    if (source == "-" && inv.value("schema") == "-") {
        inv.Error("standard input cannot hold both the schema and the records");
        return kExitCannotStart;
    }
    if (!TableArgument(inv, name) || !SchemaForTable(inv, name, schema)) return kExitCannotStart;
    std::ifstream file;
    if (source != "-") {
        file.open(source, std::ios::binary);
        if (!file) {
            inv.Error(source + ": cannot be opened");
            return kExitCannotStart;
        }
    }
    std::istream& csv = source == "-" ? inv.io.in : file;
    DriverTable table(schema, name, inv.owner.value(), false);
    if (!OpenTable(inv, table, kModeReadWrite | kShareDenyNone)) return kExitCannotStart;
    DriverSink sink(table, inv.flag("stream"), inv.flag("transaction"));
    ImportOptions options;
    options.stopOnError = inv.flag("stop-on-error");
    ProgressLine progress = ProgressLine::ForStderr("import " + name.file + "!" + name.tableShown());
    return ImportCsv(schema, csv, sink, options, inv.io.err, &progress).exitStatus;
}

int RunExport(Invocation& inv) {
    TableName name;
    TableSchema schema;
    int key;
    if (!TableArgument(inv, name) || !SchemaForTable(inv, name, schema) || !KeyOption(inv, schema, key))
        return kExitCannotStart;
    DriverTable table(schema, name, inv.owner.value(), false);
    if (!OpenTable(inv, table, kModeReadOnly | kShareDenyNone)) return kExitCannotStart;
    const OnePassCache cache(table, key < 0);
    // Under STREAM the reader's access bracket stays open from the first read
    // to FLUSH: no lock and header read per record, and one consistent state.
    const bool stream = inv.flag("stream");
    if (stream) {
        if (const int32_t code = table.Call(ZVL_OP_STREAM).code; code != 0) {
            inv.Error(table.Describe(code) + " (starting the stream)");
            return kExitFailed;
        }
    }
    DriverSource source(table, key);
    ProgressLine progress = ProgressLine::ForStderr("export " + name.file + "!" + name.tableShown());
    const ExportOutcome o = ExportRecords(schema, source, inv.flag("json"), inv.io.out, &progress);
    if (source.damaged()) {
        // What was read before the damage is on standard output; nothing
        // more is asked of the file.
        inv.Error(o.error);
        inv.io.err << "zvl: the export stopped there: " << o.written << " records read before it were written\n";
        return kExitDamaged;
    }
    if (stream) {
        if (const int32_t code = table.Call(ZVL_OP_FLUSH).code; code != 0 && !o.failed) {
            inv.Error(table.Describe(code) + " (ending the stream)");
            return kExitFailed;
        }
    }
    if (o.failed) {
        inv.Error(o.error);
        return kExitFailed;
    }
    return kExitOk;
}

int RunCount(Invocation& inv) {
    TableName name;
    TableSchema schema;
    int key;
    if (!TableArgument(inv, name) || !SchemaForTable(inv, name, schema) || !KeyOption(inv, schema, key))
        return kExitCannotStart;
    DriverTable table(schema, name, inv.owner.value(), false);
    if (!OpenTable(inv, table, kModeReadOnly | kShareDenyNone)) return kExitCannotStart;
    const DriverResult r =
        key < 0 ? table.Call(ZVL_OP_RECORDS)
                : table.Call(ZVL_OP_KEYRECORDS,
                             {reinterpret_cast<intptr_t>(table.declaration().key(static_cast<size_t>(key)))});
    if (r.code != 0) {
        inv.Error(table.Describe(r.code));
        return kExitFailed;
    }
    inv.io.out << r.value << "\n";
    return kExitOk;
}

}  // namespace zvl::tool
