/*
 * tsrun: file statements, transactions and views.
 *
 * Contract
 *   Job:     every file statement of a procedure (OPEN, SET, NEXT, PUT, ...)
 *            is one call here. The runtime forwards it to the driver entry
 *            stored in the first 8 bytes of the FILE's declaration block
 *            (a TesDriverEntry), with the statement's operation code, the
 *            declaration and an argument block of three intptr_t slots
 *            (slot 0 the first argument, slot 1 the second, ...). String
 *            arguments go onto the calling thread's string stack just before
 *            the call; string results are taken off it right after. Whatever
 *            the driver leaves above the depth the stack had before the
 *            statement is dropped, so no statement changes the depth.
 *   Keys:    a key argument is the address of the key's block in the
 *            declaration; the runtime does not look inside it. A declaration
 *            and its blocks belong to the program.
 *   Errors:  the driver sets the error code (Tes_ERRCODE) and Tes_FileError;
 *            the runtime adds nothing to a forwarded statement. A statement
 *            function returns Tes_ERRCODE() as it is after the call, so it can
 *            be tested at once; query functions (RECORDS, POINTER, EOF, ...)
 *            return the driver's result instead and, like the driver, leave
 *            an earlier error code alone when they succeed. A declaration
 *            that is NULL or names no driver entry answers every statement
 *            with 80 (operation not performed), as a driver answers an
 *            operation it does not know.
 *            Runtime codes of its own: 56 LOGOUT while the thread already has
 *            a transaction; 91 COMMIT or ROLLBACK with none; 37 a read on a
 *            closed view; a filter that does not parse or bind fails with the
 *            expression service's code (TES_EXPR_*, tsrun_expr.h).
 *   Results: strings are copied into the caller's buffer, at most its size
 *            and the rest padded with blanks (the 4GL's fixed-width rule);
 *            *length, when given, gets the full length of the string.
 *   Threads: statements may come from any thread; calls for one declaration
 *            must not overlap (the runtime lock serialises procedure code).
 *            The transaction of Tes_LOGOUT belongs to the calling thread. A
 *            view is used by one thread at a time.
 */
#ifndef TSRUN_FILE_STATEMENTS_H
#define TSRUN_FILE_STATEMENTS_H

#include "tsrun_driver.h"
#include "tsrun_os_open.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A data-file driver's single entry point. */
typedef intptr_t (*TesDriverEntry)(int32_t operation, void* declaration, intptr_t* arguments);

/* Open modes: access (low two bits) plus sharing, as tsrun_os_open.h defines
 * them (TES_OPEN_READ, TES_OPEN_WRITE, TES_OPEN_READ_WRITE, TES_SHARE_*). */

/* Table lifecycle. */
TSRUN_API int32_t Tes_FILE_OPEN(void* declaration, int32_t mode);
TSRUN_API int32_t Tes_FILE_CREATE(void* declaration);
TSRUN_API int32_t Tes_FILE_CLOSE(void* declaration);
TSRUN_API int32_t Tes_FILE_REMOVE(void* declaration);
TSRUN_API int32_t Tes_FILE_COPY(void* declaration, const char* newName, uint32_t length);
TSRUN_API int32_t Tes_FILE_RENAME(void* declaration, const char* newName, uint32_t length);

/* Key builds, emptying and packing. BUILDindex gives a runtime index its
 * components as text; BUILDfiltered keeps only the records for which the
 * filter text holds. */
TSRUN_API int32_t Tes_FILE_BUILDf(void* declaration);
TSRUN_API int32_t Tes_FILE_BUILDkey(void* declaration, void* key);
TSRUN_API int32_t Tes_FILE_BUILDindex(void* declaration, void* key,
                                      const char* components, uint32_t componentsLength);
TSRUN_API int32_t Tes_FILE_BUILDfiltered(void* declaration, void* key,
                                         const char* components, uint32_t componentsLength,
                                         const char* filter, uint32_t filterLength);
TSRUN_API int32_t Tes_FILE_EMPTY(void* declaration);
TSRUN_API int32_t Tes_FILE_PACK(void* declaration);

/* Sequences: where the next NEXT or PREVIOUS starts. "file" orders are record
 * order; "key" orders follow the key. SETkey/SETfile start at the first (a
 * following PREVIOUS: the last) record; SETkeyvalue at the first entry not
 * below the key value in the record buffer. */
