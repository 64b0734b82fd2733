/*
 * tsrun: text, name and memory services for programs and data-file drivers.
 *
 * Contract
 *   Job:      the two character sets of stored text — the Windows ("ANSI")
 *             set, Windows-1252, in which programs hold their text, and the
 *             OEM set, code page 437, in which OEM tables store it — with
 *             case folding, collation into key bytes, conversion of records
 *             and memo text between the sets; checking and completing file
 *             names; copying and renaming files; movable memory blocks for
 *             BLOB values.
 *   Tables:   the case, collation and conversion tables are fixed in
 *             text_tables.cpp; the bytes of every stored key depend on
 *             them, so they never change.
 *   Threads:  every routine may be called from any thread.
 *   Codes:    drv_ChkName returns 0 or 45 (invalid name);
 *             drv_CopyOrRenameFile returns 0 or a Windows-compatible OS
 *             error number (tsrun_os_open.h).
 */
#ifndef TSRUN_TEXT_H
#define TSRUN_TEXT_H
#include "tsrun_driver.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* --- Case and collation (Windows-1252 text) ------------------------------
 * Tes_isflower folds a buffer to lower case in place, for keys that ignore
 * case. Tes_isftoupper gives the upper-case form of one character (letters
 * without a single-character upper case, such as the sharp s, stay).
 * Tes_isfconvert maps Windows-1252 text to its collation weights in place;
 * Tes_isfoemconvert maps Windows-1252 text to the collation weights of its
 * code page 437 form, which are the key bytes a program working on the
 * stored OEM text computes. Comparing weights as unsigned bytes gives the
 * collation order: controls, space, punctuation and symbols, digits, then
 * letters alphabetically, each base letter followed by its case and accent
 * variants (A a À à Á á ... B b ...). Both maps are one-to-one on their own
 * character set, so different texts never get equal weights.             */
TSRUN_API void Tes_isflower(void* buffer, uint32_t length);
TSRUN_API int32_t Tes_isftoupper(int32_t character);
TSRUN_API void Tes_isfconvert(void* buffer, uint32_t length);
TSRUN_API void Tes_isfoemconvert(void* buffer, uint32_t length);

/* --- Character-set conversion ---------------------------------------------
 * Byte for byte, so lengths never change; source and destination may be the
 * same buffer. A character the other set lacks becomes its nearest plain
 * form: an accented letter its base letter (Õ -> O), typographic quotes and
 * dashes their plain forms (“ -> ", – -> -), the ellipsis '.'; anything else
 * becomes '?'. ASCII (0x00-0x7F) is the same in both sets.                 */
TSRUN_API void Tes_CharToOemBuff(const void* source, void* destination, uint32_t length);
TSRUN_API void Tes_OemToCharBuff(const void* source, void* destination, uint32_t length);

/* Converts the text fields of a record image between the sets, guided by
 * the record's field list stream (the declaration's FieldList). Only text
 * fields are touched: fixed-length text whole, NUL-terminated text up to
 * its terminator, length-prefixed text for the counted bytes after its
 * length byte; every element of an array; members of groups; never an
 * overlay (a field sharing storage with an earlier one), so no byte is
 * converted twice. Nothing outside recordLength bytes is touched; a
 * malformed list stops the conversion where it becomes unreadable.       */
TSRUN_API void Tes_ANSITOOEMdesc(void* record, uint32_t recordLength, const void* fieldList);
TSRUN_API void Tes_OEMTOANSIdesc(void* record, uint32_t recordLength, const void* fieldList);

/* --- File names -----------------------------------------------------------
 * drv_ChkName checks the name a program gave for a file and writes the name
 * to open into output, a buffer of at least TES_NAME_BUFFER bytes:
 * surrounding blanks are removed, '\' separators become '/', a last
 * component without a '.' gets defaultExtension (which may be NULL or ""),
 * and a last component ending in '.' loses that dot and gets no extension.
 * Refused with 45, output then "": no name, a name ending in a separator
 * or naming "." or "..", control characters or any of < > : " | ? *, and a
 * result longer than TES_NAME_BUFFER - 1. flags must be 0. Relative names
 * stay relative to the current directory.                                 */
#define TES_NAME_BUFFER 144
#define TES_ERR_INVALID_NAME 45
TSRUN_API int32_t drv_ChkName(const char* name, char* output, const char* defaultExtension, int32_t flags);
/* Non-zero when name (with '\' read as '/') is an existing directory. */
TSRUN_API int32_t drv_PathIsDirectory(const char* name);
/* Copies (moveFile 0) or moves (moveFile 1) the file source to destination;
 * a destination that is a directory receives the file under its own name.
 * A copy replaces an existing destination atomically (the new content is
 * written beside it, flushed, then renamed over it); it refuses (32) a
 * source that another open is writing or denying writers, and a
 * destination that any other open holds. A move refuses (32) a source that
 * any other open holds and never replaces an existing file (80). 0 or an
 * OS error number.                                                       */
TSRUN_API int32_t drv_CopyOrRenameFile(const char* source, const char* destination, int32_t moveFile);
/* Upper-cases a NUL-terminated Windows-1252 string in place; returns it. */
TSRUN_API char* drv_Strup(char* text);

/* --- Movable memory blocks (BLOB values) ---------------------------------
 * A block is known by an opaque non-zero handle; its address is valid only
 * between Tes_GlobalLock and the matching Tes_GlobalUnlock. New bytes are
 * zero. A locked block keeps its address: Tes_GlobalReAlloc refuses it
 * (returns 0, block unchanged). Handles are not reused for a long time, so
 * a stale handle is refused rather than reaching another block.           */
typedef uint32_t TesMemHandle;
TSRUN_API TesMemHandle Tes_GlobalAlloc(size_t size);                    /* 0: no memory */
TSRUN_API TesMemHandle Tes_GlobalReAlloc(TesMemHandle block, size_t size); /* 0: refused */
TSRUN_API void* Tes_GlobalLock(TesMemHandle block);                      /* NULL: unknown handle */
TSRUN_API int32_t Tes_GlobalUnlock(TesMemHandle block);  /* non-zero while still locked */
TSRUN_API size_t Tes_GlobalSize(TesMemHandle block);     /* 0 for an unknown handle */
TSRUN_API TesMemHandle Tes_GlobalFree(TesMemHandle block); /* 0 freed, else the handle */
/* Number of live blocks (a test query). */
TSRUN_API uint32_t Tes_GlobalBlockCount(void);

#ifdef __cplusplus
}
#endif
#endif
