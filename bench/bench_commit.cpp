// Commit, bulk load, random finds and an ordered walk: the engine side by
// side with SQLite (WITHOUT ROWID table, BLOB primary key, synchronous FULL,
// journal modes DELETE and WAL) and LMDB, on the same file system in the
// same run. Every figure is printed with the ratio ours/theirs; absolute
// times on a shared machine are noise, ratios are what to compare.
//
// Usage: bench_commit [directory [commit]]   (default: a new directory under
// /var/tmp; "commit" runs only the one-entry commits, for quick comparisons)
#include <fcntl.h>
#include <lmdb.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "commit.h"
#include "engine.h"
#include "file_system.h"
#include "file_system_fault.h"
#include "page_cache.h"

namespace {

using Clock = std::chrono::steady_clock;
using Key = std::array<uint8_t, 16>;

// Also the length of the small key vector that phase 1 indexes, so the commit loops of the three
// engines run over the same keys in the same order.
constexpr int kCommits = 2000;
// The phase 2 and phase 4 labels given to bench::Figure spell this out as "1 M", so change those
// strings along with the number. The walk checks in phase 4 compare their counts against it.
constexpr int kBulk = 1000000;
// The "200 k" in the phase 3 figure labels is plain text and has to follow this value by hand.
constexpr int kFinds = 200000;
constexpr int kValueSize = 100;

// Returns fractional seconds from a to b. Callers scale at the point of printing: 1e3 for
// milliseconds, 1e6 for microseconds.
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Takes its argument by value because it sorts it. With an even count it returns the upper of the
// two middle samples and does not average them: 2000 samples give v[1000], the 1001st smallest. An
// empty vector gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A fixed seed gives the same keys on each run, and one vector is handed to all engines. Each key
// is two 8-byte draws. Nothing checks for duplicates, which 128 random bits make practically
// impossible, yet the later phases count on distinct keys: a repeat would break SQLite's primary
// key and leave the LMDB walk one entry short.
std::vector<Key> RandomKeys(int n, uint32_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<Key> keys(static_cast<size_t>(n));
    for (Key& k : keys)
        for (size_t i = 0; i < 16; i += 8) {
            uint64_t r = rng();
            std::memcpy(k.data() + i, &r, 8);
        }
    return keys;
}

// Builds a value from its index alone, so each engine stores the same bytes without a table of
// values in memory. Entry 0 starts "abc", entry 25 starts "zab", and the pattern repeats every 26
// entries.
std::string Value(int i) {
    std::string v(kValueSize, '\0');
    for (int j = 0; j < kValueSize; ++j) v[static_cast<size_t>(j)] = static_cast<char>('a' + (i + j) % 26);
    return v;
}

// std::exit does not unwind main, so the cleanup at its end is skipped and the data files stay in
// the directory after a failure.
void Die(const char* what) {
    std::fprintf(stderr, "bench_commit: %s\n", what);
    std::exit(1);
}

// A ratio below 1 means ours took less time: 2 ms against 4 ms prints 0.50. A zero in theirs
// prints a ratio of 0 instead of dividing by it. Callers pass "s " with a trailing blank so that
// it is as wide as "ms" and the columns line up.
void Row(const char* what, double ours, double theirs, const char* unit) {
    std::printf("  %-44s ours %10.3f %s   theirs %10.3f %s   ours/theirs %6.2f\n", what, ours, unit, theirs, unit,
                theirs > 0 ? ours / theirs : 0);
}

// ---- ours ----
struct Ours {
    std::string path;
    // Null before Open and after Close. There is no destructor, so each block that opens a file
    // has to call Close itself.
    zvl::DataFile* f = nullptr;

