// The driver through ZARVELIN beside SQLite doing the same work: a
// sermon-like table (a 50-byte unique title, a date, two 30-byte texts with
// duplicates keys, a 250-byte text) with the same four indexes on both
// sides. Adds (one durable ADD per operation against one INSERT per
// transaction), full reads in each key order, random reads by title, PUTs
// that change an indexed field, DELETEs. Prints times and ours/SQLite.
//
// Two passes over fresh tables: "durable", every operation on its own (an
// ADD, PUT or DELETE is one commit, every read its own access bracket)
// against SQLite in autocommit mode for writes and one statement per scan;
// and "streamed", the whole workload between STREAM and FLUSH against the
// same statements inside one SQLite transaction.
//
// Usage: bench_driver [records] [directory] [pass]   (defaults 100000,
// /var/tmp, both passes; pass "durable" or "streamed" runs that one alone)
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "commit.h"
#include "data_file.h"
#include "table_handle.h"
#include "declaration_test_support.h"
#include "tsrun_driver.h"
#include "zarvelin.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kTitle = 0, kDate = 50, kText1 = 54, kText2 = 84, kBody = 114, kLength = 364;

struct Row {
    std::string title, text1, text2, body;
    int32_t date;
};

std::string Word(std::mt19937& rng, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + rng() % 26);
    return s;
}

Row MakeRow(std::mt19937& rng, int i) {
    Row r;
    r.title = "sermon " + std::to_string(i) + " " + Word(rng, 30);
    r.date = 70000 + static_cast<int32_t>(rng() % 5000);
    r.text1 = "occasion " + std::to_string(rng() % 200);
    r.text2 = "theme " + std::to_string(rng() % 500);
    r.body = Word(rng, 250);
    return r;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

class Ours {
public:
    explicit Ours(const std::string& path) : table_(path.c_str()) {
        zvl::test::FieldListBytes f;
        f.Text(kTitle, "SER:TITLE", 50).Scalar(kDate, "SER:DATE", ZVL_TYPE_LONG)
            .Text(kText1, "SER:OCCASION", 30).Text(kText2, "SER:THEME", 30).Text(kBody, "SER:BODY", 250).End();
        table_.SetFields(f, kLength);
        table_.AddKey("SER:KEYTITLE", ZVL_KEY_NOCASE, {1});
        table_.AddKey("SER:KEYDATE", ZVL_KEY_DUPLICATES, {2});
        table_.AddKey("SER:KEYOCCASION", ZVL_KEY_DUPLICATES, {3});
        table_.AddKey("SER:KEYTHEME", ZVL_KEY_DUPLICATES, {4});
        table_.raw().attributes = ZVL_DECL_CREATE;
        // The declaration is complete here and never changes afterwards: its
        // addresses are taken once, so that the harness adds nothing per
        // operation to our figures (SQLite's loop has no such step).
        decl_ = table_.decl();
        Check(Run(ZVL_OP_CREATE), "CREATE");
        Check(Run(ZVL_OP_OPEN, 0x42), "OPEN");
    }
    ~Ours() {
        if (table_.handle() != nullptr) Run(ZVL_OP_CLOSE);
    }
    int32_t Run(int32_t op, intptr_t a0 = 0, intptr_t a1 = 0) {
        intptr_t args[3] = {a0, a1, 0};
        Tes_clearerror();
        result_ = ZARVELIN(op, decl_, args);
        return Tes_ERRCODE();
    }
    static void Check(int32_t e, const char* what) {
        if (e != 0) {
            std::fprintf(stderr, "%s failed: %d\n", what, e);
            std::exit(1);
        }
    }
    void Fill(const Row& r) {
        char* rec = Record();
        Put(rec + kTitle, 50, r.title);
        std::memcpy(rec + kDate, &r.date, 4);
        Put(rec + kText1, 30, r.text1);
        Put(rec + kText2, 30, r.text2);
        Put(rec + kBody, 250, r.body);
    }
    static void Put(char* at, size_t n, const std::string& s) {
        std::memset(at, ' ', n);
        std::memcpy(at, s.data(), std::min(n, s.size()));
    }
    char* Record() { return static_cast<char*>(decl_->record); }
    intptr_t Key(size_t i) { return reinterpret_cast<intptr_t>(&table_.key(i)); }
    intptr_t result() const { return result_; }
    // Commits of the data file so far (its header's change count).
    int64_t Commits() { return table_.handle()->file->header.changeCount; }

private:
    zvl::test::TestTable table_;
    ZvlDeclaration* decl_ = nullptr;
    intptr_t result_ = 0;
};

class Lite {
public:
    explicit Lite(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) std::exit(1);
        Exec("CREATE TABLE sermon (id INTEGER PRIMARY KEY, title TEXT COLLATE NOCASE, date INTEGER, "
             "occasion TEXT, theme TEXT, body TEXT)");
        Exec("CREATE UNIQUE INDEX keytitle ON sermon(title)");
        Exec("CREATE INDEX keydate ON sermon(date)");
        Exec("CREATE INDEX keyoccasion ON sermon(occasion)");
        Exec("CREATE INDEX keytheme ON sermon(theme)");
    }
    ~Lite() { sqlite3_close(db_); }
    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", error);
            std::exit(1);
        }
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) std::exit(1);
        return s;
    }
    sqlite3* db() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

