// Shared fixtures of the transaction tests: three data files with a known
// old state and the change that turns it into the new state, readers of a
// file's state as another station sees it, forked stations, and a file
// system seam that records which file each write went to.
#ifndef ZVL_TRANSACTION_TEST_SUPPORT_H
#define ZVL_TRANSACTION_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "btree.h"
#include "btree_test_support.h"
#include "control_file.h"
#include "data_file.h"
#include "data_file_open.h"
#include "file_system.h"
#include "integrity_check.h"
#include "transaction.h"

// In a namespace of their own: other layers' test helpers share zvl::test.
namespace zvl::test::tx {

constexpr uint32_t kStationMode = kShareDenyNone | kModeReadWrite;
constexpr int kFileCount = 3;

using State = std::map<std::string, std::string>;

inline std::string RowKey(int file, int i) {
    char key[16];
    std::snprintf(key, sizeof key, "%c%05d", 'a' + file, i);
    return key;
}

inline std::string RowPayload(int i, int version) {
    return std::string(60 + static_cast<size_t>(i % 50), static_cast<char>('A' + (i + version) % 26));
}

// Old state of file n: 400 rows. New state: rows 0..59 deleted, every
// third row rewritten, 300 rows added; pages below the old data end change
// (they go through the log) and new pages appear beyond it.
inline State OldState(int n) {
    State s;
    for (int i = 0; i < 400; ++i) s[RowKey(n, i)] = RowPayload(i, 0);
    return s;
}

inline State NewState(int n) {
    State s = OldState(n);
    for (int i = 0; i < 60; ++i) s.erase(RowKey(n, i));
    for (int i = 60; i < 400; i += 3) s[RowKey(n, i)] = RowPayload(i, 1);
    for (int i = 400; i < 700; ++i) s[RowKey(n, i)] = RowPayload(i, 1);
    return s;
}

inline void ApplyChange(DataFile* f, int n) {
    for (int i = 0; i < 60; ++i) DeleteEntry(f, FindEntry(f, E(RowKey(n, i)).get()));
    for (int i = 60; i < 400; i += 3) {
        DeleteEntry(f, FindEntry(f, E(RowKey(n, i)).get()));
        InsertEntry(f, E(RowKey(n, i), RowPayload(i, 1)));
    }
    for (int i = 400; i < 700; ++i) InsertEntry(f, E(RowKey(n, i), RowPayload(i, 1)));
}

// Every entry but the empty one and the marker.
inline State StateOf(DataFile* f) {
    State s;
    for (Entry* e = FindNextEntry(f, E("").get()); e != nullptr; e = FindNextEntry(f, e))
        if (!(e->keyLength == 1 && e->bytes()[0] == kMarkerKey)) s[KeyOf(e)] = PayloadOf(e);
    return s;
}

struct Paths {
    std::string files[kFileCount];
    std::string control;
};

inline Paths PathsIn(const TempDir& dir) {
    Paths p;
    for (int n = 0; n < kFileCount; ++n) p.files[n] = dir.File(std::string("file") + char('0' + n) + ".dat");
    p.control = dir.File("zarvelin.tcf");
    return p;
}

// Runs fn over the files opened as one station, enlisted in a set that
// uses p.control, and closes them. Returns fn's result.
inline int WithStation(const Paths& p, const std::function<int(TransactionSet*, DataFile**)>& fn) {
    TransactionSet set;
    SetControlFilePath(&set, p.control.c_str());
    DataFile files[kFileCount];
    DataFile* opened[kFileCount];
    for (int n = 0; n < kFileCount; ++n) {
        uint32_t mode = kStationMode;
        if (int r = OpenDataFile(&files[n], p.files[n].c_str(), mode, nullptr)) return 1000 + r;
        opened[n] = &files[n];
        EnlistDataFile(&set, opened[n]);
    }
    int r = fn(&set, opened);
    RollbackTransaction(&set);
    for (DataFile& f : files) CloseDataFile(&f);
    return r;
}

// The whole transaction: change every file, commit them together.
inline int RunTransaction(const Paths& p) {
    return WithStation(p, [](TransactionSet* set, DataFile** files) {
        for (int n = 0; n < kFileCount; ++n) ApplyChange(files[n], n);
        return CommitTransaction(set);
    });
}

// Makes the files in their old state through an earlier transaction, so
// they already carry a marker of a finished one.
inline void MakeOldFiles(const Paths& p) {
    for (const std::string& path : p.files) {
        DataFile f;
        ASSERT_EQ(OpenDataFile(&f, path.c_str(), kModeCreate | kStationMode, nullptr), 0);
        CloseDataFile(&f);
    }
    int r = WithStation(p, [](TransactionSet* set, DataFile** files) {
        for (int n = 0; n < kFileCount; ++n)
            for (const auto& [k, v] : OldState(n)) InsertEntry(files[n], E(k, v));
        return CommitTransaction(set);
    });
    ASSERT_EQ(r, 0);
}

// What a new station finds in each file: 0 old state, 1 new state, -1
// neither. Opening as a writer completes or discards a pending log; the
// integrity checker must find nothing wrong afterwards.
inline std::vector<int> StatesFound(const Paths& p) {
    std::vector<int> found;
    for (int n = 0; n < kFileCount; ++n) {
        DataFile f;
        int r = OpenDataFile(&f, p.files[n].c_str(), kStationMode, nullptr);
        EXPECT_EQ(r, 0) << p.files[n];
        if (r != 0) {
            found.push_back(-1);
            continue;
        }
        State s = StateOf(&f);
        found.push_back(s == OldState(n) ? 0 : s == NewState(n) ? 1 : -1);
        IntegrityReport report = CheckIntegrity(&f);
        for (const std::string& problem : report.problems) ADD_FAILURE() << p.files[n] << ": " << problem;
        EXPECT_FALSE(report.pendingLog) << p.files[n];
        CloseDataFile(&f);
    }
    return found;
}

// Runs fn in a forked station; returns its exit status (fn's result), or
// -1 when it did not exit normally.
inline int InChild(const std::function<int()>& fn) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int r = 200;
        try {
            r = fn();
        } catch (...) {
            r = 201;
        }
        _exit(r);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads one byte from fd within the time limit; false otherwise.
inline bool ReadByteWithin(int fd, int milliseconds) {
    struct pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, milliseconds) != 1) return false;
    char c;
    return read(fd, &c, 1) == 1;
}

