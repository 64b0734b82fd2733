/*
 * tsrun: expressions over record fields and program variables (filters).
 *
 * Contract
 *   Job:     parse an expression text once, bind its names to variables
 *            (record-buffer fields and named program variables), then
 *            evaluate it as often as needed -- per record of a key build or a
 *            filtered view -- reading each variable at its address every time.
 *   Life:    Tes_ParseCString -> Tes_AnnotateParsed[With] -> Tes_EvalS /
 *            Tes_EvalText / Tes_EvalBool (any number of times) ->
 *            Tes_FreeParsed. A parsed expression belongs to its creator and is
 *            used by one thread at a time; it never allocates during
 *            evaluation once its result buffers have grown to their largest
 *            size (the first evaluations).
 *   Names:   looked up without regard to ASCII letter case, first in the
 *            table given to Tes_AnnotateParsedWith, then among the names bound
 *            on the calling thread, then among the process-wide names.
 *   Threads: binding tables are per thread (scope TES_BIND_THREAD) or process
 *            wide under a mutex (TES_BIND_PROCESS).
 *   Codes:   0 success; TES_EXPR_* below; 8 memory. Nothing here crashes or
 *            ends the process on a bad text: the code and a message say what
 *            is wrong and where (column, 1-based).
 *
 * The language
 *   names      letters, digits, '_' and ':' starting with a letter or '_'
 *              ("SER:Title", "BRW2::Sort1:Reset:SER:Title")
 *   literals   numbers 12, 3.5; text 'it''s' or "say ""hi""" (a doubled
 *              quote stands for one)
 *   operators  from loosest to tightest: OR; AND; NOT; = <> ~= < > <= >=;
 *              & (join texts); + -; * / %; unary - +; ( ).
 *              Arithmetic takes numbers only (a text operand is a type error);
 *              x/0 and x%0 are 0. & turns numbers into text. Texts compare
 *              byte by byte (unsigned) with trailing blanks ignored; a number
 *              compared with a text compares with the text's numeric value.
 *              Comparisons give 1 or 0. Truth: a number is true when not 0, a
 *              text when not all blanks.
 *   functions  UPPER(t) LOWER(t) (Windows-1252 letters), CLIP(t) (trailing
 *              blanks removed), LEN(t), SUB(t, start, length) (1-based; a
 *              negative start counts from the end; out of range gives ''),
 *              INSTRING(sub, t [, step [, start]]) (tries the positions
 *              start, start+step, ... (defaults 1, 1); for a match at
 *              position p returns (p-1)/step+1: the character position when
 *              step is 1, the number of the step-wide slot otherwise; 0 when
 *              nothing matched, sub is empty or step or start is below 1).
 *   values     integer fields read exactly; packed decimals and floats as
 *              doubles (15 significant digits); dates are day numbers.
 */
#ifndef TSRUN_EXPR_H
#define TSRUN_EXPR_H

#include "tsrun_driver.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes. */
#define TES_EXPR_SYNTAX 1101    /* malformed text */
#define TES_EXPR_UNKNOWN 1102   /* a name that is bound nowhere */
#define TES_EXPR_TYPE 1103      /* operand or argument of the wrong type */
#define TES_EXPR_ARGS 1104      /* wrong number of function arguments */
#define TES_EXPR_UNBOUND 1105   /* evaluated before a successful annotate */
#define TES_EXPR_BINDING 1106   /* a binding with a bad type, size or address */
#define TES_EXPR_TOODEEP 1107   /* nesting deeper than TES_EXPR_MAX_DEPTH */
#define TES_EXPR_MAX_DEPTH 64 /* levels of operators, parentheses and calls */

/* Variable types: the record field type codes, plus a signed byte and the
 * date (a 4-byte signed day number, see tsrun_picture.h). */
#define TES_VAR_UBYTE 1
#define TES_VAR_SHORT 2
#define TES_VAR_USHORT 3
#define TES_VAR_DATE 4
#define TES_VAR_LONG 6
#define TES_VAR_ULONG 7
#define TES_VAR_SREAL 8
#define TES_VAR_REAL 9
#define TES_VAR_DECIMAL 10 /* packed: sign in the high half of byte 0 (non-zero = negative), then 2*size-1 digits, most significant first */
#define TES_VAR_STRING 18  /* fixed width, blank-padded */
#define TES_VAR_CSTRING 19 /* NUL-terminated within size bytes */
#define TES_VAR_PSTRING 20 /* length byte, then text, within size bytes */
#define TES_VAR_SBYTE 30

