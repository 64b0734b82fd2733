// B-tree benchmark: one million random 16-byte keys with 100-byte payloads
// inserted into one data file's tree in memory (before any commit), each
// found once, then all walked in key order; plus serialising and parsing one
// full 4 kB page. The same inserts, finds and walk run on SQLite (in-memory
// database, one transaction) and LMDB (one write transaction) for ratios.
#include <lmdb.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_util.h"
#include "btree.h"
#include "data_file.h"
#include "page_cache.h"
#include "page_image.h"
#include "page_tree.h"

namespace {

// Times the same keys and payloads through three stores and prints their rates and ratios. main
// makes one key set and passes it to RunEngine, RunSqlite and RunLmdb; each inserts, finds and
// walks in that order, since the later steps need the filled tree, and returns a Rates. PageCodec
// then runs apart, on a page it fills itself. A failed check ends the program through Fail, so the
// table is printed only after the three runs have got through.
constexpr size_t kCount = 1000000, kKeyBytes = 16, kPayloadBytes = 100;

// Operations per second, so higher is faster; main inverts them for time ratios and microseconds.
struct Rates {
    double insert = 0, find = 0, walk = 0;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_btree: %s\n", what);
    std::exit(1);
}

// The fixed seed gives the same keys on every run. Each key takes two 8-byte draws, so the
// 16,000,000 bytes divide evenly and the copy stays inside the vector. Two equal 16-byte keys are
// improbable, and the engine's walk check counts on there being none.
std::vector<uint8_t> MakeKeys() {
    std::mt19937_64 rng(42);
    std::vector<uint8_t> keys(kCount * kKeyBytes);
    for (size_t i = 0; i < keys.size(); i += 8) {
        uint64_t r = rng();
        std::memcpy(keys.data() + i, &r, 8);
    }
    return keys;
}

// Each byte is cut to eight bits: entry 10 starts with 310 mod 256 = 54, followed by 61. This work
// falls inside the timed insert loop of all three stores, so it weighs on them alike.
void FillPayload(uint8_t* out, size_t i) {
    for (size_t j = 0; j < kPayloadBytes; ++j) out[j] = static_cast<uint8_t>(i * 31 + j * 7);
}

Rates RunEngine(const std::vector<uint8_t>& keys) {
    using namespace zvl;
    Rates r;
    DataFile f;
    uint8_t payload[kPayloadBytes];
    {
        bench::Stopwatch t;
        for (size_t i = 0; i < kCount; ++i) {
            FillPayload(payload, i);
            InsertEntry(&f, MakeEntry(keys.data() + i * kKeyBytes, kKeyBytes, payload, kPayloadBytes));
        }
        r.insert = kCount / t.Seconds();
    }
    std::vector<EntryPtr> probes;
    probes.reserve(kCount);
    // Probes are built before the find clock starts, so the rate leaves out allocating them. They
    // carry a key and no payload.
    for (size_t i = 0; i < kCount; ++i) probes.push_back(MakeEntry(keys.data() + i * kKeyBytes, kKeyBytes, nullptr, 0));
    {
        bench::Stopwatch t;
        size_t found = 0;
        for (size_t i = 0; i < kCount; ++i) found += FindEntry(&f, probes[i].get()) != nullptr;
        r.find = kCount / t.Seconds();
        if (found != kCount) Fail("engine lost keys");
    }
    {
        // The walk starts from an empty key, which has to sort before the 16-byte ones for the
        // step count to reach kCount. Each entry found is then the starting point of the next
        // search, until null ends the walk.
        EntryPtr start = MakeEntry(nullptr, 0, nullptr, 0);
        bench::Stopwatch t;
        size_t steps = 0;
        for (Entry* e = FindNextEntry(&f, start.get()); e != nullptr; e = FindNextEntry(&f, e)) ++steps;
        r.walk = steps / t.Seconds();
        if (steps != kCount) Fail("engine walk missed entries");
    }
    std::printf("engine: %u pages, root level %u\n", f.dirtyPageCount, GetRoot(&f)->level);
    return r;
}

void PageCodec() {
    using namespace zvl;
    // A leaf as full as the split rule lets a 4 kB page of these entries be.
    std::mt19937_64 rng(7);
    DataFile f;
    CachedPage page;
    page.tree = &f.sentinel;
    page.sizeEstimate = kPageHeaderSize;
    std::vector<EntryPtr> keep;
    uint8_t key[kKeyBytes], payload[kPayloadBytes];
    // Filling stops when one more entry of 16 + 100 + 5 = 121 bytes would take the estimate past
    // 4096, so the last one goes in at an estimate of 3975 at most.
    while (page.sizeEstimate + kKeyBytes + kPayloadBytes + 5 <= 4096) {
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        for (auto& b : payload) b = static_cast<uint8_t>(rng());
        EntryPtr e = MakeEntry(key, kKeyBytes, payload, kPayloadBytes);
        // The returned root must replace page.tree. The tree is given raw pointers while keep owns
        // the entries; moving an EntryPtr into keep leaves the entry at its address.
        page.tree = InsertBalanced(page.tree, e.get(), &f.sentinel);
        page.sizeEstimate += EntrySize(e.get(), 0);
        keep.push_back(std::move(e));
    }
    const int rounds = 20000;
    size_t bytes = 0;
    bench::Stopwatch ts;
    for (int i = 0; i < rounds; ++i) bytes += SerializePage(&f, &page).size();
    double serialise = ts.Seconds() / rounds;
    std::vector<uint8_t> image = SerializePage(&f, &page);
    bench::Stopwatch tp;
    size_t parsed = 0;
    for (int i = 0; i < rounds; ++i) parsed += ParsePage(image.data(), image.size()).entries.size();
    double parse = tp.Seconds() / rounds;
    // Every round must parse back as many entries as went in; only the count is compared, not the
    // contents.
    if (parsed != keep.size() * rounds || bytes == 0) Fail("page codec mismatch");
    std::printf("full page: %zu entries, estimate %u, slot %zu bytes\n", keep.size(), page.sizeEstimate, image.size());
    std::printf("%-34s %12.2f us\n", "serialise one 4 kB page", serialise * 1e6);
    std::printf("%-34s %12.2f us\n", "parse one 4 kB page", parse * 1e6);
    // Locals are destroyed in reverse order, so keep frees the entries before page goes; without
    // this reset page would still point at them.
    page.tree = &f.sentinel;  // the entries belong to `keep`
}

Rates RunSqlite(const std::vector<uint8_t>& keys) {
    Rates r;
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) Fail("sqlite open");
    // WITHOUT ROWID stores the rows in the primary key's own B-tree, so a single tree is filled.
    // The table must exist before the statements below can be prepared, and BEGIN puts all the
    // inserts into one transaction.
    sqlite3_exec(db, "CREATE TABLE t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins, *get, *all;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2)", -1, &ins, nullptr);
    sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?1", -1, &get, nullptr);
    sqlite3_prepare_v2(db, "SELECT k, v FROM t ORDER BY k", -1, &all, nullptr);
    uint8_t payload[kPayloadBytes];
    {
        bench::Stopwatch t;
        for (size_t i = 0; i < kCount; ++i) {
            FillPayload(payload, i);
            // SQLITE_STATIC makes SQLite read the caller's buffers without copying them, so they
            // must stay unchanged until the step is done; payload is refilled only after the
            // reset.
            sqlite3_bind_blob(ins, 1, keys.data() + i * kKeyBytes, kKeyBytes, SQLITE_STATIC);
            sqlite3_bind_blob(ins, 2, payload, kPayloadBytes, SQLITE_STATIC);
            if (sqlite3_step(ins) != SQLITE_DONE) Fail("sqlite insert");
            sqlite3_reset(ins);
        }
        r.insert = kCount / t.Seconds();
    }
    {
        bench::Stopwatch t;
        size_t found = 0;
        for (size_t i = 0; i < kCount; ++i) {
            sqlite3_bind_blob(get, 1, keys.data() + i * kKeyBytes, kKeyBytes, SQLITE_STATIC);
            found += sqlite3_step(get) == SQLITE_ROW;
            // A stepped statement must be reset before the next key can be bound to it.
            sqlite3_reset(get);
        }
        r.find = kCount / t.Seconds();
        if (found != kCount) Fail("sqlite lost keys");
    }
    {
        bench::Stopwatch t;
        size_t steps = 0;
        while (sqlite3_step(all) == SQLITE_ROW) ++steps;
        r.walk = steps / t.Seconds();
    }
    // Statements are finalised first, because sqlite3_close refuses with SQLITE_BUSY while any
    // remain. Closing then rolls back the transaction, which was never committed.
    sqlite3_finalize(ins);
    sqlite3_finalize(get);
    sqlite3_finalize(all);
    sqlite3_close(db);
    return r;
}

