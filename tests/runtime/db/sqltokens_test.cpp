/*
 * Tests the SQL tokenizer: how a statement splits into tokens of each kind with their spans, how
 * SqlTokens moves among parentheses and code tokens while skipping spaces and comments, and how it
 * matches words and names. It also tests the free functions isSavepointCommand and
 * placeholderCount. Each table-driven test streams the case's description or SQL into a failing
 * expectation, so the failing row can be found.
 */
#include "runtime/db/sqltokens.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace dulo::db;

namespace {

// The tokens as "kind text"; a space is only "space", its span is checked with the others.
QStringList shown(const SqlTokens& tokens) {
    // The array is indexed by the token's kind, so its order must follow SqlToken's kinds;
    // SqlToken::Space has to land on "space".
    static const char* const kinds[] = {"word",    "name",   "text",    "number", "?",
                                        "hostvar", "symbol", "comment", "space"};
    QStringList out;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString kind = QString::fromLatin1(kinds[tokens[i].kind]);
        // A space drops its text because runs of blanks and newlines vary from case to case; the
        // span loop in the test still checks where each space lies.
        out << (tokens[i].kind == SqlToken::Space ? kind : kind + u' ' + tokens.text(i).toString());
    }
    return out;
}

TEST(SqlTokens, EachTokenWithItsKindAndSpan) {
    const struct {
        const char* what;
        const char* sql;
        QStringList tokens;
    } cases[] = {
        {"keywords, a comment's mark and a semicolon inside quotes stay there",
         "SELECT 'FROM x; -- no', \"ORDER\" FROM t",
         {"word SELECT", "space", "text 'FROM x; -- no'", "symbol ,", "space", "name \"ORDER\"",
          "space", "word FROM", "space", "word t"}},
        {"doubled quotes stand for themselves",
         "'it''s'\"a\"\"b\"''''",
         {"text 'it''s'", "name \"a\"\"b\"", "text ''''"}},
        {"placeholders and host variables, not inside a text",
         "a=? AND b='?;:p' ;c=:p_name",
         {"word a", "symbol =", "? ?", "space", "word AND", "space", "word b",
          "symbol =", "text '?;:p'", "space", "symbol ;", "word c", "symbol =", "hostvar :p_name"}},
        {"comments of both kinds; one not closed runs to the end",
         "a -- it's ?\n/* ? 'b */c/* open ?",
         {"word a", "space", "comment -- it's ?", "space", "comment /* ? 'b */", "word c",
          "comment /* open ?"}},
        {"Chinese names and texts",
         "SELECT 名称 AS \"仓库名\" FROM 仓库 WHERE 名称='阿城库'",
         {"word SELECT", "space", "word 名称", "space", "word AS", "space", "name \"仓库名\"",
          "space", "word FROM", "space", "word 仓库", "space", "word WHERE", "space", "word 名称",
          "symbol =", "text '阿城库'"}},
        {"a character beyond the basic plane stays inside its name",
         "𠀀库.a",
         {"word 𠀀库", "symbol .", "word a"}},
        {"numbers and operators of two characters",
         "x>=1.5e-3||.5<>t.c::text*2",
         {"word x", "symbol >=", "number 1.5e-3", "symbol ||", "number .5", "symbol <>", "word t",
          "symbol .", "word c", "symbol ::", "word text", "symbol *", "number 2"}},
        {"a cast is no host variable, nor a colon alone",
         ":a1 ::b : c",
         {"hostvar :a1", "space", "symbol ::", "word b", "space", "symbol :", "space", "word c"}},
        {"a quote never closed runs to the end",
         "a = 'it''s \"x",
         {"word a", "space", "symbol =", "space", "text 'it''s \"x"}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const SqlTokens tokens(sql);
        EXPECT_EQ(shown(tokens), c.tokens) << c.what;
        // The spans cover the statement, one after the other.
        qsizetype at = 0;
        // Every span must be non-empty and start where the one before ended, and the last must end
        // at the string's length, so no character is skipped or counted twice. The empty statement
        // yields no tokens, so at stays 0, which equals its size.
        for (const SqlToken& t : tokens) {
            EXPECT_EQ(t.start, at) << c.what;
            EXPECT_GT(t.end, t.start) << c.what;
            at = t.end;
        }
        EXPECT_EQ(at, sql.size()) << c.what;
    }
}

TEST(SqlTokens, MovingAmongTheCode) {
    // 0 f, 1 (, 2 a, 3 ",", 4 space, 5 ')', 6 ",", 7 space, 8 (, 9 b, 10 ), 11 space,
    // 12 /* ) */, 13 ), 14 space, 15 --, 16 space, 17 (
    const SqlTokens t(QStringLiteral("f(a, ')', (b) /* ) */) -- (\n("));
    // Token 1 is the first parenthesis. The ')' in the text at 5 and in the comment at 12 are
    // skipped, and the inner pair 8 to 10 balances, so the match is the bare ')' at 13.
    EXPECT_EQ(t.closing(1), 13) << "texts and comments hold no parenthesis";
    EXPECT_EQ(t.opening(13), 1);
    EXPECT_EQ(t.closing(8), 10);
    // An unclosed parenthesis reports size(), here 18, one past the last token.
    EXPECT_EQ(t.closing(17), t.size()) << "never closed";
    // With no opener before it, opening gives -1.
    EXPECT_EQ(t.opening(0), -1);
    // codeFrom skips spaces and comments going forward: from the space at 11 past the comment at
    // 12 to 13, and from 14 past the line comment to 17. From 18, the size, it returns the size.
    EXPECT_EQ(t.codeFrom(11), 13);
    EXPECT_EQ(t.codeFrom(14), 17);
    EXPECT_EQ(t.codeFrom(18), t.size());
    // codeBefore walks back the same way, from 17 over 16, 15 and 14 to 13, and gives -1 when
    // nothing lies before.
    EXPECT_EQ(t.codeBefore(17), 13);
    EXPECT_EQ(t.codeBefore(0), -1);

    const SqlTokens names(QStringLiteral("gbk \"GBK\" \"gbk \" 'gbk' gbk2 \"gb\"\"k\""));
    // Tokens alternate with spaces at odd indexes. The table counts the bare gbk and the quoted
    // "GBK" as the name gbk, but not a quoted name with a trailing space, a text, gbk2, or "gb""k"
    // with its doubled quote.
    const bool gbk[] = {true, false, true, false, false, false, false, false, false, false, false};
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names.isName(i, QLatin1StringView("gbk")), gbk[i])
            << qPrintable(names.text(i).toString());
    }
    // Word matching ignores case, accepts only bare words, and answers false for an index outside
    // the tokens.
    EXPECT_TRUE(names.isWord(0, QLatin1StringView("GBK")));
    EXPECT_FALSE(names.isWord(2, QLatin1StringView("gbk"))) << "a quoted name is no bare word";
    EXPECT_FALSE(names.isWord(-1, QLatin1StringView("gbk")));
    EXPECT_FALSE(names.isWord(names.size(), QLatin1StringView("gbk")));
}