    void Open(uint32_t mode) {
        if (zvl::AcquireDataFile(path.c_str(), nullptr, mode, &f) != 0) Die("engine open failed");
    }
    void Close() {
        zvl::ReleaseDataFile(f);
        f = nullptr;
    }
    // Does not commit. The caller decides how many inserts share one CommitDataFile: one in phase
    // 1, a million in phase 2.
    void Insert(const Key& k, const std::string& v) {
        zvl::InsertEntry(f, zvl::MakeEntry(k.data(), 16, v.data(), static_cast<uint32_t>(v.size())));
    }
};

constexpr uint32_t kWrite = zvl::kModeReadWrite | zvl::kShareDenyNone;
constexpr uint32_t kRead = zvl::kModeReadOnly | zvl::kShareDenyNone;

// probe: sampled once after every commit, outside its time, so that the
// floor it gives saw the same disk as the commits did.
std::vector<double> OursCommits(const std::string& path, const std::vector<Key>& keys, bench::FsyncProbe& probe,
                                double* flushesPerCommit) {
    // Removes what an earlier run left and puts an empty file in its place, so that the engine
    // opens a file that exists but holds nothing.
    unlink(path.c_str());
    close(open(path.c_str(), O_RDWR | O_CREAT, 0644));
    Ours o{path};
    o.Open(kWrite);
    std::vector<double> t;
    // Declared outside the block that installs it, because its count is read after that block has
    // ended.
    zvl::FaultFileSystem counting;
    for (int i = 0; i < kCommits; ++i) {
        // A sample covers the whole cycle: leaving read mode, building the value, the insert, the
        // commit and entering read mode again. Opening the file came before the first sample.
        auto a = Clock::now();
        zvl::LeaveReadMode(o.f);
        o.Insert(keys[static_cast<size_t>(i)], Value(i));
        if (zvl::CommitDataFile(o.f) != 0) Die("engine commit failed");
        zvl::EnterReadMode(o.f);
        t.push_back(Seconds(a, Clock::now()));
        if (!probe.Sample()) Die("the fsync probe failed");
    }
    {
        // 100 more commits through a pass-through seam count the flushes.
        zvl::ScopedFileSystem scoped(counting);
        for (int i = 0; i < 100; ++i) {
            zvl::LeaveReadMode(o.f);
            Key k = keys[static_cast<size_t>(i)];
            // The loop above has already inserted keys[i], so one byte is flipped to get a new
            // key: a first byte of 0x10 becomes 0x4A. These commits therefore add entries, as the
            // timed ones did.
            k[0] ^= 0x5A;
            o.Insert(k, Value(i));
            zvl::CommitDataFile(o.f);
            zvl::EnterReadMode(o.f);
        }
    }
    *flushesPerCommit = static_cast<double>(counting.flushes()) / 100.0;
    o.Close();
    return t;
}

// ---- SQLite ----
struct Lite {
    sqlite3* db = nullptr;
    // Serves both to create a database and to reopen a loaded one, hence IF NOT EXISTS. The
    // synchronous setting belongs to the connection and not to the file, so it has to be given on
    // each open.
    void Open(const std::string& path, const char* journal) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Die("sqlite open failed");
        Exec((std::string("PRAGMA journal_mode=") + journal).c_str());
        Exec("PRAGMA synchronous=FULL");
        Exec("CREATE TABLE IF NOT EXISTS t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
    }
    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
            std::exit(1);
        }
    }
    // The caller owns the statement and must finalize it before Close.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) Die("sqlite prepare failed");
        return s;
    }
    void Close() {
        // sqlite3_close refuses with SQLITE_BUSY and keeps the connection open while a prepared
        // statement is left, so callers finalize theirs first.
        sqlite3_close(db);
        db = nullptr;
    }
};

// Outside BEGIN, the step that returns SQLITE_DONE has also committed the row, so in LiteCommits
// this call is the whole commit. The key is bound as static because its vector outlives the call.
// The value is usually a temporary while bindings survive a reset, so SQLite is told to copy it.
void LiteInsert(sqlite3_stmt* ins, const Key& k, const std::string& v) {
    sqlite3_bind_blob(ins, 1, k.data(), 16, SQLITE_STATIC);
    sqlite3_bind_blob(ins, 2, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(ins) != SQLITE_DONE) Die("sqlite insert failed");
    sqlite3_reset(ins);
}

