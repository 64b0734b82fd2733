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
 *   Owns:     the handle it hangs on a declaration (driverObject) and the
 *             data files it opens; the declaration, its record buffer, key
 *             and memo blocks stay the program's.
 *   Layout:   the records below keep the 32-bit driver ABI's field order and
 *             widths with every address widened to 8 bytes; all are packed.
 *             Offsets and sizes are fixed by static_asserts.
 *   Threads:  one call at a time per process; the driver takes no thread locks.
 *   Codes:    the runtime's error code after each call: 0, the driver's
 *             codes below (ZVL_ERR_*), or an OS error number.
 *   Exports:  ZARVELIN and ZVL_DrvReg, nothing else.
 *   Streams:  between STREAM and FLUSH a change answered 0 is deferred: it is
 *             stored by the next commit of the data file (when the stream's
 *             dirty pages reach their limit, or at FLUSH). A commit that
 *             fails (a write or flush error, a full disk) gives up every
 *             change deferred so far and breaks the stream: from then on
 *             every operation of the FILE fails with that commit's error and
 *             writes nothing, except SEND and NAME, CLOSE (which closes and
 *             reports the error) and FLUSH (which reports it and ends the
 *             stream). SEND "STREAMLOST" then answers, in decimal digits,
 *             how many changes answered 0 were given up ("0" when none),
 *             until the FILE's next STREAM (empty while no commit of the
 *             stream has failed): the program can start again from the
 *             first of them. Key builds, PACK and EMPTY inside a stream
 *             follow the same rule, and a build stops at its first commit
 *             that fails.
 *   Changes:  SEND "CHANGES" answers the data file's change count as the
 *             disk has it, in decimal digits: every commit of any station
 *             raises it, so a program may keep what it derived from the
 *             file's records while the count stays the same. Empty when the
 *             FILE is closed, its header cannot be read, or this program
 *             holds changes of its own to the file not yet committed.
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

/* Operation codes: the upper-case statement names. Codes 35, 39, 51, 53, 55,
 * 59 and 68 to 72 are reserved: the driver checks their access and answers
 * them with ZVL_ERR_NOT_SUPPORTED. */
enum ZvlOperation {
    ZVL_OP_ADD = 1, ZVL_OP_BOF = 2, ZVL_OP_BUILD = 3, ZVL_OP_APPEND = 4,
    ZVL_OP_BUILDINDEX = 5, ZVL_OP_BUILDKEY = 6, ZVL_OP_CLOSE = 7, ZVL_OP_COMMIT = 8,
    ZVL_OP_COPY = 9, ZVL_OP_CREATE = 10, ZVL_OP_DELETE = 11, ZVL_OP_DUPLICATE = 12,
    ZVL_OP_EMPTY = 13, ZVL_OP_EOF = 14, ZVL_OP_GETBYKEY = 15, ZVL_OP_GETBYPOINTER = 16,
    ZVL_OP_GETKEYPOINTER = 17, ZVL_OP_HOLD = 18, ZVL_OP_HOLDWAIT = 19, ZVL_OP_LOCK = 20,
    ZVL_OP_LOCKWAIT = 21, ZVL_OP_LOGOUT = 22, ZVL_OP_NAME = 23, ZVL_OP_NEXT = 24,
    ZVL_OP_OPEN = 25, ZVL_OP_PACK = 26, ZVL_OP_POINTER = 27, ZVL_OP_KEYPOINTER = 28,
    ZVL_OP_FLUSH = 29, ZVL_OP_PUT = 30, ZVL_OP_PREVIOUS = 31, ZVL_OP_RECORDS = 32,
    ZVL_OP_KEYRECORDS = 33, ZVL_OP_BUILDFILTERED = 34, ZVL_OP_RELEASE = 36,
    ZVL_OP_REMOVE = 37, ZVL_OP_RENAME = 38, ZVL_OP_ROLLBACK = 40, ZVL_OP_SETFILE = 41,
    ZVL_OP_SETFILEKEY = 42, ZVL_OP_SETFILEPOINTER = 43, ZVL_OP_SETKEY = 44,
    ZVL_OP_SETKEYVALUE = 45, ZVL_OP_SETKEYPOINTER = 46, ZVL_OP_SETKEYVALUEPOINTER = 47,
    ZVL_OP_OPENALT = 48, ZVL_OP_SKIP = 49, ZVL_OP_UNLOCK = 50, ZVL_OP_BYTES = 52,
    ZVL_OP_PUTPOINTER = 54, ZVL_OP_STREAM = 56, ZVL_OP_KEYDUPLICATE = 57, ZVL_OP_WATCH = 58,
    ZVL_OP_SEND = 60, ZVL_OP_POSITION = 61, ZVL_OP_KEYPOSITION = 62, ZVL_OP_RESETFILE = 63,
    ZVL_OP_RESETKEY = 64, ZVL_OP_NOMEMO = 65, ZVL_OP_REGETFILE = 66, ZVL_OP_REGETKEY = 67,
    ZVL_OP_KEYNUMBER = 73, ZVL_OP_NOOP = 74, ZVL_OP_BLOBGET = 75, ZVL_OP_BLOBSET = 76,
    ZVL_OP_BLOBSIZE = 77, ZVL_OP_BLOBSETPROPERTY = 78, ZVL_OP_BLOBGETPROPERTY = 79
};
#define ZVL_OPERATION_COUNT 79 /* codes 1..79 have an access row */

