#include "runtime/db/dialect.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace dulo::db::dialect {

namespace {

// The server's clock in the stored datetime form. clock_timestamp(), not now(): the embedded
// engine's now() is the time of the call, also late in a long transaction.
const QString kServerNow = QStringLiteral("to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS')");

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Whether `word` (in small letters) stands in `sql` at `pos` as a whole word.
bool wordAt(const QString& sql, qsizetype pos, QLatin1StringView word) {
    if (pos > 0 && isWordChar(sql[pos - 1])) {
        return false;
    }
    if (QStringView(sql).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0) {
        return false;
    }
    const qsizetype end = pos + word.size();
    return end >= sql.size() || !isWordChar(sql[end]);
}

qsizetype skipSpaces(const QString& sql, qsizetype pos) {
    while (pos < sql.size() && sql[pos].isSpace()) {
        ++pos;
    }
    return pos;
}

// The end of the quoted text or name that begins at `pos` (one past its closing quote).
qsizetype quotedEnd(const QString& sql, qsizetype pos) {
    const QChar quote = sql[pos];
    for (qsizetype i = pos + 1; i < sql.size(); ++i) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                ++i;  // a doubled quote stands for itself
                continue;
            }
            return i + 1;
        }
    }
    return sql.size();
}

// The start of the operand that ends `out`: a name (qualified, quoted or not), a quoted text,
// a number, or a parenthesis with the function name before it.
qsizetype operandStart(const QString& out) {
    qsizetype i = out.size();
    while (i > 0 && out[i - 1].isSpace()) {
        --i;
    }
    const qsizetype end = i;
    while (i > 0) {
        const QChar c = out[i - 1];
        if (c == u'\'' || c == u'"') {
            // Back to the opening quote; doubled quotes inside are passed over.
            qsizetype j = i - 1;
            while (j > 0) {
                --j;
                if (out[j] == c) {
                    if (j > 0 && out[j - 1] == c) {
                        --j;
                        continue;
                    }
                    break;
                }
            }
            i = j;
        } else if (c == u')') {
            int depth = 0;
            qsizetype j = i;
            while (j > 0) {
                --j;
                if (out[j] == u')') {
                    ++depth;
                } else if (out[j] == u'(' && --depth == 0) {
                    break;
                }
            }
            i = j;
        } else if (isWordChar(c) || c == u'.') {
            --i;
        } else {
            break;
        }
        // A name may stand right before a quote or parenthesis ("f(x)", "t"."c").
        if (i > 0 && !(isWordChar(out[i - 1]) || out[i - 1] == u'.' || out[i - 1] == u'"' ||
                       out[i - 1] == u')')) {
            break;
        }
    }
    return i < end ? i : end;
}