// The side files have to go with the database, since a journal or WAL left by an old file must not
// be found beside a new one of the same name. Files that do not exist make unlink fail, which does
// not matter here.
void RemoveSqlite(const std::string& path) {
    unlink(path.c_str());
    unlink((path + "-journal").c_str());
    unlink((path + "-wal").c_str());
    unlink((path + "-shm").c_str());
}

std::vector<double> LiteCommits(const std::string& path, const char* journal, const std::vector<Key>& keys) {
    RemoveSqlite(path);
    Lite l;
    l.Open(path, journal);
    // Prepared once, before the clock starts, so that parsing the SQL is not part of a commit's
    // time.
    sqlite3_stmt* ins = l.Prepare("INSERT INTO t VALUES(?, ?)");
    std::vector<double> t;
    for (int i = 0; i < kCommits; ++i) {
        auto a = Clock::now();
        LiteInsert(ins, keys[static_cast<size_t>(i)], Value(i));
        t.push_back(Seconds(a, Clock::now()));
    }
    sqlite3_finalize(ins);
    l.Close();
    return t;
}

// ---- LMDB ----
struct Lmdb {
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;
    void Open(const std::string& dir) {
        mkdir(dir.c_str(), 0755);
        // The chain stops at the first call that returns a nonzero code. The map size is LMDB's
        // upper limit for the database, here 4 GiB, and must hold the full bulk load. The size_t
        // keeps the shift from overflowing an int. Flags of 0 leave LMDB's sync at commit switched
        // on, which makes its commits durable like the others.
        if (mdb_env_create(&env) || mdb_env_set_mapsize(env, size_t{4} << 30) || mdb_env_open(env, dir.c_str(), 0, 0644))
            Die("lmdb open failed");
        MDB_txn* txn;
        mdb_txn_begin(env, nullptr, 0, &txn);
        // Opens the unnamed main database. The handle can be used by later transactions once this
        // one has committed, which is why it is kept in the struct.
        mdb_dbi_open(txn, nullptr, 0, &dbi);
        mdb_txn_commit(txn);
    }
    void Close() { mdb_env_close(env); }
};

// rmdir works only on an empty directory, so the two files are removed first.
void RemoveLmdb(const std::string& dir) {
    unlink((dir + "/data.mdb").c_str());
    unlink((dir + "/lock.mdb").c_str());
    rmdir(dir.c_str());
}

// MDB_val holds non-const pointers, hence the casts; with these flags mdb_put only reads through
// them and copies the data. An existing key would have its value replaced without an error.
void LmdbPut(MDB_txn* txn, MDB_dbi dbi, const Key& k, const std::string& v) {
    MDB_val key{16, const_cast<uint8_t*>(k.data())};
    MDB_val val{v.size(), const_cast<char*>(v.data())};
    if (mdb_put(txn, dbi, &key, &val, 0) != 0) Die("lmdb put failed");
}

std::vector<double> LmdbCommits(const std::string& dir, const std::vector<Key>& keys) {
    RemoveLmdb(dir);
    Lmdb m;
    m.Open(dir);
    std::vector<double> t;
    for (int i = 0; i < kCommits; ++i) {
        auto a = Clock::now();
        MDB_txn* txn;
        mdb_txn_begin(m.env, nullptr, 0, &txn);
        LmdbPut(txn, m.dbi, keys[static_cast<size_t>(i)], Value(i));
        if (mdb_txn_commit(txn) != 0) Die("lmdb commit failed");
        t.push_back(Seconds(a, Clock::now()));
    }
    m.Close();
    return t;
}

// Counts the reads a phase makes, to explain where its time goes.
class ReadCounter final : public zvl::ForwardingFileSystem {
public:
    ReadCounter() : ForwardingFileSystem(zvl::DefaultFileSystem()) {}
    int64_t reads = 0;
    int Pread(int fd, void* b, size_t n, int64_t o, size_t* done) override {
        // Counts calls and not bytes, and counts before forwarding, so a failing read is included.
        ++reads;
        return ForwardingFileSystem::Pread(fd, b, n, o, done);
    }
};

}  // namespace

