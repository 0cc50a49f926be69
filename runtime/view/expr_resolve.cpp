// Pass 2: names to columns and retrieve arguments, function names to functions with their
// arity, and static types where the context knows the types of its columns.

#include "runtime/view/expr_tree.h"
#include "runtime/view/expression.h"

namespace dulo::view::detail {

namespace {

// One entry of the function table: `name` is matched case-insensitively by call(), and
// `minArgs`..`maxArgs` is the inclusive range of argument counts the call accepts.
struct FnInfo {
    const char* name;
    Fn fn;
    int minArgs;
    int maxArgs;
};

// call() searches this table linearly and stops at the first match. An arity range such as mid's
// 2..3 leaves the third argument optional.
constexpr FnInfo kFunctions[] = {
    {"isnull", Fn::IsNull, 1, 1},
    {"if", Fn::If, 3, 3},
    {"int", Fn::Int, 1, 1},
    {"round", Fn::Round, 2, 2},
    {"left", Fn::Left, 2, 2},
    {"right", Fn::Right, 2, 2},
    {"mid", Fn::Mid, 2, 3},
    {"len", Fn::Len, 1, 1},
    {"trim", Fn::Trim, 1, 1},
    {"string", Fn::String, 1, 2},
    {"number", Fn::Number, 1, 1},
    {"date", Fn::Date, 1, 1},
    {"today", Fn::Today, 0, 0},
    {"getrow", Fn::GetRow, 0, 0},
    {"currentrow", Fn::CurrentRow, 0, 0},
    {"rgb", Fn::Rgb, 3, 3},
    {"page", Fn::Page, 0, 0},
    {"pagecount", Fn::PageCount, 0, 0},
    {"sum", Fn::Sum, 1, 1},
    {"count", Fn::Count, 1, 1},
};

// Long and Number columns both become the static Number type. A value type no case handles falls
// through to Any, which defers its checks to run time.
Type typeOf(db::ValueType t) {
    switch (t) {
        case db::ValueType::Char:
        case db::ValueType::LongText:
            return Type::Text;
        case db::ValueType::Long:
        case db::ValueType::Number:
            return Type::Number;
        case db::ValueType::Date:
            return Type::Date;
        case db::ValueType::DateTime:
            return Type::DateTime;
    }
    return Type::Any;
}

// Text for error messages. Neg and Sub share "-" because both are written as a minus sign.
const char* opText(Op op) {
    switch (op) {
        case Op::Neg:
        case Op::Sub:
            return "-";
        case Op::Not:
            return "not";
        case Op::Add:
            return "+";
        case Op::Mul:
            return "*";
        case Op::Div:
            return "/";
        case Op::Eq:
            return "=";
        case Op::Ne:
            return "<>";
        case Op::Lt:
            return "<";
        case Op::Le:
            return "<=";
        case Op::Gt:
            return ">";
        case Op::Ge:
            return ">=";
        case Op::And:
            return "and";
        case Op::Or:
            return "or";
        default:
            return "?";
    }
}

// Any passes every list because an unknown type is checked per row instead. For example,
// fits(Text, {Number}) is false while fits(Any, {Number}) is true.
bool fits(Type actual, std::initializer_list<Type> allowed) {
    if (actual == Type::Any) {
        return true;
    }
    for (const Type t : allowed) {
        if (t == actual) {
            return true;
        }
    }
    return false;
}

bool isTime(Type t) {
    return t == Type::Date || t == Type::DateTime;
}

// Date and DateTime count as comparable with each other, matching compare(), which orders a date
// against a datetime as its midnight.
bool comparable(Type a, Type b) {
    return a == Type::Any || b == Type::Any || a == b || (isTime(a) && isTime(b));
}

// Carries the program being resolved and the names it is resolved against. It rewrites nodes in
// place: Name becomes Column or Argument, and Call gets its fn. It also sets each node's static
// type.
class Resolver {
  public:
    Resolver(Program& p, const ExprContext& names) : p_(p), names_(names) {}

