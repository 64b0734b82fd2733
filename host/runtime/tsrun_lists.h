/*
 * tsrun: in-memory row lists (queues).
 *
 * Contract
 *   Job:     a list of fixed-size rows addressed by 1-based position, as the
 *            browse engine keeps the page of rows a list control shows.
 *   Owns:    a copy of every row; a row's address (Tes_GETqueueptr) stays
 *            valid until that row is deleted or the list is freed, whatever
 *            else is added or deleted.
 *   Threads: a list belongs to one thread at a time; no lock inside.
 *   Codes:   0 success; TES_QUEUE_NOTFOUND (30) for a position outside the
 *            list; TES_QUEUE_BADARG (87) for a NULL list or row; 8 memory.
 *            A bad position never touches memory outside the list.
 */
#ifndef TSRUN_LISTS_H
#define TSRUN_LISTS_H

#include "tsrun_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TES_QUEUE_NOTFOUND 30
#define TES_QUEUE_BADARG 87

typedef struct TesQueue TesQueue;

/* A new empty list of rows of rowSize bytes (at least 1); NULL when memory
 * is short or rowSize is 0. Disposed of with Tes_DISPOSEqueue. */
TSRUN_API TesQueue* Tes_NEWqueue(uint32_t rowSize);
TSRUN_API void Tes_DISPOSEqueue(TesQueue* queue);
TSRUN_API uint32_t Tes_ROWSIZEqueue(const TesQueue* queue);

/* Adds a copy of row (rowSize bytes). position 0 adds at the end; 1 ...
 * count+1 inserts so that the new row has that position. */
TSRUN_API int32_t Tes_ADDqueue(TesQueue* queue, const void* row, int32_t position);
/* Removes the row at position (1 ... count); later rows move up one. */
TSRUN_API int32_t Tes_DELETEqueue(TesQueue* queue, int32_t position);
/* The address of the row at position, or NULL when there is none. */
TSRUN_API void* Tes_GETqueueptr(TesQueue* queue, int32_t position);
/* Copies the row at position into row / overwrites it from row. */
TSRUN_API int32_t Tes_GETqueue(const TesQueue* queue, int32_t position, void* row);
TSRUN_API int32_t Tes_PUTqueue(TesQueue* queue, int32_t position, const void* row);
/* Number of rows (0 for NULL). */
TSRUN_API int32_t Tes_RECORDSqueue(const TesQueue* queue);
/* Removes every row; the list stays usable. */
TSRUN_API void Tes_FREEqueue(TesQueue* queue);

#ifdef __cplusplus
}
#endif
#endif
