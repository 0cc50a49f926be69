/*
 * Builds this system's database from two embedded SQL scripts: the schema, and the rows every
 * installation starts with. statementsOf splits a script into single statements for the other
 * functions; requiredTables and addMissingIndexes read the schema's CREATE statements.
 * createDeliveredDatabase writes dulo.db from both scripts plus the administrator row. The server
 * path first makes the database through the maintenance database if needed. It then checks the
 * database's collation, encoding and that none of the tables exist, and runs serverScript and the
 * administrator row inside one db::Work, committing only when every step succeeded.
 */
#include "client/schema/delivered.h"

#include "client/password/password.h"
#include "runtime/db/databasefiles.h"
#include "runtime/db/dialect.h"
#include "runtime/db/failuretext.h"
#include "runtime/db/sqltokens.h"
#include "runtime/db/transaction.h"
#include "runtime/db/work.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace dulo::schema {

// Only a ";" that the tokenizer reports as a symbol ends a statement. For example, "CREATE TABLE
// a(x);; -- c" gives the single entry "CREATE TABLE a(x)", since the empty piece between the two
// semicolons is dropped.
QStringList statementsOf(const QString& script) {
    const db::SqlTokens tokens(script);
    QStringList out;
    QString current;
    // Trimming before the emptiness test means runs of semicolons, blank lines or comment-only
    // stretches never produce an empty statement.
    const auto cut = [&] {
        if (const QString statement = current.trimmed(); !statement.isEmpty()) {
            out << statement;
        }
        current.clear();
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens.isSymbol(i, QLatin1StringView(";"))) {
            cut();
        } else if (tokens[i].kind == db::SqlToken::Comment) {
            current += u' ';  // keeps the words on either side apart
        } else {
            current += tokens.text(i);
        }
    }
    // Picks up a last statement that has no closing semicolon.
    cut();
    return out;
}

