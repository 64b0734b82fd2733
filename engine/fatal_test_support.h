// For tests: the fatal report (an internal error, Tes_rterr) turned into a
// C++ exception for one scope, so that a test sees a report instead of the
// program ending, and can name the report it expects.
#ifndef ZVL_FATAL_TEST_SUPPORT_H
#define ZVL_FATAL_TEST_SUPPORT_H

#include <stdexcept>
#include <string>

#include "tsrun_driver.h"

namespace zvl::test {

struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void ThrowOnFatal(int32_t, const char* text) { throw FatalError(text == nullptr ? "" : text); }

// Installs the throwing hook for one scope.
class FatalThrows {
public:
    FatalThrows() : previous_(Tes_SetFatalHook(&ThrowOnFatal)) {}
    ~FatalThrows() { Tes_SetFatalHook(previous_); }
    FatalThrows(const FatalThrows&) = delete;
    FatalThrows& operator=(const FatalThrows&) = delete;

private:
    TesFatalHook previous_;
};

// The text of the fatal report that fn raises, or "" when it returns.
template <class Fn>
std::string FatalTextOf(Fn fn) {
    FatalThrows hook;
    try {
        fn();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "";
}

}  // namespace zvl::test

#endif
