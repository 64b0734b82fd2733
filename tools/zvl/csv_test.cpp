// CSV reader and writer: round trips of awkward fields, line numbers,
// malformed input.
#include "csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zvl::tool {
namespace {

// Checks CsvReader and CsvWriter against each other and against exact byte strings. Most of the
// expectations run text through ReadAll, which calls Next until End or Error and hands back the
// records read before that point, with the error text and record lines on request. Tests that need
// another field limit, a field count limit, a custom stream or the string_view form of Next build
// their own reader. Where a writer is given no Flush call, it goes out of scope before the output
// is compared.
std::vector<std::vector<std::string>> ReadAll(const std::string& text, std::string* error = nullptr,
                                              std::vector<uint64_t>* lines = nullptr) {
    std::istringstream in(text);
    // The 64-byte field limit is what the "longer than 64 bytes" cases rely on, so fields passed
    // through ReadAll must stay within it unless an error is wanted.
    CsvReader r(in, 64);
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> fields;
    for (;;) {
        auto st = r.Next(fields);
        if (st == CsvReader::Status::End) break;
        if (st == CsvReader::Status::Error) {
            // On a clean end the caller's string is left untouched, so a case that should fail but
            // does not shows up as an empty message.
            if (error) *error = r.error();
            break;
        }
        out.push_back(fields);
        if (lines) lines->push_back(r.recordLine());
    }
    return out;
}

TEST(Csv, RoundTripsQuotesCommasAndLineEndsInsideFields) {
    // The record holding a single empty field is the delicate one: written bare it would be an
    // empty line, which the reader skips, and the record count would no longer match.
    const std::vector<std::vector<std::string>> records = {
        {"plain", "with,comma", "with \"quote\"", "two\r\nlines", "lf\nonly", "cr\ronly"},
        {"", "", ""},
        {""},
        {"\"", ",", "\r\n", " spaces kept "},
        {"caf\xC3\xA9", "last"},
    };
    std::ostringstream out;
    CsvWriter w(out);
    for (const auto& r : records) w.WriteRecord(r);
    ASSERT_TRUE(w.Flush());
    EXPECT_EQ(ReadAll(out.str()), records);
    // Only what needs quotes is quoted, records end with CRLF.
    std::ostringstream one;
    // The temporary writer is destroyed at the semicolon, so the record has to be in the stream by
    // then. A space alone does not call for quotes, and the quote inside f"g is doubled.
    CsvWriter(one).WriteRecord({"a", "b c", "d,e", "f\"g"});
    EXPECT_EQ(one.str(), "a,b c,\"d,e\",\"f\"\"g\"\r\n");
}

TEST(Csv, AcceptsEveryLineEndSkipsEmptyLinesAndCountsPhysicalLines) {
    std::vector<uint64_t> lines;
    const auto recs = ReadAll("\xEF\xBB\xBFh1,h2\r\na,\"multi\nline\"\n\nb,c\rd,e", nullptr, &lines);
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0], (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(recs[1], (std::vector<std::string>{"a", "multi\nline"}));
    EXPECT_EQ(recs[2], (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(recs[3], (std::vector<std::string>{"d", "e"}));
    EXPECT_EQ(lines, (std::vector<uint64_t>{1, 2, 5, 6}));
    // A quote inside an unquoted field is a plain character.
    EXPECT_EQ(ReadAll("ab\"c,d\n"), (std::vector<std::vector<std::string>>{{"ab\"c", "d"}}));
    // A trailing comma is an empty last field.
    EXPECT_EQ(ReadAll("a,\n"), (std::vector<std::vector<std::string>>{{"a", ""}}));
}

TEST(Csv, RefusesMalformedInputWithTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"a,b\n\"never closed,\nmore\n", "line 2: a quoted field is never closed"},
        {"a\n\"x\"y,z\n", "line 2: text follows the closing quote of a field"},
        {"\xEF\xBB" "a\n", "line 1: the file starts with a broken byte-order mark"},
        {"ok\n0123456789012345678901234567890123456789012345678901234567890123456789\n",
         "line 2: a field is longer than 64 bytes"},
        {"\"0123456789012345678901234567890123456789012345678901234567890123456789\"\n",
         "line 1: a field is longer than 64 bytes"},
    };
    for (const Case& c : cases) {
        std::string error;
        ReadAll(c.text, &error);
        EXPECT_EQ(error, c.error) << c.text;
    }
    {
        // Ten commas make eleven empty fields, so the limit of 5 fields is what trips here and not
        // the byte limit. The first line, with three fields, must still pass.
        std::istringstream wide("a,b,c\n" + std::string(10, ',') + "\n");
        CsvReader r(wide, 64, 5);
        std::vector<std::string> f;
        EXPECT_EQ(r.Next(f), CsvReader::Status::Record);
        EXPECT_EQ(r.Next(f), CsvReader::Status::Error);
        EXPECT_EQ(r.error(), "line 2: a record has more than 5 fields");
    }
    // After an error the reader stays in error.
    std::istringstream in("\"x\"y\nok\n");
    CsvReader r(in);
    std::vector<std::string> f;
    EXPECT_EQ(r.Next(f), CsvReader::Status::Error);
    // The second line, ok, is well formed, so a reader that resumed after the fault would return
    // Record here.
    EXPECT_EQ(r.Next(f), CsvReader::Status::Error);
}

TEST(Csv, ReadsRecordByRecordWithoutTheWholeInput) {
    // A stream that yields its bytes one at a time: the reader must return
    // the first record before the input ends.
    struct Trickle : std::streambuf {
        std::string data;
        size_t at = 0;
        size_t served = 0;
        // The get area holds one byte at a time, so the stream has to come back here for the next
        // one and served tells how many bytes have been drawn. The pointers into data stay valid
        // because data is not changed once reading starts.
        int_type underflow() override {
            if (at >= data.size()) return traits_type::eof();
            setg(&data[at], &data[at], &data[at] + 1);
            ++at;
            served = at;
            return traits_type::to_int_type(data[at - 1]);
        }
    } buf;
    buf.data = "a,b\r\n" + std::string(100000, 'x') + "\r\n";
    std::istream in(&buf);
    CsvReader r(in, 1 << 20);
    std::vector<std::string> f;
    ASSERT_EQ(r.Next(f), CsvReader::Status::Record);
    EXPECT_EQ(f, (std::vector<std::string>{"a", "b"}));
    // The first record with its CRLF is 5 bytes, so the bound leaves a little room for reading
    // ahead but none for filling a block first.
    EXPECT_LT(buf.served, 10u);
    ASSERT_EQ(r.Next(f), CsvReader::Status::Record);
    EXPECT_EQ(f[0].size(), 100000u);
    EXPECT_EQ(r.Next(f), CsvReader::Status::End);
}

TEST(Csv, RecordsStraddlingInputBlocksReadBackWhole) {
    // Many records, some with quotes, commas and line ends inside and one
    // longer than the reader's block, so that records and doubled quotes
    // fall across the block ends at every offset.
    std::vector<std::vector<std::string>> records;
    for (int i = 0; i < 3000; ++i) {
        // Field lengths run from 0 to 96 and every seventh record has an awkward field, so record
        // sizes keep changing and the block ends fall in different places. For i = 7 that field is
        // q"7", followed by a comma and CRLF.
        records.push_back({"r" + std::to_string(i), std::string(size_t(i % 97), 'a' + char(i % 26)),
                           i % 7 == 0 ? "q\"" + std::to_string(i) + "\",\r\n" : "", "end"});
    }
    records[1500][1] = std::string(200000, 'x') + "\"";
    std::ostringstream out;
    {
        CsvWriter w(out);
        for (const auto& r : records) w.WriteRecord(r);
    }
    std::istringstream in(out.str());
    CsvReader r(in, 1 << 20);
    // The views are copied into strings before Next is called again, so the test does not depend
    // on how long they stay valid.
    std::vector<std::string_view> fields;
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(r.Next(fields), CsvReader::Status::Record) << i << ": " << r.error();
        ASSERT_EQ(std::vector<std::string>(fields.begin(), fields.end()), records[i]) << i;
    }
    EXPECT_EQ(r.Next(fields), CsvReader::Status::End);
}

TEST(Csv, FieldsFormattedIntoTheBufferAreQuotedAndARecordCanBeTakenBack) {
    std::ostringstream out;
    {
        TextOutput text(out, 8);  // small: the buffer goes out after most records
        CsvWriter w(text);
        // The text is appended raw, and the quoting shows only in the finished output: a"b comes
        // out as "a""b", while plain stays bare.
        w.OpenField().append("a\"b");
        w.CloseField();
        w.OpenField().append("plain");
        w.CloseField();
        w.EndRecord();
        w.Field("gone");
        w.OpenField().append("half");
        // Cancelling must drop both the closed field and the one still open: neither gone nor half
        // may appear in the output, and the next record starts afresh.
        w.CancelRecord();
        // An empty field that is alone in its record is written as a pair of quotes, while the
        // empty second field after x stays bare, since the comma already marks it.
        w.OpenField();
        w.CloseField();
        w.EndRecord();
        w.Field("x");
        w.Field("");
        w.EndRecord();
    }
    EXPECT_EQ(out.str(), "\"a\"\"b\",plain\r\n\"\"\r\nx,\r\n");
}

}  // namespace
}  // namespace zvl::tool