    // Post-order walk: the children are resolved first, so kidType() reads their final types. A
    // negative index is an absent child. The walk stops as soon as any failure is recorded,
    // because Program::fail keeps only the first error. Recursion depth is bounded by the
    // kMaxDepth check in Program::add.
    void walk(int i) {
        if (i < 0 || p_.failed()) {
            return;
        }
        Node& n = p_.nodes[std::size_t(i)];
        for (int k = 0; k < n.argc; ++k) {
            walk(n.kid[std::size_t(k)]);
        }
        if (p_.failed()) {
            return;
        }
        switch (n.op) {
            case Op::Const:
            case Op::Argument:
                return;
            case Op::Name:
                name(n);
                return;
            case Op::Column:
                columnNumber(n);
                return;
            case Op::Call:
                call(n);
                return;
            default:
                op(n);
                return;
        }
    }

  private:
    // Precondition: child k exists, that is k < argc and its index is not negative.
    Type kidType(const Node& n, int k) const {
        return p_.nodes[std::size_t(n.kid[std::size_t(k)])].type;
    }

    void incompatible(const Node& n, const QString& what) {
        p_.fail(QStringLiteral("incompatible types for '%1'").arg(what), n.pos);
    }

    // Columns are looked up before retrieve arguments, so a name that is both resolves to the
    // column. An Argument node keeps type Any, because the context gives no type for arguments.
    void name(Node& n) {
        const int column = names_.columnIndex(n.name);
        if (column >= 0) {
            n.op = Op::Column;
            n.column = column;
            n.type = knownColumnType(column);
            return;
        }
        bool found = false;
        names_.argument(n.name, &found);
        if (found) {
            n.op = Op::Argument;
            return;
        }
        p_.fail(QStringLiteral("unknown name '%1'").arg(n.name), n.pos);
    }

    // `column` holds n - 1 for "#n", so the message adds 1 back. With three columns, "#4" gives
    // column 3, which fails as "column number 4 out of range". A count of -1 leaves only the
    // negative check.
    void columnNumber(Node& n) {
        const int count = names_.columnCount();
        if (n.column < 0 || (count >= 0 && n.column >= count)) {
            p_.fail(QStringLiteral("column number %1 out of range").arg(n.column + 1), n.pos);
            return;
        }
        n.type = knownColumnType(n.column);
    }

    Type knownColumnType(int column) const {
        const auto t = names_.columnType(column);
        return t ? typeOf(*t) : Type::Any;
    }

    // The result type is set even after a mismatch. The recorded failure stops the later passes,
    // so that type is never used. Unary Neg and Not see b as Any, so only their operand is
    // checked.
    void op(Node& n) {
        const QString what = QLatin1String(opText(n.op));
        const Type a = kidType(n, 0);
        const Type b = n.argc > 1 ? kidType(n, 1) : Type::Any;
        switch (n.op) {
            case Op::Neg:
            case Op::Sub:
            case Op::Mul:
            case Op::Div:
                if (!fits(a, {Type::Number}) || !fits(b, {Type::Number})) {
                    incompatible(n, what);
                }
                n.type = Type::Number;
                return;
            // Add takes two numbers or two texts. Text + Number fails when both sides are known.
            // With one side Any, the result takes the known side's type: Any + Text gives Text.
            case Op::Add:
                if (!fits(a, {Type::Number, Type::Text}) || !fits(b, {Type::Number, Type::Text}) ||
                    (a != Type::Any && b != Type::Any && a != b)) {
                    incompatible(n, what);
                }
                n.type = a != Type::Any ? a : b;
                return;
            case Op::Not:
            case Op::And:
            case Op::Or:
                // Numbers are accepted as conditions, since truth() treats non-zero as true.
                if (!fits(a, {Type::Bool, Type::Number}) || !fits(b, {Type::Bool, Type::Number})) {
                    incompatible(n, what);
                }
                n.type = Type::Bool;
                return;
            default:  // comparisons
                if (!comparable(a, b)) {
                    incompatible(n, what);
                }
                n.type = Type::Bool;
                return;
        }
    }