namespace {

QString resourceText(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        // qFatal ends the process, so callers never receive an empty script in place of a missing
        // resource.
        qFatal("resource %s is missing", qPrintable(name));
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QString schemaScript() {
    return resourceText(QStringLiteral(":/schema.sql"));
}

const QStringList& requiredTables() {
    // Computed once, on the first call, from the whole schema script. Names are kept in script
    // order, taken from the word directly after "CREATE TABLE ".
    static const QStringList tables = [] {
        static const QRegularExpression table(QStringLiteral("CREATE TABLE (\\w+)"));
        QStringList names;
        auto it = table.globalMatch(schemaScript());
        while (it.hasNext()) {
            names << it.next().captured(1);
        }
        return names;
    }();
    return tables;
}

void addMissingIndexes(db::Transaction& t) {
    // The lookahead makes capturedEnd the position just after "CREATE INDEX ", so "CREATE INDEX
    // ix_a ON a(x)" becomes "CREATE INDEX IF NOT EXISTS ix_a ON a(x)". The "^" works because
    // statementsOf hands over trimmed statements.
    static const QRegularExpression index(QStringLiteral("^CREATE INDEX (?=\\w)"));
    for (const QString& sql : statementsOf(schemaScript())) {
        const QRegularExpressionMatch m = index.match(sql);
        if (!m.hasMatch()) {
            continue;
        }
        const QString missing =
            QString(sql).insert(m.capturedEnd(), QStringLiteral("IF NOT EXISTS "));
        // The first failure ends the loop, leaving its error in `t`; the remaining indexes are not
        // tried.
        if (t.execute(missing) != 0) {
            return;
        }
    }
}

QString deliveredScript() {
    return resourceText(QStringLiteral(":/delivered.sql"));
}

namespace {

// Shared by the file and server paths; only the result of gf_password_hash reaches the table,
// bound as a parameter.
db::Statement administratorRow(const QString& adminPassword) {
    return {QStringLiteral("INSERT INTO operators (op_id, op_name, op_pswd) VALUES (?, ?, ?)"),
            {kAdminId, QString::fromUtf8(kAdminName), gf_password_hash(adminPassword)}};
}

}  // namespace

bool createDeliveredDatabase(const QString& folder, const QString& adminPassword, QString* error) {
    // Checked before any file is touched.
    if (adminPassword.isEmpty()) {
        *error = QStringLiteral("超级用户的初始密码不能为空");
        return false;
    }
    const QList<db::Statement> rows = {administratorRow(adminPassword)};
    const QString file = QDir(folder).filePath(QStringLiteral("dulo.db"));
    const int rc = db::createDatabaseFile(file, schemaScript() + deliveredScript(), rows, error);
    // A result of -2 replaces whatever text the call left in `error` with the disk-full sentence.
    // Any other nonzero result keeps that text behind the file's path.
    if (rc == -2) {
        *error = db::failuretext::diskFull(QDir::toNativeSeparators(file));
        return false;
    }
    if (rc != 0) {
        *error = QStringLiteral("无法建立数据库 %1:%2").arg(QDir::toNativeSeparators(file), *error);
        return false;
    }
    return true;
}

QStringList serverScript() {
    QStringList statements;
    // The schema is converted as one script before splitting, while the delivered rows are
    // translated one statement at a time. The schema comes first so the tables exist before their
    // rows.
    for (const QString& sql : statementsOf(db::dialect::serverSchema(schemaScript()))) {
        statements << sql;
    }
    for (const QString& sql : statementsOf(deliveredScript())) {
        statements << db::dialect::translate(db::EngineKind::Server, sql);
    }
    return statements;
}

namespace {

QString connectString(const client::ServerSettings& server, const QString& database) {
    return db::serverConnectString(server.host, server.port, database, server.user,
                                   server.password);
}

// Doubling embedded quotes keeps the name one identifier: my"db becomes "my""db".
QString quotedName(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Makes the database when the server has none of that name. The maintenance database
// "postgres" is asked; a user who may not reach it must be given the database beforehand.
bool ensureDatabase(const client::ServerSettings& server, QString* error) {
    db::Transaction maintenance;
    maintenance.setDbParm(connectString(server, QStringLiteral("postgres")));
    // Returns true so that the later connect in createServerDatabase reports the real failure.
    if (maintenance.connect() != 0) {
        return true;  // the connection to the database itself tells what is wrong
    }
    qint64 found = 0;
    if (maintenance.selectInto(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"),
                               {server.database}, {&found}) != 0) {
        *error =
            QStringLiteral("读取数据库服务器的信息时产生错误:%1").arg(maintenance.sqlErrText());
        return false;
    }
    if (found > 0) {
        return true;
    }
    // The name cannot be a host value here; it goes in as a quoted name.
    if (maintenance.execute(QStringLiteral("CREATE DATABASE ") + quotedName(server.database) +
                            QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                                           "LC_CTYPE 'C'")) != 0) {
        *error = QStringLiteral("无法在数据库服务器上建立数据库 %1:%2")
                     .arg(server.database, maintenance.sqlErrText());
        return false;
    }
    return true;
}

}  // namespace

bool createServerDatabase(const client::ServerSettings& server, const QString& adminPassword,
                          QString* error) {
    if (adminPassword.isEmpty()) {
        *error = QStringLiteral("超级用户的初始密码不能为空");
        return false;
    }
    if (!ensureDatabase(server, error)) {
        return false;
    }
    db::Transaction t;
    t.setDbParm(connectString(server, server.database));
    // A refused login gets advice about the user name and password fields. Every other connect
    // failure is caught by the sqlCode test below.
    if (t.connect() == db::dialect::kRefused) {
        // Said as it stands: the sentence names the server, the user and the database.
        *error = db::failuretext::withAdvice(
            t.sqlErrText(), QStringLiteral("请改正“用户名”和“密码”两栏后再安装一次。"));
        return false;
    }
    if (t.sqlCode() != 0) {
        *error = QStringLiteral("无法连接数据库服务器上的数据库 %1:%2")
                     .arg(server.database, t.sqlErrText());
        return false;
    }
    QString collation;
    QString encoding;
    if (t.selectInto(QStringLiteral("SELECT datcollate, pg_encoding_to_char(encoding) FROM "
                                    "pg_database WHERE datname = current_database()"),
                     {}, {&collation, &encoding}) != 0) {
        *error = QStringLiteral("读取数据库服务器的信息时产生错误:%1").arg(t.sqlErrText());
        return false;
    }
    // Texts sort as on the embedded engine only in byte order, and GBK order needs UTF-8.
    if ((collation != QLatin1String("C") && collation != QLatin1String("POSIX")) ||
        encoding != QLatin1String("UTF8")) {
        *error =
            QStringLiteral("数据库 %1 必须使用 UTF8 编码和 LC_COLLATE 'C'(现在是 %2 编码和 %3)")
                .arg(server.database, encoding, collation);
        return false;
    }
    // Lower-cased because PostgreSQL stores unquoted table names in lower case in
    // information_schema. With three tables, the query ends "IN (?,?,?)", one placeholder per
    // name.
    qint64 present = 0;
    QStringList lowered;
    for (const QString& table : requiredTables()) {
        lowered << table.toLower();
    }
    if (t.selectInto(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                    "table_schema = current_schema() AND table_name IN (") +
                         QStringList(lowered.size(), QStringLiteral("?")).join(u',') + u')',
                     QVariantList(lowered.cbegin(), lowered.cend()), {&present}) != 0) {
        *error = QStringLiteral("读取数据库服务器的信息时产生错误:%1").arg(t.sqlErrText());
        return false;
    }
    // A single matching table is enough to refuse, so an existing installation is never
    // overwritten.
    if (present > 0) {
        *error =
            QStringLiteral("数据库 %1 中已有本系统的数据表,没有做任何改动").arg(server.database);
        return false;
    }
    db::Work work(t);
    bool ok = true;
    // Once `ok` is false, the && skips every later execute, so sqlErrText still holds the first
    // failure. commit is reached only when all statements and the administrator row succeeded.
    for (const QString& sql : serverScript()) {
        ok = ok && t.execute(sql) == 0;
    }
    const db::Statement admin = administratorRow(adminPassword);
    ok = ok && t.execute(admin.sql, admin.values) == 0;
    if (!ok || !work.commit()) {
        *error = QStringLiteral("建立数据表时产生错误,没有做任何改动:%1").arg(t.sqlErrText());
        return false;
    }
    return true;
}

}  // namespace dulo::schema
