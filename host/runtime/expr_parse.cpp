// Expression parser: recursive descent over a small token stream, building
// the tree of expr_tree.h. Every failure becomes a code and a message with
// the column; nesting is bounded so that no text can exhaust the stack of
// the parser, the evaluator or the tree's destructor.
#include "expr_tree.h"

#include <cstdio>

namespace tsrun::expr {
namespace {

// Bad never reaches the grammar methods: Advance throws as soon as it has set it.
enum class Tok { End, Number, Text, Name, LParen, RParen, Comma, Op, Bad };

struct Token {
    Tok kind = Tok::End;
    std::string_view lexeme;
    int column = 1;
    double number = 0;
    std::string text;  // text literal with doubled quotes undone
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// A colon may follow the first character, so a prefixed name such as CUS:NAME is one token.
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == ':'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// word must be given in upper case. The final length check keeps a longer name from matching:
// ORDER agrees with OR for two characters, but 2 is not 5, so it stays a name.
bool SameWord(std::string_view a, const char* word) {
    size_t i = 0;
    for (; word[i]; ++i)
        if (i >= a.size() || Upper(a[i]) != word[i]) return false;
    return i == a.size();
}

struct ParseError {
    int32_t code;
    int column;
    std::string message;
};

// Keeps one token of lookahead: tok_ is the next token not yet consumed, and a grammar method
// returns with tok_ just past what it read. The methods descend from the loosest binding to the
// tightest: Or, And, Not, Compare, Concat, Additive, Multiplicative, Unary, Primary. Two limits
// apply: level counts the parser's recursion through parentheses, prefix operators and arguments,
// while Node::depth counts the height of the finished tree, which a long flat chain raises without
// any nesting.
class Parser {
public:
    // Loading the first token can already throw ParseError, so construction belongs inside the try
    // block of Parse.
    explicit Parser(std::string_view src) : src_(src) { Advance(); }

    // vars receives plain pointers to nodes that the returned tree owns. They stay good while the
    // unique_ptrs are moved about, because a move leaves the node where it is, and they end with
    // the tree.
    std::unique_ptr<Node> Whole(std::vector<Node*>& vars) {
        vars_ = &vars;
        auto n = Or(0);
        if (tok_.kind != Tok::End) Fail(TES_EXPR_SYNTAX, tok_.column, "unexpected '" + std::string(tok_.lexeme) + "'");
        return n;
    }

private:
    [[noreturn]] void Fail(int32_t code, int column, std::string what) {
        throw ParseError{code, column, std::move(what)};
    }

