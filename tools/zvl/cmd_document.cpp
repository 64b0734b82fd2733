// zvl document: several tables as one JSON document, child records nested
// in their parent's (document_description.h describes what is written).
//
// Each table is read through the driver in record order inside its own
// STREAM ... FLUSH, one table at a time: every table's records come from one
// committed state, and no reader's lock is held on one file while another's
// is waited for. The children are read first and kept as their JSON text,
// grouped by the text of their link column; the parent's records are then
// written as they are read, each followed by its children. So memory holds
// the child tables' text, never the whole document, and the document goes
// to standard output through the writers `zvl export --json` uses.
#include <sys/stat.h>

#include <cstdint>

#include <fstream>
#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <sstream>

#include "commands.h"
#include "document_description.h"
#include "driver_records.h"
#include "json.h"
#include "json_records.h"
#include "os_file.h"
#include "record_text.h"
#include "text_output.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

constexpr size_t kMaxDescriptionBytes = size_t(1) << 20;

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int FindColumn(const std::vector<Column>& columns, const std::string& name) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (SameName(columns[i].header, name)) return static_cast<int>(i);
    return -1;
}

// One part's table, opened and declared, its dates marked.
struct PartTable {
    TableName name;
    TableSchema schema;
    std::vector<Column> columns;
    std::unique_ptr<DriverTable> table;  // null: an optional table that is not there
};

int OpenPart(Invocation& inv, const DocumentPart& part, PartTable& t) {
    std::string error;
    if (!ParseTableName(part.table, t.name, error)) {
        inv.Error(part.member + ": " + error);
        return kExitCannotStart;
    }
    if (part.optional) {
        struct stat st {};
        if (::stat(t.name.file.c_str(), &st) != 0 || st.st_size == 0) return kExitOk;
    }
    if (!SchemaForTable(inv, t.name, t.schema)) return kExitCannotStart;
    for (const std::string& d : part.dates) {
        const int f = FindField(t.schema, d);
        if (f < 0 || (t.schema.fields[f].type != ZVL_TYPE_LONG && t.schema.fields[f].type != ZVL_TYPE_ULONG)) {
            inv.Error(part.table + ": \"" + d + "\" is no long field of the table, so it cannot hold dates");
            return kExitCannotStart;
        }
        t.schema.fields[f].date = true;
    }
    t.columns = TableColumns(t.schema);
    t.table = std::make_unique<DriverTable>(t.schema, t.name, inv.owner.value(), false);
    const int32_t code = t.table->Call(ZVL_OP_OPEN, {static_cast<intptr_t>(kModeReadOnly | kShareDenyNone)}).code;
    if (code != 0) {
        inv.Error(t.table->Describe(code));
        return kExitCannotStart;
    }
    return kExitOk;
}

// Every record of the table to visit(record, memos), which returns false
// with error set to stop. Returns the exit status, the failure reported.
template <typename Visit>
int ReadPart(Invocation& inv, PartTable& t, Visit visit) {
    if (!t.table) return kExitOk;
    if (const int32_t code = t.table->Call(ZVL_OP_STREAM).code; code != 0) {
        inv.Error(t.table->Describe(code) + " (starting the stream)");
        return kExitFailed;
    }
    DriverSource source(*t.table, -1);
    uint64_t n = 0;
    std::string error;
    for (;;) {
        const uint8_t* record = nullptr;
        const std::vector<std::string>* memos = nullptr;
        if (!source.Next(record, memos, error)) break;
        ++n;
        if (!visit(record, *memos, error)) {
            inv.Error(t.name.file + "!" + t.name.tableShown() + " record " + std::to_string(n) + ": " + error);
            return kExitFailed;
        }
    }
    if (!error.empty()) {
        inv.Error(error);
        return source.damaged() ? kExitDamaged : kExitFailed;
    }
    if (const int32_t code = t.table->Call(ZVL_OP_FLUSH).code; code != 0) {
        inv.Error(t.table->Describe(code) + " (ending the stream)");
        return kExitFailed;
    }
    t.table.reset();  // closed: nothing of it stays open while the next is read
    return kExitOk;
}

