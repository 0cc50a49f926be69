#include "runtime/db/dialect.h"

#include "runtime/db/sqltokens.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace dulo::db::dialect {

namespace {

// The server's clock in the stored datetime form. clock_timestamp(), not now(): the embedded
// engine's now() is the time of the call, also late in a long transaction.
const QString kServerNow = QStringLiteral("to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS')");

// Changes to a statement, each a stretch of it as written replaced by a text (an empty stretch
// is an insertion), made at once: every change is found in the statement as written, so none
// reads another's output.
class Edits {
  public:
    void insert(qsizetype at, const QString& text) { edits_.append({at, at, text}); }
    void replace(qsizetype start, qsizetype end, const QString& text) {
        edits_.append({start, end, text});
    }

    [[nodiscard]] QString applyTo(const QString& sql) {
        if (edits_.isEmpty()) {
            return sql;
        }
        // At one place the insertions go first, in the order they were made, then the text that
        // replaces what stands there.
        std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) {
            return std::pair(a.start, a.end > a.start) < std::pair(b.start, b.end > b.start);
        });
        QString out;
        out.reserve(sql.size() + 64);
        qsizetype pos = 0;
        for (const Edit& e : std::as_const(edits_)) {
            const qsizetype from = std::max(e.start, pos);
            out += QStringView(sql).sliced(pos, from - pos);
            out += e.text;
            pos = std::max(from, e.end);
        }
        out += QStringView(sql).sliced(pos);
        return out;
    }

  private:
    struct Edit {
        qsizetype start;
        qsizetype end;
        QString text;
    };
    QList<Edit> edits_;
};

// A statement in the server's words, from one reading of its tokens.
class ServerWords {
  public:
    explicit ServerWords(const QString& sql) : t_(sql) {}

    // Each step finds its changes in the statement as written; the order only settles which
    // of two insertions at one place comes first.
    [[nodiscard]] QString translated() {
        sortedOutside();
        clockAndCollation();
        namedSubqueries();
        nullsAsEmbedded();
        typedNullTests();
        return edits_.applyTo(t_.source());
    }

  private:
    bool isWord(qsizetype i, const char* word) const {
        return t_.isWord(i, QLatin1StringView(word));
    }
    bool isSymbol(qsizetype i, const char* symbol) const {
        return t_.isSymbol(i, QLatin1StringView(symbol));
    }
    bool isAnyWord(qsizetype i, std::initializer_list<const char*> words) const {
        return std::any_of(words.begin(), words.end(), [&](const char* w) { return isWord(i, w); });
    }
    // Whether token i is a word that begins a clause, so that it cannot name a query before it.
    bool isClauseWord(qsizetype i) const {
        return isAnyWord(i, {"where", "group", "order", "having", "union", "except", "intersect",
                             "limit", "offset", "join", "left", "right", "inner", "cross", "full",
                             "on", "window", "for", "fetch"});
    }
    bool isCollateGbk(qsizetype i) const {
        return isWord(i, "collate") && t_.isName(t_.codeFrom(i + 1), QLatin1StringView("gbk"));
    }

    void sortedOutside();
    void clockAndCollation();
    qsizetype operandStart(qsizetype last) const;
    void namedSubqueries();
    void nullsAsEmbedded();
    void typedNullTests();

    const SqlTokens t_;
    Edits edits_;
    QHash<qsizetype, qsizetype> clockCalls_;  // the ")" of each now() call → its "now"
};

// A DISTINCT query, or one that sorts by an output name in GBK order, is sorted outside: on
// the server the sort key (the GBK bytes) must otherwise stand among the output columns, and
// an output name cannot stand inside an expression.
void ServerWords::sortedOutside() {
    qsizetype order = -1;
    bool collated = false;
    int depth = 0;
    for (qsizetype i = 0; i < t_.size(); ++i) {
        if (isSymbol(i, "(")) {
            ++depth;
        } else if (isSymbol(i, ")")) {
            --depth;
        } else if (depth == 0 && isWord(i, "order")) {
            order = i;
        } else if (isWord(i, "collate")) {
            collated = true;
        }
    }
    if (!collated || order < 0) {
        return;
    }
    const qsizetype select = t_.codeFrom(0);
    bool outside = isWord(select, "select") && isWord(t_.codeFrom(select + 1), "distinct");
    for (qsizetype k = order; !outside && k < t_.size(); ++k) {
        const qsizetype key = t_.codeBefore(k);
        if (!isCollateGbk(k) || key < 0 || t_[key].kind != SqlToken::Word) {
            continue;
        }
        for (qsizetype as = 0; !outside && as < order; ++as) {
            const qsizetype name = t_.codeFrom(as + 1);
            outside = isWord(as, "as") && name < order && t_[name].kind == SqlToken::Word &&
                      t_.text(name).compare(t_.text(key), Qt::CaseInsensitive) == 0;
        }
    }
    if (!outside) {
        return;
    }
    edits_.insert(0, QStringLiteral("SELECT * FROM ("));
    edits_.insert(t_[order].start, QStringLiteral(") AS dulo_sorted "));
    // Outside, the keys name the output columns without their tables.
    const auto isName = [&](qsizetype i) {
        return t_[i].kind == SqlToken::Word || t_[i].kind == SqlToken::QuotedName;
    };
    for (qsizetype k = order; k + 2 < t_.size(); ++k) {
        if (isName(k) && isSymbol(k + 1, ".") && isName(k + 2)) {
            edits_.replace(t_[k].start, t_[k + 1].end, {});
        }
    }
}