// The phases depend on their order. Phase 2 replaces the small files of phase 1 with the
// million-entry ones, and phases 3 and 4 reopen those and look up or count exactly the keys in
// bulk. Each engine works in its own block, closed before the next one starts.
int main(int argc, char** argv) {
    bench::WarnOfCommitChecks(zvl::CommitChecksBuiltIn());
    std::string dir;
    if (argc > 1) {
        dir = argv[1];
    } else {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char name[] = "/var/tmp/zvl-bench-XXXXXX";
        if (mkdtemp(name) == nullptr) Die("mkdtemp failed");
        dir = name;
    }
    const std::string ours = dir + "/ours.dat", lite = dir + "/lite.db", lmdb = dir + "/lmdb";
    std::printf("bench_commit in %s\n", dir.c_str());

    // 1. one-entry commits
    const double fsyncBefore = bench::FsyncOf4k(dir);
    // This figure is a divisor in the summary below, so a zero cannot be let through.
    if (fsyncBefore <= 0) Die("the fsync probe failed");
    const std::vector<Key> small = RandomKeys(kCommits, 7);
    double flushes = 0;
    bench::FsyncProbe between(dir);
    const double oursCommit = Median(OursCommits(ours, small, between, &flushes));
    const double fsync4k = between.Median();
    const double liteDelete = Median(LiteCommits(lite, "DELETE", small));
    const double liteWal = Median(LiteCommits(lite, "WAL", small));
    const double lmdbCommit = Median(LmdbCommits(lmdb, small));
    std::printf("1. one-entry commits (%d), median latency; one fsync of a 4 kB write = %.3f ms between the commits"
                " (%.3f ms before them)\n", kCommits, fsync4k * 1e3, fsyncBefore * 1e3);
    Row("vs SQLite, journal DELETE", oursCommit * 1e3, liteDelete * 1e3, "ms");
    Row("vs SQLite, journal WAL", oursCommit * 1e3, liteWal * 1e3, "ms");
    Row("vs LMDB", oursCommit * 1e3, lmdbCommit * 1e3, "ms");
    // Worked example: 2 flushes per commit, an fsync of 1 ms and a median of 2.4 ms print 2.40
    // fsyncs and 1.20 x, within the target.
    std::printf("  ours: %.1f flushes per commit; latency = %.2f fsyncs = %.2f x (flushes x fsync) [target <= 1.5];"
                " %.2f x against the fsync measured before the commits\n",
                flushes, oursCommit / fsync4k, oursCommit / (flushes * fsync4k), oursCommit / (flushes * fsyncBefore));
    bench::Figure("engine: one-entry durable commit (SQLite WAL)", oursCommit * 1e3, liteWal * 1e3, lmdbCommit * 1e3, "ms");
    bench::Figure("engine: one-entry commit; SQLite column = flushes x 4 kB fsync", oursCommit * 1e3,
                  flushes * fsync4k * 1e3, 0, "ms");
    // argv[2] exists only when a directory was named, so this early return never skips the removal
    // of a temporary one.
    if (argc > 2 && std::strcmp(argv[2], "commit") == 0) return 0;

    // 2. bulk load in one commit
    const std::vector<Key> bulk = RandomKeys(kBulk, 11);
    double oursBulk, liteBulk, lmdbBulk;
    {
        unlink(ours.c_str());
        close(open(ours.c_str(), O_RDWR | O_CREAT, 0644));
        Ours o{ours};
        auto a = Clock::now();
        o.Open(kWrite);
        for (int i = 0; i < kBulk; ++i) o.Insert(bulk[static_cast<size_t>(i)], Value(i));
        if (zvl::CommitDataFile(o.f) != 0) Die("engine bulk commit failed");
        zvl::EndAccess(o.f);
        oursBulk = Seconds(a, Clock::now());
        o.Close();
    }
    {
        RemoveSqlite(lite);
        Lite l;
        l.Open(lite, "WAL");
        auto a = Clock::now();
        // The explicit transaction makes the million inserts one commit. Without it each
        // LiteInsert would commit and sync by itself.
        l.Exec("BEGIN");
        sqlite3_stmt* ins = l.Prepare("INSERT INTO t VALUES(?, ?)");
        for (int i = 0; i < kBulk; ++i) LiteInsert(ins, bulk[static_cast<size_t>(i)], Value(i));
        sqlite3_finalize(ins);
        l.Exec("COMMIT");
        liteBulk = Seconds(a, Clock::now());
        // Moves the WAL's content into the database file and empties the WAL, after the time has
        // been taken. The later phases then read from the main file, and its size at the end
        // reflects the loaded data.
        l.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        l.Close();
    }
    {
        RemoveLmdb(lmdb);
        Lmdb m;
        m.Open(lmdb);
        auto a = Clock::now();
        MDB_txn* txn;
        mdb_txn_begin(m.env, nullptr, 0, &txn);
        for (int i = 0; i < kBulk; ++i) LmdbPut(txn, m.dbi, bulk[static_cast<size_t>(i)], Value(i));
        if (mdb_txn_commit(txn) != 0) Die("lmdb bulk commit failed");
        lmdbBulk = Seconds(a, Clock::now());
        m.Close();
    }
    std::printf("2. bulk load of %d random 16-byte keys with %d-byte values, one commit\n", kBulk, kValueSize);
    Row("vs SQLite (WAL)", oursBulk, liteBulk, "s ");
    Row("vs LMDB", oursBulk, lmdbBulk, "s ");
    bench::Figure("engine: bulk load 1 M entries, one commit", oursBulk, liteBulk, lmdbBulk, "s");

    // 3. random finds after reopening
    std::mt19937 pick(3);
    std::vector<int> order(kFinds);
    // Indices into bulk, so each find must hit and a miss ends the run. An index may occur more
    // than once. All engines look up the same sequence.
    for (int& i : order) i = static_cast<int>(pick() % kBulk);
    double oursFindOne, oursFindEach, liteFindOne, liteFindEach, lmdbFind;
    int64_t readsPerFind = 0, readsPerWalk = 0;
    uint32_t depth = 0;
    {
        Ours o{ours};
        o.Open(kRead);
        // Asked before the counter is installed, so reads made for it are not part of the count
        // per find.
        depth = zvl::GetRoot(o.f)->level;
        ReadCounter counter;
        zvl::ScopedFileSystem scoped(counter);
        auto a = Clock::now();
        for (int i : order) {
            const Key& k = bulk[static_cast<size_t>(i)];
            // A probe carries the key alone, with no payload, since it serves just for the
            // comparison.
            zvl::EntryPtr probe = zvl::MakeEntry(k.data(), 16, nullptr, 0);
            if (zvl::FindEntry(o.f, probe.get()) == nullptr) Die("engine find missed");
        }
        oursFindOne = Seconds(a, Clock::now());
        // Holds the total of the first loop in spite of its name; the division by kFinds comes
        // when printing, so 300000 reads show as 1.50. It is taken here because the counter stays
        // installed and goes on counting through the second loop.
        readsPerFind = counter.reads;
        // Ends the one bracket that spanned the first loop. In the loop below each find ends its
        // own, and the difference between the two times is what the brackets cost.
        zvl::EndAccess(o.f);
        a = Clock::now();
        for (int i : order) {
            const Key& k = bulk[static_cast<size_t>(i)];
            zvl::EntryPtr probe = zvl::MakeEntry(k.data(), 16, nullptr, 0);
            if (zvl::FindEntry(o.f, probe.get()) == nullptr) Die("engine find missed");
            zvl::EndAccess(o.f);
        }
        oursFindEach = Seconds(a, Clock::now());
        o.Close();
    }
    {
        Lite l;
        l.Open(lite, "WAL");
        sqlite3_stmt* sel = l.Prepare("SELECT v FROM t WHERE k = ?");
        auto run = [&] {
            auto a = Clock::now();
            for (int i : order) {
                sqlite3_bind_blob(sel, 1, bulk[static_cast<size_t>(i)].data(), 16, SQLITE_STATIC);
                if (sqlite3_step(sel) != SQLITE_ROW) Die("sqlite find missed");
                // In autocommit mode the reset ends the statement's own read transaction, so each
                // find pays for starting and ending one. Inside BEGIN the transaction stays open
                // across resets. This lets the same lambda measure both cases.
                sqlite3_reset(sel);
            }
            return Seconds(a, Clock::now());
        };
        liteFindEach = run();
        l.Exec("BEGIN");
        liteFindOne = run();
        l.Exec("COMMIT");
        sqlite3_finalize(sel);
        l.Close();
    }
    {
        Lmdb m;
        m.Open(lmdb);
        MDB_txn* txn;
        mdb_txn_begin(m.env, nullptr, MDB_RDONLY, &txn);
        auto a = Clock::now();
        for (int i : order) {
            // mdb_get returns a pointer into the memory map, valid while the transaction lasts, so
            // no value is copied.
            MDB_val key{16, const_cast<uint8_t*>(bulk[static_cast<size_t>(i)].data())}, val;
            if (mdb_get(txn, m.dbi, &key, &val) != 0) Die("lmdb find missed");
        }
        lmdbFind = Seconds(a, Clock::now());
        mdb_txn_abort(txn);
        m.Close();
    }
    std::printf("3. %d random finds after reopening\n", kFinds);
    Row("one bracket / one read transaction, vs SQLite", oursFindOne, liteFindOne, "s ");
    Row("a bracket per find / autocommit, vs SQLite", oursFindEach, liteFindEach, "s ");
    Row("one bracket vs LMDB (one read txn)", oursFindOne, lmdbFind, "s ");
    bench::Figure("engine: 200 k random finds after reopen", oursFindOne, liteFindOne, lmdbFind, "s");
    bench::Figure("engine: 200 k finds, a bracket each (autocommit)", oursFindEach, liteFindEach, 0, "s");
    std::printf("  ours: tree depth %u below the root, %.2f page reads per find (cache budget %.0f MiB),"
                " %.1f us per find\n",
                depth, static_cast<double>(readsPerFind) / kFinds, double(zvl::CacheBudget()) / (1 << 20),
                oursFindOne / kFinds * 1e6);

    // The floor of a bracket on a shared file: one lock pair (the reader
    // byte taken and given back), beside a whole bracket that re-reads a
    // cached entry (lock, header check, find, unlock).
    {
        Ours o{ours};
        o.Open(kRead);
        const Key& k = bulk[0];
        zvl::EntryPtr probe = zvl::MakeEntry(k.data(), 16, nullptr, 0);
        // An untimed first find, so that the timed loop below starts with the entry already read
        // once.
        if (zvl::FindEntry(o.f, probe.get()) == nullptr) Die("engine find missed");
        zvl::EndAccess(o.f);
        constexpr int kPairs = 200000;
        auto a = Clock::now();
        for (int i = 0; i < kPairs; ++i) {
            zvl::LockRegion(&o.f->osFile, 0, true, true);
            zvl::UnlockRegion(&o.f->osFile, 0, true);
        }
        const double pair = Seconds(a, Clock::now()) / kPairs;
        a = Clock::now();
        for (int i = 0; i < kPairs; ++i) {
            if (zvl::FindEntry(o.f, probe.get()) == nullptr) Die("engine find missed");
            zvl::EndAccess(o.f);
        }
        const double bracket = Seconds(a, Clock::now()) / kPairs;
        o.Close();
        std::printf("   lock pair (take and give back the reader byte): %.2f us; a whole bracket re-reading one cached "
                    "entry: %.2f us\n", pair * 1e6, bracket * 1e6);
        bench::Figure("engine: one lock pair (the floor of a bracket)", pair * 1e6, 0, 0, "us");
        bench::Figure("engine: a bracket re-reading one cached entry", bracket * 1e6, 0, 0, "us");
    }

    // 4. full ordered walk
    double oursWalk, liteWalk, lmdbWalk;
    uint64_t seen = 0;
    {
        Ours o{ours};
        o.Open(kRead);
        ReadCounter counter;
        zvl::ScopedFileSystem scoped(counter);
        auto a = Clock::now();
        // The walk starts from an empty key and passes each returned entry back in as the next
        // starting point, until null marks the end.
        zvl::EntryPtr key = zvl::MakeEntry("", 0, nullptr, 0);
        uint64_t bytes = 0;
        for (zvl::Entry* e = zvl::FindNextEntry(o.f, key.get()); e != nullptr; e = zvl::FindNextEntry(o.f, e)) {
            ++seen;
            bytes += e->payloadLength();
        }
        oursWalk = Seconds(a, Clock::now());
        readsPerWalk = counter.reads;
        // The count proves that the walk met all loaded entries, which holds only because the keys
        // are distinct.
        if (seen != static_cast<uint64_t>(kBulk) || bytes == 0) Die("engine walk incomplete");
        zvl::EndAccess(o.f);
        o.Close();
    }
    {
        Lite l;
        l.Open(lite, "WAL");
        // A WITHOUT ROWID table is stored in primary key order, so this ORDER BY needs no sort and
        // the time is that of a walk.
        sqlite3_stmt* all = l.Prepare("SELECT k, v FROM t ORDER BY k");
        auto a = Clock::now();
        // Counts rows whose value is not empty. Each value has 100 bytes, so the count must come
        // to kBulk.
        uint64_t n = 0;
        while (sqlite3_step(all) == SQLITE_ROW) n += sqlite3_column_bytes(all, 1) > 0;
        liteWalk = Seconds(a, Clock::now());
        if (n != static_cast<uint64_t>(kBulk)) Die("sqlite walk incomplete");
        sqlite3_finalize(all);
        l.Close();
    }
    {
        Lmdb m;
        m.Open(lmdb);
        MDB_txn* txn;
        MDB_cursor* cur;
        mdb_txn_begin(m.env, nullptr, MDB_RDONLY, &txn);
        // A new cursor has no position, and MDB_NEXT on such a cursor starts at the first key, so
        // the loop needs no separate MDB_FIRST.
        mdb_cursor_open(txn, m.dbi, &cur);
        MDB_val k, v;
        auto a = Clock::now();
        uint64_t n = 0;
        while (mdb_cursor_get(cur, &k, &v, MDB_NEXT) == 0) n += v.mv_size > 0;
        lmdbWalk = Seconds(a, Clock::now());
        if (n != static_cast<uint64_t>(kBulk)) Die("lmdb walk incomplete");
        // LMDB does not close the cursors of a read-only transaction when it ends, so this is done
        // by hand.
        mdb_cursor_close(cur);
        mdb_txn_abort(txn);
        m.Close();
    }
    std::printf("4. full ordered walk of %d entries\n", kBulk);
    Row("vs SQLite", oursWalk, liteWalk, "s ");
    Row("vs LMDB", oursWalk, lmdbWalk, "s ");
    bench::Figure("engine: ordered walk of 1 M entries", oursWalk, liteWalk, lmdbWalk, "s");
    // Both figures divide by the page reads of the walk: 25000 reads in 0.5 s would print 20.00 us
    // per read and 40 entries.
    std::printf("  ours: %lld page reads, %.2f us per page read and parsed, %.0f entries per leaf\n",
                static_cast<long long>(readsPerWalk), oursWalk / static_cast<double>(readsPerWalk) * 1e6,
                static_cast<double>(kBulk) / static_cast<double>(readsPerWalk));

    struct stat st{};
    stat(ours.c_str(), &st);
    // Decimal megabytes: 134217728 bytes print as 134.2.
    std::printf("file sizes: ours %.1f MB", st.st_size / 1e6);
    stat(lite.c_str(), &st);
    std::printf(", SQLite %.1f MB\n", st.st_size / 1e6);
    // Cleans up only the directory made by mkdtemp. A directory named on the command line keeps
    // its files, and the next run there replaces them.
    if (argc <= 1) {
        unlink(ours.c_str());
        RemoveSqlite(lite);
        RemoveLmdb(lmdb);
        rmdir(dir.c_str());
    }
    return 0;
}
