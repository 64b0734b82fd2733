// The owner password of an enciphered data file.
//
// The tool takes it only from the environment variable ZVL_OWNER or, with
// --ask-owner, from the terminal with echo turned off — never from the
// command line, where other users could read it in the process list, and
// it never prints it. The value lives in an OwnerPassword, which wipes its
// memory when it goes.
#ifndef ZVL_TOOL_PASSWORD_H
#define ZVL_TOOL_PASSWORD_H

#include <string>

namespace zvl::tool {

class OwnerPassword {
public:
    OwnerPassword() = default;
    ~OwnerPassword() { Clear(); }
    OwnerPassword(const OwnerPassword&) = delete;
    OwnerPassword& operator=(const OwnerPassword&) = delete;

    void Set(std::string value);
    void Clear();
    const std::string& value() const { return value_; }
    bool empty() const { return value_.empty(); }

private:
    std::string value_;
};

// Reads one line from inFd with echo off on that terminal (restored after,
// also when reading fails), writing the prompt and the final newline to
// outFd. Refuses a descriptor that is not a terminal.
bool ReadPasswordFromTerminal(int inFd, int outFd, const char* prompt, OwnerPassword& out, std::string& error);

// The password a command runs with: asked on /dev/tty when askOwner is
// set, otherwise ZVL_OWNER when it is set, otherwise none. Both are taken
// as UTF-8 and converted to Windows-1252, the characters programs hand the
// driver; one the set lacks fails with error.
bool ObtainOwnerPassword(bool askOwner, OwnerPassword& out, std::string& error);

}  // namespace zvl::tool

#endif
