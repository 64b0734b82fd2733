// The expression tree shared by the parser, the binder and the evaluator.
// Internal to the expression service.
#ifndef TSRUN_EXPR_TREE_H
#define TSRUN_EXPR_TREE_H

#include "tsrun_expr.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The opaque variable handle of the C interface is the variable node itself.
struct TesExprVariable {};

namespace tsrun::expr {

enum class Kind { Number, Text, Var, Neg, Not, And, Or, Cmp, Add, Sub, Mul, Div, Mod, Concat, Call };
enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };
enum class Fn { Upper, Lower, Clip, Len, Sub, Instring };
enum class Type { Number, Text };

// A value during evaluation: text views point into the record, a literal or
// a node's own buffer, and stay valid until that node is evaluated again.
struct Value {
    Type type = Type::Number;
    double num = 0;
    std::string_view text;
};

struct Node : TesExprVariable {
    Kind kind = Kind::Number;
    int column = 1;  // 1-based position in the source, for messages
    int depth = 1;   // height of the subtree
    CmpOp cmp = CmpOp::Eq;
    Fn fn = Fn::Upper;
    double number = 0;  // number literal
    std::string text;   // text literal, or the variable's name as written
    std::vector<std::unique_ptr<Node>> kids;
    Type type = Type::Number;  // known after annotate

    // Variables: where and how to read, or the value read at annotate time.
    TesBinding binding{};
    bool live = true;
    Value constant;
    std::string constantText;

    std::string buf;     // this node's text result (joins, UPPER, SUB ...)
    std::string asText;  // this node's number written as text, when a parent needs text
};

}  // namespace tsrun::expr

struct TesParsed {
    std::string source;
    std::unique_ptr<tsrun::expr::Node> root;
    std::vector<tsrun::expr::Node*> variables;
    int32_t error = 0;
    std::string message;
    bool parsedOk = false;
    bool bound = false;
};

namespace tsrun::expr {

// Parser: fills parsed->root, variables, error and message.
void Parse(TesParsed* parsed);
// Binder: resolves names and types; returns the code.
int32_t Annotate(TesParsed* parsed, const TesBinding* bindings, size_t count, void* context);
// Evaluator.
Value Eval(Node& n);
Value ReadVariable(Node& n);
std::string_view TextOf(Node& n, const Value& v);  // a value as text
bool Truth(const Value& v);

}  // namespace tsrun::expr

#endif