Rates RunLmdb(const std::vector<uint8_t>& keys) {
    Rates r;
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/bench-btree-lmdb-XXXXXX";
    if (mkdtemp(dir) == nullptr) Fail("mkdtemp");
    MDB_env* env;
    mdb_env_create(&env);
    // LMDB does not grow its map by itself, and a put fails once it is full. This allows 2 GiB,
    // against 116 MB of raw keys and payloads.
    mdb_env_set_mapsize(env, size_t{1} << 31);
    if (mdb_env_open(env, dir, MDB_NOSYNC | MDB_WRITEMAP, 0600) != 0) Fail("lmdb open");
    MDB_txn* txn;
    MDB_dbi dbi;
    mdb_txn_begin(env, nullptr, 0, &txn);
    mdb_dbi_open(txn, nullptr, 0, &dbi);
    uint8_t payload[kPayloadBytes];
    {
        bench::Stopwatch t;
        for (size_t i = 0; i < kCount; ++i) {
            FillPayload(payload, i);
            MDB_val k{kKeyBytes, const_cast<uint8_t*>(keys.data() + i * kKeyBytes)}, v{kPayloadBytes, payload};
            if (mdb_put(txn, dbi, &k, &v, 0) != 0) Fail("lmdb put");
        }
        r.insert = kCount / t.Seconds();
    }
    {
        bench::Stopwatch t;
        size_t found = 0;
        for (size_t i = 0; i < kCount; ++i) {
            MDB_val k{kKeyBytes, const_cast<uint8_t*>(keys.data() + i * kKeyBytes)}, v;
            found += mdb_get(txn, dbi, &k, &v) == 0;
        }
        r.find = kCount / t.Seconds();
        if (found != kCount) Fail("lmdb lost keys");
    }
    {
        MDB_cursor* c;
        mdb_cursor_open(txn, dbi, &c);
        MDB_val k, v;
        bench::Stopwatch t;
        size_t steps = 0;
        for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) ++steps;
        r.walk = steps / t.Seconds();
        mdb_cursor_close(c);
    }
    // Aborting drops the inserts, so no commit is ever made or timed. The environment is closed
    // next, before its files are unlinked, and rmdir needs the directory empty.
    mdb_txn_abort(txn);
    mdb_env_close(env);
    std::string data = std::string(dir) + "/data.mdb", lock = std::string(dir) + "/lock.mdb";
    unlink(data.c_str());
    unlink(lock.c_str());
    rmdir(dir);
    return r;
}

}  // namespace

