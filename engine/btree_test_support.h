// Shared helpers of the format, cache and tree tests: entries from strings,
// the expected text of an internal error, and a file of hand-made pages.
#ifndef ZVL_BTREE_TEST_SUPPORT_H
#define ZVL_BTREE_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "data_file.h"
#include "entry.h"
#include "os_file_test_support.h"
#include "page_image.h"

namespace zvl::test {

inline EntryPtr E(const std::string& key, const std::string& payload = "") {
    return MakeEntry(key.data(), static_cast<uint32_t>(key.size()), payload.data(),
                     static_cast<uint32_t>(payload.size()));
}

inline std::string KeyOf(const Entry* e) { return std::string(reinterpret_cast<const char*>(e->bytes()), e->keyLength); }
inline std::string PayloadOf(const Entry* e) {
    return std::string(reinterpret_cast<const char*>(e->payload()), e->payloadLength());
}

inline std::string ErrorText(int line) { return "Internal error : zvlbt line " + std::to_string(line); }

// The image of a page holding these entries (keys ascending) at a level.
inline std::vector<uint8_t> ImageOf(const std::vector<EntryPtr>& entries, uint8_t level) {
    std::vector<const Entry*> raw;
    uint32_t estimate = 13;
    for (const EntryPtr& e : entries) {
        raw.push_back(e.get());
        estimate += EntrySize(e.get(), level);
    }
    return SerializeEntries(raw.data(), raw.size(), level, estimate);
}

}  // namespace zvl::test

#endif
