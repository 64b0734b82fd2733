// Expression binding: the tables of named variables (per thread and per
// process), and the annotate step that gives every name of a parsed
// expression its variable and every node its type.
#include "expr_tree.h"

#include <mutex>
#include <unordered_map>

namespace tsrun::expr {
namespace {

std::string Key(std::string_view name) {
    std::string k(name);
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return k;
}

struct Bound {
    std::string name;  // owns the text the binding's name points to
    TesBinding binding;
};
using Table = std::unordered_map<std::string, Bound>;

Table& ThreadTable() {
    thread_local Table table;
    return table;
}
std::mutex g_processMutex;
Table g_processTable;

bool ValidBinding(const TesBinding* b) {
    if (!b || !b->name || !*b->name || !b->address) return false;
    switch (b->type) {
        case TES_VAR_UBYTE: case TES_VAR_SBYTE: case TES_VAR_SHORT: case TES_VAR_USHORT:
        case TES_VAR_DATE: case TES_VAR_LONG: case TES_VAR_ULONG: case TES_VAR_SREAL:
        case TES_VAR_REAL:
            return true;
        case TES_VAR_DECIMAL:
            return b->size >= 1 && b->size <= 16 && b->decimals <= 2 * b->size - 1;
        case TES_VAR_STRING: case TES_VAR_CSTRING:
            return b->size >= 1;
        case TES_VAR_PSTRING:
            return b->size >= 1 && b->size <= 256;
        default:
            return false;
    }
}

bool IsTextType(int32_t t) {
    return t == TES_VAR_STRING || t == TES_VAR_CSTRING || t == TES_VAR_PSTRING;
}

const TesBinding* Lookup(std::string_view name, const TesBinding* bindings, size_t count, Table& found) {
    std::string key = Key(name);
    for (size_t i = 0; i < count; ++i)
        if (bindings[i].name && Key(bindings[i].name) == key) return &bindings[i];
    Table& mine = ThreadTable();
    if (auto it = mine.find(key); it != mine.end()) return &it->second.binding;
    std::lock_guard<std::mutex> lock(g_processMutex);
    if (auto it = g_processTable.find(key); it != g_processTable.end()) {
        // Copied out under the lock: another thread may rebind meanwhile.
        found.clear();
        auto& slot = found[key] = it->second;
        slot.binding.name = slot.name.c_str();
        return &slot.binding;
    }
    return nullptr;
}

struct AnnotateError {
    int32_t code;
    int column;
    std::string message;
};

[[noreturn]] void Fail(int32_t code, const Node& n, std::string what) {
    throw AnnotateError{code, n.column, std::move(what)};
}

const char* OpName(const Node& n) {
    switch (n.kind) {
        case Kind::Neg: return "unary -";
        case Kind::Add: return "+";
        case Kind::Sub: return "-";
        case Kind::Mul: return "*";
        case Kind::Div: return "/";
        case Kind::Mod: return "%";
        default: return "?";
    }
}

void NeedNumber(const Node& parent, const Node& kid, const char* role) {
    if (kid.type != Type::Number)
        Fail(TES_EXPR_TYPE, kid, std::string(role) + " of " + (parent.kind == Kind::Call ? parent.text : OpName(parent)) +
                                     " must be a number, not text");
}

// Gives every node its type, bottom-up.
void Check(Node& n) {
    for (auto& k : n.kids) Check(*k);
    switch (n.kind) {
        case Kind::Number: n.type = Type::Number; break;
        case Kind::Text: n.type = Type::Text; break;
        case Kind::Var: n.type = IsTextType(n.binding.type) ? Type::Text : Type::Number; break;
        case Kind::Neg:
            NeedNumber(n, *n.kids[0], "the operand");
            n.type = Type::Number;
            break;
        case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div: case Kind::Mod:
            NeedNumber(n, *n.kids[0], "the left operand");
            NeedNumber(n, *n.kids[1], "the right operand");
            n.type = Type::Number;
            break;
        case Kind::Not: case Kind::And: case Kind::Or: case Kind::Cmp: n.type = Type::Number; break;
        case Kind::Concat: n.type = Type::Text; break;
        case Kind::Call:
            switch (n.fn) {
                case Fn::Upper: case Fn::Lower: case Fn::Clip: n.type = Type::Text; break;
                case Fn::Len: n.type = Type::Number; break;
                case Fn::Sub:
                    NeedNumber(n, *n.kids[1], "the start");
                    NeedNumber(n, *n.kids[2], "the length");
                    n.type = Type::Text;
                    break;
                case Fn::Instring:
                    if (n.kids.size() > 2) NeedNumber(n, *n.kids[2], "the step");
                    if (n.kids.size() > 3) NeedNumber(n, *n.kids[3], "the start");
                    n.type = Type::Number;
                    break;
            }
            break;
    }
}

// Reads a variable once and keeps the value as a constant of the expression.
void Freeze(Node& v) {
    if (!v.live) return;
    Value now = ReadVariable(v);
    if (now.type == Type::Text) {
        v.constantText.assign(now.text);
        now.text = v.constantText;
    }
    v.constant = now;
    v.live = false;
}

}  // namespace

int32_t Annotate(TesParsed* p, const TesBinding* bindings, size_t count, void* context) {
    if (!p->parsedOk) return p->error;
    p->bound = false;
    try {
        Table scratch;
        for (Node* v : p->variables) {
            const TesBinding* b = Lookup(v->text, bindings, count, scratch);
            if (!b) Fail(TES_EXPR_UNKNOWN, *v, "unknown name '" + v->text + "'");
            if (!ValidBinding(b)) Fail(TES_EXPR_BINDING, *v, "bad binding for '" + v->text + "'");
            v->binding = *b;
            v->binding.name = nullptr;  // the node's own text names it
            v->live = true;
            v->constantText.clear();
        }
        Check(*p->root);
        const TesAnnotateCallbacks* callbacks =
            context ? *static_cast<const TesAnnotateCallbacks* const*>(context) : nullptr;
        if (callbacks && callbacks->isInRecord) {
            for (Node* v : p->variables) {
                if (callbacks->isInRecord(context, v) != 0) continue;
                Freeze(*v);
                if (callbacks->release) callbacks->release(v);
            }
        }
    } catch (const AnnotateError& e) {
        p->error = e.code;
        p->message = std::string(e.code == TES_EXPR_TYPE ? "type error" : "error") + " at column " +
                     std::to_string(e.column) + ": " + e.message;
        return p->error;
    }
    p->error = 0;
    p->message.clear();
    p->bound = true;
    return 0;
}

void FreezeVariable(Node& v) { Freeze(v); }

}  // namespace tsrun::expr

