// zvl as its users run it: the built program as a child process on real
// data files made by the driver — round trips through create, import and
// export; refusals with their line numbers; a transaction that keeps
// nothing; the maintenance commands; check on files damaged through the
// engine, by flipped bytes and by simulated crashes, never crashing itself;
// and the exit statuses.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "btree.h"
#include "cli.h"
#include "driver_table.h"
#include "schema_file.h"
#include "zarvelin.h"
#include "data_file.h"
#include "data_file_open.h"
#include "entry.h"
#include "entry_layout.h"
#include "file_system_fault.h"
#include "os_file.h"
#include "program_run_test_support.h"

namespace zvl::tool {
namespace {

using test::Result;

Result Zvl(const std::vector<std::string>& args, const std::string& input = "") { return test::RunZvl(args, input); }

constexpr const char* kSchema = R"({"fields": [
    {"name": "SER:ID", "type": "long", "offset": 0},
    {"name": "SER:TITLE", "type": "string", "offset": 4, "size": 40},
    {"name": "SER:THEME", "type": "string", "offset": 44, "size": 20}],
  "memos": [{"name": "SER:NOTES", "size": 4000}, {"name": "SER:AUDIO", "size": 60000, "binary": true}],
  "keys": [{"name": "SER:KEYID", "components": [{"field": "SER:ID"}]},
           {"name": "SER:KEYTITLE", "duplicates": true, "case_insensitive": true,
            "components": [{"field": "SER:TITLE"}]},
           {"name": "SER:KEYTHEME", "duplicates": true, "omit_blank": true,
            "components": [{"field": "SER:THEME"}]}]})";

// Quotes, commas, doubled quotes and line ends inside fields, a blank
// theme (left out of its key), a memo longer than one chunk, and a binary
// memo (base64) holding a zero and a 0xFF byte.
std::string SampleCsv() {
    // Written as export writes it: CRLF between records, quotes only where needed.
    return "SER:ID,SER:TITLE,SER:THEME,SER:NOTES,SER:AUDIO\r\n"
           "1,\"Grace, abounding\",Love,\"first line\nsecond \"\"quoted\"\" line\",AAEC/w==\r\n"
           "2,Hope,,,\r\n"
           "3,\"He said \"\"Go\"\"\",Mission," + std::string(600, 'm') + ",\r\n";
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zvl-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        schema_ = dir_ + "/sermon.json";
        std::ofstream(schema_) << kSchema;
        file_ = dir_ + "/sermon.dat";
        table_ = file_ + "!sermon";
        tcf_ = dir_ + "/zarvelin.tcf";
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void MakeSample() {
        ASSERT_EQ(Zvl({"create", table_, schema_}).status, 0);
        const Result r = Zvl({"import", table_, Write("in.csv", SampleCsv())});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The sample's schema and table name, as a program declares them.
    void Declared(TableSchema& schema, TableName& name) {
        std::string error;
        std::istringstream none;
        ASSERT_TRUE(LoadSchemaFile(schema_, none, schema, error)) << error;
        ASSERT_TRUE(ParseTableName(table_, name, error)) << error;
    }
    std::string Count(const std::string& table) {
        const Result r = Zvl({"count", table});
        return r.status == 0 ? r.out : "status " + std::to_string(r.status) + ": " + r.err;
    }

    // Edits the file's entries directly through the engine, as damage would.
    template <class Edit>
    void Damage(Edit edit) {
        DataFile f;
        ASSERT_EQ(OpenDataFile(&f, file_.c_str(), kModeReadWrite | kShareDenyNone, nullptr), 0);
        edit(&f);
        CloseDataFile(&f);
    }

    std::string dir_, schema_, file_, table_, tcf_;
};

// The first entry at or after key (a copy), or empty.
std::string EntryAtOrAfter(DataFile* f, const std::string& key, std::string* payload = nullptr) {
    EntryPtr k = MakeEntry(key.data(), static_cast<uint32_t>(key.size()), nullptr, 0);
    const Entry* e = FindEntry(f, k.get());
    if (e == nullptr) e = FindNextEntry(f, k.get());
    if (e == nullptr) return "";
    if (payload) payload->assign(reinterpret_cast<const char*>(e->payload()), e->payloadLength());
    return std::string(reinterpret_cast<const char*>(e->bytes()), e->keyLength);
}

void Delete(DataFile* f, const std::string& key) {
    EntryPtr k = MakeEntry(key.data(), static_cast<uint32_t>(key.size()), nullptr, 0);
    DeleteEntry(f, FindEntry(f, k.get()));
}

void Put(DataFile* f, const std::string& key, const std::string& payload) {
    Delete(f, key);
    InsertEntry(f, MakeEntry(key.data(), static_cast<uint32_t>(key.size()), payload.data(),
                             static_cast<uint32_t>(payload.size())));
}

// The table id of SERMON.
std::string TableId(DataFile* f) {
    std::string id;
    EntryAtOrAfter(f, std::string(1, static_cast<char>(kNamePrefix)) + "SERMON", &id);
    return id;
}

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

TEST_F(EndToEnd, CreateImportExportRoundTrip) {
    MakeSample();
    Result r = Zvl({"export", table_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, SampleCsv());
    // The exported CSV imported (streamed) into a table made from the
    // printed schema gives the same schema and the same export.
    r = Zvl({"schema", table_});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string printed = r.out;
    const std::string copy = dir_ + "/copy.dat!sermon";
    ASSERT_EQ(Zvl({"create", copy, Write("printed.json", printed)}).status, 0);
    EXPECT_EQ(Zvl({"schema", copy}).out, printed);
    r = Zvl({"import", "--stream", copy, "-"}, SampleCsv());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), "3 added, 0 refused\n");
    EXPECT_EQ(Zvl({"export", copy}).out, SampleCsv());
    EXPECT_EQ(Zvl({"export", "--stream", copy}).out, SampleCsv());
    // Key order and JSON lines.
    r = Zvl({"export", "--key", "ser:keytitle", "--json", table_});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("{\"SER:ID\":1,"), 0u) << r.out;  // "Grace" < "He said" < "Hope"
    EXPECT_LT(r.out.find("\"SER:ID\":3"), r.out.find("\"SER:ID\":2"));
    EXPECT_EQ(Count(table_), "3\n");
    EXPECT_EQ(Zvl({"count", "--key", "SER:KEYTHEME", table_}).out, "2\n");  // the blank theme left out
    EXPECT_EQ(Zvl({"check", file_}).status, 0);
}

