/*
 * tsrun: reports — detail bands printed onto pages, pages kept as images
 * for a preview, then printed or written to a PDF file.
 *
 * Contract
 *   Job:     a report declares its page size and units, a detail area, a
 *            page header and footer and its detail bands, each band a list
 *            of text items placed in the report's units relative to the
 *            band. Tes_PRINTdetail lays one detail band under the previous
 *            one in the detail area; a band that no longer fits starts a new
 *            page. Every page carries the header and the footer. A page is
 *            finished (rendered to an image) when the next page starts and
 *            on Tes_ENDPAGE.
 *   Values:  an item shows its fixed text, or the bytes of a variable as
 *            they are at the moment its band is printed: through its display
 *            picture (tsrun_picture.h), else without trailing blanks.
 *   Pages:   every finished page is an image (96 pixels per inch) stored
 *            under a name of its own, at most 80 characters; an image
 *            control shows it when given that name as its text. The names
 *            stay valid until the report is closed.
 *   Printing: Tes_REPORTprint draws the pages (as text, at the printer's
 *            resolution) on the runtime's printer, the one chosen with the
 *            standard printer set-up. With TSRUN_PRINT_PDF set in the
 *            environment, or when the machine has no printer (or the set-up
 *            chose printing to a file), the pages go to a PDF file instead:
 *            that path, the file the user named in the set-up, or
 *            "<document name>.pdf" in the PDF folder ("<name> (2).pdf" and
 *            so on when that file exists, so no earlier print is replaced).
 *            Tes_REPORTprintedFile tells which file it was.
 *            Tes_REPORTtoPDF writes the pages to a given file.
 *   Folder:  the PDF folder is the one the program set, else the user's
 *            documents folder (created when missing), else the home folder.
 *            The printer set-up proposes a file in it; when the user accepts
 *            the set-up printing to a file, that file's folder becomes the
 *            PDF folder and the program's watcher is told (to remember it).
 *   Threads: a report belongs to the thread that opened it. Rendering and
 *            printing run on the GUI thread (a blocking call), so report
 *            code may run on any procedure thread. Without a GUI application
 *            (plain tests) pages are laid out and named but not rendered.
 *   Codes:   0 success; TES_RPT_BADARG (87) no report, an unknown band or a
 *            page number out of range; TES_RPT_NOPAGE (88) nothing to print;
 *            TES_RPT_PRINTFAILED (89) the printer or the PDF file could not
 *            be written.
 */
#ifndef TSRUN_REPORT_H
#define TSRUN_REPORT_H

#include "tsrun_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TES_RPT_BADARG 87
#define TES_RPT_NOPAGE 88
#define TES_RPT_PRINTFAILED 89

enum { TES_BAND_HEADER = 1, TES_BAND_DETAIL = 2, TES_BAND_FOOTER = 3 };
enum { TES_ALIGN_LEFT = 0, TES_ALIGN_CENTER = 1, TES_ALIGN_RIGHT = 2 };
enum { TES_FONT_BOLD = 1, TES_FONT_ITALIC = 2, TES_FONT_UNDERLINE = 4 };

/* A text item. With width or height <= 0 the text takes its natural size
 * from (x, y); otherwise it is aligned (horizontally, and centred
 * vertically) inside the box and clipped to it. */
typedef struct TesReportItem {
    int32_t x, y, width, height;
    const char* text;        /* fixed text; NULL: the variable below */
    const char* variable;    /* variableLength bytes, read when the band prints */
    uint32_t variableLength;
    const char* picture;     /* display picture of the variable, NULL none */
    const char* fontFace;    /* NULL: the report's font */
    int32_t fontPoints;      /* 0: the report's size */
    uint32_t fontStyle;      /* TES_FONT_* */
    int32_t align;           /* TES_ALIGN_* */
} TesReportItem;

/* A band. Header and footer: placed at x, y on every page. Detail: height
 * only (x and width are those of the detail area). */
typedef struct TesReportBand {
    int32_t kind;            /* TES_BAND_* */
    int32_t x, y, width, height;
    const TesReportItem* items;
    int32_t itemCount;
} TesReportBand;

typedef struct TesReportDecl {
    const char* name;        /* "PROCEDURE$REPORT" */
    int32_t unitsPerInch;    /* 1000: thousandths of an inch */
    int32_t pageWidth, pageHeight;  /* in units; 0: US Letter */
    int32_t detailX, detailY, detailWidth, detailHeight;
    const char* fontFace;    /* default font of the items */
    int32_t fontPoints;
    uint32_t fontStyle;
    const TesReportBand* bands;
    int32_t bandCount;
    const char* documentName; /* the printed document's name ("Sermon List"),
                                 NULL: the report's name */
} TesReportDecl;

typedef struct TesReport TesReport;

/* Opens a report with no page yet; NULL for a bad declaration. The
 * declaration and the variables it names must outlive the report. */
TSRUN_API TesReport* Tes_OPENreport(const TesReportDecl* decl);
/* Prints detail band number band (1-based index into decl->bands, which
 * must be a detail band). Returns 0 or TES_RPT_BADARG. */
TSRUN_API int32_t Tes_PRINTdetail(TesReport* report, int32_t band);
/* Finishes the current page; the next detail starts a new one. Without a
 * started page it does nothing. Returns 0 or TES_RPT_BADARG. */
TSRUN_API int32_t Tes_ENDPAGE(TesReport* report);
/* Finished pages so far. */
TSRUN_API int32_t Tes_REPORTpages(const TesReport* report);
/* The image name of page (1-based) into buffer (NUL-terminated, cut to
 * size-1); returns the name's full length, 0 for no such page. */
TSRUN_API int32_t Tes_REPORTpageName(const TesReport* report, int32_t page, char* buffer,
                                     uint32_t size);
TSRUN_API int32_t Tes_REPORTprint(TesReport* report);
TSRUN_API int32_t Tes_REPORTtoPDF(TesReport* report, const char* path);
/* The PDF file the last successful Tes_REPORTprint of report wrote into
 * buffer (UTF-8, NUL-terminated, cut to size-1); returns the path's full
 * length, 0 when the pages went to a printer or were not printed. */
TSRUN_API int32_t Tes_REPORTprintedFile(const TesReport* report, char* buffer, uint32_t size);

/* The PDF folder: set it (UTF-8; NULL or "" returns to the documents
 * folder), read the one in effect (copied like Tes_REPORTprintedFile). */
TSRUN_API void Tes_REPORTsetPdfFolder(const char* folder);
TSRUN_API int32_t Tes_REPORTpdfFolder(char* buffer, uint32_t size);
/* Called on the GUI thread with the folder (UTF-8) the user chose in the
 * printer set-up; NULL stops the calls. */
typedef void (*TesPdfFolderChosen)(const char* folder);
TSRUN_API void Tes_REPORTwatchPdfFolder(TesPdfFolderChosen callback);
/* Drops the page images and frees the report; a page not finished with
 * Tes_ENDPAGE is discarded. */
TSRUN_API void Tes_CLOSEreport(TesReport* report);

#ifdef __cplusplus
}
#endif
#endif