void Report(const std::string& pass, const char* what, double ours, double lite, int n) {
    bench::Figure("driver " + pass + ": " + what, ours, lite, 0, "s");
    std::printf("%-34s ours %8.3f s  sqlite %8.3f s  (%7.1f us/op vs %7.1f)  ratio %.2f\n", what, ours, lite,
                ours * 1e6 / n, lite * 1e6 / n, lite > 0 ? ours / lite : 0.0);
}

void Pass(const std::string& dir, const std::vector<Row>& rows, bool streamed) {
    const int n = static_cast<int>(rows.size());
    const int changes = n / 10;
    const std::string tag = streamed ? "streamed" : "durable";
    std::printf("-- %s pass: %s\n", tag.c_str(),
                streamed ? "STREAM ... FLUSH against one SQLite transaction"
                         : "one commit or bracket per operation against SQLite autocommit");
    Ours ours(dir + "/SERMON_" + tag);
    Lite lite(dir + "/sermon_" + tag + ".db");
    std::mt19937 rng(11);
    std::vector<intptr_t> numbers;
    if (streamed) {
        Ours::Check(ours.Run(ZVL_OP_STREAM), "STREAM");
        lite.Exec("BEGIN");
    }

    int64_t commits = ours.Commits();
    auto showCommits = [&](const char* what) {
        std::printf("%-34s %lld commits of the data file\n", what, static_cast<long long>(ours.Commits() - commits));
        commits = ours.Commits();
    };
    auto t = Clock::now();
    for (const Row& r : rows) {
        ours.Fill(r);
        Ours::Check(ours.Run(ZVL_OP_ADD), "ADD");
        ours.Run(ZVL_OP_POINTER);
        numbers.push_back(ours.result());
    }
    const double oursAdd = Seconds(t);
    sqlite3_stmt* insert = lite.Prepare("INSERT INTO sermon VALUES (?,?,?,?,?,?)");
    t = Clock::now();
    for (int i = 0; i < n; ++i) {
        const Row& r = rows[static_cast<size_t>(i)];
        sqlite3_bind_int(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, r.title.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 3, r.date);
        sqlite3_bind_text(insert, 4, r.text1.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, r.text2.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, r.body.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) std::exit(1);
        sqlite3_reset(insert);
    }
    Report(tag, streamed ? "add" : "add, one durable write each", oursAdd, Seconds(t), n);
    showCommits("  add");

    const char* orders[] = {"title", "date", "occasion", "theme"};
    for (size_t k = 0; k < 4; ++k) {
        t = Clock::now();
        long seen = 0;
        Ours::Check(ours.Run(ZVL_OP_SETKEY, ours.Key(k)), "SETKEY");
        while (ours.Run(ZVL_OP_NEXT) == 0) seen += ours.Record()[kBody];
        const double o = Seconds(t);
        std::string sql = std::string("SELECT * FROM sermon ORDER BY ") + orders[k];
        sqlite3_stmt* scan = lite.Prepare(sql.c_str());
        t = Clock::now();
        long liteSeen = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) liteSeen += sqlite3_column_text(scan, 5)[0];
        const double l = Seconds(t);
        sqlite3_finalize(scan);
        if (seen != liteSeen) std::fprintf(stderr, "scan %s differs\n", orders[k]);
        Report(tag, (std::string("read all in ") + orders[k] + " order").c_str(), o, l, n);
    }

    std::vector<int> picks;
    for (int i = 0; i < n; ++i) picks.push_back(static_cast<int>(rng() % n));
    t = Clock::now();
    for (int i : picks) {
        ours.Fill(rows[static_cast<size_t>(i)]);
        Ours::Check(ours.Run(ZVL_OP_GETBYKEY, ours.Key(0)), "GETBYKEY");
    }
    const double oursGet = Seconds(t);
    sqlite3_stmt* get = lite.Prepare("SELECT * FROM sermon WHERE title = ?");
    t = Clock::now();
    for (int i : picks) {
        sqlite3_bind_text(get, 1, rows[static_cast<size_t>(i)].title.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(get) != SQLITE_ROW) std::exit(1);
        sqlite3_reset(get);
    }
    Report(tag, "random read by title", oursGet, Seconds(t), n);

    // The same record again and again: every page it needs stays cached, so
    // what is left is the cost of one operation's access bracket (lock,
    // header read, unlock) or, inside a stream, of the lookup alone; SQLite
    // takes its own lock per statement in autocommit mode.
    t = Clock::now();
    for (int i = 0; i < n; ++i) Ours::Check(ours.Run(ZVL_OP_GETBYPOINTER, numbers[0]), "GETBYPOINTER");
    const double oursSame = Seconds(t);
    sqlite3_stmt* same = lite.Prepare("SELECT * FROM sermon WHERE id = 1");
    t = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (sqlite3_step(same) != SQLITE_ROW) std::exit(1);
        sqlite3_reset(same);
    }
    Report(tag, "re-read one cached record", oursSame, Seconds(t), n);
    sqlite3_finalize(same);

    t = Clock::now();
    for (int i = 0; i < changes; ++i) {
        Ours::Check(ours.Run(ZVL_OP_GETBYPOINTER, numbers[static_cast<size_t>(i)]), "GETBYPOINTER");
        Ours::Put(ours.Record() + kText1, 30, "changed " + std::to_string(i % 50));
        Ours::Check(ours.Run(ZVL_OP_PUT), "PUT");
    }
    const double oursPut = Seconds(t);
    sqlite3_stmt* update = lite.Prepare("UPDATE sermon SET occasion = ? WHERE id = ?");
    t = Clock::now();
    for (int i = 0; i < changes; ++i) {
        const std::string v = "changed " + std::to_string(i % 50);
        sqlite3_bind_text(update, 1, v.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 2, i + 1);
        if (sqlite3_step(update) != SQLITE_DONE) std::exit(1);
        sqlite3_reset(update);
    }
    Report(tag, "put changing an indexed field", oursPut, Seconds(t), changes);
    showCommits("  put");

    t = Clock::now();
    for (int i = 0; i < changes; ++i) {
        Ours::Check(ours.Run(ZVL_OP_GETBYPOINTER, numbers[static_cast<size_t>(n - 1 - i)]), "GETBYPOINTER");
        Ours::Check(ours.Run(ZVL_OP_DELETE), "DELETE");
    }
    if (streamed) Ours::Check(ours.Run(ZVL_OP_FLUSH), "FLUSH");
    const double oursDelete = Seconds(t);
    sqlite3_stmt* erase = lite.Prepare("DELETE FROM sermon WHERE id = ?");
    t = Clock::now();
    for (int i = 0; i < changes; ++i) {
        sqlite3_bind_int(erase, 1, n - i);
        if (sqlite3_step(erase) != SQLITE_DONE) std::exit(1);
        sqlite3_reset(erase);
    }
    if (streamed) lite.Exec("COMMIT");
    Report(tag, streamed ? "delete, then FLUSH / COMMIT" : "delete", oursDelete, Seconds(t), changes);
    showCommits("  delete");
    // Space: both files on disk after the whole workload, ours closed (a
    // close cuts off what lies beyond the data, such as the last log).
    Ours::Check(ours.Run(ZVL_OP_CLOSE), "CLOSE");
    std::error_code ignored;
    const double oursBytes = double(std::filesystem::file_size(dir + "/SERMON_" + tag + ".ZVL", ignored));
    const double liteBytes = double(std::filesystem::file_size(dir + "/sermon_" + tag + ".db", ignored));
    std::printf("%-34s ours %8.1f MB  sqlite %8.1f MB  ratio %.2f\n", "file size at the end", oursBytes / 1e6,
                liteBytes / 1e6, liteBytes > 0 ? oursBytes / liteBytes : 0.0);

    sqlite3_finalize(insert);
    sqlite3_finalize(get);
    sqlite3_finalize(update);
    sqlite3_finalize(erase);
}

}  // namespace

int main(int argc, char** argv) {
    bench::WarnOfCommitChecks(zvl::CommitChecksBuiltIn());
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string base = argc > 2 ? argv[2] : "/var/tmp";
    const std::string only = argc > 3 ? argv[3] : "";
    const std::string dir = base + "/bench_driver_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::mt19937 rng(7);
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) rows.push_back(MakeRow(rng, i));
    std::printf("%d records, %d changes, files in %s\n", n, n / 10, dir.c_str());
    if (only.empty() || only == "durable") Pass(dir, rows, false);
    if (only.empty() || only == "streamed") Pass(dir, rows, true);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
