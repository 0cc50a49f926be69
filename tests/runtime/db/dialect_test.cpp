#include "runtime/db/dialect.h"

#include <QString>

#include <gtest/gtest.h>

using namespace dulo::db;

namespace {

const QString kServerNow = QStringLiteral("to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS')");

TEST(Dialect, StatementsInTheServersWords) {
    const struct {
        const char* what;
        const char* sql;
        QString server;
    } cases[] = {
        {"the clock", "UPDATE system_status SET work_date = now() WHERE id = 1",
         "UPDATE system_status SET work_date = " + kServerNow + " WHERE id = 1"},
        {"the clock in capitals, spaced, twice", "SELECT NOW ( ), now()",
         "SELECT " + kServerNow + ", " + kServerNow},
        {"a name that only begins like the clock", "SELECT nowhere, know() FROM t",
         "SELECT nowhere, know() FROM t"},
        {"a column in GBK order", "SELECT sc_id FROM store_coding ORDER BY sc_id COLLATE gbk",
         "SELECT sc_id FROM store_coding ORDER BY convert_to(sc_id, 'GBK')"},
        {"qualified and quoted names, two keys",
         "SELECT 1 FROM t ORDER BY t.name COLLATE GBK, \"t\".\"Nm\" collate \"gbk\" DESC",
         "SELECT 1 FROM t ORDER BY convert_to(t.name, 'GBK'), convert_to(\"t\".\"Nm\", 'GBK') "
         "DESC"},
        {"an expression in parentheses and a function",
         "SELECT a FROM t ORDER BY (a || b) COLLATE gbk, upper(c) COLLATE gbk",
         "SELECT a FROM t ORDER BY convert_to((a || b), 'GBK'), convert_to(upper(c), 'GBK')"},
        {"a group's key", "SELECT d FROM e GROUP BY d ORDER BY d COLLATE gbk, 2",
         "SELECT d FROM e GROUP BY d ORDER BY convert_to(d, 'GBK'), 2"},
        {"quoted texts and comments are left alone",
         "SELECT 'now() x COLLATE gbk', \"now\" FROM t -- now()\nWHERE b = 'it''s now()'",
         "SELECT 'now() x COLLATE gbk', \"now\" FROM t -- now()\nWHERE b = 'it''s now()'"},
        {"another collation stays", "SELECT a FROM t ORDER BY a COLLATE \"C\"",
         "SELECT a FROM t ORDER BY a COLLATE \"C\""},
        {"row locks stay", "SELECT mtrl_id FROM mtrl_coding WHERE mtrl_id = ? FOR UPDATE",
         "SELECT mtrl_id FROM mtrl_coding WHERE mtrl_id = ? FOR UPDATE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dialect::translate(EngineKind::Server, QString::fromUtf8(c.sql)), c.server)
            << c.what;
    }
}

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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dialect::translate(EngineKind::Embedded, QString::fromUtf8(c.sql)),
                  QString::fromUtf8(c.embedded))
            << c.sql;
    }
}

TEST(Dialect, ServerTypesForTheEmbeddedSchema) {
    const QString embedded = QStringLiteral(
        "-- Dates and datetimes are texts; no char(n) is padded.\n"
        "CREATE TABLE curr_bill (\n"
        "    bi_no       char(10) NOT NULL PRIMARY KEY,\n"
        "    bi_date     date,\n"
        "    login_dt    datetime,\n"
        "    bd_qntty    double,\n"
        "    bi_status   integer,\n"
        "    op_pswd     varchar(128),\n"
        "    style       text\n"
        ");\n"
        "CREATE INDEX curr_bill_date ON curr_bill (bi_date);");
    EXPECT_EQ(dialect::serverSchema(embedded),
              QStringLiteral("-- Dates and datetimes are texts; no char(n) is padded.\n"
                             "CREATE TABLE curr_bill (\n"
                             "    bi_no       varchar(10) NOT NULL PRIMARY KEY,\n"
                             "    bi_date     varchar(10),\n"
                             "    login_dt    varchar(23),\n"
                             "    bd_qntty    double precision,\n"
                             "    bi_status   integer,\n"
                             "    op_pswd     varchar(128),\n"
                             "    style       text\n"
                             ");\n"
                             "CREATE INDEX curr_bill_date ON curr_bill (bi_date);"));
}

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
        EXPECT_LT(dialect::codeOfServerState(state), 0) << "never success: " << c.state;
    }
}

}  // namespace
