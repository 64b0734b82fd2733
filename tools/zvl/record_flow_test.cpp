// Import and export over an in-memory table: line numbers of refusals,
// the summary and exit status, stopping, blank columns, and export read
// back by import unchanged.
#include "record_flow.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "json.h"

namespace zvl::tool {
namespace {

// The record is 27 bytes long: title in bytes 0 to 11, day in 12 to 15, cost in 16 to 18 and rate
// in 19 to 26. The tests below count on these positions and on the memo size of 20.
TableSchema Sermons() {
    JsonValue json;
    std::string error;
    EXPECT_TRUE(ParseJson(R"({"fields": [
        {"name": "S:TITLE", "type": "string", "offset": 0, "size": 12},
        {"name": "S:DAY", "type": "long", "offset": 12, "date": true},
        {"name": "S:COST", "type": "decimal", "offset": 16, "size": 3, "decimals": 2},
        {"name": "S:RATE", "type": "real", "offset": 19}],
      "memos": [{"name": "S:NOTES", "size": 20}],
      "keys": [{"name": "S:KEYTITLE", "components": [{"field": "S:TITLE"}]}]})", json, error))
        << error;
    TableSchema s;
    EXPECT_TRUE(SchemaFromJson(json, s, error)) << error;
    return s;
}

// A table with a unique title, as the driver's ADD would keep it.
struct MemoryTable : RecordSink, RecordSource {
    explicit MemoryTable(uint32_t recordLength) : length(recordLength) {}
    bool Begin(std::string&) override {
        // Begin and End are counted so that the tests can check that each ran once, or that Begin
        // did not run at all.
        ++begins;
        return true;
    }
    bool End(bool completed, std::string&) override {
        ++ends;
        endedClean = completed;
        return true;
    }
    bool Add(const uint8_t* record, const std::vector<std::string>& memos, std::string& error) override {
        // The key is the first 12 bytes of the record with their padding, so a lookup must pad
        // too: "Grace" is found as "Grace" followed by 7 spaces.
        const std::string title(reinterpret_cast<const char*>(record), 12);
        if (rows.count(title) != 0) {
            error = "t.zvl!UNNAMED: error 40 (the record would duplicate a unique key)";
            return false;
        }
        // The bytes are copied because ImportCsv reuses its record buffer for the next row; a
        // stored pointer would later show another record.
        rows[title] = {std::vector<uint8_t>(record, record + length), memos};
        return true;
    }
    bool Next(const uint8_t*& record, const std::vector<std::string>*& memos, std::string&) override {
        // The iterator is placed on the first call, after the rows were added. Reading goes in key
        // order, not in the order of adding, and a second pass needs reading set back to false.
        if (!reading) {
            reading = true;
            at = rows.begin();
        }
        // Returning false with error left empty is what marks a normal end for ExportRecords.
        if (at == rows.end()) return false;
        // The pointers lead into the map's own entries, so they stay valid while the exporter uses
        // them as long as that row is not removed or replaced.
        record = at->second.first.data();
        memos = &at->second.second;
        ++at;
        return true;
    }
    uint32_t length;
    int begins = 0, ends = 0;
    bool endedClean = false;
    bool reading = false;
    std::map<std::string, std::pair<std::vector<uint8_t>, std::vector<std::string>>> rows;
    std::map<std::string, std::pair<std::vector<uint8_t>, std::vector<std::string>>>::iterator at;
};

ImportOutcome Import(const TableSchema& s, MemoryTable& t, const std::string& csv, std::string& report,
                     bool stop = false) {
    std::istringstream in(csv);
    std::ostringstream rep;
    ImportOptions options;
    options.stopOnError = stop;
    ImportOutcome o = ImportCsv(s, in, t, options, rep, nullptr);
    report = rep.str();
    return o;
}

TEST(Import, ReportsEachRefusalWithItsLineAndGoesOn) {
    const TableSchema s = Sermons();
    MemoryTable t(s.recordLength);
    std::string report;
    const ImportOutcome o = Import(s, t, "s:title,S:DAY,s:cost,S:NOTES\r\n"
                                         "Grace,2024-03-10,1.50,\"two\nlines\"\r\n"
                                         "Hope,2024-13-01,0,\r\n"
                                         "Faith,,12.345,x\r\n"
                                         "Grace,,,\r\n"
                                         "Love,,-3,\r\n",
                                   report);
    EXPECT_EQ(report,
              "line 4: S:DAY: \"2024-13-01\" is not a date between 1800-12-29 and 9999-12-31\n"
              "line 5: S:COST: \"12.345\" has more than 2 decimals\n"
              "line 6: t.zvl!UNNAMED: error 40 (the record would duplicate a unique key)\n"
              "2 added, 3 refused\n");
    EXPECT_EQ(o.added, 2u);
    EXPECT_EQ(o.refused, 3u);
    EXPECT_EQ(o.exitStatus, 1);
    EXPECT_EQ(t.begins, 1);
    EXPECT_EQ(t.ends, 1);
    EXPECT_TRUE(t.endedClean);  // refusals alone do not stop the import
    // Columns left out are blank or zero; the memo keeps its line end.
    const auto& grace = t.rows.at("Grace       ");
    // "two\nlines" is 9 bytes, so 11 spaces fill the memo up to its size of 20.
    EXPECT_EQ(grace.second[0], "two\nlines" + std::string(11, ' '));
    const auto& love = t.rows.at("Love        ");
    // The rate is the last 8 bytes, from offset 19. No cell was given for it, so the zeros from
    // BlankRecord must still be there.
    EXPECT_EQ(std::vector<uint8_t>(love.first.begin() + 19, love.first.end()), std::vector<uint8_t>(8, 0));
}

TEST(Import, StopsWhereAskedAndRefusesUnknownColumnsBeforeAdding) {
    const TableSchema s = Sermons();
    std::string report;
    {
        MemoryTable t(s.recordLength);
        const ImportOutcome o = Import(s, t, "S:TITLE,S:RATE\nA,1\nB,x\nC,2\n", report, true);
        EXPECT_EQ(report, "line 3: S:RATE: \"x\" is not a number\n1 added, 1 refused\n");
        EXPECT_EQ(t.rows.size(), 1u);
        EXPECT_TRUE(o.stopped);
        EXPECT_FALSE(t.endedClean);
    }
    {
        MemoryTable t(s.recordLength);
        // Both unknown names appear in a single message, and the zero count of Begin calls proves
        // that the header is checked before the sink is touched.
        const ImportOutcome o = Import(s, t, "S:TITLE,S:SPEAKER,Notes\nA,b,c\n", report);
        EXPECT_EQ(report, "line 1: the table has no column \"S:SPEAKER\", \"Notes\"\n0 added, 0 refused\n");
        EXPECT_EQ(t.begins, 0);
        EXPECT_EQ(o.exitStatus, 1);
    }
    {
        MemoryTable t(s.recordLength);
        // The open quote swallows the rest of the input, so reading ends there. It is a stop and
        // not a refused record: the counts are 1 and 0, yet the exit status is 1.
        const ImportOutcome o = Import(s, t, "S:TITLE\nA\n\"B\n", report);
        EXPECT_EQ(report, "line 3: a quoted field is never closed\n1 added, 0 refused\n");
        EXPECT_EQ(o.exitStatus, 1);
    }
    {
        MemoryTable t(s.recordLength);
        const ImportOutcome o = Import(s, t, "S:TITLE\nA\nB\n", report);
        EXPECT_EQ(report, "2 added, 0 refused\n");
        EXPECT_EQ(o.exitStatus, 0);
        EXPECT_TRUE(t.endedClean);
    }
}

TEST(Export, CsvAndJsonLinesReadBackUnchanged) {
    const TableSchema s = Sermons();
    MemoryTable t(s.recordLength);
    std::string report;
    // The rows stand in title order because the table returns them sorted; in another order the
    // comparison with the exported text would fail. The values cover a comma, doubled quotes and a
    // line break inside a cell, an empty date, a small negative decimal and a letter of two UTF-8
    // bytes.
    const std::string csv =
        "S:TITLE,S:DAY,S:COST,S:RATE,S:NOTES\r\n"
        "\"Amen, amen\",2024-03-10,1.50,0.25,\"say \"\"yes\"\"\r\nto it\"\r\n"
        "B\xC3\xA9thel,,-0.07,-1e+20,\r\n";
    // ASSERT ends the test here, since the exports below mean nothing without the imported rows.
    ASSERT_EQ(Import(s, t, csv, report).exitStatus, 0) << report;

    std::ostringstream out;
    ExportOutcome o = ExportRecords(s, t, false, out, nullptr);
    EXPECT_FALSE(o.failed);
    EXPECT_EQ(o.written, 2u);
    EXPECT_EQ(out.str(), csv);

    std::ostringstream json;
    // The CSV export left the iterator at the end; without this reset the second export would find
    // no records.
    t.reading = false;
    o = ExportRecords(s, t, true, json, nullptr);
    // Dates and decimals come out as JSON strings and the real as a number. An empty date or memo
    // is an empty string, and padding spaces are gone.
    EXPECT_EQ(json.str(),
              "{\"S:TITLE\":\"Amen, amen\",\"S:DAY\":\"2024-03-10\",\"S:COST\":\"1.50\",\"S:RATE\":0.25,"
              "\"S:NOTES\":\"say \\\"yes\\\"\\r\\nto it\"}\n"
              "{\"S:TITLE\":\"B\xC3\xA9thel\",\"S:DAY\":\"\",\"S:COST\":\"-0.07\",\"S:RATE\":-1e+20,\"S:NOTES\":\"\"}\n");
}

}  // namespace
}  // namespace zvl::tool
