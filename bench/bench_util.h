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

// Median time of one flush (fsync) after a 4 kB write, in a probe file in
// dir; 0 when the probe cannot be made. A commit's flushes times this are a
// floor of what the commit costs on this file system.
inline double FsyncOf4k(const std::string& dir) {
    const std::string path = dir + "/fsync.probe";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 0;
    const std::vector<char> block(4096, 'f');
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        if (pwrite(fd, block.data(), block.size(), (i % 16) * 4096) != 4096) break;
        const auto start = std::chrono::steady_clock::now();
        if (fsync(fd) != 0) break;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    close(fd);
    unlink(path.c_str());
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace bench

#endif
