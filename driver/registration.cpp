// The registration record ZVL_DrvReg and its capability lists: what the
// runtime reads to learn the driver's name, entry point, limits and the
// operations and field types it serves. Layout in zarvelin.h.
//
// Capability lists, byte by byte:
//   1   count of operation codes (65)
//   65  the operation codes, in the order the runtime expects them
//   1   79: the number of codes the access table covers (last BLOB code)
//   1   count of field types (15)
//   15  the field type codes accepted
//   1   zero
// KEYNUMBER (73) and NOOP (74) are served but not listed.
#include "table_handle.h"
#include "zarvelin.h"

namespace {

constexpr uint8_t kCapabilityLists[] = {
    65,
    1, 4, 2, 5, 3, 6, 52, 14, 7, 8, 9, 10, 11, 12, 57, 13, 29, 15, 16, 17, 18, 19,
    20, 21, 22, 23, 24, 65, 25, 26, 27, 28, 61, 62, 31, 30, 54, 32, 33, 66, 67, 36,
    37, 38, 63, 64, 40, 60, 41, 42, 43, 44, 47, 45, 46, 48, 49, 56, 50, 58, 34, 75,
    76, 77, 78,
    79,
    15,
    1, 2, 3, 6, 7, 8, 9, 10, 18, 19, 20, 21, 26, 22, 23,
    0,
};
static_assert(sizeof kCapabilityLists == 84, "capability lists length");

}  // namespace

extern "C" ZVL_API const ZvlDriverRegistration ZVL_DrvReg = {
    .name = "ZARVELIN",
    .siblingDriver = "TSZVL16.DLL",
    .notice = "Sarnovax project, ZARVELIN data files",
    .description = "Zarvelin (ZVL) Driver 1.00",
    .entry = ZARVELIN,
    .capabilityWord = {0xBF, 0xEF, 0xBD, 0x00},
    .limits = {0x00, 0x00, 0xFA, 0x00, 0x00, 0xFF, 0xF9, 0x00, 0x00, 0x00,
               0xFA, 0x00, 0x00, 0x04, 0xF0, 0xFF, 0x00, 0xFA, 0x00, 0x00},
    .fieldDescriptorSize = sizeof(zvl::FieldInfo),
    .keyDescriptorSize = sizeof(zvl::KeyInfo),
    .memoDescriptorSize = sizeof(zvl::MemoInfo),
    .handleSize = sizeof(zvl::TableHandle),
    .zero1 = {},
    .capabilityLists = kCapabilityLists,
    .zero2 = {},
};
