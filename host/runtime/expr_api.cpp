// The C interface of the expression service: parse, annotate, evaluate,
// free. No exception leaves these functions.
#include "expr_tree.h"

#include <cstring>
#include <new>

using tsrun::expr::Value;

namespace {

const char kNoMemory[] = "not enough memory";

int32_t Ready(const TesParsed* p) {
    if (!p) return 8;
    if (p->bound) return 0;
    return p->error ? p->error : TES_EXPR_UNBOUND;
}

}  // namespace

extern "C" TesParsed* Tes_ParseCString(const char* text) {
    TesParsed* p = new (std::nothrow) TesParsed;
    if (!p) return nullptr;
    try {
        p->source = text ? text : "";
        tsrun::expr::Parse(p);
    } catch (...) {  // memory
        p->root.reset();
        p->variables.clear();
        p->parsedOk = false;
        p->error = 8;
        p->message.clear();
    }
    return p;
}

extern "C" int32_t Tes_AnnotateParsed(TesParsed* parsed, void* context) {
    return Tes_AnnotateParsedWith(parsed, nullptr, 0, context);
}

extern "C" int32_t Tes_AnnotateParsedWith(TesParsed* parsed, const TesBinding* bindings, size_t count,
                                          void* context) {
    if (!parsed) return 8;
    try {
        return tsrun::expr::Annotate(parsed, bindings, count, context);
    } catch (...) {
        parsed->bound = false;
        parsed->error = 8;
        parsed->message.clear();
        return 8;
    }
}

extern "C" int32_t Tes_EvalBool(TesParsed* parsed, int32_t* truth) {
    if (int32_t rc = Ready(parsed)) return rc;
    try {
        Value v = tsrun::expr::Eval(*parsed->root);
        if (truth) *truth = tsrun::expr::Truth(v) ? 1 : 0;
        return 0;
    } catch (...) {
        return 8;
    }
}

extern "C" int32_t Tes_EvalText(TesParsed* parsed, char* result, size_t resultSize, size_t* fullLength) {
    if (result && resultSize) result[0] = '\0';
    if (fullLength) *fullLength = 0;
    if (int32_t rc = Ready(parsed)) return rc;
    try {
        Value v = tsrun::expr::Eval(*parsed->root);
        std::string_view s = tsrun::expr::TextOf(*parsed->root, v);
        if (result && resultSize) {
            size_t n = s.size() < resultSize - 1 ? s.size() : resultSize - 1;
            if (n) std::memcpy(result, s.data(), n);
            result[n] = '\0';
        }
        if (fullLength) *fullLength = s.size();
        return 0;
    } catch (...) {
        return 8;
    }
}

extern "C" int32_t Tes_EvalS(TesParsed* parsed, int32_t mode) {
    if (mode == 1) {
        int32_t truth = 0;
        return Tes_EvalBool(parsed, &truth) == 0 && truth ? 0 : 1;
    }
    if (int32_t rc = Ready(parsed)) return rc;
    try {
        Value v = tsrun::expr::Eval(*parsed->root);
        std::string_view s = tsrun::expr::TextOf(*parsed->root, v);
        Tes_PushString(s.empty() ? "" : s.data(), uint32_t(s.size()));
        return 0;
    } catch (...) {
        return 8;
    }
}

extern "C" int32_t Tes_ExprError(const TesParsed* parsed) { return parsed ? parsed->error : 8; }

extern "C" const char* Tes_ExprMessage(const TesParsed* parsed) {
    if (!parsed) return kNoMemory;
    if (parsed->error == 8 && parsed->message.empty()) return kNoMemory;
    return parsed->message.c_str();
}

extern "C" void Tes_FreeParsed(TesParsed* parsed) { delete parsed; }
