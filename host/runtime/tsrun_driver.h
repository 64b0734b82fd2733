/*
 * tsrun: services for file statements and data-file drivers.
 *
 * The string stack carries string arguments into a driver call and string
 * results out of it; the error code is what a procedure tests right after a
 * file statement; Tes_FileError names the declaration that caused the last
 * error. All three are per thread. Tes_rterr is the fatal report of a broken
 * invariant: it shows or prints its text and ends the process with a
 * non-zero status; it never returns.
 */
#ifndef TSRUN_DRIVER_H
#define TSRUN_DRIVER_H

#include <stdint.h>

#ifdef __cplusplus
#define TSRUN_EXTERN_C extern "C"
#define TSRUN_THREAD_LOCAL thread_local
extern "C" {
#else
#define TSRUN_EXTERN_C extern
#define TSRUN_THREAD_LOCAL _Thread_local
#endif

#define TSRUN_API __attribute__((visibility("default")))

/* A string taken from the string stack: address and length. The address is
 * owned by the temporary until Tes_freestr; it is NUL-terminated for
 * convenience (the terminator is not counted). An empty stack yields {0,0}. */
typedef struct TesTemp {
    char* address;
    uint32_t length;
} TesTemp;

/* String stack (per thread). */
TSRUN_API void Tes_PushString(const void* address, uint32_t length);
TSRUN_API void Tes_PopTemp(TesTemp* temp);
TSRUN_API void Tes_freestr(TesTemp* temp);
/* Pops the top string into dest, copying at most length bytes and padding
 * the rest of dest with blanks (the 4GL's fixed-width string rule). An empty
 * stack fills dest with blanks. */
TSRUN_API void Tes_PopString(void* dest, uint32_t length);
/* Number of strings on the calling thread's stack (a test query). */
TSRUN_API uint32_t Tes_StringStackDepth(void);
/* Drops every string on the calling thread's stack. */
TSRUN_API void Tes_ClearStringStack(void);

/* Error code (per thread). */
TSRUN_API void Tes_seterror(int32_t code);
TSRUN_API void Tes_clearerror(void);
TSRUN_API int32_t Tes_ERRCODE(void);
/* The declaration block of the file that caused the last error. */
TSRUN_API extern TSRUN_THREAD_LOCAL void* Tes_FileError;

/* Per-thread views of a FILE and its registration as open. This runtime keeps
 * a count of open registrations per declaration, which tests can read. */
TSRUN_API void Tes_ThreadedFileOpen(void* declaration);
TSRUN_API void Tes_ThreadedFileClose(void* declaration);
TSRUN_API void Tes_activate_drv(void* declaration, int32_t openMode,
                                int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
TSRUN_API void Tes_deactivate_drv(void* declaration);
TSRUN_API int32_t Tes_ActiveFileCount(void* declaration);

/* A malloc'ed NUL-terminated copy of a counted string (length -1: the source
 * is NUL-terminated); NULL when memory is short or address is NULL with a
 * non-zero length. Freed with free(). */
TSRUN_API char* drv_MakeCSTRING(const char* address, int32_t length);

/* The runtime clock in hundredths of a second (monotonic). */
TSRUN_API int32_t Tes_clock(void);

/* Fatal error report. kind is 0 for a driver's internal error. Shows the
 * text (message box when the program has windows, standard error otherwise)
 * and ends the process with status 3. Never returns. */
TSRUN_API __attribute__((noreturn)) void Tes_rterr(int32_t kind, const char* text);

/* Test seam: while a hook is set, Tes_rterr calls it first. A C++ test hook
 * may throw to unwind back into the test; if it returns, the process ends as
 * usual. Passing NULL removes the hook. Returns the previous hook. */
typedef void (*TesFatalHook)(int32_t kind, const char* text);
TSRUN_API TesFatalHook Tes_SetFatalHook(TesFatalHook hook);

/* Set by the window layer when the program has windows: shows text in a
 * message box before the process ends. */
typedef void (*TesFatalPresenter)(const char* text);
TSRUN_API void Tes_SetFatalPresenter(TesFatalPresenter presenter);

#ifdef __cplusplus
}
#endif
#endif
