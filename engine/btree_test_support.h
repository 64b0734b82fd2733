// Shared helpers of the format, cache and tree tests: entries from strings,
// the expected text of an internal error, and a file of hand-made pages.
#ifndef ZVL_BTREE_TEST_SUPPORT_H
#define ZVL_BTREE_TEST_SUPPORT_H

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "data_file.h"
#include "entry.h"
#include "file_header.h"
#include "os_file_test_support.h"
#include "page_image.h"
#include "tree_check.h"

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

// Lays out a data file by hand: a header and page images at their homes (or
// anywhere, for log copies), written in one go.
class FileBuilder {
public:
    FileBuilder() {
        SetMagic(header);
        header.changeCount = 2;
    }

    // Region c holds the pages [start, end); every other class is empty
    // and placed where the order requires.
    void Regions(const std::vector<std::pair<int, std::pair<int32_t, int32_t>>>& used) {
        int32_t at = 0;
        size_t next = 0;
        for (int c = 1; c <= kClassCount; ++c) {
            if (next < used.size() && used[next].first == c) {
                header.regionStart[c] = used[next].second.first;
                header.regionEnd[c] = used[next].second.second;
                at = header.regionEnd[c];
                ++next;
            } else {
                header.regionStart[c] = header.regionEnd[c] = at;
            }
        }
        header.logStart = header.logEnd = static_cast<int32_t>(DataEnd(header));
    }

    void Put(int64_t offset, std::vector<uint8_t> bytes) { writes_.emplace_back(offset, std::move(bytes)); }

    void Page(int32_t n, const std::vector<EntryPtr>& entries, uint8_t level = 0) {
        std::vector<uint8_t> img = ImageOf(entries, level);
        Put32(img.data(), static_cast<uint32_t>(PageOffset(n)));
        Put(PageOffset(n), std::move(img));
    }

    void Write(const std::string& path) const {
        std::string bytes(kHeaderSize, '\0');
        EncodeFileHeader(header, reinterpret_cast<uint8_t*>(bytes.data()));
        for (const auto& [offset, data] : writes_) {
            size_t end = static_cast<size_t>(offset) + data.size();
            if (bytes.size() < end) bytes.resize(end, '\0');
            std::copy(data.begin(), data.end(), bytes.begin() + offset);
        }
        WriteWholeFile(path, bytes);
    }

    FileHeader header;

private:
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> writes_;
};

// A DataFile open on a path with its header read and checked.
inline void OpenForTest(DataFile* f, const std::string& path) {
    if (OpenOsFile(&f->osFile, path.c_str(), kModeReadWrite | kShareDenyNone, nullptr) != 0)
        throw std::runtime_error("cannot open " + path);
    if (BeginAccess(f) != 0) throw std::runtime_error("not a data file: " + path);
}

// Reports every problem the tree walk and the cache check find as a test
// failure; the walk's report, for its counts.
inline TreeReport ExpectSound(DataFile* f) {
    TreeReport r = CheckTree(f);
    for (const std::string& p : r.problems) ADD_FAILURE() << p;
    for (const std::string& p : CheckCache(f)) ADD_FAILURE() << p;
    return r;
}

}  // namespace zvl::test

#endif