/* Error codes the driver sets through Tes_seterror (Tes_ERRCODE reads them).
 * Other non-zero values are operating-system error numbers passed through. */
enum ZvlError {
    ZVL_OK = 0,
    ZVL_ERR_FILE_NOT_FOUND = 2,        /* no such table in the data file */
    ZVL_ERR_ACCESS_DENIED = 5,         /* write access needed, record held, name exists */
    ZVL_ERR_NO_MEMORY = 8,
    ZVL_ERR_LOCK_TIMEOUT = 32,         /* LOCKWAIT ran out of time */
    ZVL_ERR_NO_RECORD = 33,            /* no current record / no sequence / none that way */
    ZVL_ERR_RECORD_NOT_FOUND = 35,
    ZVL_ERR_NOT_A_DATA_FILE = 36,      /* or the owner password is wrong */
    ZVL_ERR_NOT_OPEN = 37,
    ZVL_ERR_DUPLICATE_KEY = 40,
    ZVL_ERR_RECORD_HELD = 43,
    ZVL_ERR_EMPTY_NAME = 45,
    ZVL_ERR_INVALID_DECLARATION = 47,  /* or differs from the stored definition */
    ZVL_ERR_ALREADY_OPEN = 52,
    ZVL_ERR_NO_CREATE = 54,
    ZVL_ERR_TRANSACTION_ACTIVE = 56,
    ZVL_ERR_EXCLUSIVE_NEEDED = 63,
    ZVL_ERR_FIELD_LIST = 75,           /* malformed field list, array key component */
    ZVL_ERR_UNKNOWN_INDEX_FIELD = 76,
    ZVL_ERR_UNSUPPORTED_TYPE = 79,
    ZVL_ERR_NOT_SUPPORTED = 80,        /* code outside 1..79, or not performed */
    ZVL_ERR_RECORD_CHANGED = 89        /* changed by another program since WATCHed read */
};

/* Declaration attribute bits. */
#define ZVL_DECL_CREATE 0x04           /* CREATE is permitted */
#define ZVL_DECL_OEM 0x20              /* the table's text is in the OEM character set */

/* KeyBlock attribute word. */
#define ZVL_KEY_DUPLICATES 0x0001
#define ZVL_KEY_EXCLUDE_BLANK 0x0002   /* entries whose components are all blank are left out */
#define ZVL_KEY_NOCASE 0x0004
#define ZVL_KEY_INDEX 0x4000           /* built on demand; with no components a runtime index */