TSRUN_API int32_t Tes_FILE_SETfile(void* declaration);
TSRUN_API int32_t Tes_FILE_SETfilekey(void* declaration, void* key);
TSRUN_API int32_t Tes_FILE_SETfilepointer(void* declaration, int32_t pointer);
TSRUN_API int32_t Tes_FILE_SETkey(void* declaration, void* key);
TSRUN_API int32_t Tes_FILE_SETkeyvalue(void* declaration, void* key);
TSRUN_API int32_t Tes_FILE_SETkeypointer(void* declaration, void* key, int32_t pointer);
TSRUN_API int32_t Tes_FILE_SETkeyvaluepointer(void* declaration, void* key, int32_t pointer);

/* Reading. NEXT/PREVIOUS fail with 33 at the end of the sequence. */
TSRUN_API int32_t Tes_FILE_NEXT(void* declaration);
TSRUN_API int32_t Tes_FILE_PREVIOUS(void* declaration);
TSRUN_API int32_t Tes_FILE_SKIP(void* declaration, int32_t count);
TSRUN_API int32_t Tes_FILE_GETkey(void* declaration, void* key);
TSRUN_API int32_t Tes_FILE_GETpointer(void* declaration, int32_t pointer);
TSRUN_API int32_t Tes_FILE_GETkeypointer(void* declaration, void* key, int32_t pointer);
/* 1 when no record follows (precedes) the position, else 0. */
TSRUN_API int32_t Tes_FILE_EOF(void* declaration);
TSRUN_API int32_t Tes_FILE_BOF(void* declaration);

/* Position strings of the current record (binary bytes), and re-positioning
 * or re-reading by one. A position string may be passed back padded: the
 * driver reads only the bytes it needs. */
TSRUN_API int32_t Tes_FILE_POSITIONf(void* declaration, char* position, uint32_t size,
                                     uint32_t* length);
TSRUN_API int32_t Tes_FILE_POSITIONkey(void* declaration, void* key, char* position,
                                       uint32_t size, uint32_t* length);
TSRUN_API int32_t Tes_FILE_RESETf(void* declaration, const char* position, uint32_t length);
TSRUN_API int32_t Tes_FILE_RESETkey(void* declaration, void* key, const char* position,
                                    uint32_t length);
TSRUN_API int32_t Tes_FILE_REGETf(void* declaration, const char* position, uint32_t length);
TSRUN_API int32_t Tes_FILE_REGETkey(void* declaration, void* key, const char* position,
                                    uint32_t length);

/* Record changes. DUPLICATE and DUPLICATEkey: 1 when the record buffer would
 * duplicate a unique key (that key), else 0. */
TSRUN_API int32_t Tes_FILE_ADDf(void* declaration);
TSRUN_API int32_t Tes_FILE_APPEND(void* declaration);
TSRUN_API int32_t Tes_FILE_PUTf(void* declaration);
TSRUN_API int32_t Tes_FILE_PUTpointer(void* declaration, int32_t pointer);
TSRUN_API int32_t Tes_FILE_DELETE(void* declaration);
TSRUN_API int32_t Tes_FILE_DUPLICATE(void* declaration);
TSRUN_API int32_t Tes_FILE_DUPLICATEkey(void* declaration, void* key);

/* Locks, holds, watches, streaming. */
TSRUN_API int32_t Tes_FILE_HOLD(void* declaration);
TSRUN_API int32_t Tes_FILE_HOLDwait(void* declaration, int32_t seconds);
TSRUN_API int32_t Tes_FILE_RELEASE(void* declaration);
TSRUN_API int32_t Tes_FILE_LOCK(void* declaration);
TSRUN_API int32_t Tes_FILE_LOCKwait(void* declaration, int32_t seconds);
TSRUN_API int32_t Tes_FILE_UNLOCK(void* declaration);
TSRUN_API int32_t Tes_FILE_WATCH(void* declaration);
TSRUN_API int32_t Tes_FILE_NOMEMO(void* declaration);
TSRUN_API int32_t Tes_FILE_STREAM(void* declaration);
TSRUN_API int32_t Tes_FILE_FLUSH(void* declaration);

/* Queries. */
TSRUN_API int32_t Tes_FILE_RECORDS(void* declaration);
TSRUN_API int32_t Tes_FILE_KEYRECORDS(void* declaration, void* key);
TSRUN_API int32_t Tes_FILE_POINTER(void* declaration);
TSRUN_API int32_t Tes_FILE_BYTES(void* declaration);
TSRUN_API int32_t Tes_FILE_KEYNUMBER(void* declaration);
/* The file's name into name (blank-padded to size); returns its full length. */
TSRUN_API uint32_t Tes_FILE_NAME(void* declaration, char* name, uint32_t size);

/* A driver message. The reply string goes into reply (may be NULL with size
 * 0); the driver's result value is returned. */
TSRUN_API intptr_t Tes_FILE_SEND(void* declaration, const char* message, uint32_t length,
                                 char* reply, uint32_t size, uint32_t* replyLength);

