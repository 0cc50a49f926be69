#include "runtime/db/dialect.h"

#include <QRegularExpression>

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

QString toServer(const QString& sql) {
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