TEST_F(EndToEnd, ImportRefusesDuplicatesByLineAndGoesOnOrStops) {
    MakeSample();
    const std::string csv = "SER:ID,SER:TITLE\n4,New\n1,\"Dup\nlicate\"\n5,After\n";
    Result r = Zvl({"import", table_, Write("dup.csv", csv)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 3: " + table_.substr(0, table_.size() - 7) + "!SERMON: error 40 "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("2 added, 1 refused\n"), std::string::npos) << r.err;
    EXPECT_EQ(Count(table_), "5\n");
    // --stop-on-error: what came before the refusal stays.
    r = Zvl({"import", "--stop-on-error", table_, Write("dup2.csv", "SER:ID\n6\n7\n2\n8\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 4: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 added, 1 refused\n"), std::string::npos) << r.err;
    EXPECT_EQ(Count(table_), "7\n");
    EXPECT_EQ(Zvl({"check", file_}).status, 0);
}

TEST_F(EndToEnd, TransactionStoppedOnARefusalKeepsNothing) {
    MakeSample();
    const std::string before = Zvl({"export", table_}).out;
    Result r = Zvl({"import", "--transaction", "--stop-on-error", "--tcf", tcf_, table_,
                    Write("t.csv", "SER:ID,SER:TITLE\n10,Kept?\n11,No\n3,Dup\n12,Never\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 4: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rolled back"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("0 added, 1 refused\n"), std::string::npos) << r.err;
    EXPECT_EQ(Zvl({"export", table_}).out, before);
    EXPECT_EQ(Zvl({"check", file_}).status, 0);
    // Without a refusal the transaction commits everything.
    r = Zvl({"import", "--transaction", "--tcf", tcf_, table_, Write("u.csv", "SER:ID\n10\n11\n")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(table_), "5\n");
}

TEST_F(EndToEnd, MaintenanceCommands) {
    MakeSample();
    // empty and remove ask for --yes.
    EXPECT_EQ(Zvl({"empty", table_}).status, 2);
    EXPECT_EQ(Count(table_), "3\n");
    Result r = Zvl({"copy", table_, dir_ + "/other.dat!hymn"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Zvl({"export", dir_ + "/other.dat!hymn"}).out, SampleCsv());
    r = Zvl({"rename", dir_ + "/other.dat!hymn", dir_ + "/other.dat!psalm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Zvl({"tables", dir_ + "/other.dat"}).out, "PSALM                3\n");
    r = Zvl({"empty", "--yes", dir_ + "/other.dat!psalm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(dir_ + "/other.dat!psalm"), "0\n");
    EXPECT_EQ(Zvl({"check", dir_ + "/other.dat"}).status, 0);
    r = Zvl({"remove", "--yes", dir_ + "/other.dat!psalm"});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st{};
    EXPECT_NE(stat((dir_ + "/other.dat").c_str(), &st), 0);  // its last table went, and the file with it
    // A key left incomplete from its first record on (as APPEND leaves it)
    // is no fault; build completes it, and pack keeps the file sound.
    Damage([&](DataFile* f) {
        const std::string id = TableId(f);
        Delete(f, EntryAtOrAfter(f, id + Byte(1)));
        const std::string first = EntryAtOrAfter(f, id + Byte(kKindData));
        uint8_t count[kCountPayloadLength];
        WriteCountPayload(count, RecordCount{2, IdNumber(reinterpret_cast<const uint8_t*>(first.data()) + 5)});
        Put(f, id + Byte(kKindCount) + Byte(1), std::string(reinterpret_cast<const char*>(count), sizeof count));
    });
    r = Zvl({"check", file_});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Zvl({"count", "--key", "SER:KEYTITLE", table_}).out, "2\n");
    r = Zvl({"build", table_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Zvl({"count", "--key", "SER:KEYTITLE", table_}).out, "3\n");
    EXPECT_EQ(Zvl({"check", file_}).status, 0);
    r = Zvl({"pack", table_});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Zvl({"check", file_});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Zvl({"export", table_}).out, SampleCsv());
}

TEST_F(EndToEnd, CheckFindsEachKindOfDamage) {
    struct Case {
        const char* what;
        void (*edit)(DataFile* f, const std::string& id);
        const char* expected;
    } cases[] = {
        {"record count", [](DataFile* f, const std::string& id) {
             Put(f, id + Byte(kKindCount) + Byte(kTableCountIndex), std::string("\x09\0\0\0\0\0\0\0", 8));
         }, "table SERMON: its count says 9 records, the file holds 3"},
        {"entry naming no record", [](DataFile* f, const std::string& id) {
             Put(f, id + Byte(0) + std::string("\x80\0\0\x63", 4), std::string("\0\0\0\x63", 4));
         }, "key SER:KEYID: an entry names record 99, which does not exist"},
        {"entry with another value", [](DataFile* f, const std::string& id) {
             std::string payload;
             const std::string k = EntryAtOrAfter(f, id + Byte(0), &payload);
             Delete(f, k);
             Put(f, id + Byte(0) + std::string("\x80\0\0\x50", 4), payload);
         }, "does not hold that record's key value"},
        {"record without its entry", [](DataFile* f, const std::string& id) {
             Delete(f, EntryAtOrAfter(f, id + Byte(2)));
             // The count follows, so only the missing entry is wrong.
             Put(f, id + Byte(kKindCount) + Byte(2), std::string("\x01\0\0\0\0\0\0\0", 8));
         }, "key SER:KEYTHEME: record "},
        {"memo chunk gap", [](DataFile* f, const std::string& id) {
             // Only record 3's notes need more than one chunk: drop its chunk 1.
             std::string probe = id + Byte(kKindMemo);
             for (;;) {
                 probe = EntryAtOrAfter(f, probe + Byte(0));
                 if (probe.size() != kMemoKeyLength) return;
                 if (probe[11] == 1) break;
             }
             Delete(f, probe);
         }, "chunk 2 where chunk 1 was due"},
        {"memo chunk of no record", [](DataFile* f, const std::string& id) {
             Put(f, id + Byte(kKindMemo) + std::string("\0\0\x01\0\0\0\0", 7), "orphan");
         }, "memo chunks of record 256, which does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -f '" + file_ + "'").c_str()), 0);
        MakeSample();
        Damage([&](DataFile* f) { c.edit(f, TableId(f)); });
        const Result r = Zvl({"check", file_});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
    }
}

TEST_F(EndToEnd, CheckNeverCrashesOnFlippedBytesOrForeignFiles) {
    MakeSample();
    std::string sound;
    {
        std::ifstream in(file_, std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(sound.size(), 512u);
    const std::string damaged = dir_ + "/damaged.dat";
    int unsound = 0;
    for (size_t at = 0; at < sound.size(); at += 29) {
        std::string bytes = sound;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        Write("damaged.dat", bytes);
        const Result r = Zvl({"check", damaged});
        ASSERT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << "offset " << at << ": " << r.status << r.err;
        EXPECT_EQ(r.err.find("Internal error"), std::string::npos) << "offset " << at << ": " << r.err;
        if (r.status != 0) ++unsound;
        // The other readers stay on their feet as well.
        for (const char* command : {"tables", "info"}) {
            const Result t = Zvl({command, damaged});
            ASSERT_TRUE(t.status >= 0 && t.status <= 2) << command << " offset " << at;
        }
    }
    EXPECT_GT(unsound, 0);
    // Cut short anywhere.
    for (size_t length : {size_t{1}, size_t{511}, size_t{513}, sound.size() / 2, sound.size() - 1}) {
        Write("damaged.dat", sound.substr(0, length));
        const Result r = Zvl({"check", damaged});
        EXPECT_TRUE(r.status == 1 || r.status == 2) << "length " << length << ": " << r.status << r.out << r.err;
        EXPECT_EQ(r.err.find("Internal error"), std::string::npos) << r.err;
    }
    // Foreign and short files cannot be opened; a missing one neither.
    for (const std::string& text : {std::string(3000, 'x'), std::string("short"), std::string(512, '\0') + "zz"}) {
        Write("foreign.dat", text);
        const Result r = Zvl({"check", dir_ + "/foreign.dat"});
        EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status << r.out << r.err;
    }
    Write("foreign.dat", std::string(3000, 'x'));
    EXPECT_EQ(Zvl({"check", dir_ + "/foreign.dat"}).status, 2);
    EXPECT_EQ(Zvl({"check", dir_ + "/missing.dat"}).status, 2);
    EXPECT_EQ(Zvl({"export", dir_ + "/missing.dat!t"}).status, 2);
    EXPECT_EQ(Zvl({"check", file_}).status, 0);
}

// Keys damaged every way check finds are made again by build --rebuild;
// the plain build, which only completes keys, leaves them as they are.
TEST_F(EndToEnd, RebuildMendsDamagedKeys) {
    MakeSample();
    Damage([&](DataFile* f) {
        const std::string id = TableId(f);
        Delete(f, EntryAtOrAfter(f, id + Byte(1)));                                     // a title entry lost
        Put(f, id + Byte(0) + std::string("\x80\0\0\x63", 4), std::string("\0\0\0\x63", 4));  // an id naming nothing
        Put(f, id + Byte(2) + std::string(20, 'Z') + std::string("\0\0\0\x01", 4), "");   // a theme of no record
    });
    const Result damaged = Zvl({"check", file_});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(Zvl({"build", table_}).status, 0);
    EXPECT_EQ(Zvl({"check", file_}).out, damaged.out);
    Result r = Zvl({"build", "--rebuild", "--key", "SER:KEYID", table_});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Zvl({"check", file_});
    EXPECT_EQ(r.out.find("SER:KEYID"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SER:KEYTITLE"), std::string::npos) << r.out;
    r = Zvl({"build", "--rebuild", table_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, file_ + "!SERMON: keys rebuilt\n");
    r = Zvl({"check", file_});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string byTheme = SampleCsv();  // Love, Mission; Hope has no theme
    byTheme.erase(byTheme.find("2,Hope,,,\r\n"), 11);
    EXPECT_EQ(Zvl({"export", "--key", "SER:KEYTHEME", table_}).out, byTheme);
    EXPECT_EQ(Zvl({"export", table_}).out, SampleCsv());
    // Over a damaged tree it refuses and changes nothing.
    std::string bytes;
    {
        std::ifstream in(file_, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[513] = static_cast<char>(bytes[513] ^ 0x77);  // the home page number of the first slot's image
    Write("sermon.dat", bytes);
    const Result before = Zvl({"check", file_});
    EXPECT_NE(before.out.find(": page "), std::string::npos) << before.out;
    r = Zvl({"build", "--rebuild", table_});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("keys are rebuilt only over a sound tree"), std::string::npos) << r.err;
    EXPECT_EQ(Zvl({"check", file_}).out, before.out);
}

// The readers (tables, check) wait while another program holds a writer's
// access bracket — here a stream with an uncommitted record — and then read
// the committed state, never the half-written one.
TEST_F(EndToEnd, ReadersWaitForAWritersBracket) {
    MakeSample();
    TableSchema schema;
    TableName name;
    ASSERT_NO_FATAL_FAILURE(Declared(schema, name));
    DriverTable writer(schema, name, "", false);
    ASSERT_EQ(writer.Call(ZVL_OP_OPEN, {static_cast<intptr_t>(kModeReadWrite | kShareDenyNone)}).code, 0);
    ASSERT_EQ(writer.Call(ZVL_OP_STREAM).code, 0);
    uint8_t* record = writer.declaration().record();
    std::memset(record, ' ', writer.declaration().recordLength());
    const int32_t id = 40;
    std::memcpy(record, &id, 4);
    std::memcpy(record + 4, "Streamed", 8);
    std::memset(writer.declaration().memo(0)->buffer, ' ', 4000);
    ASSERT_EQ(writer.Call(ZVL_OP_ADD).code, 0);

    for (const char* command : {"tables", "check"}) {
        SCOPED_TRACE(command);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execl(ZVL_PROGRAM_PATH, ZVL_PROGRAM_PATH, command, file_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // While the bracket is open the reader prints nothing and goes on
        // waiting.
        pollfd p{out[0], POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 300), 0);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
        if (std::string(command) == "tables") {
            ASSERT_EQ(writer.Call(ZVL_OP_FLUSH).code, 0);  // commits and ends the bracket
        } else {
            ASSERT_EQ(writer.Call(ZVL_OP_CLOSE).code, 0);
        }
        std::string text;
        char buf[512];
        for (;;) {
            p.revents = 0;
            if (poll(&p, 1, 10000) <= 0) break;
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
        if (std::string(command) == "tables") {
            EXPECT_EQ(text, "SERMON               4\n");
            // A second streamed record holds the bracket for check.
            std::memcpy(record + 4, "Second  ", 8);
            const int32_t second = 41;
            std::memcpy(record, &second, 4);
            ASSERT_EQ(writer.Call(ZVL_OP_STREAM).code, 0);
            ASSERT_EQ(writer.Call(ZVL_OP_ADD).code, 0);
        } else {
            EXPECT_NE(text.find(": sound ("), std::string::npos) << text;
        }
    }
    EXPECT_EQ(Count(table_), "5\n");
}

// A streamed import cut short by a simulated crash at every write: the
// file that is left is sound to zvl check (an interrupted commit is read
// through its log) and holds either the records before or after the batch.
TEST_F(EndToEnd, CheckFindsEveryCrashStateOfAnImportSound) {
    MakeSample();
    const std::string base = dir_ + "/base.dat";
    ASSERT_EQ(system(("cp '" + file_ + "' '" + base + "'").c_str()), 0);
    std::string csv = "SER:ID,SER:TITLE,SER:NOTES\n";
    for (int i = 100; i < 160; ++i) csv += std::to_string(i) + ",Title " + std::to_string(i) + "," + std::string(300, 'n') + "\n";
    const std::string in = Write("more.csv", csv);
    auto import = [&] {
        std::istringstream input;
        std::ostringstream out, err;
        Streams io{input, out, err};
        return RunZvl({"import", "--stream", table_, in}, io);
    };
    FaultFileSystem probe;
    {
        ScopedFileSystem scope(probe);
        ASSERT_EQ(import(), 0);
    }
    const int64_t writes = probe.writes();
    ASSERT_GT(writes, 2);
    for (int64_t k = 0; k <= writes; k += (writes / 12) + 1) {
        SCOPED_TRACE("crash after write " + std::to_string(k));
        ASSERT_EQ(system(("cp '" + base + "' '" + file_ + "'").c_str()), 0);
        FaultPlan plan;
        plan.crashAfterWrite = k;
        FaultFileSystem crash(plan);
        {
            ScopedFileSystem scope(crash);
            import();
        }
        const Result r = Zvl({"check", file_});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::string n = Count(table_);
        EXPECT_TRUE(n == "3\n" || n == "63\n") << n;
    }
}

// A streamed import on a disk that fills up (ENOSPC from one write of the
// real program on, or a failed flush of its last commit): it stops at the
// failure with status 1, says how many records are stored and the input
// line to resume from, and the table holds exactly the first N records of
// the input, N as printed. Importing again from that line completes it.
TEST_F(EndToEnd, AStreamedImportOnAFullDiskSaysWhatItKeptAndWhereToResume) {
    MakeSample();
    const std::string base = dir_ + "/base.dat";
    ASSERT_EQ(system(("cp '" + file_ + "' '" + base + "'").c_str()), 0);
    constexpr int kRecords = 1500;
    const std::string header = "SER:ID,SER:TITLE,SER:NOTES\n";
    std::vector<std::string> lines;  // lines[i]: input line i + 2
    for (int i = 0; i < kRecords; ++i)
        lines.push_back(std::to_string(100 + i) + ",Title " + std::to_string(i) + "," + std::string(200, 'n') + "\n");
    std::string csv = header;
    for (const std::string& l : lines) csv += l;
    const std::string in = Write("big.csv", csv);

    // The old 40-page commits and cache: a commit every few records, each run
    // writing the same.
    const Result counted = test::RunZvlWithFaults({"import", "--stream", table_, in},
                                                     {"ZVL_TEST_COUNT=1", "ZVL_STREAMBUDGET=163840", "ZVL_CACHE=0"});
    ASSERT_EQ(counted.status, 0) << counted.err;
    long writes = 0, flushes = 0;
    ASSERT_EQ(std::sscanf(counted.err.substr(counted.err.rfind("writes ")).c_str(), "writes %ld flushes %ld", &writes,
                          &flushes), 2);
    ASSERT_GT(flushes, 12) << "the import should commit several times";

    ASSERT_GT(writes, 10);
    const std::vector<std::string> faults = {"ZVL_TEST_FAIL_WRITE=" + std::to_string(writes / 5),
                                             "ZVL_TEST_FAIL_WRITE=" + std::to_string(writes / 2),
                                             "ZVL_TEST_FAIL_FLUSH=" + std::to_string(flushes - 3)};
    for (const std::string& fault : faults) {
        SCOPED_TRACE(fault);
        ASSERT_EQ(system(("cp '" + base + "' '" + file_ + "'").c_str()), 0);
        // A full disk stays full: every write from the first failing one on
        // fails (a write of a commit's second phase alone is no failure of
        // the import: that commit is complete, and its log is finished later).
        const Result r = test::RunZvlWithFaults({"import", "--stream", table_, in},
                                                   {fault, "ZVL_TEST_FAIL_WRITES=1000000000", "ZVL_TEST_FAIL_ERRNO=28",
                                                    "ZVL_STREAMBUDGET=163840", "ZVL_CACHE=0"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("disk"), std::string::npos) << r.err;
        int added = -1;
        const size_t summary = r.err.rfind('\n', r.err.size() - 2);
        ASSERT_EQ(std::sscanf(r.err.c_str() + (summary == std::string::npos ? 0 : summary + 1), "%d added", &added), 1)
            << r.err;
        ASSERT_GE(added, 0);
        ASSERT_LT(added, kRecords) << r.err;
        const size_t resumeAt = r.err.find("resume the import from input line ");
        ASSERT_NE(resumeAt, std::string::npos) << r.err;
        const int resumeLine = std::atoi(r.err.c_str() + resumeAt + std::strlen("resume the import from input line "));
        EXPECT_EQ(resumeLine, added + 2) << r.err;

        EXPECT_EQ(Zvl({"check", file_}).status, 0);
        // The ids stored, in key order: the sample's three and the first
        // `added` of the input.
        std::vector<int> expected = {1, 2, 3};
        for (int i = 0; i < added; ++i) expected.push_back(100 + i);
        const Result stored = Zvl({"export", "--json", "--key", "SER:KEYID", table_});
        ASSERT_EQ(stored.status, 0) << stored.err;
        std::vector<int> storedIds;
        std::istringstream rows(stored.out);
        for (std::string row; std::getline(rows, row);) {
            int id = 0;
            if (std::sscanf(row.c_str(), "{\"SER:ID\":%d", &id) == 1) storedIds.push_back(id);
        }
        EXPECT_TRUE(storedIds == expected) << storedIds.size() << " stored, " << expected.size() << " expected";

        std::string rest = header;
        for (size_t i = static_cast<size_t>(resumeLine - 2); i < lines.size(); ++i) rest += lines[i];
        const Result resumed = Zvl({"import", "--stream", table_, "-"}, rest);
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_EQ(Count(table_), std::to_string(kRecords + 3) + "\n");
    }
}

// A transaction whose commit fails keeps nothing, and the import says so.
TEST_F(EndToEnd, AFailedTransactionCommitReportsNothingAdded) {
    MakeSample();
    std::string csv = "SER:ID,SER:TITLE\n";
    for (int i = 100; i < 400; ++i) csv += std::to_string(i) + ",Title\n";
    const Result r = test::RunZvlWithFaults({"import", "--transaction", "--tcf", tcf_, table_, "-"},
                                            {"ZVL_TEST_FAIL_WRITE=1", "ZVL_TEST_FAIL_ERRNO=28"}, csv);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(committing the transaction)\nthe transaction was rolled back"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), "0 added, 0 refused\n") << r.err;
    EXPECT_EQ(Count(table_), "3\n");
}

// A table whose pages are damaged from the middle of the file on, or a disk
// that stops reading: every command ends with status 2 and a message that
// names the file (and the page), never with the runtime's internal error
// (status 3); export first writes the records it read before the fault.
TEST_F(EndToEnd, ADamagedOrUnreadableFileStopsTheCommandWithStatusTwo) {
    ASSERT_EQ(Zvl({"create", table_, schema_}).status, 0);
    std::string csv = "SER:ID,SER:TITLE,SER:NOTES\n";
    for (int i = 1; i <= 1500; ++i) csv += std::to_string(i) + ",Title " + std::to_string(i) + "," + std::string(120, 'n') + "\n";
    // Imported with the old 40-page commits, so that the tree's upper pages
    // are written early and the damage below hits leaves in the middle.
    ASSERT_EQ(test::RunZvl({"import", "--stream", table_, "-"}, csv, {"ZVL_STREAMBUDGET=163840", "ZVL_CACHE=0"}).status, 0);
    const Result clean = Zvl({"export", table_});
    ASSERT_EQ(clean.status, 0);
    const std::string good = dir_ + "/good.dat";
    ASSERT_EQ(system(("cp '" + file_ + "' '" + good + "'").c_str()), 0);

    struct stat st {};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    // A good copy with its second quarter overwritten.
    auto damage = [&] {
        ASSERT_EQ(system(("cp '" + good + "' '" + file_ + "'").c_str()), 0);
        std::fstream f(file_, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(st.st_size / 2);
        f << std::string(static_cast<size_t>(st.st_size / 4), '\x5a');
    };
    ASSERT_NO_FATAL_FAILURE(damage());
    const Result r = Zvl({"export", table_});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("zvl: " + file_ + ": damaged at page "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("run zvl check " + file_), std::string::npos) << r.err;
    EXPECT_EQ(clean.out.compare(0, r.out.size(), r.out), 0) << "the export wrote more than it read";
    const long lines = std::count(r.out.begin(), r.out.end(), '\n');
    EXPECT_NE(r.err.find(": " + std::to_string(lines > 0 ? lines - 1 : 0) + " records read before it were written"),
              std::string::npos)
        << r.err;
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"export", "--key", "SER:KEYTITLE", table_}, {"build", table_},
                                               {"pack", table_}, {"schema", table_}, {"tables", file_}}) {
        SCOPED_TRACE(command[0]);
        ASSERT_NO_FATAL_FAILURE(damage());
        const Result c = Zvl(command, "");
        EXPECT_NE(c.status, 3) << c.err;
        EXPECT_NE(c.status, -1) << "ended by a signal";
        if (c.status == 2) {
            EXPECT_NE(c.err.find(file_), std::string::npos) << c.err;
        }
    }

    ASSERT_EQ(system(("cp '" + good + "' '" + file_ + "'").c_str()), 0);
    // A read that fails in the middle of a call may leave that call's cursors
    // to the process's end (its CLOSE can meet the same failure): not a leak
    // the sanitizer build of the child is to report here.
    const Result unreadable =
        test::RunZvlWithFaults({"export", table_}, {"ZVL_TEST_FAIL_READ=12", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(unreadable.status, 2) << unreadable.err;
    EXPECT_NE(unreadable.err.find("input/output error reading " + file_), std::string::npos) << unreadable.err;
}

// An owner password with letters beyond ASCII: zvl takes ZVL_OWNER as
// UTF-8 and hands the driver its Windows-1252 form, which is what a program
// of the catalogue passes, so each opens what the other enciphered. A
// character Windows-1252 lacks is refused.
TEST_F(EndToEnd, ANonAsciiOwnerPasswordOpensTheFileInZvlAndInAProgram) {
    const std::string utf8 = "Gr\xc3\xbc\xc3\x9f Gott";    // "Grüß Gott"
    const std::string win1252 = "Gr\xfc\xdf Gott";
    TableSchema schema;
    TableName name;
    ASSERT_NO_FATAL_FAILURE(Declared(schema, name));
    const std::string owner = "ZVL_OWNER=" + utf8;
    Result r = test::RunZvl({"create", table_, schema_}, "", {owner});
    ASSERT_EQ(r.status, 0) << r.err;
    r = test::RunZvl({"import", table_, Write("in.csv", SampleCsv())}, "", {owner});
    ASSERT_EQ(r.status, 0) << r.err;
    {
        DriverTable program(schema, name, win1252, false);
        ASSERT_EQ(program.Call(ZVL_OP_OPEN, {static_cast<intptr_t>(kModeReadWrite | kShareDenyNone)}).code, 0);
        EXPECT_EQ(program.Call(ZVL_OP_RECORDS).value, 3);
        uint8_t* record = program.declaration().record();
        std::memset(record, ' ', program.declaration().recordLength());
        const int32_t id = 77;
        std::memcpy(record, &id, 4);
        std::memset(program.declaration().memo(0)->buffer, ' ', 4000);
        ASSERT_EQ(program.Call(ZVL_OP_ADD).code, 0);
    }
    {
        DriverTable utf8Bytes(schema, name, utf8, false);
        EXPECT_EQ(utf8Bytes.Call(ZVL_OP_OPEN, {static_cast<intptr_t>(kModeReadOnly | kShareDenyNone)}).code,
                  ZVL_ERR_NOT_A_DATA_FILE)
            << "the UTF-8 bytes are another password";
    }
    r = test::RunZvl({"count", table_}, "", {owner});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4\n");
    r = test::RunZvl({"count", table_}, "", {"ZVL_OWNER=Gr\xe2\x82\xac\xe2\x80\x8b"});  // a zero-width space
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("owner password"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zvl::tool