/* MemoBlock attribute byte. */
#define ZVL_MEMO_NO_CONVERSION 0x02
#define ZVL_MEMO_BINARY 0x04

/* Field list stream bytes and type codes. */
#define ZVL_FL_GROUP_START 0x16
#define ZVL_FL_DIMENSION 0x17
#define ZVL_FL_ENTRY 0x18
#define ZVL_FL_END 0x00
/* Codes 4, 5, 11, 13 and 14 are types the driver does not store: accepted
 * only in fields that overlay others. */
enum ZvlFieldType {
    ZVL_TYPE_BYTE = 1, ZVL_TYPE_SHORT = 2, ZVL_TYPE_USHORT = 3, ZVL_TYPE_LONG = 6,
    ZVL_TYPE_ULONG = 7, ZVL_TYPE_SREAL = 8, ZVL_TYPE_REAL = 9, ZVL_TYPE_DECIMAL = 10,
    ZVL_TYPE_STRING = 18, ZVL_TYPE_CSTRING = 19, ZVL_TYPE_PSTRING = 20, ZVL_TYPE_GROUP = 22
};

#pragma pack(push, 1)
/* The registration record the runtime reads to learn the driver's name, entry
 * and capabilities.
 *
 *   off  width  content
 *     0     21  driver name "ZARVELIN", NUL-padded
 *    21     13  file name of the 16-bit sibling driver, NUL-padded
 *    34     41  maker's notice, NUL-padded
 *    75     31  description, NUL-padded
 *   106      8  address of ZARVELIN
 *   114      4  capability word, bytes BF EF BD 00
 *   118     20  limits (among them 0xFA00 = 64000, the record-size limit)
 *   138      4  size of a field descriptor in this build
 *   142      4  size of a key descriptor
 *   146      4  size of a memo descriptor
 *   150      4  size of a table handle
 *   154     12  zero
 *   166      8  address of the capability lists
 *   174      2  zero
 *
 * Capability lists: a count byte and that many operation codes, the number of
 * codes the access table covers, a count byte and that many field types the
 * driver accepts, a zero byte. */
typedef struct ZvlDriverRegistration {
    char name[21];
    char siblingDriver[13];
    char notice[41];
    char description[31];
    intptr_t (*entry)(int32_t operation, ZvlDeclaration* declaration, intptr_t* arguments);
    uint8_t capabilityWord[4];
    uint8_t limits[20];
    uint32_t fieldDescriptorSize;
    uint32_t keyDescriptorSize;
    uint32_t memoDescriptorSize;
    uint32_t handleSize;
    uint8_t zero1[12];
    const uint8_t* capabilityLists;
    uint8_t zero2[2];
} ZvlDriverRegistration; /* 176 bytes */
#pragma pack(pop)

ZVL_API extern const ZvlDriverRegistration ZVL_DrvReg;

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

ZVL_STATIC_ASSERT(sizeof(ZvlDriverRegistration) == 176, "ZvlDriverRegistration size");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, siblingDriver) == 21, "ZvlDriverRegistration.siblingDriver");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, notice) == 34, "ZvlDriverRegistration.notice");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, description) == 75, "ZvlDriverRegistration.description");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, entry) == 106, "ZvlDriverRegistration.entry");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, capabilityWord) == 114, "ZvlDriverRegistration.capabilityWord");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, limits) == 118, "ZvlDriverRegistration.limits");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, fieldDescriptorSize) == 138, "ZvlDriverRegistration.fieldDescriptorSize");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, handleSize) == 150, "ZvlDriverRegistration.handleSize");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, zero1) == 154, "ZvlDriverRegistration.zero1");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, capabilityLists) == 166, "ZvlDriverRegistration.capabilityLists");
ZVL_STATIC_ASSERT(offsetof(ZvlDriverRegistration, zero2) == 174, "ZvlDriverRegistration.zero2");

#endif
