// Timing helpers shared by the benchmarks: a monotonic stopwatch, the
// process's peak resident memory, and Figure, the one line per measurement
// that bench/run_all.sh gathers into its table. Benchmarks print times and,
// where a reference engine ran the same work in the same run, the time ratio
// ours/theirs (lower is better; 1.0 is parity).
#ifndef ZVL_BENCH_UTIL_H
#define ZVL_BENCH_UTIL_H

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Peak resident memory of this process so far, in MiB.
inline double PeakResidentMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// One measurement as run_all.sh reads it: "@ what|ours|sqlite|lmdb|unit|peak",
// a figure that was not measured as 0, peak the resident MiB of the process
// so far (the measurement's own when it runs first or in a process of its own).
inline void Figure(const std::string& what, double ours, double sqlite, double lmdb, const char* unit) {
    std::printf("@ %s|%.6g|%.6g|%.6g|%s|%.0f\n", what.c_str(), ours, sqlite, lmdb, unit, PeakResidentMiB());
}

// A benchmark of a build with the test-only commit checks says so first:
// its figures then include their cost (bench/run_all.sh builds without).
inline void WarnOfCommitChecks(bool builtIn) {
    if (builtIn)
        std::printf("note: built with the test-only commit checks (a test build); bench/run_all.sh measures a build "
                    "without them\n");
}

inline void PrintRate(const char* what, double count, double seconds) {
    std::printf("%-34s %12.0f per second  (%.3f s)\n", what, count / seconds, seconds);
}

// One flush (fsync) after a 4 kB write, in a probe file in dir: Sample()
// writes one of 16 blocks and times its fsync; Median() is the median of the
// samples so far (0 without any, or when the probe file cannot be made). A
// commit's flushes times this are a floor of what the commit costs on this
// file system. The disk's flush time drifts with other load, so a benchmark
// that compares against it samples between its own commits.
class FsyncProbe {
public:
    explicit FsyncProbe(const std::string& dir)
        : path_(dir + "/fsync.probe"), fd_(open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644)), block_(4096, 'f') {}
    ~FsyncProbe() {
        if (fd_ < 0) return;
        close(fd_);
        unlink(path_.c_str());
    }
    FsyncProbe(const FsyncProbe&) = delete;
    FsyncProbe& operator=(const FsyncProbe&) = delete;

    bool Sample() {
        if (fd_ < 0) return false;
        const off_t at = static_cast<off_t>(times_.size() % 16) * 4096;
        if (pwrite(fd_, block_.data(), block_.size(), at) != static_cast<ssize_t>(block_.size())) return false;
        const auto start = std::chrono::steady_clock::now();
        if (fsync(fd_) != 0) return false;
        times_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return true;
    }
    double Median() const {
        if (times_.empty()) return 0;
        std::vector<double> sorted = times_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }

private:
    std::string path_;
    int fd_;
    std::vector<char> block_;
    std::vector<double> times_;
};

// The probe's median over 200 samples taken at once.
inline double FsyncOf4k(const std::string& dir) {
    FsyncProbe probe(dir);
    for (int i = 0; i < 200; ++i)
        if (!probe.Sample()) break;
    return probe.Median();
}

}  // namespace bench

#endif