// now() is the server's clock; x COLLATE gbk sorts by the text's GBK bytes, so that a text
// outside GBK fails there.
void ServerWords::clockAndCollation() {
    for (qsizetype i = 0; i < t_.size(); ++i) {
        if (isWord(i, "now")) {
            const qsizetype open = t_.codeFrom(i + 1);
            const qsizetype close = t_.codeFrom(open + 1);
            if (isSymbol(open, "(") && isSymbol(close, ")")) {
                edits_.replace(t_[i].start, t_[close].end, kServerNow);
                clockCalls_.insert(close, i);
                i = close;
            }
        } else if (isCollateGbk(i)) {
            const qsizetype name = t_.codeFrom(i + 1);
            const qsizetype last = t_.codeBefore(i);
            if (last >= 0) {
                edits_.insert(t_[operandStart(last)].start, QStringLiteral("convert_to("));
                edits_.replace(t_[last].end, t_[name].end, QStringLiteral(", 'GBK')"));
            }
            i = name;
        }
    }
}

// The first token of the operand that ends with token `last`: a name (qualified, quoted or
// not), a quoted text, a number, a host value, or a parenthesis with the function name before
// it. Its parts stand together, without spaces.
qsizetype ServerWords::operandStart(qsizetype last) const {
    qsizetype first = last;
    for (;;) {
        if (isSymbol(first, ")")) {
            const auto clock = clockCalls_.constFind(first);
            const qsizetype open = clock != clockCalls_.cend() ? *clock : t_.opening(first);
            if (open < 0) {
                return first;
            }
            first = open;
        }
        const qsizetype before = first - 1;
        const bool joined = before >= 0 && (t_[before].kind == SqlToken::Word ||
                                            t_[before].kind == SqlToken::Number ||
                                            t_[before].kind == SqlToken::QuotedName ||
                                            isSymbol(before, ".") || isSymbol(before, ")"));
        if (!joined) {
            return first;
        }
        first = before;
    }
}

// A query in FROM needs a name on the server; the embedded engine takes it without one.
void ServerWords::namedSubqueries() {
    int n = 0;
    for (const char* word : {"from", "join"}) {
        for (qsizetype i = 0; i < t_.size(); ++i) {
            const qsizetype open = t_.codeFrom(i + 1);
            if (!isWord(i, word) || !isSymbol(open, "(") ||
                !isWord(t_.codeFrom(open + 1), "select")) {
                continue;
            }
            const qsizetype close = t_.closing(open);
            if (close >= t_.size()) {
                continue;
            }
            const qsizetype next = t_.codeFrom(close + 1);
            const bool named =
                next < t_.size() && (t_[next].kind == SqlToken::QuotedName ||
                                     (t_[next].kind == SqlToken::Word && !isClauseWord(next)));
            if (!named) {
                edits_.insert(t_[close].end, QStringLiteral(" AS dulo_from_%1").arg(++n));
            }
        }
    }
}

// Null sorts first on the embedded engine (last in descending order); the server sorts it the
// other way unless told.
void ServerWords::nullsAsEmbedded() {
    for (qsizetype i = 0; i < t_.size(); ++i) {
        const qsizetype by = t_.codeFrom(i + 1);
        if (!isWord(i, "order") || !isWord(by, "by")) {
            continue;
        }
        qsizetype keyLast = -1;  // the last code token of the key read so far
        const auto endKey = [&] {
            if (keyLast >= 0 && !(isAnyWord(keyLast, {"first", "last"}) &&
                                  isWord(t_.codeBefore(keyLast), "nulls"))) {
                edits_.insert(t_[keyLast].end, isWord(keyLast, "desc")
                                                   ? QStringLiteral(" NULLS LAST")
                                                   : QStringLiteral(" NULLS FIRST"));
            }
            keyLast = -1;
        };
        int depth = 0;
        for (qsizetype k = by + 1; k < t_.size(); ++k) {
            if (!t_[k].isCode()) {
                continue;
            }
            if (isSymbol(k, "(")) {
                ++depth;
            } else if (isSymbol(k, ")")) {
                if (depth-- == 0) {
                    break;
                }
            } else if (depth == 0 && isSymbol(k, ",")) {
                endKey();
                continue;
            } else if (depth == 0 && (isSymbol(k, ";") ||
                                      isAnyWord(k, {"limit", "offset", "for", "fetch", "union"}))) {
                break;
            }
            keyLast = k;
        }
        endKey();
    }
}