int main() {
    std::vector<uint8_t> keys = MakeKeys();
    Rates engine = RunEngine(keys);
    Rates sqlite = RunSqlite(keys);
    Rates lmdb = RunLmdb(keys);
    std::printf("\n%-10s %14s %14s %14s\n", "", "inserts/s", "finds/s", "walk steps/s");
    auto row = [](const char* name, const Rates& x) {
        std::printf("%-10s %14.0f %14.0f %14.0f\n", name, x.insert, x.find, x.walk);
    };
    row("engine", engine);
    row("sqlite", sqlite);
    row("lmdb", lmdb);
    // Time ratios ours/theirs, as the other benchmarks print them (a rate
    // ratio inverted): lower is better.
    std::printf("%-10s %14.2f %14.2f %14.2f   (time ours/theirs)\n", "vs sqlite", sqlite.insert / engine.insert,
                sqlite.find / engine.find, sqlite.walk / engine.walk);
    // Dividing their rate by ours gives our time over theirs: 500,000 per second for LMDB against
    // 1,000,000 for the engine prints 0.50.
    std::printf("%-10s %14.2f %14.2f %14.2f   (time ours/theirs)\n\n", "vs lmdb", lmdb.insert / engine.insert,
                lmdb.find / engine.find, lmdb.walk / engine.walk);
    // The member pointer picks the same rate from all three results and turns it into microseconds
    // per operation: 2,000,000 per second becomes 0.5.
    auto figure = [&](const char* what, double Rates::*rate) {
        bench::Figure(std::string("in memory: 1 M ") + what, 1.0 / (engine.*rate) * 1e6, 1.0 / (sqlite.*rate) * 1e6,
                      1.0 / (lmdb.*rate) * 1e6, "us");
    };
    figure("inserts", &Rates::insert);
    figure("finds", &Rates::find);
    figure("walk steps", &Rates::walk);
    PageCodec();
    return 0;
}