/* Transactions.
 * Tes_LOGOUT enlists each FILE in turn (driver LOGOUT). A FILE that answers
 * 32 (busy) is tried again until timeoutSeconds have passed (0: once). When
 * one cannot be enlisted, the FILEs enlisted so far are rolled back (driver
 * ROLLBACK, last first), no transaction remains, and the failure's code and
 * declaration are left in Tes_ERRCODE/Tes_FileError. On success the thread
 * has a transaction over the list, in that order.
 * Tes_COMMIT and Tes_ROLLBACK send COMMIT (ROLLBACK) to every FILE of the
 * thread's transaction in order and end it, whatever the outcome; the result
 * is the first failure (its declaration in Tes_FileError) or 0. */
TSRUN_API int32_t Tes_LOGOUT(int32_t timeoutSeconds, void* const* declarations, int32_t count);
TSRUN_API int32_t Tes_COMMIT(void);
TSRUN_API int32_t Tes_ROLLBACK(void);
/* Number of FILEs in the calling thread's transaction; -1 when it has none. */
TSRUN_API int32_t Tes_TransactionFileCount(void);

/* Error texts. Tes_ErrorText(code) is the runtime's message for an error
 * code (never NULL; "" for 0); Tes_ERROR() that of the calling thread's
 * current code. A driver that fails with 90 (driver's own error) leaves
 * its own code and message with Tes_setfileerror, which the program reads
 * with Tes_FILEERRORCODE and Tes_FILEERROR (per thread, "" until set). */
TSRUN_API const char* Tes_ErrorText(int32_t code);
TSRUN_API const char* Tes_ERROR(void);
TSRUN_API void Tes_setfileerror(const char* code, const char* message);
TSRUN_API const char* Tes_FILEERRORCODE(void);
TSRUN_API const char* Tes_FILEERROR(void);

/* Views: a read-only window on one FILE in one order (a key, or record order
 * with key NULL), with an optional filter expression over names bound in the
 * expression service. Reads fill the FILE's record buffer; NEXT and PREVIOUS
 * skip every record for which the filter does not hold (Tes_EvalS test mode)
 * and fail with the driver's code (33 at the end).
 *   Tes_VIEW_New            a closed view in record order without filter
 *   Tes_VIEW_SetOrder       the order for the next start
 *   Tes_VIEW_SetFilter      parses the text now (NULL or blank: no filter);
 *                           its names are bound when the view opens
 *   Tes_VIEW_SET            start at the beginning of the order
 *   Tes_VIEW_SETkeyvalue    start at the first record whose key is not below
 *                           the record buffer's key value (record order: the
 *                           beginning)
 *   Tes_VIEW_OPEN           binds the filter and applies the start chosen
 *                           since the view was last closed (none chosen: the
 *                           beginning), reading the record buffer as it is now
 *   Tes_VIEW_CLOSE          closes; NEXT, PREVIOUS and RESET then fail
 *                           with 37
 * SET and SETkeyvalue on an open view apply at once. POSITION, RESET and
 * REGET use the view's order (key or record-number position strings); WATCH
 * arms the change check for the next read of the FILE. POSITION, REGET and
 * WATCH concern the FILE's current record and work on a closed view too. */
typedef struct TesView TesView;
TSRUN_API TesView* Tes_VIEW_New(void* declaration);
TSRUN_API void Tes_VIEW_Free(TesView* view);
TSRUN_API void Tes_VIEW_SetOrder(TesView* view, void* key);
TSRUN_API int32_t Tes_VIEW_SetFilter(TesView* view, const char* filter);
TSRUN_API int32_t Tes_VIEW_SET(TesView* view);
TSRUN_API int32_t Tes_VIEW_SETkeyvalue(TesView* view);
TSRUN_API int32_t Tes_VIEW_OPEN(TesView* view);
TSRUN_API int32_t Tes_VIEW_CLOSE(TesView* view);
TSRUN_API int32_t Tes_VIEW_IsOpen(const TesView* view);
TSRUN_API int32_t Tes_VIEW_NEXT(TesView* view);
TSRUN_API int32_t Tes_VIEW_PREVIOUS(TesView* view);
TSRUN_API int32_t Tes_VIEW_POSITION(TesView* view, char* position, uint32_t size,
                                    uint32_t* length);
TSRUN_API int32_t Tes_VIEW_RESET(TesView* view, const char* position, uint32_t length);
TSRUN_API int32_t Tes_VIEW_REGET(TesView* view, const char* position, uint32_t length);
TSRUN_API int32_t Tes_VIEW_WATCH(TesView* view);

#ifdef __cplusplus
}
#endif
#endif