using tsrun::expr::Bound;
using tsrun::expr::Key;
using tsrun::expr::Table;
using tsrun::expr::ValidBinding;

namespace {
int32_t BindInto(Table& table, const TesBinding* b) {
    if (!ValidBinding(b)) return TES_EXPR_BINDING;
    Bound entry{b->name, *b};
    std::string key = Key(b->name);
    Bound& slot = table[key] = std::move(entry);
    slot.binding.name = slot.name.c_str();
    return 0;
}
}  // namespace

extern "C" int32_t Tes_BindExpr(const TesBinding* binding, int32_t scope) {
    try {
        if (scope == TES_BIND_PROCESS) {
            std::lock_guard<std::mutex> lock(tsrun::expr::g_processMutex);
            return BindInto(tsrun::expr::g_processTable, binding);
        }
        return BindInto(tsrun::expr::ThreadTable(), binding);
    } catch (...) {
        return 8;
    }
}

extern "C" int32_t Tes_BindExprFields(const TesBinding* bindings, size_t count, int32_t scope) {
    if (!bindings && count) return TES_EXPR_BINDING;
    for (size_t i = 0; i < count; ++i)
        if (int32_t rc = Tes_BindExpr(&bindings[i], scope)) return rc;
    return 0;
}

extern "C" void Tes_UnbindExpr(const char* name, int32_t scope) {
    if (!name) return;
    try {
        if (scope == TES_BIND_PROCESS) {
            std::lock_guard<std::mutex> lock(tsrun::expr::g_processMutex);
            tsrun::expr::g_processTable.erase(Key(name));
        } else {
            tsrun::expr::ThreadTable().erase(Key(name));
        }
    } catch (...) {
    }
}

extern "C" void Tes_UnbindAllExpr(int32_t scope) {
    if (scope == TES_BIND_PROCESS) {
        std::lock_guard<std::mutex> lock(tsrun::expr::g_processMutex);
        tsrun::expr::g_processTable.clear();
    } else {
        tsrun::expr::ThreadTable().clear();
    }
}

extern "C" const void* Tes_AddressUfo(const TesExprVariable* variable) {
    return variable ? static_cast<const tsrun::expr::Node*>(variable)->binding.address : nullptr;
}

extern "C" void Tes_FreeUfo(TesExprVariable* variable) {
    if (variable) tsrun::expr::FreezeVariable(*static_cast<tsrun::expr::Node*>(variable));
}
