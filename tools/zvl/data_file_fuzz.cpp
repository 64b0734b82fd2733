// Fuzz target: whole data files, mutated from a small sound one (the corpus
// engine/fuzz_corpus/data_file holds it), through `zvl check` and
// `zvl export` of its table in this process. Every engine fault on the
// way must be caught by the tool and end in a status of 0, 1 or 2: the
// runtime's end of the program (status 3), a memory fault, a leak or a hang
// is a finding. The file goes to a private folder under one name, written
// afresh for every input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        char dir[] = "/tmp/zvl-fuzz-XXXXXX";
        if (mkdtemp(dir) == nullptr) std::abort();
        return std::string(dir) + "/f.dat";
    }();
    return path;
}

int Run(const std::vector<std::string>& args) {
    std::istringstream in;
    std::ostringstream out, err;
    zvl::tool::Streams io{in, out, err};
    return zvl::tool::RunZvl(args, io);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FilePath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"check", path}, std::vector<std::string>{"export", path + "!sermon"}}) {
        const int status = Run(command);
        if (status < 0 || status > 2) __builtin_trap();
    }
    return 0;
}
