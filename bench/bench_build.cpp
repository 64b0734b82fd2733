// Key builds and streamed adds through the driver, beside SQLite doing the
// same work in the same run:
//   - STREAM of N ADDs then FLUSH, against N INSERTs in one transaction
//     (a table with a unique text index in both);
//   - BUILDKEY of a text key over N records, against CREATE INDEX;
//   - BUILD of every key over N records in a process of its own: the peak
//     resident memory it adds, which should stay near one batch (at most the
//     sort budget of key entries, memory_budget.h) plus the stream budget of
//     dirty pages, whatever N is.
// SQLite runs with synchronous FULL and a rollback journal, as the driver
// flushes at every commit. Ratios ours/SQLite are what to compare.
//
// The stream runs first, so the peak resident memory printed with it is the
// stream's own (SQLite's runs come after it).
//
// Usage: bench_build [records] [directory] [part]   (defaults 1000000,
// /var/tmp, all; part "stream", "buildkey" or "build" runs that one alone)
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "commit.h"
#include "build_key.h"
#include "driver.h"
#include "engine.h"
#include "file_system.h"
#include "declaration_test_support.h"
#include "tsrun_driver.h"

namespace {

using zvl::test::FieldListBytes;
using zvl::test::TestTable;

// TITLE 0/40 (unique key), DATE 40/4 (key with duplicates), THEME 44/20.
void Declare(TestTable& t, const std::string& name) {
    t.SetName(name.c_str());
    FieldListBytes f;
    f.Text(0, "B:TITLE", 40).Scalar(40, "B:DATE", ZVL_TYPE_LONG).Text(44, "B:THEME", 20).End();
    t.SetFields(f, 64);
    t.AddKey("B:KEYTITLE", 0, {1});
    t.AddKey("B:KEYDATE", ZVL_KEY_DUPLICATES, {2});
    t.raw().attributes = ZVL_DECL_CREATE;
}

int32_t Run(TestTable& t, int32_t op, intptr_t a0 = 0) {
    intptr_t args[3] = {a0, 0, 0};
    Tes_clearerror();
    ZARVELIN(op, t.decl(), args);
    return Tes_ERRCODE();
}

void Check(int32_t e, const char* what) {
    if (e != 0) {
        std::fprintf(stderr, "%s failed with %d\n", what, e);
        std::exit(1);
    }
}

// Titles in a scrambled order, so that neither engine gets them sorted.
std::string Title(int i) {
    const uint32_t scrambled = static_cast<uint32_t>(i) * 2654435761u;
    char s[48];
    std::snprintf(s, sizeof s, "sermon %010u %08d", scrambled, i);
    return s;
}

void Fill(TestTable& t, int i) {
    char* r = static_cast<char*>(t.decl()->record);
    std::memset(r, ' ', 64);
    const std::string title = Title(i);
    std::memcpy(r, title.data(), title.size());
    const int32_t date = 70000 + i % 5000;
    std::memcpy(r + 40, &date, 4);
    std::memcpy(r + 44, "grace", 5);
}

// STREAM of n ADDs (op ADD) or APPENDs, then FLUSH. Seconds; the data
// file's commits (its change count) into *commits when asked.
double Stream(const std::string& name, int n, int32_t op, int64_t* commits = nullptr) {
    TestTable t;
    Declare(t, name);
    Check(Run(t, ZVL_OP_CREATE), "CREATE");
    Check(Run(t, ZVL_OP_OPEN, 0x22), "OPEN");
    bench::Stopwatch w;
    Check(Run(t, ZVL_OP_STREAM), "STREAM");
    for (int i = 0; i < n; ++i) {
        Fill(t, i);
        Check(Run(t, op), "ADD");
    }
    Check(Run(t, ZVL_OP_FLUSH), "FLUSH");
    const double s = w.Seconds();
    if (commits != nullptr) *commits = t.handle()->file->header.changeCount;
    Check(Run(t, ZVL_OP_CLOSE), "CLOSE");
    return s;
}

// Processor time of this process so far (user, system), in seconds: on a
// shared machine it varies less than the elapsed time.
std::pair<double, double> ProcessorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(u.ru_utime), seconds(u.ru_stime)};
}

// BUILDKEY's seconds; the commits it made into *commits.
// Forwards to the POSIX file system and clocks the writes and flushes of
// the files other than a build's runs: what the commits wait for.
class CommitClock final : public zvl::ForwardingFileSystem {
public:
    CommitClock() : ForwardingFileSystem(zvl::DefaultFileSystem()) {}
    double seconds = 0;

