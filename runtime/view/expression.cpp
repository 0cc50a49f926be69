/*
 * Supplies ExprContext's default answers, a cache of aggregate results, and the Expression front
 * end. compile runs parse, resolve and compileSteps in that order on one Program; each pass leaves
 * it as it is once an error is recorded. The accessors then read the finished node array. The
 * helpers here quote a literal and order two variants. parseSort splits a sort text, compiles each
 * key on its own, and maps a key's error position back into the whole text.
 */
#include "runtime/view/expression.h"

#include "runtime/view/expr_tree.h"

#include <algorithm>

namespace dulo::view {

// --- ExprContext defaults --------------------------------------------------------------------

ExprContext::~ExprContext() = default;

// nullptr sends readers on to value().
const QVariant* ExprContext::valueRef(int /*row*/, int /*column*/) const {
    return nullptr;
}

bool ExprContext::cellRef(int /*row*/, int /*column*/, detail::ValueRef* /*out*/) const {
    return false;
}

int ExprContext::columnCount() const {
    return -1;
}

std::optional<db::ValueType> ExprContext::columnType(int /*column*/) const {
    return std::nullopt;
}

QVariant ExprContext::argument(const QString& /*name*/, bool* found) const {
    if (found != nullptr) {
        *found = false;
    }
    return {};
}

// With no groups, every level spans rows 1..rowCount().
std::pair<int, int> ExprContext::groupRange(int /*row*/, int /*level*/) const {
    return {1, rowCount()};
}

int ExprContext::page() const {
    return 1;
}

int ExprContext::pageCount() const {
    return 1;
}

int ExprContext::currentRow() const {
    return 0;
}

AggregateCache* ExprContext::aggregates() const {
    return nullptr;
}

// The key includes the program's address and the node index, and also the row range. The same
// aggregate node over two different groups therefore keeps two results.
const QVariant* AggregateCache::find(const void* program, int node, int first, int last) const {
    const auto it = values_.find({program, node, first, last});
    return it == values_.end() ? nullptr : &it->second;
}

// A later value for the same key replaces the earlier one.
void AggregateCache::keep(const void* program, int node, int first, int last,
                          const QVariant& value) {
    values_[{program, node, first, last}] = value;
}

// --- Expression ------------------------------------------------------------------------------

Expression::Expression() = default;
Expression::~Expression() = default;
// Copying shares the const Program through the shared_ptr. No pass changes it after compile, so
// copies stay consistent.
Expression::Expression(const Expression&) = default;
Expression& Expression::operator=(const Expression&) = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// An invalid Program is kept too, so that errorText() and errorPosition() can report it.
Expression Expression::compile(const QString& text, const ExprContext& names) {
    auto program = std::make_shared<detail::Program>();
    program->text = text;
    detail::parse(*program);
    detail::resolve(*program, program->root, names);
    detail::compileSteps(*program);
    Expression e;
    e.program_ = std::move(program);
    return e;
}

bool Expression::isValid() const {
    return program_ && !program_->failed();
}

QString Expression::errorText() const {
    if (!program_) {
        return QStringLiteral("empty expression");
    }
    return program_->error;
}

int Expression::errorPosition() const {
    if (!program_) {
        return 0;
    }
    return program_->errorPos;
}

QString Expression::text() const {
    return program_ ? program_->text : QString();
}

// Only a valid expression is inspected. A root that is a single Column node gives that column's
// index.
int Expression::plainColumn() const {
    if (!isValid()) {
        return -1;
    }
    const detail::Node& root = program_->nodes[std::size_t(program_->root)];
    return root.op == detail::Op::Column ? root.column : -1;
}

// The linear find keeps each column once, in the order its nodes stand in the array.
std::vector<int> Expression::columns() const {
    std::vector<int> read;
    if (!isValid()) {
        return read;
    }
    for (const detail::Node& n : program_->nodes) {
        if (n.op == detail::Op::Column &&
            std::find(read.begin(), read.end(), n.column) == read.end()) {
            read.push_back(n.column);
        }
    }
    return read;
}

// Bool and Any have no value type here, so they answer nothing. Text maps to Char.
std::optional<db::ValueType> Expression::resultType() const {
    if (!isValid()) {
        return std::nullopt;
    }
    switch (program_->nodes[std::size_t(program_->root)].type) {
        case detail::Type::Text:
            return db::ValueType::Char;
        case detail::Type::Number:
            return db::ValueType::Number;
        case detail::Type::Date:
            return db::ValueType::Date;
        case detail::Type::DateTime:
            return db::ValueType::DateTime;
        default:
            return std::nullopt;
    }
}

// --- helpers ---------------------------------------------------------------------------------

QString quoteLiteral(const QString& value) {
    // The tilde is the escape character, so it is doubled first. For example, it's becomes
    // "it~'s", and a~b becomes "a~~b".
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '~':
                out += QLatin1String("~~");
                break;
            case '"':
                out += QLatin1String("~\"");
                break;
            case '\'':
                out += QLatin1String("~'");
                break;
            case '\n':
                out += QLatin1String("~n");
                break;
            case '\r':
                out += QLatin1String("~r");
                break;
            case '\t':
                out += QLatin1String("~t");
                break;
            default:
                out += c;
                break;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Null orders before any value, and two nulls are equal. Pairs that compare() cannot order fall
// back to the order of the Kind enum: a Text against a Date gives -1, since Text precedes Date.
int compareValues(const QVariant& a, const QVariant& b) {
    const detail::Value x = detail::Value::fromVariant(a);
    const detail::Value y = detail::Value::fromVariant(b);
    if (x.isNull() || y.isNull()) {
        return x.isNull() == y.isNull() ? 0 : (x.isNull() ? -1 : 1);
    }
    bool comparable = false;
    const int c = detail::compare(detail::ValueRef::of(x), detail::ValueRef::of(y), &comparable);
    if (comparable) {
        return c;
    }
    return x.kind < y.kind ? -1 : 1;
}

std::optional<std::vector<SortKey>> parseSort(const QString& sortText, const ExprContext& names,
                                              QString* error) {
    detail::Program list;
    list.text = sortText;
    const std::vector<detail::SortItem> items = detail::parseSortList(list);
    const auto failWith = [&](const QString& message,
                              int pos) -> std::optional<std::vector<SortKey>> {
        if (error != nullptr) {
            *error = QStringLiteral("%1 (at %2)").arg(message).arg(pos);
        }
        return std::nullopt;
    };
    // A syntax error in the list itself stops the parse before any key is compiled.
    if (list.failed()) {
        return failWith(list.error, list.errorPos);
    }
    std::vector<SortKey> keys;
    for (const detail::SortItem& item : items) {
        SortKey key;
        // Each key is compiled from its own substring, so its error position is relative to
        // item.start. The call below adds item.start back.
        key.key = Expression::compile(sortText.mid(item.start, item.end - item.start), names);
        if (!key.key.isValid()) {
            return failWith(key.key.errorText(), item.start + key.key.errorPosition());
        }
        key.column = key.key.plainColumn();
        key.ascending = item.ascending;
        // Keys keep the order they have in the text, which gives them their sort priority. An
        // empty text gives an empty list.
        keys.push_back(std::move(key));
    }
    return keys;
}

}  // namespace dulo::view
