// The connect string read and written without a connection.

#include "runtime/db/connectstring.h"

#include <gtest/gtest.h>

using namespace dulo::db;

namespace {

// Values in braces carry any text, a doubled "}" being one; a malformed string gives nothing,
// so a connection made from it fails instead of guessing.
TEST(Connect, ReadsTheValuesOfAConnectString) {
    struct Case {
        const char* parm;
        QHash<QString, QString> values;
    } cases[] = {
        {"ConnectString='DSN=dulo;UID=dba;PWD=sql'",
         {{"DSN", "dulo"}, {"UID", "dba"}, {"PWD", "sql"}}},
        {"connectstring = ' dsn = dulo ; pwd= ; '", {{"DSN", "dulo"}, {"PWD", ""}}},
        {"ConnectString='DSN=dulo;PWD={x;DSN=other}'", {{"DSN", "dulo"}, {"PWD", "x;DSN=other"}}},
        {"ConnectString='DSN=dulo;PWD={a}}b'c=d;}'", {{"DSN", "dulo"}, {"PWD", "a}b'c=d;"}}},
        {"ConnectString='DSN=dulo;DSN=other;UID=dba'", {{"DSN", "dulo"}, {"UID", "dba"}}},
        {"ConnectString='DSN=dulo;PWD={x}y'", {}},
        {"ConnectString='DSN=dulo;PWD={open'", {}},
        {"ConnectString='DSN=dulo", {}},
        {"DSN=dulo;UID=dba", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connectStringValues(QString::fromUtf8(c.parm)), c.values) << c.parm;
    }
    for (const QString& value : {QStringLiteral(""), QStringLiteral("}"), QStringLiteral("{}}"),
                                 QStringLiteral("密码;UID=x'"), QStringLiteral(" a b ")}) {
        const QString parm =
            QStringLiteral("ConnectString='DSN=dulo;PWD=") + quoteConnectValue(value) + u'\'';
        EXPECT_EQ(connectStringValues(parm).value(QStringLiteral("PWD")), value)
            << qPrintable(parm);
        EXPECT_EQ(connectStringValues(parm).value(QStringLiteral("DSN")), QStringLiteral("dulo"));
    }
}

}  // namespace
