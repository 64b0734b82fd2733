// zvl_with_faults: the zvl program for tests, with the fault file system
// installed under the engine (file_system_fault.h), so that a test can run
// the real program as a child process on a disk that fails. Built only with
// the tests; the zvl program that ships has no such hook.
//
// Environment (numbers counted from 1 over the whole run):
//   ZVL_TEST_FAIL_WRITE=N    the N-th write fails
//   ZVL_TEST_FAIL_WRITES=C   and so do the C - 1 writes after it (a disk
//                            that stays full); default 1
//   ZVL_TEST_FAIL_FLUSH=N    the N-th flush fails
//   ZVL_TEST_FAIL_READ=N     the N-th read fails (EIO)
//   ZVL_TEST_FAIL_ERRNO=E    with errno E (default ENOSPC for a write, EIO
//                            for a flush)
//   ZVL_TEST_COUNT=1         the last line on standard error is
//                            "writes W flushes F reads R", the run's totals
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "file_system_fault.h"

namespace {

int64_t Number(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr ? 0 : std::strtoll(text, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
    zvl::FaultPlan plan;
    plan.failWriteAt = Number("ZVL_TEST_FAIL_WRITE");
    if (const int64_t c = Number("ZVL_TEST_FAIL_WRITES")) plan.failWriteCount = c;
    plan.failFlushAt = Number("ZVL_TEST_FAIL_FLUSH");
    plan.failReadAt = Number("ZVL_TEST_FAIL_READ");
    if (const int64_t e = Number("ZVL_TEST_FAIL_ERRNO")) plan.failWriteErrno = plan.failFlushErrno = static_cast<int>(e);
    zvl::FaultFileSystem faults(plan);
    zvl::ScopedFileSystem installed(faults);

    std::ios::sync_with_stdio(false);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    zvl::tool::Streams io{std::cin, std::cout, std::cerr};
    const int status = zvl::tool::RunZvl(arguments, io);
    std::cout.flush();
    if (Number("ZVL_TEST_COUNT") != 0) std::cerr << "writes " << faults.writes() << " flushes " << faults.flushes() << " reads " << faults.reads() << "\n";
    return status;
}
