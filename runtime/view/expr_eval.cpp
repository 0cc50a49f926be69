// Pass 3: the value of a resolved tree for one row. No name lookups (arguments apart, which
// only headings use), no exceptions: a type mismatch, a division by zero or a bad conversion
// gives null, and null propagates through every operator and function.

#include "runtime/view/expr_tree.h"
#include "runtime/view/expression.h"
#include "runtime/view/format.h"
#include "runtime/view/rounding.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace dulo::view::detail {

namespace {

using K = Value::Kind;

// Three-valued logic: 1 true, 0 false, -1 unknown (null or not a condition).
int truthOf(const Value& v) {
    switch (v.kind) {
        case K::Bool:
        case K::Long:
        case K::Number:
            return v.truth() ? 1 : 0;
        default:
            return -1;
    }
}

Value fromTruth(int t) {
    return t < 0 ? Value::null() : Value::boolean(t == 1);
}

Value fromWhole(double whole) {
    if (whole >= double(std::numeric_limits<qint64>::min()) &&
        whole < double(std::numeric_limits<qint64>::max())) {
        return Value::integer(qint64(whole));
    }
    return Value::number(whole);
}

db::ValueType valueTypeOf(K kind) {
    switch (kind) {
        case K::Long:
        case K::Bool:
            return db::ValueType::Long;
        case K::Number:
            return db::ValueType::Number;
        case K::Date:
            return db::ValueType::Date;
        case K::DateTime:
            return db::ValueType::DateTime;
        default:
            return db::ValueType::Char;
    }
}

// A count or position argument of a text function: truncated to a whole number; not a number
// at all (NaN) counts as 0.
qint64 whole(const Value& v) {
    const double d = v.toDouble();
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= 1e15) {
        return qint64(1e15);
    }
    if (d <= -1e15) {
        return qint64(-1e15);
    }
    return qint64(d);
}

// A red, green or blue part of rgb().
qint64 colorPart(const Value& v) {
    return std::clamp<qint64>(whole(v), 0, 255);
}

// "yyyy-mm-dd" (also with / or . between the parts); a time after a blank is ignored.
Value parseDate(const QString& text) {
    const QString t = text.trimmed().section(QLatin1Char(' '), 0, 0);
    int part[3] = {0, 0, 0};
    int n = 0;
    int digits = 0;
    for (const QChar c : t) {
        if (c.isDigit() && c.unicode() < 0x80) {
            part[n] = part[n] * 10 + (c.unicode() - '0');
            if (++digits > 4) {
                return Value::null();
            }
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('.')) &&
                   digits > 0 && n < 2) {
            ++n;
            digits = 0;
        } else {
            return Value::null();
        }
    }
    if (n != 2 || digits == 0) {
        return Value::null();
    }
    const QDate d(part[0], part[1], part[2]);
    return d.isValid() ? Value::date(d.toJulianDay()) : Value::null();
}

class Evaluator {
  public:
    Evaluator(const Program& p, const ExprContext& ctx) : p_(p), ctx_(ctx) {}

    Value eval(int i, int row) const {
        const Node& n = node(i);
        switch (n.op) {
            case Op::Const:
                return n.constant;
            case Op::Column: {
                ValueRef in;
                if (ctx_.cellRef(row, n.column, &in)) {
                    return Value::fromRef(in);
                }
                if (const QVariant* v = ctx_.valueRef(row, n.column)) {
                    return Value::fromVariant(*v);
                }
                return Value::fromVariant(ctx_.value(row, n.column));
            }
            case Op::Argument: {
                bool found = false;
                return Value::fromVariant(ctx_.argument(n.name, &found));
            }
            case Op::Name:
                return Value::null();
            case Op::Neg: {
                const Value a = eval(n.kid[0], row);
                if (a.kind == K::Long && a.l != std::numeric_limits<qint64>::min()) {
                    return Value::integer(-a.l);
                }
                return a.isNumeric() ? Value::number(-a.toDouble()) : Value::null();
            }
            case Op::Not:
            case Op::And:
            case Op::Or:
            case Op::Eq:
            case Op::Ne:
            case Op::Lt:
            case Op::Le:
            case Op::Gt:
            case Op::Ge:
                return fromTruth(truth(i, row));
            case Op::Add:
            case Op::Sub:
            case Op::Mul:
            case Op::Div: {
                Scratch x;
                Scratch y;
                return arithmetic(n.op, operand(n.kid[0], row, x), operand(n.kid[1], row, y));
            }
            case Op::Call:
                return call(n, row);
        }
        return Value::null();
    }

