// Fuzz target: ExpandRuns on arbitrary streams and a CompressRuns round trip.
// The first two bytes give the length to expand to (little-endian), the rest
// is the stream. An internal error is an accepted outcome; reading or
// writing outside the buffers is not. Independently, the same bytes
// compressed and expanded again must come back unchanged.
#include <cstdint>
#include <cstring>
#include <vector>

#include "run_length.h"
#include "tsrun_driver.h"

namespace {
struct Fatal {};
void ThrowFatal(int32_t, const char*) { throw Fatal{}; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool hooked = (Tes_SetFatalHook(&ThrowFatal), true);
    (void)hooked;
    if (size < 2) return 0;
    size_t n = data[0] | (size_t{data[1]} << 8);
    std::vector<uint8_t> stream(data + 2, data + size);
    std::vector<uint8_t> out(n);
    try {
        zvl::ExpandRuns(stream.data(), stream.size(), out.data(), n);
    } catch (const Fatal&) {
    }

    std::vector<uint8_t> packed(stream.size() + 10);
    size_t c = zvl::CompressRuns(stream.data(), stream.size(), packed.data());
    if (c > stream.size() + 10) __builtin_trap();
    if (c < stream.size()) {
        std::vector<uint8_t> back(stream.size());
        packed.resize(c);
        try {
            zvl::ExpandRuns(packed.data(), packed.size(), back.data(), back.size());
        } catch (const Fatal&) {
            __builtin_trap();  // our own output must always expand
        }
        if (back != stream) __builtin_trap();
    }
    return 0;
}
