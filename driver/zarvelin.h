/*
 * zarvelin.h — the public interface of the ZARVELIN data-file driver (TSZVL32).
 *
 * Contract
 *   Job:      a program (through the runtime layer) hands every file statement
 *             on a FILE to ZARVELIN as an operation code, the FILE's
 *             declaration block and an argument block. String arguments and
 *             string results travel on the runtime's string stack (tsrun.h);
 *             failures are reported through the runtime's error code and
 *             Tes_FileError, never by the result value.
 *   Layout:   the records below keep the 32-bit driver ABI's field order and
 *             widths with every address widened to 8 bytes; all are packed.
 *             Offsets and sizes are fixed by static_asserts.
 *   Threads:  one call at a time per process; the driver takes no thread locks.
 *   Exports:  ZARVELIN and ZVL_DrvReg, nothing else.
 */
#ifndef ZARVELIN_H
#define ZARVELIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZVL_API __attribute__((visibility("default")))

#pragma pack(push, 1)

/* A counted string; the address need not be NUL-terminated. */
typedef struct ZvlString {
    const char* address;
    uint32_t length;
} ZvlString; /* 12 bytes */

typedef struct ZvlKeyBlock {
    ZvlString name;
    ZvlString label;
    void* keyInfo;            /* written by the driver */
    uint32_t attributes;
    uint8_t componentCount;
    const int32_t* components;
} ZvlKeyBlock; /* 45 bytes */

typedef struct ZvlMemoBlock {
    ZvlString name;
    ZvlString label;
    char* buffer;             /* the memo's value buffer, allocated by the driver */
    void* memoInfo;           /* written by the driver */
    uint8_t reserved;
    uint8_t attributes;
    uint32_t size;
} ZvlMemoBlock; /* 46 bytes */

typedef struct ZvlDeclaration {
    void* driverEntry;
    ZvlString name;
    ZvlString driverString;
    ZvlString owner;
    uint8_t attributes;
    uint8_t keyCount;
    uint8_t memoCount;
    uint32_t recordLength;
    const uint8_t* fieldList;
    ZvlKeyBlock* const* keys;
    ZvlMemoBlock* const* memos;
    void* record;
    void* driverObject;       /* the driver's table handle; 0 until first call */
    uint8_t runtimeReserved[5];
} ZvlDeclaration; /* 96 bytes */

#pragma pack(pop)

/* The single entry point. */
ZVL_API intptr_t ZARVELIN(int32_t operation, ZvlDeclaration* declaration, intptr_t* arguments);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define ZVL_STATIC_ASSERT static_assert
#else
#define ZVL_STATIC_ASSERT _Static_assert
#endif
ZVL_STATIC_ASSERT(sizeof(ZvlString) == 12, "ZvlString size");
ZVL_STATIC_ASSERT(sizeof(ZvlKeyBlock) == 45, "ZvlKeyBlock size");
ZVL_STATIC_ASSERT(offsetof(ZvlKeyBlock, label) == 12, "ZvlKeyBlock.label");
ZVL_STATIC_ASSERT(offsetof(ZvlKeyBlock, keyInfo) == 24, "ZvlKeyBlock.keyInfo");
ZVL_STATIC_ASSERT(offsetof(ZvlKeyBlock, attributes) == 32, "ZvlKeyBlock.attributes");
ZVL_STATIC_ASSERT(offsetof(ZvlKeyBlock, componentCount) == 36, "ZvlKeyBlock.componentCount");
ZVL_STATIC_ASSERT(offsetof(ZvlKeyBlock, components) == 37, "ZvlKeyBlock.components");
ZVL_STATIC_ASSERT(sizeof(ZvlMemoBlock) == 46, "ZvlMemoBlock size");
ZVL_STATIC_ASSERT(offsetof(ZvlMemoBlock, buffer) == 24, "ZvlMemoBlock.buffer");
ZVL_STATIC_ASSERT(offsetof(ZvlMemoBlock, memoInfo) == 32, "ZvlMemoBlock.memoInfo");
ZVL_STATIC_ASSERT(offsetof(ZvlMemoBlock, attributes) == 41, "ZvlMemoBlock.attributes");
ZVL_STATIC_ASSERT(offsetof(ZvlMemoBlock, size) == 42, "ZvlMemoBlock.size");
ZVL_STATIC_ASSERT(sizeof(ZvlDeclaration) == 96, "ZvlDeclaration size");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, name) == 8, "ZvlDeclaration.name");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, driverString) == 20, "ZvlDeclaration.driverString");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, owner) == 32, "ZvlDeclaration.owner");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, attributes) == 44, "ZvlDeclaration.attributes");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, keyCount) == 45, "ZvlDeclaration.keyCount");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, memoCount) == 46, "ZvlDeclaration.memoCount");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, recordLength) == 47, "ZvlDeclaration.recordLength");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, fieldList) == 51, "ZvlDeclaration.fieldList");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, keys) == 59, "ZvlDeclaration.keys");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, memos) == 67, "ZvlDeclaration.memos");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, record) == 75, "ZvlDeclaration.record");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, driverObject) == 83, "ZvlDeclaration.driverObject");
ZVL_STATIC_ASSERT(offsetof(ZvlDeclaration, runtimeReserved) == 91, "ZvlDeclaration.runtimeReserved");

#endif
