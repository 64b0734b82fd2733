// Owner password from the environment or from the terminal without echo.
#include "password.h"

#include "text_encoding.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zvl::tool {

void OwnerPassword::Set(std::string value) {
    Clear();
    value_ = std::move(value);
}

void OwnerPassword::Clear() {
    // volatile so the wipe is not dropped as a dead store.
    volatile char* p = value_.data();
    for (size_t i = 0; i < value_.size(); ++i) p[i] = 0;
    value_.clear();
}

namespace {

void WriteAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace

bool ReadPasswordFromTerminal(int inFd, int outFd, const char* prompt, OwnerPassword& out, std::string& error) {
    termios saved{};
    if (!isatty(inFd) || tcgetattr(inFd, &saved) != 0) {
        error = "--ask-owner needs a terminal to ask on";
        return false;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    quiet.c_lflag |= ICANON;
    if (tcsetattr(inFd, TCSAFLUSH, &quiet) != 0) {
        error = "cannot turn off echo on the terminal";
        return false;
    }
    WriteAll(outFd, prompt, std::strlen(prompt));
    std::string line;
    line.reserve(4097);  // no regrowth, so no stray copy is left in freed memory
    bool ended = false;
    for (;;) {
        char c;
        const ssize_t r = ::read(inFd, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        if (c == '\n' || c == '\r') {
            ended = true;
            break;
        }
        line.push_back(c);
        if (line.size() > 4096) break;
    }
    tcsetattr(inFd, TCSAFLUSH, &saved);
    WriteAll(outFd, "\n", 1);
    if (!ended) {
        volatile char* p = line.data();
        for (size_t i = 0; i < line.size(); ++i) p[i] = 0;
        error = "no password was entered";
        return false;
    }
    out.Set(std::move(line));
    return true;
}

namespace {

// The terminal and the environment speak UTF-8; an owner password is the
// Windows-1252 text a program of the catalogue hands the driver, so that a
// password set by zvl opens the file there too. A character the set lacks
// is refused rather than replaced.
bool InFileCharacters(OwnerPassword& password, std::string& error) {
    std::string converted, why;
    const bool ok = Utf8ToWin1252(password.value(), converted, why);
    if (ok) {
        password.Set(std::move(converted));
    } else {
        password.Clear();
        error = "the owner password cannot be used: " + why;
    }
    volatile char* p = converted.data();
    for (size_t i = 0; i < converted.size(); ++i) p[i] = 0;
    return ok;
}

}  // namespace

bool ObtainOwnerPassword(bool askOwner, OwnerPassword& out, std::string& error) {
    out.Clear();
    if (askOwner) {
        const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = "--ask-owner needs a terminal to ask on";
            return false;
        }
        const bool ok = ReadPasswordFromTerminal(fd, fd, "Owner password: ", out, error);
        ::close(fd);
        return ok && InFileCharacters(out, error);
    }
    if (const char* env = std::getenv("ZVL_OWNER")) {
        out.Set(env);
        return InFileCharacters(out, error);
    }
    return true;
}

}  // namespace zvl::tool
