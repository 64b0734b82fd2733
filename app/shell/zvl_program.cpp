// Running the zvl tool as a child process (see zvl_program.h).
#include "shell/zvl_program.h"

#include "tsrun_window.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Finds the zvl program and runs it to its end, handing back its exit status and what it wrote.
// RunZvlTool takes the path from ZvlProgram, spawns the child with its output wired to pipes or a
// file, drains the pipes and then reaps the child. The runtime lock is given up only after a
// successful spawn and taken again before returning, so the early returns leave it untouched.
extern char** environ;

namespace sarnovax {
namespace {

std::string ProgramFolder() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no terminating zero, so the path is built from the returned length. An empty
    // result makes ZvlProgram skip the neighbouring candidates.
    if (n <= 0) return "";
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string ZvlProgram() {
    // An empty variable counts as unset; a set one is returned without the Executable test.
    if (const char* set = std::getenv("SARNOVAX_ZVL"); set && *set) return set;
    const std::string here = ProgramFolder();
    for (const char* candidate : {"/zvl", "/../tools/zvl/zvl", "/../../tools/zvl/zvl"})
        if (!here.empty() && Executable(here + candidate)) return here + candidate;
    return "zvl";
}

ToolRun RunZvlTool(const std::vector<std::string>& arguments, const std::string& outputFile) {
    ToolRun run;
    const std::string program = ZvlProgram();
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFile.empty())
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        run.err = "The zvl program (" + program + ") could not be started.";
        return run;
    }
    Tes_UnlockRuntime();
    // Both pipes are polled together: reading one to its end first could leave the child blocked
    // on the other once that fills. With outputFile set, the child holds no writer on outPipe,
    // which simply reports its end.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll ignores negative descriptors and the clean-up below skips them, so nothing
                // is closed twice.
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? run.out : run.err).append(buf, static_cast<size_t>(n));
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Tes_LockRuntime();
    // A child ended by a signal has no exit status and reports 127, like one that never started.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 127;
    return run;
}

}  // namespace sarnovax