/* One named variable. The name is copied when bound; the address must stay
 * valid while any expression annotated with it is evaluated. size is the
 * byte width (ignored for the fixed-size numeric types); decimals applies to
 * TES_VAR_DECIMAL. */
typedef struct TesBinding {
    const char* name;
    int32_t type;
    uint32_t size;
    uint32_t decimals;
    const void* address;
} TesBinding;

/* Scopes of the named-variable tables. */
#define TES_BIND_THREAD 0
#define TES_BIND_PROCESS 1

/* Binds (or rebinds) name -> variable in a scope. Returns 0 or
 * TES_EXPR_BINDING. */
TSRUN_API int32_t Tes_BindExpr(const TesBinding* binding, int32_t scope);
/* Binds count variables, e.g. every field of a record buffer. Stops at the
 * first bad one and returns its code. */
TSRUN_API int32_t Tes_BindExprFields(const TesBinding* bindings, size_t count, int32_t scope);
/* Removes a name from a scope (no error when it is not there). */
TSRUN_API void Tes_UnbindExpr(const char* name, int32_t scope);
/* Removes every name of a scope. */
TSRUN_API void Tes_UnbindAllExpr(int32_t scope);

typedef struct TesParsed TesParsed;
/* One bound variable of an expression, as annotate callbacks see it. */
typedef struct TesExprVariable TesExprVariable;

/* Parses text (NULL reads as ""). Always returns an object (NULL only when
 * memory is short) that carries the parse result: Tes_ExprError(p) is 0 or
 * the code, Tes_ExprMessage(p) the text. */
TSRUN_API TesParsed* Tes_ParseCString(const char* text);

/* Callbacks a caller may hand to annotate through its context: a context is
 * any structure whose first member is a pointer to this table (NULL context:
 * no callbacks). For each variable, isInRecord(context, variable) says
 * whether the variable lives in the record being examined (1) or not (0).
 * A variable outside the record is read once, now, and keeps that value for
 * every later evaluation; release(variable) is then called, and may call
 * Tes_FreeUfo. */
typedef struct TesAnnotateCallbacks {
    int32_t (*isInRecord)(void* context, TesExprVariable* variable);
    void (*release)(TesExprVariable* variable);
} TesAnnotateCallbacks;

/* Binds every name of a parsed expression and checks its types. Returns 0 or
 * the code (also left in Tes_ExprError). May be repeated, e.g. after a
 * rebinding. */
TSRUN_API int32_t Tes_AnnotateParsed(TesParsed* parsed, void* context);
TSRUN_API int32_t Tes_AnnotateParsedWith(TesParsed* parsed, const TesBinding* bindings,
                                         size_t count, void* context);

/* The address a variable is read from, and its release: after Tes_FreeUfo
 * the expression uses the value read at annotate time. */
TSRUN_API const void* Tes_AddressUfo(const TesExprVariable* variable);
TSRUN_API void Tes_FreeUfo(TesExprVariable* variable);

/* Evaluation.
 * mode 1 (test): returns 0 when the expression holds (is true) and 1 when it
 *   does not hold or cannot be evaluated -- a filter leaves out exactly the
 *   records for which this returns 1.
 * mode 0 (value): pushes the value as text onto the calling thread's string
 *   stack and returns 0, or returns the code and pushes nothing. */
TSRUN_API int32_t Tes_EvalS(TesParsed* parsed, int32_t mode);
/* The value as text into result (NUL-terminated, at most resultSize bytes
 * written); *fullLength gets the whole length. Returns 0 or the code. */
TSRUN_API int32_t Tes_EvalText(TesParsed* parsed, char* result, size_t resultSize,
                               size_t* fullLength);
/* The value's truth into *truth (1 or 0). Returns 0 or the code. */
TSRUN_API int32_t Tes_EvalBool(TesParsed* parsed, int32_t* truth);

/* The last parse/annotate result of an expression and its message (owned by
 * the expression, valid until its next annotate or free). NULL: 8, "not
 * enough memory". */
TSRUN_API int32_t Tes_ExprError(const TesParsed* parsed);
TSRUN_API const char* Tes_ExprMessage(const TesParsed* parsed);

TSRUN_API void Tes_FreeParsed(TesParsed* parsed);

#ifdef __cplusplus
}
#endif
#endif