// The server compiles a statement once with its host values' types taken from where they
// stand; a host value only tested for null stands nowhere that gives it one, so it is a text.
void ServerWords::typedNullTests() {
    for (qsizetype i = 0; i < t_.size(); ++i) {
        if (t_[i].kind != SqlToken::Placeholder) {
            continue;
        }
        qsizetype next = t_.codeFrom(i + 1);
        if (!isWord(next, "is")) {
            continue;
        }
        next = t_.codeFrom(next + 1);
        if (isWord(next, "not")) {
            next = t_.codeFrom(next + 1);
        }
        if (isWord(next, "null")) {
            edits_.insert(t_[i].start, QStringLiteral("CAST("));
            edits_.insert(t_[i].end, QStringLiteral(" AS text)"));
        }
    }
}

// The embedded engine's transaction holds the whole database already: a row lock at the end
// of a query goes.
QString toEmbedded(const QString& sql) {
    // Most statements end neither in a lock nor in a comment; they are not read further.
    QStringView rest = QStringView(sql).trimmed();
    if (rest.endsWith(u';')) {
        rest = rest.chopped(1).trimmed();
    }
    if (!rest.endsWith(QLatin1String("update"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("--")) && !sql.contains(QLatin1String("/*"))) {
        return sql;
    }
    const SqlTokens t(sql);
    qsizetype last = t.codeBefore(t.size());
    if (t.isSymbol(last, QLatin1StringView(";"))) {
        last = t.codeBefore(last);
    }
    const qsizetype lock = t.codeBefore(last);
    if (!t.isWord(last, QLatin1StringView("update")) || !t.isWord(lock, QLatin1StringView("for"))) {
        return sql;
    }
    const bool spaced = lock > 0 && t[lock - 1].kind == SqlToken::Space;
    return sql.left(spaced ? t[lock - 1].start : t[lock].start);
}

}  // namespace

QString translate(EngineKind kind, const QString& sql) {
    return kind == EngineKind::Server ? ServerWords(sql).translated() : toEmbedded(sql);
}

QString serverSchema(const QString& embeddedScript) {
    // char(n) pads with blanks on the server; varchar keeps a text as it was written, as the
    // embedded engine does. Dates and datetimes stay texts in their sortable form, so that
    // substr(), comparisons with a text and now() work on both alike. Only the types are read:
    // names, texts and comments that name a type in words are kept.
    const SqlTokens t(embeddedScript);
    Edits edits;
    const auto word = [&](qsizetype i, const char* w) { return t.isWord(i, QLatin1StringView(w)); };
    // Whether word i is a column's type: it follows the column's name, at the start of the
    // column's definition.
    const auto columnType = [&](qsizetype i) {
        const qsizetype name = t.codeBefore(i);
        const qsizetype before = t.codeBefore(name);
        return name >= 0 &&
               (t[name].kind == SqlToken::Word || t[name].kind == SqlToken::QuotedName) &&
               (before < 0 || t.isSymbol(before, QLatin1StringView("(")) ||
                t.isSymbol(before, QLatin1StringView(",")));
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].kind != SqlToken::Word) {
            continue;
        }
        QString type;
        if (word(i, "char") && t.isSymbol(i + 1, QLatin1StringView("("))) {
            type = QStringLiteral("varchar");
        } else if (word(i, "integer") || word(i, "int")) {
            type = QStringLiteral("bigint");
        } else if (word(i, "double") && !word(t.codeFrom(i + 1), "precision")) {
            type = QStringLiteral("double precision");
        } else if (word(i, "datetime")) {
            type = QStringLiteral("varchar(23)");
        } else if (word(i, "date") && columnType(i)) {
            type = QStringLiteral("varchar(10)");
        }
        if (!type.isNull()) {
            edits.replace(t[i].start, t[i].end, type);
        }
    }
    return edits.applyTo(embeddedScript);
}

int codeOfServerState(const QString& sqlState) {
    if (sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01") ||
        sqlState == QLatin1String("55P03")) {
        return kBusy;
    }
    if (sqlState == QLatin1String("53100")) {  // disk_full
        return kFull;
    }
    if (sqlState.startsWith(QLatin1String("23"))) {
        return kConstraint;
    }
    return kError;
}

bool isWaitBroken(const QString& sqlState) {
    return sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01");
}

}  // namespace dulo::db::dialect