    // The node as a condition, in three-valued logic (1 true, 0 false, -1 unknown).
    int truth(int i, int row) const {
        const Node& n = node(i);
        return n.step >= 0 ? check(n.step, row) : truthOf(eval(i, row));
    }

    // A step as a condition, in three-valued logic. Conditions are worked out here without
    // building a Value for each step: a filter runs this per row.
    int check(int i, int row) const {
        const Step& s = p_.steps[std::size_t(i)];
        switch (s.kind) {
            case Step::Kind::Compare: {
                Scratch x;
                Scratch y;
                return comparison(s.op, side(s.side[0], row, x), side(s.side[1], row, y));
            }
            case Step::Kind::Not: {
                const int t = check(s.kid[0], row);
                return t < 0 ? -1 : 1 - t;
            }
            case Step::Kind::And:
                return logic(s, row, 0);
            case Step::Kind::Or:
                return logic(s, row, 1);
            case Step::Kind::Tree:
                break;
        }
        return truthOf(eval(s.node, row));
    }

  private:
    // Room for an operand that is not read in place, made only when needed: a filter reads
    // most operands in place. Not a std::optional, which the compiler clears in full each time
    // one is made, a cost paid twice per comparison.
    class Scratch {
      public:
        Scratch() {}  // NOLINT: the value stays unmade until kept
        ~Scratch() {
            if (kept_) {
                value_.~Value();
            }
        }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

        const Value& keep(Value v) {
            new (&value_) Value(std::move(v));
            kept_ = true;
            return value_;
        }

      private:
        union {
            Value value_;
        };
        bool kept_ = false;
    };

    const Node& node(int i) const { return p_.nodes[std::size_t(i)]; }

    // A cell read in place where the context lets it be (a text would cost two atomic counts,
    // a cell a copy through the variant's type interface), else copied into `scratch`.
    ValueRef cell(int column, int row, Scratch& scratch) const {
        ValueRef in;
        if (ctx_.cellRef(row, column, &in)) {
            return in;
        }
        if (const QVariant* v = ctx_.valueRef(row, column)) {
            return ValueRef::of(*v);
        }
        return ValueRef::of(scratch.keep(Value::fromVariant(ctx_.value(row, column))));
    }

    // An operand read in place where it can be: a constant or a cell costs no copy.
    ValueRef operand(int i, int row, Scratch& scratch) const {
        const Node& n = node(i);
        if (n.op == Op::Const) {
            return ValueRef::of(n.constant);
        }
        if (n.op == Op::Column) {
            return cell(n.column, row, scratch);
        }
        return ValueRef::of(scratch.keep(eval(i, row)));
    }

    // The same for the operand of a compiled comparison, whose literal is read ahead.
    ValueRef side(const Step::Operand& o, int row, Scratch& scratch) const {
        switch (o.from) {
            case Step::From::Literal:
                return o.literal;
            case Step::From::Cell:
                return cell(o.index, row, scratch);
            case Step::From::Tree:
                break;
        }
        return ValueRef::of(scratch.keep(eval(o.index, row)));
    }

    // and (decisive = 0) / or (decisive = 1): a decisive operand settles it, whatever the
    // other is; otherwise null makes it unknown.
    int logic(const Step& s, int row, int decisive) const {
        const int a = check(s.kid[0], row);
        if (a == decisive) {
            return decisive;
        }
        const int b = check(s.kid[1], row);
        if (b == decisive) {
            return decisive;
        }
        return a < 0 || b < 0 ? -1 : 1 - decisive;
    }