// The texts that link children to their parents, each numbered once for
// all the children of a part. Open addressing over one block of key text:
// a look-up touches a slot and the key's bytes, where a node-based map
// (std::unordered_map) costs a node, its string and often a chain step —
// at 100,000 sermons and their children that was a sixth of the whole
// document's time.
class Links {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    uint32_t Number(std::string_view link) {
        // A parent's children are mostly stored one after the other
        // (entered together): the last text asked for is kept at hand.
        if (last_ != kNone && Key(last_) == link) return last_;
        if ((spans_.size() + 1) * 4 > slots_.size() * 3) Grow();
        const size_t hash = std::hash<std::string_view>{}(link);
        size_t at = hash & (slots_.size() - 1);
        for (; slots_[at] != kNone; at = (at + 1) & (slots_.size() - 1))
            if (hashes_[slots_[at]] == hash && Key(slots_[at]) == link) return last_ = slots_[at];
        const uint32_t number = static_cast<uint32_t>(spans_.size());
        spans_.emplace_back(keys_.size(), link.size());
        hashes_.push_back(hash);
        keys_.append(link);
        slots_[at] = number;
        return last_ = number;
    }

    // kNone for a text no child holds.
    uint32_t Find(std::string_view link) const {
        if (slots_.empty()) return kNone;
        const size_t hash = std::hash<std::string_view>{}(link);
        for (size_t at = hash & (slots_.size() - 1); slots_[at] != kNone; at = (at + 1) & (slots_.size() - 1))
            if (hashes_[slots_[at]] == hash && Key(slots_[at]) == link) return slots_[at];
        return kNone;
    }

private:
    std::string_view Key(uint32_t n) const { return std::string_view(keys_).substr(spans_[n].first, spans_[n].second); }

    void Grow() {
        slots_.assign(std::max<size_t>(1024, slots_.size() * 2), kNone);
        for (uint32_t n = 0; n < spans_.size(); ++n) {
            size_t at = hashes_[n] & (slots_.size() - 1);
            while (slots_[at] != kNone) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = n;
        }
    }

    std::string keys_;                               // every text, one after the other
    std::vector<std::pair<size_t, size_t>> spans_;   // by number: offset, length in keys_
    std::vector<size_t> hashes_;                     // by number
    std::vector<uint32_t> slots_;                    // numbers, kNone where free; a power of two
    uint32_t last_ = kNone;
};

// A child table's records as JSON text, chained per link in record order:
// one block of text, not a string per record.
struct Children {
    std::string member;  // ',"name":' ready to write
    int parentColumn = -1;
    std::string text;
    std::vector<std::pair<size_t, size_t>> spans;  // offset, length in text
    std::vector<uint32_t> next;                    // next span of the same link, kNone at the end
    std::vector<std::pair<uint32_t, uint32_t>> chain;  // by link number: first, last span

    void Add(uint32_t link, size_t at, size_t length) {
        const uint32_t index = static_cast<uint32_t>(spans.size());
        spans.emplace_back(at, length);
        next.push_back(Links::kNone);
        if (chain.size() <= link) chain.resize(link + 1, {Links::kNone, Links::kNone});
        auto& [first, last] = chain[link];
        if (first == Links::kNone) first = index;
        else next[last] = index;
        last = index;
    }

    void AppendArray(uint32_t link, std::string& out) const {
        out.append(member);
        out.push_back('[');
        if (link < chain.size())
            for (uint32_t i = chain[link].first; i != Links::kNone; i = next[i]) {
                if (i != chain[link].first) out.push_back(',');
                out.append(text, spans[i].first, spans[i].second);
            }
        out.push_back(']');
    }
};