    int Open(const char* path, uint32_t mode, int* fd) override {
        const int e = base().Open(path, mode, fd);
        if (e == 0 && std::strstr(path, ".zvr") != nullptr) runs_.push_back(*fd);
        return e;
    }
    int Pwrite(int fd, const void* buffer, size_t length, int64_t offset, size_t* done) override {
        if (!Clocked(fd)) return base().Pwrite(fd, buffer, length, offset, done);
        bench::Stopwatch w;
        const int e = base().Pwrite(fd, buffer, length, offset, done);
        seconds += w.Seconds();
        return e;
    }
    int Fsync(int fd) override {
        if (!Clocked(fd)) return base().Fsync(fd);
        bench::Stopwatch w;
        const int e = base().Fsync(fd);
        seconds += w.Seconds();
        return e;
    }
    int Close(int fd) override {
        runs_.erase(std::remove(runs_.begin(), runs_.end(), fd), runs_.end());
        return base().Close(fd);
    }

private:
    bool Clocked(int fd) const { return std::find(runs_.begin(), runs_.end(), fd) == runs_.end(); }
    std::vector<int> runs_;
};

double BuildKey(const std::string& name, int32_t* commits, double* commitIo) {
    TestTable t;
    Declare(t, name);
    Check(Run(t, ZVL_OP_OPEN, 0x22), "OPEN");
    const int32_t commitsBefore = t.handle()->file->header.changeCount;
    const auto [user0, system0] = ProcessorSeconds();
    CommitClock clock;
    bench::Stopwatch w;
    {
        zvl::ScopedFileSystem clocked(clock);
        Check(Run(t, ZVL_OP_BUILDKEY, reinterpret_cast<intptr_t>(&t.key(0))), "BUILDKEY");
    }
    const double s = w.Seconds();
    const auto [user1, system1] = ProcessorSeconds();
    *commits = t.handle()->file->header.changeCount - commitsBefore;
    *commitIo = clock.seconds;
    std::printf("BUILDKEY: %d commits, processor %.3f s user %.3f s system\n", *commits, user1 - user0,
                system1 - system0);
    Check(Run(t, ZVL_OP_CLOSE), "CLOSE");
    return s;
}

long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// In a process of its own (started by exec): BUILD over a file whose keys
// are all incomplete; prints the peak resident memory before and after.
int BuildInOwnProcess(const std::string& name) {
    TestTable t;
    Declare(t, name);
    Check(Run(t, ZVL_OP_OPEN, 0x22), "OPEN");
    const long before = PeakKilobytes();
    bench::Stopwatch w;
    Check(Run(t, ZVL_OP_BUILD), "BUILD");
    const double s = w.Seconds();
    const long after = PeakKilobytes();
    Check(Run(t, ZVL_OP_CLOSE), "CLOSE");
    std::printf("%ld %ld %.3f\n", before, after, s);
    return 0;
}

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, error);
        std::exit(1);
    }
}

sqlite3* OpenSqlite(const std::string& path) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    Exec(db, "PRAGMA synchronous=FULL");
    Exec(db, "PRAGMA journal_mode=DELETE");
    Exec(db, "CREATE TABLE sermon(id INTEGER PRIMARY KEY, title TEXT, date INTEGER, theme TEXT)");
    return db;
}

void SqliteInsert(sqlite3* db, int n) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO sermon(title, date, theme) VALUES(?, ?, ?)", -1, &st, nullptr);
    Exec(db, "BEGIN");
    for (int i = 0; i < n; ++i) {
        const std::string title = Title(i);
        sqlite3_bind_text(st, 1, title.c_str(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, 70000 + i % 5000);
        sqlite3_bind_text(st, 3, "grace", 5, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) std::exit(1);
        sqlite3_reset(st);
    }
    Exec(db, "COMMIT");
    sqlite3_finalize(st);
}

// What the flushes of `commits` commits (four each) take at least on this
// file system, beside SQLite's whole time for the same work.
void FlushFloor(const char* whose, int64_t commits, const std::string& dir, double sqliteSeconds) {
    const double flush = bench::FsyncOf4k(dir);
    const double floor = double(commits) * 4 * flush;
    std::printf("  %s %lld commits x 4 flushes x %.3f ms (one 4 kB flush) = %.2f s, %.2f x SQLite's whole time\n", whose,
                static_cast<long long>(commits), flush * 1e3, floor, sqliteSeconds > 0 ? floor / sqliteSeconds : 0.0);
}

