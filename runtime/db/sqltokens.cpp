/*
 * Splits a statement's text into tokens in one pass: the constructor calls next() from position 0
 * and starts each token where the last one ended, so the tokens cover the text with no gap or
 * overlap. next() picks a kind from the first one or two characters and hands quotes, numbers and
 * operators to helpers that find where they end. The SqlTokens members then move among the
 * finished tokens by index, and isSavepointCommand and placeholderCount read a statement through
 * them.
 */
#include "runtime/db/sqltokens.h"

#include <QSet>

#include <algorithm>

namespace dulo::db {

namespace {

// A character of a word. Both halves of a character beyond the basic plane count, so that a
// rare Chinese character stays inside its name.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c.isSurrogate();
}

// One past the closing quote of the quoted text or name that begins at `pos`.
qsizetype quotedEnd(QStringView sql, qsizetype pos) {
    // The quote that opened the text also closes it. For 'a''b' the quote at index 2 has another
    // right after it, so both are skipped, and the result is 6, one past the last quote.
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

// One past the number that begins at `pos`: digits, a point, an exponent with its sign. Letters
// run on, so that "1abc" is one token, never a number followed by a word.
qsizetype numberEnd(QStringView sql, qsizetype pos) {
    qsizetype i = pos;
    while (i < sql.size()) {
        const QChar c = sql[i];
        // A sign belongs to the number only right after an e or E and before a digit, so "1e-3" is
        // one token while "1-2" stops at the '-'. At pos the character is a digit or '.', so sql[i
        // - 1] is never read there.
        const bool sign = (c == u'+' || c == u'-') && (sql[i - 1] == u'e' || sql[i - 1] == u'E') &&
                          i + 1 < sql.size() && sql[i + 1].isDigit();
        if (!(isWordChar(c) || c == u'.' || sign)) {
            break;
        }
        ++i;
    }
    return i;
}

qsizetype symbolEnd(QStringView sql, qsizetype pos) {
    // Only these pairs join into one token; any other run of marks, such as "+=" or the "<<="
    // after its "<<", splits into one-character Symbols.
    static const char* const pairs[] = {"||", "<>", "!=", "<=", ">=", "==", "::", "<<", ">>"};
    if (pos + 1 < sql.size()) {
        for (const char* pair : pairs) {
            if (sql[pos] == QLatin1Char(pair[0]) && sql[pos + 1] == QLatin1Char(pair[1])) {
                return pos + 2;
            }
        }
    }
    return pos + 1;
}

// The order of the tests decides the kind: "--" is a comment before it could be two minus signs,
// and "::" reaches symbolEnd because a ':' makes a host variable only when a letter follows. So
// "x::int" reads as Word, Symbol "::", Word.
SqlToken next(QStringView sql, qsizetype pos) {
    const QChar c = sql[pos];
    const QChar after = pos + 1 < sql.size() ? sql[pos + 1] : QChar();
    qsizetype end = pos + 1;
    if (c.isSpace()) {
        while (end < sql.size() && sql[end].isSpace()) {
            ++end;
        }
        return {SqlToken::Space, pos, end};
    }
    if (c == u'\'' || c == u'"') {
        return {c == u'\'' ? SqlToken::Text : SqlToken::QuotedName, pos, quotedEnd(sql, pos)};
    }
    if (c == u'-' && after == u'-') {
        // The comment stops before the newline, which then begins a Space token.
        const qsizetype line = sql.indexOf(u'\n', pos);
        return {SqlToken::Comment, pos, line < 0 ? sql.size() : line};
    }
    if (c == u'/' && after == u'*') {
        const qsizetype close = sql.indexOf(u"*/", pos + 2);
        return {SqlToken::Comment, pos, close < 0 ? sql.size() : close + 2};
    }
    if (c == u'?') {
        return {SqlToken::Placeholder, pos, end};
    }
    // ":1" is no host variable: it reads as Symbol ":" and then Number "1".
    if (c == u':' && (after.isLetter() || after == u'_' || after.isSurrogate())) {
        while (end < sql.size() && isWordChar(sql[end])) {
            ++end;
        }
        return {SqlToken::HostVariable, pos, end};
    }
    if (c.isDigit() || (c == u'.' && after.isDigit())) {
        return {SqlToken::Number, pos, numberEnd(sql, pos)};
    }
    if (isWordChar(c)) {
        while (end < sql.size() && isWordChar(sql[end])) {
            ++end;
        }
        return {SqlToken::Word, pos, end};
    }
    return {SqlToken::Symbol, pos, symbolEnd(sql, pos)};
}

}  // namespace

SqlTokens::SqlTokens(const QString& sql) : sql_(sql) {
    // Only a capacity guess of about one token per three characters; the list still grows past it.
    tokens_.reserve(sql.size() / 3 + 1);
    for (qsizetype pos = 0; pos < sql.size();) {
        tokens_.append(next(sql, pos));
        pos = tokens_.back().end;
    }
}

QStringView SqlTokens::text(qsizetype i) const {
    return QStringView(sql_).sliced(tokens_[i].start, tokens_[i].end - tokens_[i].start);
}

bool SqlTokens::isWord(qsizetype i, QLatin1StringView word) const {
    return i >= 0 && i < size() && tokens_[i].kind == SqlToken::Word &&
           text(i).compare(word, Qt::CaseInsensitive) == 0;
}

bool SqlTokens::isName(qsizetype i, QLatin1StringView word) const {
    if (i < 0 || i >= size() || tokens_[i].kind != SqlToken::QuotedName) {
        return isWord(i, word);
    }
    // An unclosed quote runs to the end of the text, so the last character is checked as well as
    // the length. "gbk" is 5 characters, 3 for the word and 2 for the quotes.
    const QStringView quoted = text(i);
    return quoted.size() == word.size() + 2 && quoted.back() == u'"' &&
           quoted.sliced(1, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

bool SqlTokens::isSymbol(qsizetype i, QLatin1StringView symbol) const {
    return i >= 0 && i < size() && tokens_[i].kind == SqlToken::Symbol && text(i) == symbol;
}

qsizetype SqlTokens::codeFrom(qsizetype i) const {
    i = std::max<qsizetype>(i, 0);
    while (i < size() && !tokens_[i].isCode()) {
        ++i;
    }
    return std::min(i, size());
}

// i is lowered before the test, so token i itself never counts, and codeBefore(size()) gives the
// last code token.
qsizetype SqlTokens::codeBefore(qsizetype i) const {
    i = std::min(i, size());
    do {
        --i;
    } while (i >= 0 && !tokens_[i].isCode());
    return i;
}

// Depth rises at each "(" and the result is the ")" that brings it back to zero. From the first
// "(" of "(a(b)c)" the depth goes 1, 2, 1, 0, ending at the last ")".
qsizetype SqlTokens::closing(qsizetype open) const {
    int depth = 0;
    for (qsizetype i = open; i < size(); ++i) {
        if (isSymbol(i, QLatin1StringView("("))) {
            ++depth;
        } else if (isSymbol(i, QLatin1StringView(")")) && --depth == 0) {
            return i;
        }
    }
    return size();
}

qsizetype SqlTokens::opening(qsizetype close) const {
    int depth = 0;
    for (qsizetype i = close; i >= 0; --i) {
        if (isSymbol(i, QLatin1StringView(")"))) {
            ++depth;
        } else if (isSymbol(i, QLatin1StringView("(")) && --depth == 0) {
            return i;
        }
    }
    return -1;
}

bool isSavepointCommand(const QString& sql) {
    const SqlTokens tokens(sql);
    // Leading spaces and comments are skipped, so they do not hide the command word.
    const qsizetype first = tokens.codeFrom(0);
    if (tokens.isWord(first, QLatin1StringView("SAVEPOINT")) ||
        tokens.isWord(first, QLatin1StringView("RELEASE"))) {
        return true;
    }
    if (!tokens.isWord(first, QLatin1StringView("ROLLBACK"))) {
        return false;
    }
    // ROLLBACK [WORK | TRANSACTION] TO [SAVEPOINT] name; a plain ROLLBACK ends the transaction.
    qsizetype next = tokens.codeFrom(first + 1);
    if (tokens.isWord(next, QLatin1StringView("WORK")) ||
        tokens.isWord(next, QLatin1StringView("TRANSACTION"))) {
        next = tokens.codeFrom(next + 1);
    }
    // "ROLLBACK TRANSACTION TO x" is true, and "ROLLBACK WORK" is false.
    return tokens.isWord(next, QLatin1StringView("TO"));
}

qsizetype placeholderCount(const QString& sql) {
    const SqlTokens tokens(sql);
    qsizetype count = 0;
    // Names are compared exactly as written, so ":a" and ":A" count twice. For "? = :a OR :a = ?"
    // the count is 2 + 1 = 3. The views point into `sql`, which outlives the set.
    QSet<QStringView> names;
    for (const SqlToken& t : tokens) {
        if (t.kind == SqlToken::Placeholder) {
            ++count;
        } else if (t.kind == SqlToken::HostVariable) {
            names.insert(QStringView(sql).sliced(t.start, t.end - t.start));
        }
    }
    return count + names.size();
}

}  // namespace dulo::db