    void Advance() {
        while (pos_ < src_.size() && (src_[pos_] == ' ' || src_[pos_] == '\t' || src_[pos_] == '\r' || src_[pos_] == '\n'))
            ++pos_;
        // A fresh token has kind End, so running out of text needs no more than the return below,
        // with the column one past the last character.
        tok_ = Token{};
        tok_.column = int(pos_) + 1;
        if (pos_ >= src_.size()) return;
        size_t start = pos_;
        char c = src_[pos_];
        // A point starts a number only before a digit, so .5 reads as 0.5. After digits a bare
        // point is accepted, and 5. reads as 5.
        if (IsDigit(c) || (c == '.' && pos_ + 1 < src_.size() && IsDigit(src_[pos_ + 1]))) {
            double v = 0;
            while (pos_ < src_.size() && IsDigit(src_[pos_])) v = v * 10 + (src_[pos_++] - '0');
            if (pos_ < src_.size() && src_[pos_] == '.') {
                ++pos_;
                double scale = 0.1;
                while (pos_ < src_.size() && IsDigit(src_[pos_])) {
                    v += (src_[pos_++] - '0') * scale;
                    scale /= 10;
                }
            }
            if (pos_ < src_.size() && IsNameChar(src_[pos_]))
                Fail(TES_EXPR_SYNTAX, int(start) + 1, "malformed number");
            tok_.kind = Tok::Number;
            tok_.number = v;
        } else if (c == '\'' || c == '"') {
            ++pos_;
            for (;;) {
                if (pos_ >= src_.size()) Fail(TES_EXPR_SYNTAX, int(start) + 1, "text without its closing quote");
                if (src_[pos_] == c) {
                    // A doubled quote stands for one quote of the same kind: 'it''s' yields it's.
                    // The other kind of quote needs no doubling.
                    if (pos_ + 1 < src_.size() && src_[pos_ + 1] == c) {
                        tok_.text.push_back(c);
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                tok_.text.push_back(src_[pos_++]);
            }
            tok_.kind = Tok::Text;
        } else if (IsNameStart(c)) {
            while (pos_ < src_.size() && IsNameChar(src_[pos_])) ++pos_;
            tok_.kind = Tok::Name;
        } else if (c == '(') {
            ++pos_;
            tok_.kind = Tok::LParen;
        } else if (c == ')') {
            ++pos_;
            tok_.kind = Tok::RParen;
        } else if (c == ',') {
            ++pos_;
            tok_.kind = Tok::Comma;
        } else if (c == '<' || c == '>' || c == '~') {
            ++pos_;
            // Takes the longer operator when there is one, so <=, >=, ~= and <> are single tokens
            // and a lone ~ is left for Not.
            if (pos_ < src_.size() && (src_[pos_] == '=' || (c == '<' && src_[pos_] == '>'))) ++pos_;
            tok_.kind = Tok::Op;
        } else if (c == '=' || c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '&') {
            ++pos_;
            tok_.kind = Tok::Op;
        } else {
            ++pos_;
            tok_.kind = Tok::Bad;
        }
        tok_.lexeme = src_.substr(start, pos_ - start);
        if (tok_.kind == Tok::Bad) Fail(TES_EXPR_SYNTAX, tok_.column, "unexpected character '" + std::string(tok_.lexeme) + "'");
    }

    bool IsOp(const char* op) const { return tok_.kind == Tok::Op && tok_.lexeme == op; }
    bool IsWord(const char* w) const { return tok_.kind == Tok::Name && SameWord(tok_.lexeme, w); }

    void Guard(int level) {
        if (level > TES_EXPR_MAX_DEPTH) Fail(TES_EXPR_TOODEEP, tok_.column, "expression nested too deeply");
    }

    std::unique_ptr<Node> Make(Kind k, int column) {
        auto n = std::make_unique<Node>();
        n->kind = k;
        n->column = column;
        return n;
    }

    // b is null for a prefix operator. Chains add height too: 1+2+3 first makes 1+2 with height 2,
    // then the whole with height 3, so a chain can reach the limit while level stays 0.
    std::unique_ptr<Node> Join(Kind k, int column, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
        auto n = Make(k, column);
        n->depth = 1 + std::max(a->depth, b ? b->depth : 0);
        if (n->depth > TES_EXPR_MAX_DEPTH) Fail(TES_EXPR_TOODEEP, column, "expression nested too deeply");
        n->kids.push_back(std::move(a));
        if (b) n->kids.push_back(std::move(b));
        return n;
    }

    std::unique_ptr<Node> Or(int level) {
        Guard(level);
        auto left = And(level);
        while (IsWord("OR")) {
            int col = tok_.column;
            Advance();
            left = Join(Kind::Or, col, std::move(left), And(level));
        }
        return left;
    }

    std::unique_ptr<Node> And(int level) {
        auto left = Not(level);
        while (IsWord("AND")) {
            int col = tok_.column;
            Advance();
            left = Join(Kind::And, col, std::move(left), Not(level));
        }
        return left;
    }

    // Binds looser than comparison, so NOT a = b negates the whole comparison. Calling itself for
    // the operand permits NOT NOT a.
    std::unique_ptr<Node> Not(int level) {
        if (IsWord("NOT") || IsOp("~")) {
            Guard(level + 1);
            int col = tok_.column;
            Advance();
            return Join(Kind::Not, col, Not(level + 1), nullptr);
        }
        return Compare(level);
    }

    // A chain is accepted and groups to the left: 3 > 2 = 1 first compares 3 > 2, whose result 1
    // then equals 1.
    std::unique_ptr<Node> Compare(int level) {
        auto left = Concat(level);
        for (;;) {
            CmpOp op;
            if (IsOp("=")) op = CmpOp::Eq;
            else if (IsOp("<>") || IsOp("~=")) op = CmpOp::Ne;
            else if (IsOp("<")) op = CmpOp::Lt;
            else if (IsOp(">")) op = CmpOp::Gt;
            else if (IsOp("<=")) op = CmpOp::Le;
            else if (IsOp(">=")) op = CmpOp::Ge;
            else return left;
            int col = tok_.column;
            Advance();
            left = Join(Kind::Cmp, col, std::move(left), Concat(level));
            left->cmp = op;
        }
    }

    // Binds looser than the sums, so 'A' & 1 + 2 joins 'A' with 3 and yields A3.
    std::unique_ptr<Node> Concat(int level) {
        auto left = Additive(level);
        while (IsOp("&")) {
            int col = tok_.column;
            Advance();
            left = Join(Kind::Concat, col, std::move(left), Additive(level));
        }
        return left;
    }

    std::unique_ptr<Node> Additive(int level) {
        auto left = Multiplicative(level);
        while (IsOp("+") || IsOp("-")) {
            // Kind and column are taken before Advance replaces tok_. Looping instead of recursing
            // groups to the left, so 10-4-3 is (10-4)-3 = 3.
            Kind k = IsOp("+") ? Kind::Add : Kind::Sub;
            int col = tok_.column;
            Advance();
            left = Join(k, col, std::move(left), Multiplicative(level));
        }
        return left;
    }

    std::unique_ptr<Node> Multiplicative(int level) {
        auto left = Unary(level);
        while (IsOp("*") || IsOp("/") || IsOp("%")) {
            Kind k = IsOp("*") ? Kind::Mul : IsOp("/") ? Kind::Div : Kind::Mod;
            int col = tok_.column;
            Advance();
            left = Join(k, col, std::move(left), Unary(level));
        }
        return left;
    }

    // Binds tighter than multiplication, so -2 * 3 is (-2) * 3. A plus leaves no node, yet it
    // still counts towards level because it recurses.
    std::unique_ptr<Node> Unary(int level) {
        if (IsOp("-") || IsOp("+")) {
            Guard(level + 1);
            bool neg = IsOp("-");
            int col = tok_.column;
            Advance();
            auto operand = Unary(level + 1);
            if (!neg) return operand;
            return Join(Kind::Neg, col, std::move(operand), nullptr);
        }
        return Primary(level);
    }

    std::unique_ptr<Node> Primary(int level) {
        int col = tok_.column;
        switch (tok_.kind) {
            case Tok::Number: {
                auto n = Make(Kind::Number, col);
                n->number = tok_.number;
                Advance();
                return n;
            }
            case Tok::Text: {
                auto n = Make(Kind::Text, col);
                n->text = std::move(tok_.text);
                n->type = Type::Text;
                Advance();
                return n;
            }
            case Tok::LParen: {
                Advance();
                auto n = Or(level + 1);
                Expect(Tok::RParen, "')'");
                return n;
            }
            case Tok::Name: {
                if (IsWord("AND") || IsWord("OR") || IsWord("NOT"))
                    Fail(TES_EXPR_SYNTAX, col, "'" + std::string(tok_.lexeme) + "' where a value belongs");
                // Copied out because Advance replaces tok_, and whether the name is a variable or
                // a function shows only in the token after it.
                std::string name(tok_.lexeme);
                Advance();
                if (tok_.kind == Tok::LParen) return Call(name, col, level);
                auto n = Make(Kind::Var, col);
                n->text = std::move(name);
                // A name used twice is entered twice, one node per use, in source order.
                vars_->push_back(n.get());
                return n;
            }
            case Tok::End:
                Fail(TES_EXPR_SYNTAX, col, "expression ends where a value belongs");
            default:
                Fail(TES_EXPR_SYNTAX, col, "unexpected '" + std::string(tok_.lexeme) + "'");
        }
    }

    std::unique_ptr<Node> Call(const std::string& name, int col, int level) {
        struct FnInfo {
            const char* name;
            Fn fn;
            size_t minArgs, maxArgs;
        };
        static const FnInfo kFns[] = {
            {"UPPER", Fn::Upper, 1, 1}, {"LOWER", Fn::Lower, 1, 1}, {"CLIP", Fn::Clip, 1, 1},
            {"LEN", Fn::Len, 1, 1},     {"SUB", Fn::Sub, 3, 3},     {"INSTRING", Fn::Instring, 2, 4},
        };
        const FnInfo* info = nullptr;
        for (const FnInfo& f : kFns)
            if (SameWord(name, f.name)) info = &f;
        if (!info) Fail(TES_EXPR_UNKNOWN, col, "unknown function '" + name + "'");
        Guard(level + 1);
        Advance();  // '('
        auto n = Make(Kind::Call, col);
        n->fn = info->fn;
        n->text = info->name;
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                auto arg = Or(level + 1);
                // Tracked here rather than through Join because the number of arguments varies.
                // The height is one more than that of the tallest argument, and the limit is
                // checked after the list.
                n->depth = std::max(n->depth, arg->depth + 1);
                n->kids.push_back(std::move(arg));
                if (tok_.kind != Tok::Comma) break;
                Advance();
            }
        }
        Expect(Tok::RParen, "')' or ','");
        // The evaluator indexes the arguments unchecked, so this test is what keeps it inside
        // kids. LEN() arrives here with 0 arguments and fails.
        if (n->kids.size() < info->minArgs || n->kids.size() > info->maxArgs) {
            char want[64];
            if (info->minArgs == info->maxArgs)
                std::snprintf(want, sizeof want, "%zu", info->minArgs);
            else
                std::snprintf(want, sizeof want, "%zu to %zu", info->minArgs, info->maxArgs);
            Fail(TES_EXPR_ARGS, col, name + " takes " + want + " arguments, not " + std::to_string(n->kids.size()));
        }
        if (n->depth > TES_EXPR_MAX_DEPTH) Fail(TES_EXPR_TOODEEP, col, "expression nested too deeply");
        return n;
    }

