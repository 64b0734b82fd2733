// Records, text memos and binary memos travel through ZARVELIN where the
// driver looks for them. The record operations are played by handlers put
// in the driver's table, which keep the records of one table in memory.
#include "driver_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "driver_test_support.h"
#include "json.h"
#include "tsrun_driver.h"
#include "zarvelin.h"

namespace zvl::tool {
namespace {

// One row as the handlers below saw it at ADD, kept raw so that the tests can check padding and
// bytes.
struct StoredRecord {
    std::string image;
    std::string notes;  // the text memo's buffer
    std::string blob;   // the binary memo's value
};

// The in-memory table the replaced handlers work on.
std::vector<StoredRecord> g_rows;
// Stands for the binary memo of the current record: the BLOB handlers fill it before Add copies it
// into a row, and Next loads it again for BlobSize and BlobGet.
std::string g_blob;          // the current BLOB value
size_t g_next = 0;
// Operation codes in call order. Next and the BLOB handlers do not log theirs, so the tests can
// compare positions without counting memo calls.
std::vector<int32_t> g_operations;

int32_t Open(Call& c) { g_operations.push_back(c.operation); return 0; }
int32_t Close(Call& c) { g_operations.push_back(c.operation); return 0; }
int32_t Note(Call& c) { g_operations.push_back(c.operation); return 0; }

// Plays a unique key on the first 8 bytes of the image, which are T:NAME in the fixture's schema.
// The call is logged before the duplicate check, so a refused ADD shows in the log too.
int32_t Add(Call& c) {
    g_operations.push_back(c.operation);
    const TableHandle& h = *c.handle;
    StoredRecord r;
    r.image.assign(static_cast<const char*>(h.record), h.recordLength);
    for (const StoredRecord& old : g_rows) {
        if (old.image.compare(0, 8, r.image, 0, 8) == 0) return ZVL_ERR_DUPLICATE_KEY;
    }
    r.notes.assign(h.memos[0].buffer, h.memos[0].size);
    r.blob = g_blob;
    g_rows.push_back(r);
    return 0;
}

// The expected number 2 is T:PIC, the second memo of the schema, counted from 1. Resizing gives
// BlobSet the room it writes into, and a size of "0" clears what the previous record left.
int32_t BlobSetProperty(Call& c) {
    // strings[0] the value, strings[1] the property
    EXPECT_EQ(MemoNumberArgument(c), 2);
    EXPECT_STREQ(c.strings[1].address, "31929");
    g_blob.resize(std::strtoul(c.strings[0].address, nullptr, 10));
    return 0;
}

// Copies only when the length fits the inclusive range, so a wrong range fails the expectation
// instead of writing past g_blob. The popped string must be freed here, and the depth check in
// TearDown notices one left on the stack.
int32_t BlobSet(Call& c) {
    // BLOBSET takes its string off the stack itself.
    const auto first = static_cast<size_t>(NumberArgument(c, 1));
    const auto last = static_cast<size_t>(NumberArgument(c, 2));
    TesTemp value{};
    Tes_PopTemp(&value);
    EXPECT_EQ(value.length, last - first + 1);
    if (value.length == last - first + 1) std::memcpy(&g_blob[first], value.address, value.length);
    Tes_freestr(&value);
    return 0;
}

// Hands out the rows in the order they were added, whatever key was set, by writing into the
// buffers the handle points to, where DriverSource looks for them.
int32_t Next(Call& c) {
    if (g_next >= g_rows.size()) return ZVL_ERR_NO_RECORD;
    const StoredRecord& r = g_rows[g_next++];
    TableHandle& h = *c.handle;
    std::memcpy(h.record, r.image.data(), h.recordLength);
    std::memcpy(h.memos[0].buffer, r.notes.data(), h.memos[0].size);
    g_blob = r.blob;
    return 0;
}

// The size travels in c.result, while the return value is the error code.
int32_t BlobSize(Call& c) {
    c.result = static_cast<intptr_t>(g_blob.size());
    return 0;
}

// The bytes go back on the string stack, from which the caller receives them as the text of its
// result.
int32_t BlobGet(Call& c) {
    const auto first = static_cast<size_t>(NumberArgument(c, 1));
    const auto last = static_cast<size_t>(NumberArgument(c, 2));
    Tes_PushString(g_blob.data() + first, static_cast<uint32_t>(last - first + 1));
    return 0;
}

// Puts the in-memory handlers in place for each test and takes them out afterwards. SEND is not
// among them, so the question after a refused ADD in a stream goes to the driver's own handler.
class DriverRecords : public ::testing::Test {
protected:
    void SetUp() override {
        g_rows.clear();
        g_blob.clear();
        g_next = 0;
        g_operations.clear();
        const std::pair<int32_t, Handler> handlers[] = {
            {ZVL_OP_OPEN, Open}, {ZVL_OP_CLOSE, Close}, {ZVL_OP_ADD, Add}, {ZVL_OP_STREAM, Note},
            {ZVL_OP_FLUSH, Note}, {ZVL_OP_LOGOUT, Note}, {ZVL_OP_COMMIT, Note}, {ZVL_OP_SETFILE, Note},
            {ZVL_OP_SETKEY, Note}, {ZVL_OP_NEXT, Next}, {ZVL_OP_BLOBSETPROPERTY, BlobSetProperty},
            {ZVL_OP_BLOBSET, BlobSet}, {ZVL_OP_BLOBSIZE, BlobSize}, {ZVL_OP_BLOBGET, BlobGet}};
        for (const auto& [op, h] : handlers) {
            ReplaceHandlerForTesting(op, h);
            replaced_.push_back(op);
        }
        JsonValue json;
        std::string error;
        // The handlers rely on this layout: an 8-byte name at offset 0, the text memo first with
        // 12 characters, and the binary memo second.
        ASSERT_TRUE(ParseJson(R"({"fields": [{"name": "T:NAME", "type": "string", "offset": 0, "size": 8},
                                             {"name": "T:N", "type": "long", "offset": 8}],
                                  "memos": [{"name": "T:NOTES", "size": 12}, {"name": "T:PIC", "size": 0, "binary": true}],
                                  "keys": [{"name": "T:KEYNAME", "label": "ByName", "components": [{"field": "T:NAME"}]}]})",
                              json, error));
        ASSERT_TRUE(SchemaFromJson(json, schema_, error)) << error;
        ASSERT_TRUE(ParseTableName("mem.zvl!T", name_, error));
    }
    void TearDown() override {
        // The handler table outlives the test, so each operation replaced in SetUp is reset,
        // including one a test has replaced a second time.
        for (int32_t op : replaced_) ReplaceHandlerForTesting(op, nullptr);
        EXPECT_EQ(Tes_StringStackDepth(), 0u);
    }
    TableSchema schema_;
    TableName name_;
    std::vector<int32_t> replaced_;
};

