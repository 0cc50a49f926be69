#pragma once

// A statement as tokens: the one reading of where its words, quoted texts and names, comments
// and host values begin and end, for every place that looks into a statement (the server's
// words, a view's arguments, the savepoint commands). Nothing is checked beyond that: a quote
// never closed runs to the end, as does a comment.

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

namespace dulo::db {

struct SqlToken {
    enum Kind {
        Word,          // a keyword or a bare name: letters of any script, digits, "_"
        QuotedName,    // "a name", "" standing for one quote inside
        Text,          // 'a text', '' standing for one quote inside
        Number,        // 12, 1.5, .5, 1e-3
        Placeholder,   // ?, a host value bound by its place
        HostVariable,  // :name, a view's argument
        Symbol,        // an operator or a punctuation mark: ( ) , ; . * || <> <= :: …
        Comment,       // -- to the end of its line, or /* … */
        Space,
    };
    Kind kind;
    qsizetype start;  // where it stands in the statement's text
    qsizetype end;    // one past its last character

    // Whether the token is a part of the statement itself: neither a comment nor a space.
    [[nodiscard]] bool isCode() const { return kind != Comment && kind != Space; }
};

// The tokens of one statement, with the few ways of moving among them that the readers need.
// Indexes past either end are allowed where a function says so: they stand for "none".
class SqlTokens {
  public:
    explicit SqlTokens(const QString& sql);

    [[nodiscard]] const QString& source() const { return sql_; }
    [[nodiscard]] qsizetype size() const { return tokens_.size(); }
    [[nodiscard]] const SqlToken& operator[](qsizetype i) const { return tokens_[i]; }
    [[nodiscard]] QList<SqlToken>::const_iterator begin() const { return tokens_.cbegin(); }
    [[nodiscard]] QList<SqlToken>::const_iterator end() const { return tokens_.cend(); }
    // The characters of token i as written, quotes included.
    [[nodiscard]] QStringView text(qsizetype i) const;

    // Whether token i (any index) is the bare word `word`, in any case.
    [[nodiscard]] bool isWord(qsizetype i, QLatin1StringView word) const;
    // Whether token i (any index) is `word` as a bare word or a quoted name ("gbk"), in any case.
    [[nodiscard]] bool isName(qsizetype i, QLatin1StringView word) const;
    // Whether token i (any index) is the operator or punctuation mark `symbol`.
    [[nodiscard]] bool isSymbol(qsizetype i, QLatin1StringView symbol) const;

    // The first code token from i on; size() when there is none.
    [[nodiscard]] qsizetype codeFrom(qsizetype i) const;
    // The last code token before i; -1 when there is none.
    [[nodiscard]] qsizetype codeBefore(qsizetype i) const;
    // The ")" that closes the "(" at `open`, with the parentheses between paired; size() when
    // it is never closed.
    [[nodiscard]] qsizetype closing(qsizetype open) const;
    // The "(" that the ")" at `close` closes; -1 when none does.
    [[nodiscard]] qsizetype opening(qsizetype close) const;

  private:
    QString sql_;
    QList<SqlToken> tokens_;
};

// Whether a statement sets a savepoint, releases one or goes back to one.
[[nodiscard]] bool isSavepointCommand(const QString& sql);

// How many host values a statement takes: one for each `?`, one for each `:name` however often
// it stands (the engine binds one value to all its places).
[[nodiscard]] qsizetype placeholderCount(const QString& sql);

}  // namespace dulo::db
