// The fatal-error report and the runtime clock.
//
// Tes_rterr is where a broken invariant ends the process: a test hook may
// intercept it, a program with windows shows the text in a message box, and
// the text always goes to standard error before the process exits with 3.
#include "tsrun_driver.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {
std::atomic<TesFatalHook> fatalHook{nullptr};
std::atomic<TesFatalPresenter> presenter{nullptr};
}  // namespace

extern "C" {

TesFatalHook Tes_SetFatalHook(TesFatalHook hook) { return fatalHook.exchange(hook); }

void Tes_SetFatalPresenter(TesFatalPresenter p) { presenter.store(p); }

void Tes_rterr(int32_t kind, const char* text) {
    if (text == nullptr) text = "";
    if (TesFatalHook hook = fatalHook.load()) hook(kind, text);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    if (TesFatalPresenter p = presenter.load()) p(text);
    _exit(3);
}

int32_t Tes_clock(void) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int32_t>(static_cast<int64_t>(ts.tv_sec) * 100 + ts.tv_nsec / 10000000);
}

}  // extern "C"
