// Shared helpers of the commit, recovery and station tests: a station (one
// DataFile opened on a path, as another machine would), a model of a file's
// content, seeded workloads that apply the same operations to both, and
// whole-file snapshots.
#ifndef ZVL_COMMIT_TEST_SUPPORT_H
#define ZVL_COMMIT_TEST_SUPPORT_H

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "btree_test_support.h"
#include "engine.h"
#include "file_system.h"
#include "integrity_check.h"
#include "seeds_test_support.h"

namespace zvl::test {

constexpr uint32_t kSharedWriter = kModeReadWrite | kShareDenyNone;
constexpr uint32_t kSharedReader = kModeReadOnly | kShareDenyNone;

// One open of a path: a station of its own, coordinating with every other
// open only through the file's locks.
struct Station {
    std::unique_ptr<DataFile> f = std::make_unique<DataFile>();
    int openResult = 0;

    explicit Station(const std::string& path, uint32_t mode = kSharedWriter, const char* password = nullptr) {
        openResult = OpenDataFile(f.get(), path.c_str(), mode, password);
    }
    // Closing commits and truncates: only for stations that did not crash.
    void Close() {
        if (f) CloseDataFile(f.get());
        f.reset();
    }
    // A crashed station vanishes without another write.
    void Vanish() { f.reset(); }
    DataFile* operator->() { return f.get(); }
    DataFile* get() { return f.get(); }
};

struct FileState {
    std::map<std::string, std::string> entries;  // key -> payload (the empty entry left out)
    IdBytes lastId{0, 0, 0, 0};
    bool operator==(const FileState&) const = default;
};

inline std::string Describe(const FileState& s) {
    std::string out = std::to_string(s.entries.size()) + " entries, id " + std::to_string(s.lastId[3] | (s.lastId[2] << 8));
    return out;
}

// Reads the whole tree through the cache (the station's current view).
inline FileState ReadState(DataFile* f) {
    FileState s;
    EntryPtr key = E("");
    for (Entry* e = FindNextEntry(f, key.get()); e != nullptr;) {
        s.entries.emplace(KeyOf(e), PayloadOf(e));
        key = CopyEntryKey(e);
        e = FindNextEntry(f, key.get());
    }
    for (int i = 0; i < 4; ++i) s.lastId[static_cast<size_t>(i)] = f->header.lastId[i];
    return s;
}

// The operations of one commit, drawn from a seeded generator against the
// model, then applied to a file. Payload sizes vary widely so pages change
// size class; range deletions empty whole pages.
struct Op {
    enum Kind { kInsert, kDelete, kNextId } kind;
    std::string key, payload;
};

inline std::string RandomKey(std::mt19937& rng) {
    static const char letters[] = "abcdefghij";
    std::uniform_int_distribution<int> len(3, 14), letter(0, 9);
    std::string k;
    for (int i = 0, n = len(rng); i < n; ++i) k += letters[letter(rng)];
    return k;
}

inline std::string RandomPayload(std::mt19937& rng) {
    std::uniform_int_distribution<int> big(0, 29), small(0, 120), large(800, 3000), byte(0, 3);
    size_t n = static_cast<size_t>(big(rng) == 0 ? large(rng) : small(rng));
    std::string p(n, 'x');
    for (char& c : p) c = static_cast<char>('p' + byte(rng));  // short runs, some compression
    return p;
}

// Draws the operations of commit `index` and applies them to the model.
inline std::vector<Op> DrawCommit(std::mt19937& rng, FileState& model, int index, int size) {
    std::vector<Op> ops;
    std::uniform_int_distribution<int> pick(0, 99);
    auto insert = [&] {
        std::string k = RandomKey(rng);
        if (model.entries.count(k)) return;
        ops.push_back({Op::kInsert, k, RandomPayload(rng)});
        model.entries[k] = ops.back().payload;
    };
    auto erase = [&](const std::string& k) {
        ops.push_back({Op::kDelete, k, ""});
        model.entries.erase(k);
    };
    for (int i = 0; i < size; ++i) {
        int r = pick(rng);
        if (index == 0 || r < 50 || model.entries.empty()) {
            insert();
        } else if (r < 80) {
            auto it = model.entries.lower_bound(RandomKey(rng));
            if (it == model.entries.end()) it = model.entries.begin();
            erase(it->first);
        } else if (r < 85) {
            // A run of neighbours: leaves empty out and leave the tree.
            auto it = model.entries.lower_bound(RandomKey(rng));
            for (int n = 0; n < 40 && it != model.entries.end(); ++n) {
                std::string k = it->first;
                ++it;
                erase(k);
            }
        } else if (r < 93) {
            // A new payload for an existing key: its page changes size.
            auto it = model.entries.lower_bound(RandomKey(rng));
            if (it == model.entries.end()) continue;
            std::string k = it->first;
            erase(k);
            ops.push_back({Op::kInsert, k, RandomPayload(rng)});
            model.entries[k] = ops.back().payload;
        } else {
            ops.push_back({Op::kNextId, "", ""});
            for (int b = 3; b >= 0; --b)
                if (++model.lastId[static_cast<size_t>(b)] != 0) break;
        }
    }
    return ops;
}

inline void Apply(DataFile* f, const std::vector<Op>& ops) {
    for (const Op& op : ops) {
        switch (op.kind) {
            case Op::kInsert: InsertEntry(f, E(op.key, op.payload)); break;
            case Op::kDelete: {
                EntryPtr k = E(op.key);
                Entry* e = FindEntry(f, k.get());
                if (e == nullptr) throw std::runtime_error("model key missing: " + op.key);
                DeleteEntry(f, e);
                break;
            }
            case Op::kNextId: NextId(f); break;
        }
    }
}

// Forwards to a base FileSystem and records every write, flush and lock in
// order, so a test can check what a commit did and when.
class RecordingFileSystem final : public ForwardingFileSystem {
public:
    struct Call {
        char kind;  // 'r' read, 'w' write, 'f' flush, 'l' lock, 'u' unlock, 't' truncate
        int64_t offset;
        int64_t length;
    };
    explicit RecordingFileSystem(FileSystem& base = DefaultFileSystem()) : ForwardingFileSystem(base) {}
    std::vector<Call> calls;
    std::vector<Call> Writes() const {
        std::vector<Call> w;
        for (const Call& c : calls)
            if (c.kind == 'w') w.push_back(c);
        return w;
    }
    int64_t Count(char kind) const {
        int64_t n = 0;
        for (const Call& c : calls) n += c.kind == kind;
        return n;
    }