int ReadChildren(Invocation& inv, const DocumentPart& child, const std::vector<Column>& parentColumns, Links& links,
                 Children& c) {
    c.parentColumn = FindColumn(parentColumns, child.parent);
    PartTable t;
    if (const int status = OpenPart(inv, child, t); status != kExitOk) return status;
    if (c.parentColumn < 0) {
        inv.Error(child.member + ": the parent has no column \"" + child.parent + "\"");
        return kExitCannotStart;
    }
    c.member.push_back(',');
    AppendJsonString(c.member, child.member);
    c.member.push_back(':');
    if (!t.table) return kExitOk;
    const int linkColumn = FindColumn(t.columns, child.link);
    if (linkColumn < 0) {
        inv.Error(child.table + ": no column \"" + child.link + "\"");
        return kExitCannotStart;
    }
    // The JSON text of a table is about as long as its data file: reserved
    // at once, it is not copied again and again as it grows (untouched
    // reserve costs no memory).
    struct stat st {};
    if (::stat(t.name.file.c_str(), &st) == 0) c.text.reserve(static_cast<size_t>(st.st_size) + (size_t(1) << 20));
    JsonRecordWriter writer(t.schema, t.columns);
    std::string link;
    return ReadPart(inv, t, [&](const uint8_t* record, const std::vector<std::string>& memos, std::string& error) {
        link.clear();
        if (!AppendColumnText(t.schema, t.columns[static_cast<size_t>(linkColumn)], record, memos, link, error))
            return false;
        const size_t at = c.text.size();
        if (!writer.Append(record, memos, c.text, error)) return false;
        c.Add(links.Number(link), at, c.text.size() - at);
        return true;
    });
}

bool ReadDescription(Invocation& inv, DocumentDescription& d) {
    const std::string& path = inv.arguments[0];
    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            inv.Error(path + ": cannot be opened");
            return false;
        }
    }
    std::istream& in = path == "-" ? inv.io.in : file;
    std::string text(kMaxDescriptionBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxDescriptionBytes) {
        inv.Error(path + ": too large for a description");
        return false;
    }
    std::string error;
    if (ParseDocumentDescription(text, d, error)) return true;
    inv.Error(path + ": " + error);
    return false;
}

}  // namespace

int RunDocument(Invocation& inv) {
    DocumentDescription d;
    if (!ReadDescription(inv, d)) return kExitCannotStart;
    TextOutput out(inv.io.out);
    std::string& t = out.text();
    std::string summary;  // "MEMBER N, ...": the records of each part
    // A failure writes nothing more: what is still buffered is dropped, so a
    // document refused before its first records leaves standard output empty.
    auto stop = [&](int status) {
        t.clear();
        return status;
    };
    t.push_back('{');
    bool firstMember = true;
    for (const auto& [name, value] : d.head) {
        if (!firstMember) t.push_back(',');
        firstMember = false;
        AppendJsonString(t, name);
        t.push_back(':');
        t.append(WriteJson(value, false));
    }
    for (const DocumentPart& part : d.parts) {
        PartTable table;
        if (const int status = OpenPart(inv, part, table); status != kExitOk) return stop(status);
        Links links;
        std::vector<Children> children(part.nested.size());
        for (size_t i = 0; i < part.nested.size(); ++i)
            if (const int status = ReadChildren(inv, part.nested[i], table.columns, links, children[i]);
                status != kExitOk)
                return stop(status);
        if (!firstMember) t.append(",\n");
        firstMember = false;
        AppendJsonString(t, part.member);
        t.append(":[");
        JsonRecordWriter writer(table.schema, table.columns);
        uint64_t records = 0;
        bool firstRecord = true;
        std::string link;
        const int status =
            ReadPart(inv, table, [&](const uint8_t* record, const std::vector<std::string>& memos, std::string& error) {
                const size_t at = t.size();
                if (!firstRecord) t.append(",\n");
                if (!writer.AppendOpen(record, memos, t, error)) {
                    t.resize(at);
                    return false;
                }
                // Children that name the same parent column share one look-up.
                int linked = -1;
                uint32_t number = Links::kNone;
                for (const Children& c : children) {
                    if (c.parentColumn != linked) {
                        link.clear();
                        if (!AppendColumnText(table.schema, table.columns[static_cast<size_t>(c.parentColumn)],
                                              record, memos, link, error)) {
                            t.resize(at);
                            return false;
                        }
                        linked = c.parentColumn;
                        number = links.Find(link);
                    }
                    c.AppendArray(number, t);
                }
                t.push_back('}');
                firstRecord = false;
                ++records;
                out.RecordDone();
                return true;
            });
        if (status != kExitOk) return stop(status);
        t.push_back(']');
        summary += (summary.empty() ? "" : ", ") + part.member + " " + std::to_string(records);
    }
    t.append("}\n");
    if (!out.Flush()) {
        inv.Error("the document cannot be written out (is the disk full?)");
        return kExitFailed;
    }
    inv.io.err << "written: " << summary << "\n";
    return kExitOk;
}

}  // namespace zvl::tool