// Forwards to a base file system and remembers, for each write, the path
// of the file it went to, its offset and its length. Optionally stops the process at one write: it
// signals `ready` and waits for a byte on `go` before doing that write.
class RecordingFileSystem final : public ForwardingFileSystem {
public:
    explicit RecordingFileSystem(FileSystem& base = DefaultFileSystem()) : ForwardingFileSystem(base) {}
    struct Write {
        std::string path;
        int64_t offset;
        size_t length;
    };
    std::vector<Write> writes;  // in order
    int64_t pauseAtWrite = 0;         // 0: never
    int readyFd = -1, goFd = -1;

    int Open(const char* path, uint32_t mode, int* fd) override {
        int r = base().Open(path, mode, fd);
        if (r == 0) paths_[*fd] = path;
        return r;
    }
    int Pwrite(int fd, const void* b, size_t n, int64_t at, size_t* done) override {
        writes.push_back(Write{paths_[fd], at, n});
        if (static_cast<int64_t>(writes.size()) == pauseAtWrite) {
            char c = 1;
            if (write(readyFd, &c, 1) != 1 || !ReadByteWithin(goFd, 20000)) _exit(150);
        }
        return base().Pwrite(fd, b, n, at, done);
    }
    int Close(int fd) override {
        paths_.erase(fd);
        return base().Close(fd);
    }

private:
    std::map<int, std::string> paths_;
};

// Copies of the files' bytes, to start every run from the same state.
struct Snapshot {
    std::string files[kFileCount];
    std::string control;
    bool controlExists = false;

    static Snapshot Take(const Paths& p) {
        Snapshot s;
        for (int n = 0; n < kFileCount; ++n) s.files[n] = ReadWholeFile(p.files[n]);
        s.controlExists = access(p.control.c_str(), F_OK) == 0;
        if (s.controlExists) s.control = ReadWholeFile(p.control);
        return s;
    }
    void Restore(const Paths& p) const {
        for (int n = 0; n < kFileCount; ++n) WriteWholeFile(p.files[n], files[n]);
        unlink(p.control.c_str());
        if (controlExists) WriteWholeFile(p.control, control);
    }
};

}  // namespace zvl::test::tx

#endif
