// bench_startup: how fast the catalogue comes up and how fast a procedure
// opens a window.
//
//  1. Start-up: the time from starting a fresh process (fork and exec of
//     this program) until the frame "MAIN$APPFRAME" is shown and Main waits
//     idle in its event loop; the median of several runs. Target: 0.5 s.
//  2. Windows: a procedure thread opens an empty child window in the frame,
//     takes its open event and closes it, 100 times; the mean per window.
//     Target: under 20 ms.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "bench_util.h"
#include "shell/main_frame.h"
#include "common/process_state.h"

#include "window_test_support.h"
#include "tsrun_window.h"

#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace t = tsrun::test;
using Clock = std::chrono::steady_clock;

namespace {

void runMain(void*) { sarnovax::Main(); }

std::string makeConfigDir() {
    char dir[] = "/tmp/sarnovax-bench-XXXXXX";
    if (!mkdtemp(dir)) return "/tmp";
    return dir;
}

bool frameShownAndIdle() {
    if (!t::waitForWindow("MAIN$APPFRAME", 10000)) return false;
    TesWindow frame = t::findWindow("MAIN$APPFRAME");
    QWidget* top = t::topWidget(frame);
    return top && t::waitUntil([top] { return top->isVisible(); }, 10000) && t::waitForIdle(frame, 10000);
}

// The child of a start-up run: up to an idle frame, then one byte on fd.
int startupChild(int fd) {
    sarnovax::ClearLinkSnapshots();
    t::startGui();
    sarnovax::InitialiseProgramState();
    Tes_START(runMain, nullptr, 25000);
    char ok = frameShownAndIdle() ? 1 : 0;
    if (write(fd, &ok, 1) != 1) _exit(3);
    _exit(ok ? 0 : 1);
}

double startupRun(const char* self) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execl(self, self, "--child", fd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char ok = 0;
    ssize_t n = read(fds[0], &ok, 1);
    auto t1 = Clock::now();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n != 1 || !ok) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

std::atomic<double> windowSeconds{-1};

void openCloseProcedure(void*) {
    TesWindowDecl d{};
    d.name = "BENCH$WINDOW";
    d.title = "Empty";
    d.kind = TES_WK_CHILD;
    d.x = -1;
    d.y = -1;
    d.width = 200;
    d.height = 120;
    d.flags = TES_WF_RESIZE;
    auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i) {
        TesWindow w = Tes_OPENwindow(&d);
        Tes_NextEvent(w);  // the open event
        Tes_CLOSEwindow(w);
    }
    windowSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Children use the parent's settings directory.
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return startupChild(std::atoi(argv[2]));
    std::string config = makeConfigDir();
    setenv("SARNOVAX_CONFIG_DIR", config.c_str(), 1);

    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        double s = startupRun("/proc/self/exe");
        if (s < 0) {
            std::fprintf(stderr, "start-up run %d failed\n", i);
            return 1;
        }
        runs.push_back(s);
    }
    std::sort(runs.begin(), runs.end());
    double median = runs[runs.size() / 2];
    std::printf("startup: process start to idle frame: median %.1f ms (min %.1f, max %.1f, %zu runs; target 500 ms)\n",
                median * 1e3, runs.front() * 1e3, runs.back() * 1e3, runs.size());
    bench::Figure("catalogue: process start to idle frame (median)", median * 1e3, 0, 0, "ms");

    sarnovax::ClearLinkSnapshots();
    t::startGui();
    sarnovax::InitialiseProgramState();
    Tes_START(runMain, nullptr, 25000);
    if (!frameShownAndIdle()) return 1;
    Tes_START(openCloseProcedure, nullptr, 25000);
    if (!t::waitUntil([] { return windowSeconds.load() >= 0; }, 60000)) return 1;
    std::printf("windows: open + open event + close of an empty child window: %.2f ms each (100 windows; target 20 ms)\n",
                windowSeconds.load() * 1e3 / 100);
    bench::Figure("catalogue: open and close of a child window", windowSeconds.load() * 1e3 / 100, 0, 0, "ms");
    t::closeEverything();
    std::filesystem::remove_all(config);
    return 0;
}
