// Test support for the tests of locks, holds, watches, transactions and
// streams: other programs as forked processes that take orders and report
// results through pipes, and a small ledger table.
//
// A station is forked before the test's own process opens any data file:
// a forked child shares its parent's open file descriptions, and with them
// their byte-range locks, so a child forked with a file open would not be
// another program as far as locks go.
//
// Contract
//   Job:     other stations as forked processes taking orders through pipes,
//            and a small ledger table
//   Owns:    each station process, ended and reaped when the station object
//            goes
//   Threads: the test's own thread; each station runs in its own process
//   Codes:   a station reports the ZARVELIN error codes it saw
#ifndef ZVL_STATIONS_TEST_SUPPORT_H
#define ZVL_STATIONS_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "registry.h"
#include "table_test_support.h"

namespace zvl::test {

// What Receive answers when the other side said nothing within the bound.
constexpr int32_t kNoAnswer = -999999;

// One end of a pair of pipes.
class Channel {
public:
    Channel(int in, int out) : in_(in), out_(out) {}
    void Send(int32_t value) const {
        if (write(out_, &value, sizeof value) != sizeof value) std::perror("station pipe");
    }
    // Waits (bounded) for the other side's next number.
    int32_t Receive(int timeoutMs = 120000) const {
        pollfd p{in_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return kNoAnswer;
        int32_t value = 0;
        return read(in_, &value, sizeof value) == sizeof value ? value : kNoAnswer;
    }

private:
    int in_, out_;
};

// Another program: body runs in a forked child with its own end of the
// channel; the child ends when body returns. Join waits for it.
class Station {
public:
    explicit Station(const std::function<void(const Channel&)>& body) {
        EXPECT_EQ(RegisteredFileCount(), 0u) << "a station must be forked before files are opened";
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(down[1]);
            close(up[0]);
            body(Channel(down[0], up[1]));
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        in_ = up[0];
        out_ = down[1];
    }
    ~Station() { Join(); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    Channel channel() const { return Channel(in_, out_); }
    void Send(int32_t v) const { channel().Send(v); }
    int32_t Receive(int timeoutMs = 120000) const { return channel().Receive(timeoutMs); }
    // Ends the other program at once, as a power cut or a killed process
    // would, wherever it is; Join then answers 128 + SIGKILL.
    void Kill() {
        if (pid_ > 0) kill(pid_, SIGKILL);
    }
    // Exit status of the child (0 when body returned).
    int Join() {
        if (pid_ <= 0) return -1;
        close(out_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        close(in_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

// A ledger: NAME 0/12 (unique key 0), AMOUNT 12/4.
inline void DeclareLedger(File& f) {
    FieldListBytes fl;
    fl.Text(0, "L:NAME", 12).Scalar(12, "L:AMOUNT", ZVL_TYPE_LONG).End();
    f.table().SetFields(fl, 16);
    f.table().AddKey("L:KEYNAME", 0, {1});
    f.table().raw().attributes = ZVL_DECL_CREATE;
}

inline void SetLedger(File& f, const std::string& name, int32_t amount) {
    f.SetText(0, 12, name);
    f.SetLong(12, amount);
}

// Record numbers come from the data file's counter, which gave the table its
// id first: record "ri" of a fresh ledger has number i + 1.
constexpr intptr_t RecordNumber(int i) { return i + 1; }

// Creates a ledger data file with records "r1".."rN" (amounts 1..N).
inline void MakeLedger(const std::string& path, int records) {
    File f(path);
    DeclareLedger(f);
    ASSERT_EQ(f.Run(ZVL_OP_CREATE), 0);
    ASSERT_EQ(f.Run(ZVL_OP_OPEN, 0x42), 0);
    for (int i = 1; i <= records; ++i) {
        SetLedger(f, "r" + std::to_string(i), i);
        ASSERT_EQ(f.Run(ZVL_OP_ADD), 0);
    }
    ASSERT_EQ(f.Run(ZVL_OP_CLOSE), 0);
}

// Declares f as the ledger and opens it for reading and writing, shared
// with every other open; the OPEN's error code.
inline int32_t OpenLedger(File& f) {
    DeclareLedger(f);
    return f.Run(ZVL_OP_OPEN, 0x42);
}

// A ledger of `Records` records in a directory of its own and a FILE on it,
// opened by OpenHere once the test's stations are forked.
template <int Records>
class LedgerTest : public ::testing::Test {
protected:
    void SetUp() override { MakeLedger(path, Records); }
    void OpenHere() { ASSERT_EQ(OpenLedger(f), 0); }
    TempDir dir;
    std::string path = dir.File("LEDGER");
    File f{path};
};

}  // namespace zvl::test

#endif
