/*
 * Checks the pure text rewrites of the dialect functions: dialect::translate turns one statement
 * into the words of the server engine or of the embedded one, dialect::serverSchema turns the
 * embedded engine's table definitions into server types, and dialect::codeOfServerState with
 * dialect::isWaitBroken map a server's SQLSTATE onto the embedded engine's result codes. Each case
 * feeds a literal input and compares the whole output string, so any change in spacing or keyword
 * case shows as a failure. The functions keep no shared state here, so the tests need no setup and
 * no order of calls.
 */
#include "runtime/db/dialect.h"

#include <QString>

#include <gtest/gtest.h>

using namespace dulo::db;

namespace {

// The server expression that stands wherever the embedded clock call now() stood:
// clock_timestamp() formatted as text to the millisecond, which is 4+1+2+1+2+1+2+1+2+1+2+1+3 = 23
// characters, the same width that serverSchema gives a datetime column.
const QString kServerNow = QStringLiteral("to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS')");

// Server translation rules as the cases pin them: now() is matched as a whole word in any case and
// with spaces inside its parentheses; COLLATE gbk becomes convert_to(expr, 'GBK'); each ORDER BY
// key, in subqueries and windows too, gains NULLS FIRST, or NULLS LAST after DESC, unless it
// already names its nulls; a subquery in FROM without an alias gets dulo_from_N; texts, quoted
// names and comments are never rewritten.
TEST(Dialect, StatementsInTheServersWords) {
    const struct {
        const char* what;
        const char* sql;
        // A QString rather than a char pointer so that expectations can be built by concatenating
        // kServerNow.
        QString server;
    } cases[] = {
        {"the clock", "UPDATE system_status SET work_date = now() WHERE id = 1",
         "UPDATE system_status SET work_date = " + kServerNow + " WHERE id = 1"},
        {"the clock in capitals, spaced, twice", "SELECT NOW ( ), now()",
         "SELECT " + kServerNow + ", " + kServerNow},
        {"a name that only begins like the clock", "SELECT nowhere, know() FROM t",
         "SELECT nowhere, know() FROM t"},
        {"a column in GBK order", "SELECT sc_id FROM store_coding ORDER BY sc_id COLLATE gbk",
         "SELECT sc_id FROM store_coding ORDER BY convert_to(sc_id, 'GBK') NULLS FIRST"},
        {"qualified and quoted names, two keys",
         "SELECT 1 FROM t ORDER BY t.name COLLATE GBK, \"t\".\"Nm\" collate \"gbk\" DESC",
         "SELECT 1 FROM t ORDER BY convert_to(t.name, 'GBK') NULLS FIRST, convert_to(\"t\".\"Nm\", "
         "'GBK') DESC NULLS LAST"},
        {"an expression in parentheses and a function",
         "SELECT a FROM t ORDER BY (a || b) COLLATE gbk, upper(c) COLLATE gbk",
         "SELECT a FROM t ORDER BY convert_to((a || b), 'GBK') NULLS FIRST, convert_to(upper(c), "
         "'GBK') NULLS FIRST"},
        {"a group's key", "SELECT d FROM e GROUP BY d ORDER BY d COLLATE gbk, 2",
         "SELECT d FROM e GROUP BY d ORDER BY convert_to(d, 'GBK') NULLS FIRST, 2 NULLS FIRST"},
        {"quoted texts and comments are left alone",
         "SELECT 'now() x COLLATE gbk', \"now\" FROM t -- now()\nWHERE b = 'it''s now()'",
         "SELECT 'now() x COLLATE gbk', \"now\" FROM t -- now()\nWHERE b = 'it''s now()'"},
        {"another collation stays", "SELECT a FROM t ORDER BY a COLLATE \"C\"",
         "SELECT a FROM t ORDER BY a COLLATE \"C\" NULLS FIRST"},
        {"nulls sort first as on the embedded engine, inside a query and a window too",
         "SELECT a, (SELECT max(b) FROM u ORDER BY b DESC LIMIT 1), rank() OVER (ORDER BY c) "
         "FROM t ORDER BY a ASC, d nulls last, e FOR UPDATE",
         "SELECT a, (SELECT max(b) FROM u ORDER BY b DESC NULLS LAST LIMIT 1), rank() OVER "
         "(ORDER BY c NULLS FIRST) FROM t ORDER BY a ASC NULLS FIRST, d nulls last, e NULLS FIRST "
         "FOR UPDATE"},
        {"a query in FROM gets a name where it has none",
         "SELECT coalesce(max(m), 0) FROM (SELECT max(op_id) AS m FROM operators UNION ALL "
         "SELECT max(op_id) FROM oprt_power)",
         "SELECT coalesce(max(m), 0) FROM (SELECT max(op_id) AS m FROM operators UNION ALL "
         "SELECT max(op_id) FROM oprt_power) AS dulo_from_1"},
        {"and keeps the one it has",
         "SELECT x.a FROM (SELECT a FROM t) x JOIN (SELECT a FROM u) AS y ON x.a = y.a WHERE "
         "x.a IN (SELECT a FROM v)",
         "SELECT x.a FROM (SELECT a FROM t) x JOIN (SELECT a FROM u) AS y ON x.a = y.a WHERE "
         "x.a IN (SELECT a FROM v)"},
        {"a DISTINCT list in GBK order is sorted outside",
         "SELECT DISTINCT bi_dept AS dept FROM bill ORDER BY dept COLLATE gbk",
         "SELECT * FROM (SELECT DISTINCT bi_dept AS dept FROM bill ) AS dulo_sorted ORDER BY "
         "convert_to(dept, 'GBK') NULLS FIRST"},
        {"so is one sorted by an output name; the keys name the output columns",
         "SELECT b.bi_dept AS dept, b.bi_no FROM bill b ORDER BY dept COLLATE gbk, b.bi_no",
         "SELECT * FROM (SELECT b.bi_dept AS dept, b.bi_no FROM bill b ) AS dulo_sorted ORDER BY "
         "convert_to(dept, 'GBK') NULLS FIRST, bi_no NULLS FIRST"},
        {"the keys outside lose their tables, not the texts and decimals that look qualified",
         "SELECT DISTINCT b.bi_dept FROM bill b ORDER BY CASE WHEN b.bi_dept = 'x.y 总部' THEN "
         "1.5 END, \"b\".\"bi_dept\" COLLATE gbk",
         "SELECT * FROM (SELECT DISTINCT b.bi_dept FROM bill b ) AS dulo_sorted ORDER BY CASE "
         "WHEN bi_dept = 'x.y 总部' THEN 1.5 END NULLS FIRST, convert_to(\"bi_dept\", 'GBK') NULLS "
         "FIRST"},
        {"a host value in GBK order", "SELECT name FROM store WHERE name > ? COLLATE gbk",
         "SELECT name FROM store WHERE name > convert_to(?, 'GBK')"},
        {"a comment after a key is no part of it; a comment holds no key",
         "SELECT a FROM t ORDER BY a -- by a, then b\n, b /* ORDER BY c */",
         "SELECT a FROM t ORDER BY a NULLS FIRST -- by a, then b\n, b NULLS FIRST /* ORDER BY c "
         "*/"},
        {"a query in FROM over two lines gets a name; one named by a quoted name keeps it",
         "SELECT 1 FROM (\nSELECT a FROM t) JOIN (SELECT a FROM u) \"乙\" USING (a)",
         "SELECT 1 FROM (\nSELECT a FROM t) AS dulo_from_1 JOIN (SELECT a FROM u) \"乙\" USING "
         "(a)"},
        {"row locks stay", "SELECT mtrl_id FROM mtrl_coding WHERE mtrl_id = ? FOR UPDATE",
         "SELECT mtrl_id FROM mtrl_coding WHERE mtrl_id = ? FOR UPDATE"},
        {"a host value only tested for null is a text; one that meets a column is left be",
         "SELECT a FROM t WHERE (? IS NULL OR a = ?) AND ? is not  null AND ? IS NULLS AND "
         "'? is null' = b",
         "SELECT a FROM t WHERE (CAST(? AS text) IS NULL OR a = ?) AND CAST(? AS text) is not  "
         "null AND ? IS NULLS AND '? is null' = b"},
    };
    // The case's what goes to the failure message, as many cases differ only in one key.
    for (const auto& c : cases) {
        EXPECT_EQ(dialect::translate(EngineKind::Server, QString::fromUtf8(c.sql)), c.server)
            << c.what;
    }
}

// Only a FOR UPDATE ending the statement is removed, along with the whitespace, semicolon or line
// comment after it; one inside a text or a comment stays, and COLLATE gbk and now() are left for
// the embedded engine as written.
TEST(Dialect, TheEmbeddedEngineDropsRowLocksAndKeepsTheRest) {
    const struct {
        const char* sql;
        const char* embedded;
    } cases[] = {
        {"SELECT bi_status FROM curr_bill WHERE bi_no = ? FOR UPDATE",
         "SELECT bi_status FROM curr_bill WHERE bi_no = ?"},
        {"SELECT a FROM t WHERE b = ?\n  for  update ;  ", "SELECT a FROM t WHERE b = ?"},
        {"SELECT 'FOR UPDATE' FROM t", "SELECT 'FOR UPDATE' FROM t"},
        {"SELECT a FROM t ORDER BY a COLLATE gbk", "SELECT a FROM t ORDER BY a COLLATE gbk"},
        {"UPDATE t SET w = now()", "UPDATE t SET w = now()"},
        {"SELECT a FROM t WHERE b = ? FOR UPDATE -- the rows we change",
         "SELECT a FROM t WHERE b = ?"},
        {"SELECT a FROM t -- never for update", "SELECT a FROM t -- never for update"},
    };
    // Both sides are converted with fromUtf8, so a non-ASCII case added here compares like for
    // like.
    for (const auto& c : cases) {
        EXPECT_EQ(dialect::translate(EngineKind::Embedded, QString::fromUtf8(c.sql)),
                  QString::fromUtf8(c.embedded))
            << c.sql;
    }
}

// Mapping shown by this schema: char(n) to varchar(n), date to varchar(10) (the width of
// YYYY-MM-DD), datetime to varchar(23), double to double precision, integer and int to bigint;
// varchar, text, constraints, comments and CREATE INDEX pass through unchanged.
TEST(Dialect, ServerTypesForTheEmbeddedSchema) {
    const QString embedded = QStringLiteral(
        "-- Dates and datetimes are texts; no char(n) is padded.\n"
        "CREATE TABLE curr_bill (\n"
        "    bi_no       char(10) NOT NULL PRIMARY KEY,\n"
        "    bi_date     date,\n"
        "    login_dt    datetime,\n"
        "    bd_qntty    double,\n"
        "    bi_status   integer,\n"
        "    bd_item     int NOT NULL,\n"
        "    op_pswd     varchar(128),\n"
        "    style       text\n"
        ");\n"
        "CREATE INDEX curr_bill_date ON curr_bill (bi_date);");
    // The whole script is compared, so line breaks and column alignment must survive the rewrite.
    EXPECT_EQ(dialect::serverSchema(embedded),
              QStringLiteral("-- Dates and datetimes are texts; no char(n) is padded.\n"
                             "CREATE TABLE curr_bill (\n"
                             "    bi_no       varchar(10) NOT NULL PRIMARY KEY,\n"
                             "    bi_date     varchar(10),\n"
                             "    login_dt    varchar(23),\n"
                             "    bd_qntty    double precision,\n"
                             "    bi_status   bigint,\n"
                             "    bd_item     bigint NOT NULL,\n"
                             "    op_pswd     varchar(128),\n"
                             "    style       text\n"
                             ");\n"
                             "CREATE INDEX curr_bill_date ON curr_bill (bi_date);"));
}

// A type word is replaced only where it stands as a column's type: not inside a DEFAULT text, a
// comment or a quoted name, while an unquoted non-ASCII column name such as 日期 still has its date
// type converted.
TEST(Dialect, OnlyTheTypesOfASchemaChange) {
    const struct {
        const char* what;
        const char* embedded;
        const char* server;
    } cases[] = {
        {"texts and comments that name types in words",
         "CREATE TABLE t (a int DEFAULT 0, b char(20) DEFAULT 'int date', c datetime) -- an int "
         "date",
         "CREATE TABLE t (a bigint DEFAULT 0, b varchar(20) DEFAULT 'int date', c varchar(23)) -- "
         "an "
         "int date"},
        {"quoted names that are type words; a date column of a quoted name",
         "CREATE TABLE \"int\" (\"date\" date, \"double\" text,\n  日期 date)",
         "CREATE TABLE \"int\" (\"date\" varchar(10), \"double\" text,\n  日期 varchar(10))"},
        {"a type already the server's", "CREATE TABLE t (d double precision, e DOUBLE)",
         "CREATE TABLE t (d double precision, e double precision)"},
    };
    // The third case shows the mapping is not applied twice: an existing double precision stays as
    // it is, and only the bare DOUBLE gains the word precision.
    for (const auto& c : cases) {
        EXPECT_EQ(dialect::serverSchema(QString::fromUtf8(c.embedded)), QString::fromUtf8(c.server))
            << c.what;
    }
}

// A serialization failure and a deadlock count as busy with the wait broken, while a lock wait
// that ran out is busy without it; both integrity classes give kConstraint, and anything else, the
// empty state included, gives kError.
TEST(Dialect, ServerErrorsAsTheEmbeddedEnginesCodes) {
    const struct {
        const char* state;
        int code;
        bool waitBroken;
    } cases[] = {
        {"40001", dialect::kBusy, true},   // serialization failure
        {"40P01", dialect::kBusy, true},   // deadlock
        {"55P03", dialect::kBusy, false},  // lock wait ran out: it has waited its time
        {"23505", dialect::kConstraint, false}, {"23503", dialect::kConstraint, false},
        {"42601", dialect::kError, false},      {"08001", dialect::kError, false},
        {"", dialect::kError, false},
    };
    for (const auto& c : cases) {
        const QString state = QString::fromLatin1(c.state);
        EXPECT_EQ(dialect::codeOfServerState(state), c.code) << c.state;
        EXPECT_EQ(dialect::isWaitBroken(state), c.waitBroken) << c.state;
        // Every state listed, including the empty one, must give a negative code, so no server
        // error can be read as success by callers that test for zero.
        EXPECT_LT(dialect::codeOfServerState(state), 0) << "never success: " << c.state;
    }
}

}  // namespace
