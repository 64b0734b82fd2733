// Timing helpers shared by the benchmarks: a monotonic stopwatch and a
// rate printer. Benchmarks print absolute rates and, where a reference
// engine ran the same work in the same process, the ratio to it.
#ifndef ZVL_BENCH_UTIL_H
#define ZVL_BENCH_UTIL_H

#include <chrono>
#include <cstdio>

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

inline void PrintRate(const char* what, double count, double seconds) {
    std::printf("%-34s %12.0f per second  (%.3f s)\n", what, count / seconds, seconds);
}

}  // namespace bench

#endif
