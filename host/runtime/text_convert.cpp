// Conversion of memo text and of the text fields of record images between
// the Windows (1252) and OEM (437) sets.
//
// The record conversion walks the declaration's field list stream:
//   0x16                      the record's group; its list follows
//   0x18 off:u32 name\0 [0x17 dim:u32]* type data   one field entry
//   0x00                      end of a list
// with type data: 10, 11 -> two bytes; 18, 19, 20 -> length:u32 picture\0;
// 22 -> a nested list of the group's members (offsets relative to the
// group); every other type -> nothing. An entry is an overlay when its
// offset is not above the largest offset seen before it in its list and
// the list's running size is already non-zero; an overlay group makes all
// of its members overlays. Overlays are never converted.
#include "text_tables.h"
#include "tsrun_text.h"

#include <cstring>

namespace {

constexpr int kMaxDepth = 32;

struct Walker {
    const unsigned char* p;   // next byte of the stream
    unsigned char* record;
    uint32_t recordLength;
    const unsigned char* table;
    bool broken = false;

    uint32_t U32() {
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;  // little-endian host
    }
    void SkipString() {
        while (*p != 0) ++p;
        ++p;
    }

    void Convert(uint64_t at, uint32_t n) {
        if (at > recordLength || n > recordLength - at) return;  // not inside the record
        unsigned char* q = record + at;
        for (uint32_t i = 0; i < n; ++i) q[i] = table[q[i]];
    }

    void ConvertText(unsigned type, uint64_t at, uint32_t length) {
        if (at > recordLength || length > recordLength - at || length == 0) return;
        unsigned char* q = record + at;
        if (type == 18) {
            Convert(at, length);
        } else if (type == 19) {
            uint32_t n = 0;
            while (n < length && q[n] != 0) ++n;
            Convert(at, n);
        } else {  // 20: count byte, then the counted text
            uint32_t n = q[0];
            if (n > length - 1) n = length - 1;
            Convert(at + 1, n);
        }
    }

    // Walks one list based at base; returns its running size.
    uint64_t List(uint64_t base, bool overlay, int depth) {
        if (depth > kMaxDepth) {
            broken = true;
            return 0;
        }
        uint64_t running = 0, largest = 0;
        bool any = false;
        while (!broken) {
            unsigned char lead = *p++;
            if (lead == 0x00) break;
            if (lead != 0x18) {
                broken = true;
                break;
            }
            const uint64_t at = base + U32();
            SkipString();
            uint64_t elements = 1;
            while (*p == 0x17) {
                ++p;
                elements *= U32();
                if (elements > 0xFFFFFFFFu) elements = 0xFFFFFFFFu;
            }
            const unsigned type = *p++;
            const bool isOverlay = overlay || (any && at <= largest && running != 0);
            uint64_t size = 0;
            switch (type) {
                case 1: size = 1; break;
                case 2: case 3: size = 2; break;
                case 4: case 5: case 6: case 7: case 8: case 13: size = 4; break;
                case 9: case 14: size = 8; break;
                case 10: case 11: size = *p; p += 2; break;
                case 18: case 19: case 20: {
                    const uint32_t length = U32();
                    SkipString();
                    size = length;
                    if (!isOverlay)
                        for (uint64_t e = 0; e < elements; ++e) ConvertText(type, at + e * length, length);
                    break;
                }
                case 22: {
                    // Every element of a group array repeats the members'
                    // layout, one group size further on.
                    const unsigned char* members = p;
                    size = List(at, isOverlay, depth + 1);
                    const unsigned char* after = p;
                    if (!isOverlay && size > 0)
                        for (uint64_t e = 1; e < elements && !broken && at + e * size < recordLength; ++e) {
                            p = members;
                            List(at + e * size, false, depth + 1);
                        }
                    p = after;
                    break;
                }
                default: broken = true; break;
            }
            if (!isOverlay) running += size * elements;
            if (!any || at > largest) largest = at;
            any = true;
        }
        return running;
    }
};

void ConvertRecord(void* record, uint32_t recordLength, const void* fieldList, const unsigned char* table) {
    if (record == nullptr || fieldList == nullptr) return;
    Walker w{static_cast<const unsigned char*>(fieldList), static_cast<unsigned char*>(record), recordLength,
             table};
    if (*w.p++ != 0x16) return;
    w.List(0, false, 0);
}

void ConvertBuffer(const void* source, void* destination, uint32_t length, const unsigned char* table) {
    const auto* s = static_cast<const unsigned char*>(source);
    auto* d = static_cast<unsigned char*>(destination);
    for (uint32_t i = 0; i < length; ++i) d[i] = table[s[i]];
}

}  // namespace

extern "C" {

void Tes_CharToOemBuff(const void* source, void* destination, uint32_t length) {
    ConvertBuffer(source, destination, length, tsrun::Tables().ansiToOem);
}

void Tes_OemToCharBuff(const void* source, void* destination, uint32_t length) {
    ConvertBuffer(source, destination, length, tsrun::Tables().oemToAnsi);
}

void Tes_ANSITOOEMdesc(void* record, uint32_t recordLength, const void* fieldList) {
    ConvertRecord(record, recordLength, fieldList, tsrun::Tables().ansiToOem);
}

void Tes_OEMTOANSIdesc(void* record, uint32_t recordLength, const void* fieldList) {
    ConvertRecord(record, recordLength, fieldList, tsrun::Tables().oemToAnsi);
}

}  // extern "C"