    // Order of checks: look up the name, check the arity, check the "for" clause, check the
    // argument types, then set the result type. `fn` is set before the arity check, so it is
    // filled in even when that check fails.
    void call(Node& n) {
        const FnInfo* info = nullptr;
        for (const FnInfo& f : kFunctions) {
            if (n.name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
                info = &f;
                break;
            }
        }
        if (info == nullptr) {
            p_.fail(QStringLiteral("unknown function '%1'").arg(n.name), n.pos);
            return;
        }
        n.fn = info->fn;
        if (n.argc < info->minArgs || n.argc > info->maxArgs) {
            p_.fail(QStringLiteral("wrong number of arguments to '%1'").arg(n.name), n.pos);
            return;
        }
        const bool aggregate = n.fn == Fn::Sum || n.fn == Fn::Count;
        if (n.group >= 0 && !aggregate) {
            p_.fail(QStringLiteral("'for' is allowed only in sum and count"), n.groupPos);
            return;
        }
        // Group 0 means the whole view, the same as an explicit "for all".
        if (aggregate && n.group < 0) {
            n.group = 0;  // no clause: the whole view
        }
        if (!argumentsFit(n)) {
            incompatible(n, n.name);
            return;
        }
        n.type = resultOf(n);
    }

    // arg(k) past argc gives Any, so an omitted optional argument passes. Mid with two arguments
    // skips the third check, and string with one argument skips its format check. For if, the two
    // branches must agree when both types are known.
    bool argumentsFit(const Node& n) const {
        const auto arg = [&](int k) { return k < n.argc ? kidType(n, k) : Type::Any; };
        const auto num = [](Type t) { return fits(t, {Type::Number}); };
        const auto txt = [](Type t) { return fits(t, {Type::Text}); };
        switch (n.fn) {
            case Fn::If:
                return fits(arg(0), {Type::Bool, Type::Number}) &&
                       (arg(1) == Type::Any || arg(2) == Type::Any || arg(1) == arg(2));
            case Fn::Int:
            case Fn::Sum:
                return num(arg(0));
            case Fn::Round:
                return num(arg(0)) && num(arg(1));
            case Fn::Left:
            case Fn::Right:
                return txt(arg(0)) && num(arg(1));
            case Fn::Mid:
                return txt(arg(0)) && num(arg(1)) && num(arg(2));
            case Fn::Len:
            case Fn::Trim:
                return txt(arg(0));
            case Fn::String:
                return txt(arg(1));
            case Fn::Number:
                return fits(arg(0), {Type::Text, Type::Number});
            case Fn::Date:
                return fits(arg(0), {Type::Text, Type::Date, Type::DateTime});
            case Fn::Rgb:
                return num(arg(0)) && num(arg(1)) && num(arg(2));
            default:
                return true;
        }
    }

    // If takes the first branch's type unless it is Any, then the second's. The default Number
    // covers int, round, len, number, getrow, currentrow, rgb, page, pagecount, sum and count.
    Type resultOf(const Node& n) const {
        switch (n.fn) {
            case Fn::IsNull:
                return Type::Bool;
            case Fn::If:
                return kidType(n, 1) != Type::Any ? kidType(n, 1) : kidType(n, 2);
            case Fn::Left:
            case Fn::Right:
            case Fn::Mid:
            case Fn::Trim:
            case Fn::String:
                return Type::Text;
            case Fn::Date:
            case Fn::Today:
                return Type::Date;
            default:
                return Type::Number;
        }
    }

    Program& p_;
    const ExprContext& names_;
};

}  // namespace

// Does nothing after a parse failure. A root of -1 is a no-op inside walk().
void resolve(Program& program, int root, const ExprContext& names) {
    if (program.failed()) {
        return;
    }
    Resolver(program, names).walk(root);
}

}  // namespace dulo::view::detail
