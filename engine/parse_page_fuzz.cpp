// Fuzz target: ParsePage on arbitrary bytes. An internal error is an
// accepted outcome (the fatal hook throws it back here); a memory fault, a
// leak or a hang is not. A page that parses must also survive a round trip:
// serialised again and parsed, it yields the same entries.
#include <cstdint>
#include <cstring>
#include <vector>

#include "page_image.h"
#include "tsrun_driver.h"

namespace {

struct Fatal {};
void ThrowFatal(int32_t, const char*) { throw Fatal{}; }

bool SameEntries(const zvl::ParsedPage& a, const zvl::ParsedPage& b) {
    if (a.entries.size() != b.entries.size() || a.level != b.level) return false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const zvl::Entry* x = a.entries[i].get();
        const zvl::Entry* y = b.entries[i].get();
        if (x->totalLength != y->totalLength || x->keyLength != y->keyLength || x->child != y->child ||
            std::memcmp(x->bytes(), y->bytes(), x->totalLength) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool hooked = (Tes_SetFatalHook(&ThrowFatal), true);
    (void)hooked;
    // A copy of exactly the input's length, so reading past it is caught.
    std::vector<uint8_t> image(data, data + size);
    try {
        zvl::ParsedPage page = zvl::ParsePage(image.data(), image.size());
        std::vector<const zvl::Entry*> raw;
        uint32_t estimate = 13;
        for (const zvl::EntryPtr& e : page.entries) {
            raw.push_back(e.get());
            estimate += zvl::EntrySize(e.get(), page.level);
        }
        std::vector<uint8_t> again = zvl::SerializeEntries(raw.data(), raw.size(), page.level, estimate);
        zvl::ParsedPage back = zvl::ParsePage(again.data(), again.size());
        if (!SameEntries(page, back)) __builtin_trap();
    } catch (const Fatal&) {
    }
    return 0;
}
