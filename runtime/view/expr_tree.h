#pragma once

// The compiled form of an expression: a flat array of nodes (children by index), built by the
// parser, completed by the resolver and walked by the evaluator. Each pass stops early once an
// error has been recorded.

#include "runtime/view/expr_value.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace dulo::view {
class ExprContext;
}

namespace dulo::view::detail {

// Static type of a node, known where the context tells column types; Any otherwise, and then
// the evaluator checks at run time (a mismatch gives null).
enum class Type : std::uint8_t { Any, Bool, Number, Text, Date, DateTime };

enum class Op : std::uint8_t {
    Const,
    Name,      // an identifier before resolution
    Column,    // resolved: `column`
    Argument,  // resolved: retrieve argument `name`
    Neg,
    Not,
    Add,
    Sub,
    Mul,
    Div,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    Call,
};

enum class Fn : std::uint8_t {
    None,
    IsNull,
    If,
    Int,
    Round,
    Left,
    Right,
    Mid,
    Len,
    Trim,
    String,
    Number,
    Date,
    Today,
    GetRow,
    CurrentRow,
    Rgb,
    Page,
    PageCount,
    Sum,
    Count,
};

// Eq to Ge stand together in Op.
inline bool isComparison(Op op) {
    return op >= Op::Eq && op <= Op::Ge;
}

// Deepest tree the parser builds; the resolver and the evaluator recurse along it.
inline constexpr int kMaxDepth = 200;

struct Node {
    Op op = Op::Const;
    Fn fn = Fn::None;
    Type type = Type::Any;
    std::uint8_t argc = 0;
    int pos = 0;  // character position in the text, for errors
    int depth = 1;
    std::array<int, 3> kid{-1, -1, -1};
    int column = -1;    // Column; also "#n" before resolution (n - 1)
    int group = -1;     // aggregates: -1 no clause, 0 "for all", n "for group n"
    int groupPos = -1;  // where the "for" clause stands
    QString name;       // Name, Argument, Call (as written)
    Value constant;     // Const
    int step = -1;      // not, and, or, a comparison: its step (see Step), once compiled
};

// A condition (not, and, or, a comparison) in the form the per-row loop of a filter runs: each
// operand of a comparison is known once to be a literal (read ahead), a cell (by column) or
// anything else (a node, evaluated); anything tested that is no condition is a Tree step.
struct Step {
    enum class Kind : std::uint8_t { Compare, Not, And, Or, Tree };
    enum class From : std::uint8_t { Literal, Cell, Tree };
    struct Operand {
        From from = From::Tree;
        int index = -1;    // Cell: the column; Tree: the node
        ValueRef literal;  // Literal: the node's constant, borrowed
    };
    Kind kind = Kind::Tree;
    Op op = Op::Const;               // Compare
    std::array<int, 2> kid{-1, -1};  // Not, And, Or: steps
    int node = -1;                   // Tree: the node tested
    std::array<Operand, 2> side;     // Compare
};

struct Program {
    QString text;
    std::vector<Node> nodes;
    int root = -1;
    std::vector<Step> steps;  // once compiled; they borrow from `nodes`, left as they are
    int rootStep = -1;
    QString error;
    int errorPos = -1;

    [[nodiscard]] bool failed() const { return errorPos >= 0; }
    // Keeps the first error only: later ones are usually consequences of it.
    void fail(const QString& message, int pos) {
        if (!failed()) {
            error = message;
            errorPos = pos;
        }
    }
    int add(Node n) {
        for (int k = 0; k < n.argc; ++k) {
            const int kid = n.kid[std::size_t(k)];
            if (kid >= 0) {
                n.depth = std::max(n.depth, nodes[std::size_t(kid)].depth + 1);
            }
        }
        if (n.depth > kMaxDepth) {
            fail(QStringLiteral("expression too deeply nested"), n.pos);
        }
        nodes.push_back(std::move(n));
        return int(nodes.size()) - 1;
    }
};

// Pass 1: text to tree. Syntax errors only.
void parse(Program& program);
// Pass 1 for sort texts: a list of (expression root, ascending) pairs.
struct SortItem {
    int start = 0;  // the key's text: start..end of the sort text
    int end = 0;
    bool ascending = true;
};
std::vector<SortItem> parseSortList(Program& program);
// Pass 2: names to columns and arguments, functions and their arity, static types.
void resolve(Program& program, int root, const ExprContext& names);
// Pass 3: the conditions to steps. The nodes are final from here on.
void compileSteps(Program& program);
// Pass 4, the value of a node for one row, is Expression::evaluate and Expression::test.

}  // namespace dulo::view::detail