TEST(SqlTokens, SavepointCommands) {
    const struct {
        const char* sql;
        bool savepoint;
    } cases[] = {
        {"SAVEPOINT \"dulo_statement\"", true},
        {"  savepoint 保存点", true},
        {"RELEASE SAVEPOINT a", true},
        {"release a", true},
        {"ROLLBACK TO SAVEPOINT \"a\"", true},
        {"rollback  to a", true},
        {"ROLLBACK\nTRANSACTION TO a", true},
        {"ROLLBACK WORK TO SAVEPOINT a", true},
        {"-- back to where it was\nROLLBACK TO a", true},
        {"ROLLBACK", false},
        {"ROLLBACK WORK", false},
        {"ROLLBACK; SAVEPOINT a", false},
        {"SELECT 'SAVEPOINT a'", false},
        {"UPDATE t SET a = 'ROLLBACK TO a'", false},
        {"/* SAVEPOINT */ SELECT 1", false},
        {"\"SAVEPOINT\"", false},
        {"", false},
    };
    // By these cases, leading spaces and comments are passed over, and WORK or TRANSACTION may
    // stand between ROLLBACK and TO. A bare ROLLBACK is no savepoint command. Only the first
    // statement counts, so SAVEPOINT after a semicolon, in a text, in a comment or as a quoted
    // name is not seen.
    for (const auto& c : cases) {
        EXPECT_EQ(isSavepointCommand(QString::fromUtf8(c.sql)), c.savepoint) << c.sql;
    }
}

TEST(SqlTokens, PlaceholderCount) {
    const struct {
        const char* sql;
        qsizetype count;
    } cases[] = {
        {"SELECT a FROM t WHERE b = ?", 1},
        {"INSERT INTO t (a, b, c) VALUES (?,?, ?)", 3},
        {"a = ? AND b = '?' -- ?\nAND \"?\" = ? /* ? */", 2},
        {"a = :p_a", 1},
        {"a = :p OR b = :p OR c = :q AND d = ?", 3},
        {"'it''s ?'", 0},
        {"", 0},
    };
    // Each ? counts once, but a host variable counts once per distinct name: :p, :p, :q and ? give
    // 1 + 1 + 1 = 3. Marks inside texts, quoted names and comments are not counted.
    for (const auto& c : cases) {
        EXPECT_EQ(placeholderCount(QString::fromUtf8(c.sql)), c.count) << c.sql;
    }
}

}  // namespace