    int Pread(int fd, void* b, size_t n, int64_t o, size_t* done) override {
        calls.push_back({'r', o, static_cast<int64_t>(n)});
        return base().Pread(fd, b, n, o, done);
    }
    int Pwrite(int fd, const void* b, size_t n, int64_t o, size_t* done) override {
        calls.push_back({'w', o, static_cast<int64_t>(n)});
        return base().Pwrite(fd, b, n, o, done);
    }
    int Fsync(int fd) override {
        calls.push_back({'f', 0, 0});
        return base().Fsync(fd);
    }
    int Ftruncate(int fd, int64_t n) override {
        calls.push_back({'t', n, 0});
        return base().Ftruncate(fd, n);
    }
    int Lock(int fd, int64_t o, int64_t n) override {
        int r = base().Lock(fd, o, n);
        if (r == 0) calls.push_back({'l', o, n});
        return r;
    }
    int Unlock(int fd, int64_t o, int64_t n) override {
        calls.push_back({'u', o, n});
        return base().Unlock(fd, o, n);
    }
};

inline FileHeader DiskHeader(const std::string& path) {
    std::string bytes = ReadWholeFile(path);
    FileHeader h;
    if (bytes.size() >= kHeaderSize) DecodeFileHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &h);
    return h;
}

// Seeds per test case: the default, or ZVL_TEST_SEEDS spread over the cases.
inline int SeedsPerCase(int byDefault, int cases) {
    const int n = test::TestSeeds();
    return n > 0 ? (n + cases - 1) / cases : byDefault;
}

inline std::string Problems(const IntegrityReport& r) {
    std::string out;
    for (const std::string& p : r.problems) out += "  " + p + "\n";
    return out;
}

}  // namespace zvl::test

#endif
