// Views: one FILE read in one order, skipping the records a filter leaves
// out.
//
// A view adds no storage of its own: it chooses the driver's sequence
// operations for its order (key or record order) and, on every NEXT or
// PREVIOUS, reads on past the records for which its filter does not hold.
// The filter is parsed when it is set and bound when the view opens, so the
// names it uses (record fields, program variables) need only be bound by the
// time the view opens; a rebinding takes effect at the next open.
#include "file_forwarding.h"
#include "tsrun_expr.h"
#include "tsrun_file_statements.h"

#include <new>

struct TesView {
    void* declaration = nullptr;
    void* key = nullptr;              // the order; null: record order
    TesParsed* filter = nullptr;      // null: every record passes
    bool open = false;
    enum class Start { None, Beginning, KeyValue } start = Start::None;
};

namespace {

using namespace tsrun;

bool IsBlank(const char* text) {
    if (text == nullptr) return true;
    for (; *text != '\0'; ++text)
        if (*text != ' ' && *text != '\t') return false;
    return true;
}

int32_t ApplyStart(TesView* v) {
    if (v->key == nullptr) return Tes_FILE_SETfile(v->declaration);
    if (v->start == TesView::Start::KeyValue) return Tes_FILE_SETkeyvalue(v->declaration, v->key);
    return Tes_FILE_SETkey(v->declaration, v->key);
}

int32_t FailClosed(TesView* v) {
    Tes_seterror(kErrNotOpen);
    Tes_FileError = v != nullptr ? v->declaration : nullptr;
    return kErrNotOpen;
}

int32_t Read(TesView* v, int32_t (*step)(void*)) {
    if (v == nullptr || !v->open) return FailClosed(v);
    for (;;) {
        int32_t code = step(v->declaration);
        if (code != 0) return code;
        if (v->filter == nullptr || Tes_EvalS(v->filter, 1) == 0) return 0;
    }
}

}  // namespace

extern "C" {

TesView* Tes_VIEW_New(void* declaration) {
    TesView* v = new (std::nothrow) TesView;
    if (v != nullptr) v->declaration = declaration;
    return v;
}

void Tes_VIEW_Free(TesView* v) {
    if (v == nullptr) return;
    Tes_FreeParsed(v->filter);
    delete v;
}

void Tes_VIEW_SetOrder(TesView* v, void* key) {
    if (v != nullptr) v->key = key;
}

int32_t Tes_VIEW_SetFilter(TesView* v, const char* text) {
    if (v == nullptr) return FailClosed(v);
    Tes_FreeParsed(v->filter);
    v->filter = nullptr;
    if (IsBlank(text)) return 0;
    v->filter = Tes_ParseCString(text);
    int32_t code = v->filter == nullptr ? 8 : Tes_ExprError(v->filter);
    if (code != 0) {
        Tes_FreeParsed(v->filter);
        v->filter = nullptr;
        Tes_seterror(code);
        Tes_FileError = v->declaration;
        return code;
    }
    // Bound at once too when the view is open, so the change is seen by the
    // next read.
    if (v->open) {
        code = Tes_AnnotateParsed(v->filter, nullptr);
        if (code != 0) {
            Tes_seterror(code);
            Tes_FileError = v->declaration;
            return code;
        }
    }
    return 0;
}

int32_t Tes_VIEW_SET(TesView* v) {
    if (v == nullptr) return FailClosed(v);
    v->start = TesView::Start::Beginning;
    return v->open ? ApplyStart(v) : 0;
}

int32_t Tes_VIEW_SETkeyvalue(TesView* v) {
    if (v == nullptr) return FailClosed(v);
    v->start = TesView::Start::KeyValue;
    return v->open ? ApplyStart(v) : 0;
}

int32_t Tes_VIEW_OPEN(TesView* v) {
    if (v == nullptr) return FailClosed(v);
    if (v->filter != nullptr) {
        int32_t code = Tes_AnnotateParsed(v->filter, nullptr);
        if (code != 0) {
            Tes_seterror(code);
            Tes_FileError = v->declaration;
            return code;
        }
    }
    int32_t code = ApplyStart(v);
    if (code != 0) return code;
    v->open = true;
    return 0;
}

int32_t Tes_VIEW_CLOSE(TesView* v) {
    if (v == nullptr) return FailClosed(v);
    v->open = false;
    v->start = TesView::Start::None;
    return 0;
}

int32_t Tes_VIEW_IsOpen(const TesView* v) { return v != nullptr && v->open ? 1 : 0; }

int32_t Tes_VIEW_NEXT(TesView* v) { return Read(v, Tes_FILE_NEXT); }
int32_t Tes_VIEW_PREVIOUS(TesView* v) { return Read(v, Tes_FILE_PREVIOUS); }

int32_t Tes_VIEW_POSITION(TesView* v, char* position, uint32_t size, uint32_t* length) {
    if (v == nullptr) {
        if (length != nullptr) *length = 0;
        return FailClosed(v);
    }
    if (v->key == nullptr) return Tes_FILE_POSITIONf(v->declaration, position, size, length);
    return Tes_FILE_POSITIONkey(v->declaration, v->key, position, size, length);
}

int32_t Tes_VIEW_RESET(TesView* v, const char* position, uint32_t length) {
    if (v == nullptr || !v->open) return FailClosed(v);
    if (v->key == nullptr) return Tes_FILE_RESETf(v->declaration, position, length);
    return Tes_FILE_RESETkey(v->declaration, v->key, position, length);
}

int32_t Tes_VIEW_REGET(TesView* v, const char* position, uint32_t length) {
    if (v == nullptr) return FailClosed(v);
    if (v->key == nullptr) return Tes_FILE_REGETf(v->declaration, position, length);
    return Tes_FILE_REGETkey(v->declaration, v->key, position, length);
}

int32_t Tes_VIEW_WATCH(TesView* v) {
    if (v == nullptr) return FailClosed(v);
    return Tes_FILE_WATCH(v->declaration);
}

}  // extern "C"