TEST_F(DriverRecords, ImportAndExportGoThroughTheDriversBuffersAndBlobs) {
    const std::string csv =
        "T:NAME,T:N,T:NOTES,T:PIC\r\n"
        "alpha,1,first note,AAEC/w==\r\n"
        "beta,2,,\r\n"
        "alpha,3,dup,\r\n";
    std::string report;
    {
        // The inner block ends the table's life before the log is checked, since its destructor
        // makes the CLOSE expected last.
        DriverTable t(schema_, name_, "", false);
        ASSERT_EQ(t.Call(ZVL_OP_OPEN, {0x42}).code, 0);
        DriverSink sink(t, true, false);
        std::istringstream in(csv);
        std::ostringstream rep;
        const ImportOutcome o = ImportCsv(schema_, in, sink, ImportOptions{}, rep, nullptr);
        EXPECT_EQ(rep.str(), "line 4: mem.zvl!T: error 40 (the record would duplicate a unique key)\n2 added, 1 refused\n");
        EXPECT_EQ(o.exitStatus, 1);
    }
    ASSERT_EQ(g_rows.size(), 2u);
    EXPECT_EQ(g_rows[0].image.substr(0, 8), "alpha   ");
    EXPECT_EQ(g_rows[0].notes, "first note  ");
    EXPECT_EQ(g_rows[0].blob, std::string("\x00\x01\x02\xFF", 4));
    EXPECT_EQ(g_rows[1].blob, "");
    EXPECT_EQ(g_operations.front(), ZVL_OP_OPEN);
    EXPECT_EQ(g_operations[1], ZVL_OP_STREAM);
    EXPECT_EQ(g_operations[g_operations.size() - 2], ZVL_OP_FLUSH);
    EXPECT_EQ(g_operations.back(), ZVL_OP_CLOSE);  // closed when the table goes

    // Only the log is cleared. The rows stay for the export to read, and g_next is still 0 because
    // the import makes no NEXT call.
    g_operations.clear();
    {
        DriverTable t(schema_, name_, "", false);
        ASSERT_EQ(t.Call(ZVL_OP_OPEN, {0x40}).code, 0);
        // Finds the key by its label "ByName" in another case; its name is T:KEYNAME.
        const int key = FindKey(schema_, "byname");
        ASSERT_EQ(key, 0);
        DriverSource source(t, key);
        std::ostringstream out;
        const ExportOutcome o = ExportRecords(schema_, source, false, out, nullptr);
        EXPECT_FALSE(o.failed) << o.error;
        // The notes were stored as 12 characters with two trailing blanks, and the export writes
        // them without the blanks.
        EXPECT_EQ(out.str(), "T:NAME,T:N,T:NOTES,T:PIC\r\nalpha,1,first note,AAEC/w==\r\nbeta,2,,\r\n");
    }
    EXPECT_EQ(g_operations[1], ZVL_OP_SETKEY);
    EXPECT_EQ(FindKey(schema_, "T:KEYNAME"), 0);
    EXPECT_EQ(FindKey(schema_, "nokey"), -1);
}

TEST_F(DriverRecords, ATransactionWrapsTheAddsAndFailuresAreDescribed) {
    DriverTable t(schema_, name_, "", false);
    ASSERT_EQ(t.Call(ZVL_OP_OPEN, {0x42}).code, 0);
    DriverSink sink(t, false, true);
    std::istringstream in("T:NAME\nx\n");
    std::ostringstream rep;
    EXPECT_EQ(ImportCsv(schema_, in, sink, ImportOptions{}, rep, nullptr).exitStatus, 0);
    // The whole log is compared while the table is still alive, so no CLOSE is in it yet.
    EXPECT_EQ(g_operations, (std::vector<int32_t>{ZVL_OP_OPEN, ZVL_OP_LOGOUT, ZVL_OP_ADD, ZVL_OP_COMMIT}));

    // A read that fails for another reason than the end of the sequence is
    // an error, named for the user.
    ReplaceHandlerForTesting(ZVL_OP_NEXT, [](Call&) { return int32_t{ZVL_ERR_NOT_A_DATA_FILE}; });
    // With -1 the source starts with SETFILE, which succeeds here, so the failure comes from the
    // first NEXT. Its message therefore has no "(starting the sequence)" at the end.
    DriverSource source(t, -1);
    std::ostringstream out;
    const ExportOutcome o = ExportRecords(schema_, source, true, out, nullptr);
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.error, "mem.zvl!T: error 36 (not a data file of this format, or the owner password is wrong)");
}

}  // namespace
}  // namespace zvl::tool
