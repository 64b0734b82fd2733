/*
 * tsrun: procedure threads and the process-wide runtime lock.
 *
 * Contract
 *   Job:      start a procedure on a thread of its own and keep one
 *             process-wide lock that procedure code holds while it runs, so
 *             the runtime's shared state and the data-file driver see one
 *             caller at a time; the waits that give the lock up for a moment.
 *   Owns:     the procedure threads it started (detached; each ends when its
 *             procedure returns) and the runtime lock.
 *   Threads:  every routine may be called from any thread; the lock calls
 *             are no-ops on a thread that is not a procedure thread.
 *   Codes:    Tes_START returns 0 or an OS error number (8: no thread could
 *             be started); the others return nothing or a flag.
 *
 * Windows (tsrun_window.h) belong to the procedure thread that opened them;
 * a procedure that returns with windows still open has them closed by the
 * window layer.
 */
#ifndef TSRUN_THREADS_H
#define TSRUN_THREADS_H
#include "tsrun_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t TesWindow; /* window number, > 0; 0 is "no window" */

/* Starts procedure(argument) on a new thread. stackSize is the least stack
 * the procedure asks for; threads get at least the
 * platform's usual 8 MiB. The caller does not
 * wait. Returns 0, or an error number when no thread could be started. */
TSRUN_API int32_t Tes_START(void (*procedure)(void*), void* argument, uint32_t stackSize);
/* The process-wide runtime lock. Procedure threads hold it while their code
 * runs. A driver's waiting loop releases it around its sleep or retry:
 *     Tes_UnlockRuntime(); usleep(...); Tes_LockRuntime();
 * Both are no-ops on a thread that is not a procedure thread. */
TSRUN_API void Tes_LockRuntime(void);
TSRUN_API void Tes_UnlockRuntime(void);
/* Sleeps for hundredths of a second with the runtime lock released. */
TSRUN_API void Tes_Sleep(int32_t hundredths);
/* For waiting loops: lets other procedure threads run for a moment and
 * tells whether the calling thread has window events waiting (1) or not
 * (0). Events stay queued for the thread's event loop. */
TSRUN_API int32_t Tes_PeekMessage(void);

#ifdef __cplusplus
}
#endif

#endif