QString serverWords(const QString& sql) {
    if (!sql.contains(QLatin1String("now"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("collate"), Qt::CaseInsensitive)) {
        return sql;
    }
    QString out;
    out.reserve(sql.size() + 64);
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = quotedEnd(sql, i);
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (wordAt(sql, i, QLatin1StringView("now"))) {
            const qsizetype open = skipSpaces(sql, i + 3);
            if (open < sql.size() && sql[open] == u'(') {
                const qsizetype close = skipSpaces(sql, open + 1);
                if (close < sql.size() && sql[close] == u')') {
                    out += kServerNow;
                    i = close + 1;
                    continue;
                }
            }
        }
        if (wordAt(sql, i, QLatin1StringView("collate"))) {
            const qsizetype name = skipSpaces(sql, i + 7);
            const bool quoted = name < sql.size() && sql[name] == u'"';
            const qsizetype word = quoted ? name + 1 : name;
            if (word < sql.size() && wordAt(sql, word, QLatin1StringView("gbk")) &&
                (!quoted || (word + 3 < sql.size() && sql[word + 3] == u'"'))) {
                const qsizetype start = operandStart(out);
                QString operand = out.mid(start).trimmed();
                out.truncate(start);
                out += QStringLiteral("convert_to(") + operand + QStringLiteral(", 'GBK')");
                i = word + 3 + (quoted ? 1 : 0);
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// Which positions of a statement are its code: not inside a quoted text or name, nor a comment.
QList<bool> codePositions(const QString& sql) {
    QList<bool> code(sql.size(), true);
    qsizetype i = 0;
    while (i < sql.size()) {
        if (sql[i] == u'\'' || sql[i] == u'"') {
            const qsizetype end = quotedEnd(sql, i);
            for (qsizetype j = i; j < end; ++j) {
                code[j] = false;
            }
            i = end;
        } else if (sql[i] == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            const qsizetype nl = sql.indexOf(u'\n', i);
            const qsizetype end = nl < 0 ? sql.size() : nl;
            for (qsizetype j = i; j < end; ++j) {
                code[j] = false;
            }
            i = end;
        } else {
            ++i;
        }
    }
    return code;
}

// The positions where the words `first` `second` ("ORDER" "BY") stand in the code, each with
// the position after the second word.
QList<std::pair<qsizetype, qsizetype>> wordPairs(const QString& sql, const QList<bool>& code,
                                                 QLatin1StringView first,
                                                 QLatin1StringView second) {
    QList<std::pair<qsizetype, qsizetype>> found;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (!code[i] || !wordAt(sql, i, first)) {
            continue;
        }
        const qsizetype next = skipSpaces(sql, i + first.size());
        if (second.isEmpty()) {
            found.append({i, i + first.size()});
        } else if (next < sql.size() && code[next] && wordAt(sql, next, second)) {
            found.append({i, next + second.size()});
        }
    }
    return found;
}

bool isClauseWord(const QString& sql, qsizetype pos) {
    static const char* const words[] = {"where",  "group",     "order", "having", "union",
                                        "except", "intersect", "limit", "offset", "join",
                                        "left",   "right",     "inner", "cross",  "full",
                                        "on",     "window",    "for",   "fetch"};
    for (const char* w : words) {
        if (wordAt(sql, pos, QLatin1StringView(w))) {
            return true;
        }
    }
    return false;
}

// Applies insertions (position, text), the last first so that the positions stay true.
QString withInsertions(QString sql, QList<std::pair<qsizetype, QString>> inserts) {
    std::sort(inserts.begin(), inserts.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [pos, text] : inserts) {
        sql.insert(pos, text);
    }
    return sql;
}

// Null sorts first on the embedded engine (last in descending order); the server sorts it the
// other way unless told.
QString nullsAsEmbedded(const QString& sql) {
    if (!sql.contains(QLatin1String("order"), Qt::CaseInsensitive)) {
        return sql;
    }
    const QList<bool> code = codePositions(sql);
    QList<std::pair<qsizetype, QString>> inserts;
    static const QRegularExpression nulls(QStringLiteral("\\bnulls\\s+(first|last)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression desc(QStringLiteral("\\bdesc\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const auto& [at, after] :
         wordPairs(sql, code, QLatin1StringView("order"), QLatin1StringView("by"))) {
        int depth = 0;
        qsizetype keyStart = after;
        auto endKey = [&](qsizetype end) {
            qsizetype e = end;
            while (e > keyStart && sql[e - 1].isSpace()) {
                --e;
            }
            const QString key = sql.mid(keyStart, e - keyStart);
            if (key.trimmed().isEmpty() || key.contains(nulls)) {
                return;
            }
            inserts.append({e, key.contains(desc) ? QStringLiteral(" NULLS LAST")
                                                  : QStringLiteral(" NULLS FIRST")});
        };
        qsizetype i = after;
        for (; i < sql.size(); ++i) {
            if (!code[i]) {
                continue;
            }
            const QChar c = sql[i];
            if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                if (depth-- == 0) {
                    break;
                }
            } else if (depth == 0 && c == u',') {
                endKey(i);
                keyStart = i + 1;
            } else if (depth == 0 &&
                       (c == u';' || ((i == 0 || !isWordChar(sql[i - 1])) &&
                                      (wordAt(sql, i, QLatin1StringView("limit")) ||
                                       wordAt(sql, i, QLatin1StringView("offset")) ||
                                       wordAt(sql, i, QLatin1StringView("for")) ||
                                       wordAt(sql, i, QLatin1StringView("fetch")) ||
                                       wordAt(sql, i, QLatin1StringView("union")))))) {
                break;
            }
        }
        endKey(i);
    }
    return withInsertions(sql, inserts);
}

// A query in FROM needs a name on the server; the embedded engine takes it without one.
QString namedSubqueries(const QString& sql) {
    if (!sql.contains(QLatin1String("(select"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("( select"), Qt::CaseInsensitive)) {
        return sql;
    }
    const QList<bool> code = codePositions(sql);
    QList<std::pair<qsizetype, QString>> inserts;
    int n = 0;
    for (const char* word : {"from", "join"}) {
        for (const auto& [at, after] : wordPairs(sql, code, QLatin1StringView(word), {})) {
            const qsizetype open = skipSpaces(sql, after);
            if (open >= sql.size() || sql[open] != u'(' ||
                !wordAt(sql, skipSpaces(sql, open + 1), QLatin1StringView("select"))) {
                continue;
            }
            int depth = 0;
            qsizetype close = open;
            for (; close < sql.size(); ++close) {
                if (!code[close]) {
                    continue;
                }
                if (sql[close] == u'(') {
                    ++depth;
                } else if (sql[close] == u')' && --depth == 0) {
                    break;
                }
            }
            if (close >= sql.size()) {
                continue;
            }
            const qsizetype next = skipSpaces(sql, close + 1);
            const bool named =
                next < sql.size() && isWordChar(sql[next]) && !isClauseWord(sql, next);
            if (!named) {
                inserts.append({close + 1, QStringLiteral(" AS dulo_from_%1").arg(++n)});
            }
        }
    }
    return withInsertions(sql, inserts);
}

// A DISTINCT query, or one that sorts by an output name in GBK order, is sorted outside: on
// the server the sort key (the GBK bytes) must otherwise stand among the output columns, and
// an output name cannot stand inside an expression.
QString sortedOutside(const QString& sql) {
    if (!sql.contains(QLatin1String("collate"), Qt::CaseInsensitive)) {
        return sql;
    }
    const QList<bool> code = codePositions(sql);
    qsizetype order = -1;
    int depth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (!code[i]) {
            continue;
        }
        if (sql[i] == u'(') {
            ++depth;
        } else if (sql[i] == u')') {
            --depth;
        } else if (depth == 0 && wordAt(sql, i, QLatin1StringView("order"))) {
            order = i;
        }
    }
    if (order < 0) {
        return sql;
    }
    const QString head = sql.left(order);
    QString tail = sql.mid(order);
    static const QRegularExpression distinct(QStringLiteral("^\\s*select\\s+distinct\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression collated(QStringLiteral("(\\w+)\\s+collate\\s+\"?gbk\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    bool byOutputName = false;
    for (auto it = collated.globalMatch(tail); it.hasNext();) {
        const QString name = it.next().captured(1);
        byOutputName = byOutputName ||
                       head.contains(QRegularExpression(QStringLiteral("\\bas\\s+") +
                                                            QRegularExpression::escape(name) +
                                                            QStringLiteral("\\b"),
                                                        QRegularExpression::CaseInsensitiveOption));
    }
    if (!distinct.match(head).hasMatch() && !byOutputName) {
        return sql;
    }
    // Outside, the keys name the output columns without their tables.
    static const QRegularExpression qualified(QStringLiteral("\\b\\w+\\.(\\w+)"));
    tail.replace(qualified, QStringLiteral("\\1"));
    return QStringLiteral("SELECT * FROM (") + head + QStringLiteral(") AS dulo_sorted ") + tail;
}

// The server compiles a statement once with its host values' types taken from where they
// stand; a host value only tested for null stands nowhere that gives it one, so it is a text.
QString typedNullTests(const QString& sql) {
    if (!sql.contains(u'?') || !sql.contains(QLatin1String("null"), Qt::CaseInsensitive)) {
        return sql;
    }
    const QList<bool> code = codePositions(sql);
    QList<std::pair<qsizetype, QString>> inserts;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (!code[i] || sql[i] != u'?') {
            continue;
        }
        qsizetype next = skipSpaces(sql, i + 1);
        if (next >= sql.size() || !wordAt(sql, next, QLatin1StringView("is"))) {
            continue;
        }
        next = skipSpaces(sql, next + 2);
        if (next < sql.size() && wordAt(sql, next, QLatin1StringView("not"))) {
            next = skipSpaces(sql, next + 3);
        }
        if (next < sql.size() && wordAt(sql, next, QLatin1StringView("null"))) {
            inserts.append({i, QStringLiteral("CAST(")});
            inserts.append({i + 1, QStringLiteral(" AS text)")});
        }
    }
    return withInsertions(sql, inserts);
}

QString toServer(const QString& sql) {
    return typedNullTests(nullsAsEmbedded(namedSubqueries(serverWords(sortedOutside(sql)))));
}

QString toEmbedded(const QString& sql) {
    if (!sql.contains(QLatin1String("update"), Qt::CaseInsensitive)) {
        return sql;
    }
    static const QRegularExpression trailing(QStringLiteral("\\s+FOR\\s+UPDATE\\s*;?\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.remove(trailing);
    return out;
}

}  // namespace

QString translate(EngineKind kind, const QString& sql) {
    return kind == EngineKind::Server ? toServer(sql) : toEmbedded(sql);
}

QString serverSchema(const QString& embeddedScript) {
    // char(n) pads with blanks on the server; varchar keeps a text as it was written, as the
    // embedded engine does. Dates and datetimes stay texts in their sortable form, so that
    // substr(), comparisons with a text and now() work on both alike.
    static const struct {
        QRegularExpression from;
        QString to;
    } types[] = {
        {QRegularExpression(QStringLiteral("\\bchar\\((\\d+)\\)"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("varchar(\\1)")},
        {QRegularExpression(QStringLiteral("\\b(integer|int)\\b"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("bigint")},
        {QRegularExpression(QStringLiteral("\\bdouble\\b"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("double precision")},
        {QRegularExpression(QStringLiteral("\\bdatetime\\b"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("varchar(23)")},
        {QRegularExpression(
             QStringLiteral("((?:^|[(,])\\s*\\w+\\s+)date\\b"),
             QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption),
         QStringLiteral("\\1varchar(10)")},
    };
    QStringList lines;
    for (const QString& line : embeddedScript.split(u'\n')) {
        QString l = line;
        // Comments are kept as they are: they may name the types in words.
        if (!l.trimmed().startsWith(QLatin1String("--"))) {
            for (const auto& t : types) {
                l.replace(t.from, t.to);
            }
        }
        lines << l;
    }
    return lines.join(u'\n');
}

int codeOfServerState(const QString& sqlState) {
    if (sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01") ||
        sqlState == QLatin1String("55P03")) {
        return kBusy;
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