    static Value arithmetic(Op op, const ValueRef& a, const ValueRef& b) {
        if (op == Op::Add && a.kind == K::Text && b.kind == K::Text) {
            QString joined = a.s.toString();
            joined.append(b.s);
            return Value::text(std::move(joined));
        }
        if (!a.isNumeric() || !b.isNumeric()) {
            return Value::null();
        }
        if (a.kind == K::Long && b.kind == K::Long && op != Op::Div) {
            qint64 r = 0;
            const bool overflow = op == Op::Add   ? __builtin_add_overflow(a.l, b.l, &r)
                                  : op == Op::Sub ? __builtin_sub_overflow(a.l, b.l, &r)
                                                  : __builtin_mul_overflow(a.l, b.l, &r);
            if (!overflow) {
                return Value::integer(r);
            }
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        switch (op) {
            case Op::Add:
                return Value::number(x + y);
            case Op::Sub:
                return Value::number(x - y);
            case Op::Mul:
                return Value::number(x * y);
            default:
                return y == 0.0 ? Value::null() : Value::number(x / y);
        }
    }

    // 1 true, 0 false, -1 when the two cannot be compared (null included).
    static int comparison(Op op, const ValueRef& a, const ValueRef& b) {
        if ((op == Op::Eq || op == Op::Ne) && a.kind == K::Text && b.kind == K::Text) {
            return (a.s == b.s) == (op == Op::Eq) ? 1 : 0;  // no byte order needed
        }
        int c = 0;
        if (a.kind == K::Number && b.isNumeric()) {
            // Numbers first, in place: most conditions compare a number with a number.
            const double y = b.toDouble();
            c = a.d < y ? -1 : (y < a.d ? 1 : 0);
        } else {
            bool ok = false;
            c = compare(a, b, &ok);
            if (!ok) {
                return -1;
            }
        }
        bool result = false;
        switch (op) {
            case Op::Eq:
                result = c == 0;
                break;
            case Op::Ne:
                result = c != 0;
                break;
            case Op::Lt:
                result = c < 0;
                break;
            case Op::Le:
                result = c <= 0;
                break;
            case Op::Gt:
                result = c > 0;
                break;
            default:
                result = c >= 0;
                break;
        }
        return result ? 1 : 0;
    }

    Value arg(const Node& n, int k, int row) const { return eval(n.kid[std::size_t(k)], row); }

    Value call(const Node& n, int row) const {
        switch (n.fn) {
            case Fn::IsNull: {
                // Read in place: a text cell is not copied only to be found not null.
                Scratch x;
                return Value::boolean(operand(n.kid[0], row, x).isNull());
            }
            case Fn::If:
                // A null condition takes the else branch, as a false one does.
                return truth(n.kid[0], row) == 1 ? arg(n, 1, row) : arg(n, 2, row);
            case Fn::Today:
                return Value::date(QDate::currentDate().toJulianDay());
            case Fn::GetRow:
                return Value::integer(row);
            case Fn::CurrentRow:
                return Value::integer(ctx_.currentRow());
            case Fn::Page:
                return Value::integer(ctx_.page());
            case Fn::PageCount:
                return Value::integer(ctx_.pageCount());
            case Fn::Sum:
            case Fn::Count:
                return aggregate(n, row);
            default:
                break;
        }
        // The rest are strict: any null argument gives null.
        Value a[3];
        for (int k = 0; k < n.argc; ++k) {
            a[k] = arg(n, k, row);
            if (a[k].isNull()) {
                return Value::null();
            }
        }
        return strict(n.fn, n.argc, a);
    }

    static Value strict(Fn fn, int argc, const Value* a) {
        switch (fn) {
            case Fn::Int:
                if (a[0].kind == K::Long) {
                    return a[0];
                }
                return a[0].isNumeric() ? fromWhole(std::floor(a[0].d)) : Value::null();
            case Fn::Round:
                if (!a[0].isNumeric() || !a[1].isNumeric()) {
                    return Value::null();
                }
                if (a[0].kind == K::Long && a[1].toDouble() >= 0) {
                    return a[0];
                }
                return Value::number(
                    roundHalfAway(a[0].toDouble(), int(std::clamp<qint64>(whole(a[1]), -20, 20))));
            case Fn::Left:
            case Fn::Right: {
                if (a[0].kind != K::Text || !a[1].isNumeric()) {
                    return Value::null();
                }
                const qint64 count = std::clamp<qint64>(whole(a[1]), 0, a[0].s.size());
                return Value::text(fn == Fn::Left ? a[0].s.left(count) : a[0].s.right(count));
            }
            case Fn::Mid: {
                if (a[0].kind != K::Text || !a[1].isNumeric() || (argc == 3 && !a[2].isNumeric())) {
                    return Value::null();
                }
                const qint64 start = whole(a[1]);
                const qint64 size = a[0].s.size();
                if (start < 1 || start > size) {
                    return Value::text(QString(""));
                }
                const qint64 count = argc == 3 ? std::clamp<qint64>(whole(a[2]), 0, size) : size;
                return Value::text(a[0].s.mid(start - 1, count));
            }
            case Fn::Len:
                return a[0].kind == K::Text ? Value::integer(a[0].s.size()) : Value::null();
            case Fn::Trim: {
                if (a[0].kind != K::Text) {
                    return Value::null();
                }
                const QString& s = a[0].s;
                qsizetype b = 0;
                qsizetype e = s.size();
                while (b < e && s[b] == QLatin1Char(' ')) {
                    ++b;
                }
                while (e > b && s[e - 1] == QLatin1Char(' ')) {
                    --e;
                }
                return Value::text(s.mid(b, e - b));
            }
            case Fn::String: {
                if (argc == 2 && a[1].kind != K::Text) {
                    return Value::null();
                }
                if (a[0].kind == K::Bool) {
                    return Value::text(a[0].l != 0 ? QStringLiteral("true")
                                                   : QStringLiteral("false"));
                }
                const QString format = argc == 2 ? a[1].s : QString();
                return Value::text(formatValue(a[0].toVariant(), format, valueTypeOf(a[0].kind)));
            }
            case Fn::Number: {
                if (a[0].isNumeric()) {
                    return a[0];
                }
                if (a[0].kind != K::Text) {
                    return Value::null();
                }
                bool ok = false;
                const double d = a[0].s.trimmed().toDouble(&ok);
                // "nan" and "inf" read as doubles but are no numbers a view can hold.
                return ok && std::isfinite(d) ? Value::number(d) : Value::null();
            }
            case Fn::Date:
                if (a[0].kind == K::Date) {
                    return a[0];
                }
                if (a[0].kind == K::DateTime) {
                    return Value::date(a[0].l / kMsPerDay - (a[0].l % kMsPerDay < 0 ? 1 : 0));
                }
                return a[0].kind == K::Text ? parseDate(a[0].s) : Value::null();
            case Fn::Rgb:
                if (!a[0].isNumeric() || !a[1].isNumeric() || !a[2].isNumeric()) {
                    return Value::null();
                }
                // Each part is a byte: a larger or smaller one is held at 255 or 0.
                return Value::integer(colorPart(a[0]) + 256 * colorPart(a[1]) +
                                      65536 * colorPart(a[2]));
            default:
                return Value::null();
        }
    }

    // sum / count over the rows of the whole view (for all) or of the row's group; the same
    // rows give the same answer, so a pass over many rows asks for it once.
    Value aggregate(const Node& n, int row) const {
        int first = 1;
        int last = ctx_.rowCount();
        if (n.group > 0) {
            const auto range = ctx_.groupRange(row, n.group);
            first = range.first;
            last = range.second;
        }
        AggregateCache* cache = ctx_.aggregates();
        const int index = int(&n - p_.nodes.data());
        if (cache) {
            if (const QVariant* kept = cache->find(&p_, index, first, last)) {
                return Value::fromVariant(*kept);
            }
        }
        const Value v = aggregateOver(n, first, last);
        if (cache) {
            cache->keep(&p_, index, first, last, v.toVariant());
        }
        return v;
    }

    Value aggregateOver(const Node& n, int first, int last) const {
        if (n.fn == Fn::Count) {
            qint64 count = 0;
            for (int r = first; r <= last; ++r) {
                count += eval(n.kid[0], r).isNull() ? 0 : 1;
            }
            return Value::integer(count);
        }
        bool any = false;
        bool exact = true;  // all longs so far, without overflow
        qint64 l = 0;
        double d = 0;
        for (int r = first; r <= last; ++r) {
            const Value v = eval(n.kid[0], r);
            if (!v.isNumeric()) {
                continue;
            }
            any = true;
            d += v.toDouble();
            if (exact && (v.kind != K::Long || __builtin_add_overflow(l, v.l, &l))) {
                exact = false;
            }
        }
        if (!any) {
            return Value::null();
        }
        return exact ? Value::integer(l) : Value::number(d);
    }

    const Program& p_;
    const ExprContext& ctx_;
};

// The step of a node used as a condition, made once.
int stepOf(Program& p, std::vector<int>& made, int i) {
    if (made[std::size_t(i)] >= 0) {
        return made[std::size_t(i)];
    }
    const Node& n = p.nodes[std::size_t(i)];
    Step s;
    if (n.op == Op::Not) {
        s.kind = Step::Kind::Not;
        s.kid[0] = stepOf(p, made, n.kid[0]);
    } else if (n.op == Op::And || n.op == Op::Or) {
        s.kind = n.op == Op::And ? Step::Kind::And : Step::Kind::Or;
        s.kid[0] = stepOf(p, made, n.kid[0]);
        s.kid[1] = stepOf(p, made, n.kid[1]);
    } else if (isComparison(n.op)) {
        s.kind = Step::Kind::Compare;
        s.op = n.op;
        for (std::size_t k = 0; k < 2; ++k) {
            const Node& operand = p.nodes[std::size_t(n.kid[k])];
            Step::Operand& o = s.side[k];
            if (operand.op == Op::Const) {
                o.from = Step::From::Literal;
                o.literal = ValueRef::of(operand.constant);
            } else if (operand.op == Op::Column) {
                o.from = Step::From::Cell;
                o.index = operand.column;
            } else {
                o.index = n.kid[k];
            }
        }
    } else {
        s.node = i;
    }
    p.steps.push_back(s);
    made[std::size_t(i)] = int(p.steps.size()) - 1;
    return made[std::size_t(i)];
}

}  // namespace

void compileSteps(Program& program) {
    if (program.failed() || program.root < 0) {
        return;
    }
    std::vector<int> made(program.nodes.size(), -1);
    for (std::size_t i = 0; i < program.nodes.size(); ++i) {
        const Op op = program.nodes[i].op;
        if (op == Op::Not || op == Op::And || op == Op::Or || isComparison(op)) {
            program.nodes[i].step = stepOf(program, made, int(i));
        }
    }
    program.rootStep = stepOf(program, made, program.root);
}

}  // namespace dulo::view::detail

namespace dulo::view {

// Here rather than with the rest of Expression, so that a filter's call per row goes straight
// into the evaluator.
QVariant Expression::evaluate(const ExprContext& context, int row) const {
    if (!isValid() || program_->root < 0) {
        return {};
    }
    return detail::Evaluator(*program_, context).eval(program_->root, row).toVariant();
}

bool Expression::test(const ExprContext& context, int row) const {
    if (!isValid() || program_->root < 0) {
        return false;
    }
    return detail::Evaluator(*program_, context).check(program_->rootStep, row) == 1;
}

}  // namespace dulo::view