void Ratio(const char* what, double ours, double theirs) {
    bench::Figure(what, ours, theirs, 0, "s");
    std::printf("%-40s ours %8.3f s  sqlite %8.3f s  ratio %.2f\n", what, ours, theirs, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--build-in-own-process") == 0) return BuildInOwnProcess(argv[2]);
    bench::WarnOfCommitChecks(zvl::CommitChecksBuiltIn());
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string base = argc > 2 ? argv[2] : "/var/tmp";
    char pattern[512];
    std::snprintf(pattern, sizeof pattern, "%s/bench-build-XXXXXX", base.c_str());
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string dir = pattern;
    std::printf("%d records in %s\n", n, dir.c_str());
    const std::string part = argc > 3 ? argv[3] : "all";
    const bool all = part == "all";

    // STREAM of ADDs, keys maintained, against INSERTs with the unique index.
    if (all || part == "stream") {
    int64_t streamCommits = 0;
    const double streamed = Stream(dir + "/ADDED", n, ZVL_OP_ADD, &streamCommits);
    std::printf("STREAM: %lld commits (every %.1f ADDs)\n", static_cast<long long>(streamCommits),
                double(n) / double(std::max<int64_t>(1, streamCommits)));
    double sqliteInsert;
    {
        sqlite3* db = OpenSqlite(dir + "/insert.db");
        Exec(db, "CREATE UNIQUE INDEX bytitle ON sermon(title)");
        Exec(db, "CREATE INDEX bydate ON sermon(date)");
        bench::Stopwatch w;
        SqliteInsert(db, n);
        sqliteInsert = w.Seconds();
        sqlite3_close(db);
    }
    Ratio("STREAM of ADDs / INSERTs in one transaction", streamed, sqliteInsert);
    FlushFloor("the stream's", streamCommits, dir, sqliteInsert);
    }

    // APPENDs leave the keys to BUILDKEY; SQLite builds its index afterwards.
    if (all || part == "buildkey") {
    Stream(dir + "/APPENDED", n, ZVL_OP_APPEND);
    int32_t buildCommits = 0;
    double commitIo = 0;
    const double built = BuildKey(dir + "/APPENDED", &buildCommits, &commitIo);
    double sqliteIndex;
    {
        sqlite3* db = OpenSqlite(dir + "/index.db");
        SqliteInsert(db, n);
        bench::Stopwatch w;
        Exec(db, "CREATE UNIQUE INDEX bytitle ON sermon(title)");
        sqliteIndex = w.Seconds();
        sqlite3_close(db);
    }
    Ratio("BUILDKEY of a text key / CREATE INDEX", built, sqliteIndex);
    // The key's file commits at the stream budget of dirty pages; its leaves split
    // at 4 kB, so the commits grow with the key's size.
    FlushFloor("the build's", buildCommits, dir, sqliteIndex);
    std::printf("  the build's writes and flushes of its data file, clocked: %.2f s of its %.2f s, %.2f x SQLite's "
                "whole time\n", commitIo, built, sqliteIndex > 0 ? commitIo / sqliteIndex : 0.0);
    }
    if (!all && part != "build") {
        std::filesystem::remove_all(dir);
        return 0;
    }

    // BUILD of every key in a fresh process: its memory.
    Stream(dir + "/TOBUILD", n, ZVL_OP_APPEND);
    std::fflush(nullptr);
    int out[2];
    if (pipe(out) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        execl("/proc/self/exe", argv[0], "--build-in-own-process", (dir + "/TOBUILD").c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    char line[128] = {};
    const ssize_t got = read(out[0], line, sizeof line - 1);
    waitpid(pid, nullptr, 0);
    long before = 0, after = 0;
    double seconds = 0;
    if (got > 0 && std::sscanf(line, "%ld %ld %lf", &before, &after, &seconds) == 3) {
        std::printf("BUILD of every key: %.3f s, peak resident %ld kB before, %ld kB after (+%ld kB)\n", seconds,
                    before, after, after - before);
        std::printf("  one batch of the title key: %u entries of %u bytes\n", zvl::BuildBatchSize(40), 40 + 38);
    } else {
        std::printf("BUILD in its own process failed\n");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
