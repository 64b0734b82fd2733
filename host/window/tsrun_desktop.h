/*
 * tsrun: the desktop around the program — file choosers, opening a
 * document with the desktop's application, closing the open windows.
 *
 * Contract
 *   Job:     the standard file and folder choosers (Qt's own dialog, so it
 *            looks and behaves the same on every desktop and tests can
 *            drive it), opening a file with the desktop's default
 *            application through QDesktopServices (tests replace the
 *            "file" scheme's handler with QDesktopServices::setUrlHandler),
 *            and asking every window but the frame and the caller's own to
 *            close.
 *   Text:    paths are the file system's bytes (UTF-8 here); titles and
 *            filters are texts in the program's character set.
 *   Threads: procedure threads; the caller waits for the user's answer with
 *            the runtime lock released, other windows stay usable.
 *   Codes:   Tes_FileDialog 1 chosen, 0 cancelled (or no GUI);
 *            Tes_OpenDocument 0 opened, 2 no such file, 1 the desktop could
 *            not open it; Tes_CloseOtherWindows the windows still open.
 */
#ifndef TSRUN_DESKTOP_H
#define TSRUN_DESKTOP_H

#include "tsrun_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TES_FILE_OPEN = 1,   /* an existing file */
    TES_FILE_SAVE = 2,   /* a file to write (asks before replacing one) */
    TES_FILE_FOLDER = 3  /* a folder */
};

/* Shows a chooser of kind TES_FILE_*. start: the folder or file it starts
 * at (NULL: the current directory). filter: Qt's form, "Archives (*.zip)",
 * several separated by ";;" (NULL: all files). The chosen path (absolute)
 * goes into result (NUL-terminated); a path longer than size-1 counts as
 * cancelled. */
TSRUN_API int32_t Tes_FileDialog(int32_t kind, const char* title, const char* start,
                                 const char* filter, char* result, uint32_t size);

/* Opens path (absolute) with the desktop's application for its type. */
TSRUN_API int32_t Tes_OpenDocument(const char* path);

/* Asks every window except the frame and the calling thread's own windows
 * to close (as the user closing it would), then waits up to
 * waitHundredths for them to be gone. Returns how many are still open. */
TSRUN_API int32_t Tes_CloseOtherWindows(int32_t waitHundredths);

#ifdef __cplusplus
}
#endif
#endif
