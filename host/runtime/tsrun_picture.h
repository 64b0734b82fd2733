/*
 * tsrun: entry and display pictures (formatting and parsing, no widgets).
 *
 * Contract
 *   Job:     turn a field's value into the text a picture shows, and text a
 *            user typed back into a value, refusing what the picture does not
 *            allow. Pure functions; any thread.
 *   Codes:   0 success; TES_PIC_BADPICTURE a picture text this runtime does
 *            not know; TES_PIC_INVALID typed text the picture refuses;
 *            TES_PIC_TOOLONG typed text or a value wider than the picture;
 *            TES_PIC_WRONGKIND a text call for a number picture or back.
 *            Output buffers are never overrun: at most size bytes are
 *            written, NUL included, and *fullLength tells the whole length.
 *
 * Pictures (letters in either case)
 *   @sN        text of N characters (1 ... 4096). Shown cut or blank-padded
 *              to N; typed text may have at most N characters once trailing
 *              blanks are removed.
 *   @n[-][0]W[_][.D][B]
 *              number W characters wide, right-aligned, with D decimals
 *              (rounded half away from zero), digits grouped by ',' in
 *              threes unless '_' follows the width, zero-filled on the left
 *              when '0' precedes the width; negative numbers always show a
 *              leading '-' (the '-' of the picture is accepted for the same
 *              meaning); B shows zero as blanks. A value that does not fit
 *              shows as W '#' characters. Typed text: blanks, an optional
 *              sign, digits (',' between them ignored), an optional '.'
 *              and fraction; more than D decimals or a value whose display
 *              would not fit is refused; blank text is 0.
 *   @d1, @d2   dates as day numbers: @d1 mm/dd/yy, @d2 mm/dd/yyyy; day 0
 *              (no date) shows as blanks; typed m/d/yyyy or m/d/yy ('/' or
 *              '-' between), blank text is day 0. Two-digit years mean
 *              2000-2049 for 00-49 and 1950-1999 for 50-99.
 *   patterns   "(###)###-####", "P#-####-####-#P" or "@P...P": each '#'
 *              takes one digit, every other character is fixed. The value is
 *              held in its edited form (digits in place, fixed characters
 *              included, as wide as the pattern). Typed text is accepted as
 *              the whole edited form or as just the digits (fixed
 *              characters and blanks between them ignored), with exactly one
 *              digit per '#'; blank text is a blank value.
 *
 * Day numbers count the days elapsed since 28 December 1800, the runtime's
 * classic date representation: 1 January 1801 is day 4, 1 January 2000 is
 * day 72687, 31 December 9999 is day 2994626; Gregorian calendar
 * throughout. Day 0 is "no date"; valid day numbers run from 1 (29 December
 * 1800) to 2994626.
 */
#ifndef TSRUN_PICTURE_H
#define TSRUN_PICTURE_H

#include "tsrun_driver.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TES_PIC_BADPICTURE 1201
#define TES_PIC_INVALID 1202
#define TES_PIC_TOOLONG 1203
#define TES_PIC_WRONGKIND 1204

#define TES_PIC_STRING 1
#define TES_PIC_NUMBER 2
#define TES_PIC_DATE 3
#define TES_PIC_PATTERN 4

#define TES_PIC_MAX_PATTERN 64

/* A compiled picture (plain data, may be copied). */
typedef struct TesPicture {
    int32_t kind;         /* TES_PIC_* */
    int32_t width;        /* characters shown */
    int32_t decimals;     /* numbers */
    int32_t dateStyle;    /* 1 or 2 */
    uint8_t sign;         /* '-' given (numbers) */
    uint8_t zeroFill;     /* '0' given */
    uint8_t grouping;     /* ',' grouping on */
    uint8_t blankZero;    /* 'B' given (numbers and dates) */
    char pattern[TES_PIC_MAX_PATTERN + 1]; /* patterns, NUL-terminated */
} TesPicture;

/* Compiles a picture text. Returns 0 or TES_PIC_BADPICTURE. */
TSRUN_API int32_t Tes_PictureCompile(const char* text, TesPicture* picture);

/* Numbers and dates (value: the number, or the day number). */
TSRUN_API int32_t Tes_PictureFormatNumber(const TesPicture* picture, double value, char* out,
                                          size_t size, size_t* fullLength);
TSRUN_API int32_t Tes_PictureParseNumber(const TesPicture* picture, const char* typed, double* value);

/* Text and patterns (value: length bytes, need not be NUL-terminated). */
TSRUN_API int32_t Tes_PictureFormatText(const TesPicture* picture, const char* value, size_t length,
                                        char* out, size_t size, size_t* fullLength);
/* The value to store for typed text: @s without trailing blanks, patterns
 * in their edited form. */
TSRUN_API int32_t Tes_PictureParseText(const TesPicture* picture, const char* typed, char* out,
                                       size_t size, size_t* fullLength);

/* Day numbers and calendar dates. Tes_DateToDay returns 0 for a date that
 * does not exist or lies outside the day-number range. Tes_DayToDate
 * returns 0, or TES_PIC_INVALID for a day number outside the range. */
TSRUN_API int32_t Tes_DateToDay(int32_t year, int32_t month, int32_t day);
TSRUN_API int32_t Tes_DayToDate(int32_t dayNumber, int32_t* year, int32_t* month, int32_t* day);

#ifdef __cplusplus
}
#endif
#endif