    void Expect(Tok kind, const char* what) {
        if (tok_.kind != kind) {
            std::string got = tok_.kind == Tok::End ? "the end" : "'" + std::string(tok_.lexeme) + "'";
            Fail(TES_EXPR_SYNTAX, tok_.column, std::string("expected ") + what + ", found " + got);
        }
        Advance();
    }

    std::string_view src_;
    size_t pos_ = 0;
    Token tok_;
    // Set by Whole before the first grammar method runs, as Primary writes through it without a
    // null check.
    std::vector<Node*>* vars_ = nullptr;
};

}  // namespace

// Can run again on the same object: what an earlier parse left is dropped first, including the
// bound mark, since a binding belongs to the old nodes. A ParseError ends here and becomes error
// and message.
void Parse(TesParsed* p) {
    p->root.reset();
    p->variables.clear();
    p->bound = false;
    p->parsedOk = false;
    try {
        Parser parser(p->source);
        p->root = parser.Whole(p->variables);
        p->error = 0;
        p->message.clear();
        p->parsedOk = true;
    } catch (const ParseError& e) {
        // Unwinding has destroyed the partly built nodes, so the pointers collected so far must
        // go. root is still empty because its assignment was not reached.
        p->variables.clear();
        p->error = e.code;
        const char* kind = e.code == TES_EXPR_SYNTAX ? "syntax error" : "error";
        p->message = std::string(kind) + " at column " + std::to_string(e.column) + ": " + e.message;
    }
}

}  // namespace tsrun::expr
