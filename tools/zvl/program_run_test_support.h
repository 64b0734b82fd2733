// Test support: the built zvl as a child process, the way users run it.
#ifndef ZVL_TOOL_PROGRAM_RUN_TEST_SUPPORT_H
#define ZVL_TOOL_PROGRAM_RUN_TEST_SUPPORT_H

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zvl::tool::test {

struct Result {
    int status = -1;  // -1: ended by a signal
    std::string out;
    std::string err;
};

// Runs a built program (zvl) with the arguments, `input` on its standard input (then
// end of file), the environment without ZVL_OWNER plus the `env` entries
// ("NAME=value"), in a session of its own (so without a controlling
// terminal). Collects standard output and error until both close.
inline Result RunProgram(const char* program, const std::vector<std::string>& args, const std::string& input = "",
                         const std::vector<std::string>& env = {}) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        unsetenv("ZVL_OWNER");
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    Result r;
    size_t written = 0;
    int inFd = inPipe[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 3, 30000) <= 0) break;
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[8192];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        }
    }
    if (fds[2].fd >= 0) close(fds[2].fd);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline Result RunZvl(const std::vector<std::string>& args, const std::string& input = "",
                     const std::vector<std::string>& env = {}) {
    return RunProgram(ZVL_PROGRAM_PATH, args, input, env);
}

// The same program on a disk that fails as `env` says (ZVL_TEST_FAIL_WRITE,
// ZVL_TEST_FAIL_FLUSH, ZVL_TEST_FAIL_ERRNO: fault_injecting_main.cpp).
inline Result RunZvlWithFaults(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               const std::string& input = "") {
    return RunProgram(ZVL_FAULTY_PROGRAM_PATH, args, input, env);
}

}  // namespace zvl::tool::test

#endif
