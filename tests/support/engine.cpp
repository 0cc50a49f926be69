#include "tests/support/engine.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>

#include <QThread>

#include <signal.h>

#include <cstdio>
#include <vector>

#include "client/schema/delivered.h"
#include "client/settings/settings.h"
#include "runtime/db/databasefiles.h"
#include "runtime/db/dialect.h"
#include "runtime/db/transaction.h"

namespace dulo::testing {
namespace {

// Every test program of a run agrees on this key: whoever holds it makes the template.
constexpr qint64 kTemplateLock = 0x64756c6f;  // "dulo"

client::ServerSettings serverOfEnvironment() {
    client::ServerSettings s;
    s.host = qEnvironmentVariable("DULO_TEST_PGHOST", QStringLiteral("127.0.0.1"));
    s.port = qEnvironmentVariableIntValue("DULO_TEST_PGPORT");
    s.user = qEnvironmentVariable("DULO_TEST_PGUSER");
    s.password = qEnvironmentVariable("DULO_TEST_PGPASSWORD");
    return s;
}

// The program's one connection for creating and dropping databases, to the server's own
// database `postgres`; statements through libpq, since CREATE and DROP DATABASE run outside
// any transaction and the client's connection has no business with them.
class Admin {
  public:
    static Admin& instance() {
        static Admin admin;
        return admin;
    }

    ~Admin() {
        if (conn_ != nullptr) {
            PQfinish(conn_);
        }
    }

    // Runs `sql` with the texts `params` as $1, $2, …; false with `error` set. `rows` (optional)
    // gets the number of rows of a query.
    bool exec(const QString& sql, const QStringList& params, QString* error, int* rows = nullptr) {
        if (!connected(error)) {
            return false;
        }
        std::vector<QByteArray> texts;
        std::vector<const char*> values;
        for (const QString& p : params) {
            texts.push_back(p.toUtf8());
        }
        for (const QByteArray& t : texts) {
            values.push_back(t.constData());
        }
        PGresult* result = PQexecParams(conn_, sql.toUtf8().constData(), int(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && error != nullptr) {
            *error = sql + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(result));
        }
        if (ok && rows != nullptr) {
            *rows = PQntuples(result);
        }
        PQclear(result);
        return ok;
    }

    // A name as an identifier in a statement.
    QString identifier(const QString& name) {
        QString error;
        if (!connected(&error)) {
            return name;
        }
        const QByteArray utf8 = name.toUtf8();
        char* quoted = PQescapeIdentifier(conn_, utf8.constData(), size_t(utf8.size()));
        const QString out = QString::fromUtf8(quoted);
        PQfreemem(quoted);
        return out;
    }

  private:
    bool connected(QString* error) {
        if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) {
            return true;
        }
        if (conn_ != nullptr) {
            PQfinish(conn_);
        }
        const client::ServerSettings s = serverOfEnvironment();
        const QByteArray host = s.host.toUtf8();
        const QByteArray port = QByteArray::number(s.port);
        const QByteArray user = s.user.toUtf8();
        const QByteArray password = s.password.toUtf8();
        const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
        const char* values[] = {host.constData(),     port.constData(), user.constData(),
                                password.constData(), "postgres",       nullptr};
        conn_ = PQconnectdbParams(keys, values, 0);
        if (PQstatus(conn_) != CONNECTION_OK) {
            if (error != nullptr) {
                *error = QStringLiteral("the test server at %1:%2 (DULO_TEST_PG…): %3")
                             .arg(s.host)
                             .arg(s.port)
                             .arg(QString::fromUtf8(PQerrorMessage(conn_)));
            }
            return false;
        }
        return true;
    }

    PGconn* conn_ = nullptr;
};

// The run's template of the delivered database with this administrator's password: its name
// says what it holds, so a changed schema makes a new one on a server that is still running.
QString templateName(const QString& adminPassword) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(schema::serverScript().join(QLatin1Char('\n')).toUtf8());
    hash.addData(adminPassword.toUtf8());
    return QStringLiteral("dulo_template_") + QString::fromLatin1(hash.result().toHex().left(16));
}

// Makes the template unless another program of the run has made it. It is built under a name
// of its own and renamed when complete, so a program that dies half-way leaves no template
// that looks whole.
bool ensureTemplate(const QString& name, const QString& adminPassword, QString* error) {
    Admin& admin = Admin::instance();
    const QString lock = QString::number(kTemplateLock);
    if (!admin.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(lock), {}, error)) {
        return false;
    }
    int rows = 0;
    bool ok = admin.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {name},
                         error, &rows);
    if (ok && rows == 0) {
        const QString building = name + QStringLiteral("_building");
        client::ServerSettings server = serverOfEnvironment();
        server.database = building;
        ok = admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + admin.identifier(building), {},
                        error) &&
             schema::createServerDatabase(server, adminPassword, error) &&
             admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                            .arg(admin.identifier(building), admin.identifier(name)),
                        {}, error);
    }
    QString unlockError;
    admin.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(lock), {}, &unlockError);
    return ok;
}

// A name no other test of the run takes: the program, a count within it and chance.
QString newDatabaseName() {
    static int count = 0;
    return QStringLiteral("dulo_test_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++count)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

}  // namespace

bool onServer() {
    return qEnvironmentVariable("DULO_TEST_ENGINE")
               .compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0;
}

TestDatabase::~TestDatabase() {
    if (name_.isEmpty()) {
        return;
    }
    Admin& admin = Admin::instance();
    QString error;
    // A connection that a failed test left open must not keep the database.
    if (!admin.exec(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(admin.identifier(name_)),
            {}, &error)) {
        fprintf(stderr, "test database not dropped: %s\n", qPrintable(error));
    }
}

bool TestDatabase::createDelivered(const QString& folder, const QString& adminPassword,
                                   QString* error) {
    if (!onServer()) {
        return schema::createDeliveredDatabase(folder, adminPassword, error);
    }
    if (adminPassword.isEmpty()) {
        // As the embedded installation does: no administrator without a password.
        return schema::createDeliveredDatabase(folder, adminPassword, error);
    }
    const QString source = templateName(adminPassword);
    if (!ensureTemplate(source, adminPassword, error)) {
        return false;
    }
    return createOnServer(
        folder,
        QStringLiteral("CREATE DATABASE %1 TEMPLATE ") + Admin::instance().identifier(source),
        error);
}

bool TestDatabase::createFromScript(const QString& folder, const QString& script, QString* error) {
    if (!onServer()) {
        return db::createDatabaseFile(QDir(folder).filePath(QStringLiteral("dulo.db")), script, {},
                                      error) == 0;
    }
    // Texts in byte order, as the network edition's database keeps them.
    if (!createOnServer(folder,
                        QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                       "LC_COLLATE 'C' LC_CTYPE 'C'"),
                        error)) {
        return false;
    }
    db::Transaction maker;
    setConnectValues(maker, folder);
    if (maker.connect() != 0 || maker.execute(db::dialect::serverSchema(script)) != 0) {
        *error = maker.sqlErrText();
        return false;
    }
    return maker.disconnect() == 0;
}

bool TestDatabase::createOnServer(const QString& folder, const QString& create, QString* error) {
    Admin& admin = Admin::instance();
    const QString name = newDatabaseName();
    if (!admin.exec(create.arg(admin.identifier(name)), {}, error)) {
        return false;
    }
    name_ = name;
    client::ServerSettings server = serverOfEnvironment();
    server.database = name;
    if (!client::Settings::writeServer(folder, server)) {
        *error = QStringLiteral("cannot write the settings of ") + folder;
        return false;
    }
    return true;
}

QStringList forEngine(const QString& sql) {
    if (!onServer()) {
        return {sql};
    }
    // The table of each trigger made, for its DROP: the tests of a program run one by one.
    static QHash<QString, QString> tables;
    static const QRegularExpression create(
        QStringLiteral(
            R"(^\s*CREATE\s+TRIGGER\s+(\w+)\s+BEFORE\s+(INSERT|DELETE|UPDATE(?:\s+OF\s+)"
            R"(\w+(?:\s*,\s*\w+)*)?)\s+ON\s+(\w+)\s+(?:WHEN\s+(.+?)\s+)?BEGIN\s+SELECT\s+)"
            R"(RAISE\s*\(\s*ABORT\s*,\s*'([^']*)'\s*\)\s*;\s*END\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression drop(QStringLiteral(R"(^\s*DROP\s+TRIGGER\s+(\w+)\s*;?\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression typeOf(QStringLiteral(R"(\btypeof\s*\(\s*([\w.]+)\s*\))"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = create.match(sql); m.hasMatch()) {
        const QString name = m.captured(1);
        const QString table = m.captured(3);
        tables.insert(name, table);
        // The function's body is a quoted text, which the client's dialect leaves alone.
        const QString function = QStringLiteral("refuse_") + name;
        const QString when =
            m.captured(4).isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(m.captured(4));
        return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql "
                               "AS 'BEGIN RAISE EXCEPTION ''%2''; END'")
                    .arg(function, m.captured(5)),
                QStringLiteral("CREATE TRIGGER \"%1\" BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE "
                               "FUNCTION %5()")
                    .arg(name, m.captured(2), table, when, function)};
    }
    if (const QRegularExpressionMatch m = drop.match(sql); m.hasMatch()) {
        return {QStringLiteral("DROP TRIGGER \"%1\" ON %2")
                    .arg(m.captured(1), tables.value(m.captured(1), QStringLiteral("unknown")))};
    }
    QString out = sql;
    out.replace(typeOf, QStringLiteral("CASE WHEN \\1 IS NULL THEN 'null' WHEN "
                                       "pg_typeof(\\1)::text IN ('double precision', 'real', "
                                       "'numeric') THEN 'real' WHEN pg_typeof(\\1)::text IN "
                                       "('integer', 'bigint', 'smallint') THEN 'integer' ELSE "
                                       "'text' END"));
    return {out};
}

void setConnectValues(db::Transaction& t, const QString& folder) {
    t.setWorkingFolder(folder);
    const client::Settings settings(folder);
    if (settings.engine() == client::Settings::Engine::Server) {
        const client::ServerSettings s = settings.server();
        t.setDbParm(db::serverConnectString(s.host, s.port, s.database, s.user, s.password));
    } else {
        t.setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD=sql'"));
    }
}

namespace {

qint64 serverPid(db::Transaction& t) {
    qint64 pid = 0;
    return t.selectInto(QStringLiteral("SELECT pg_backend_pid()"), {}, {&pid}) == 0 ? pid : 0;
}

}  // namespace

FrozenServer::FrozenServer(db::Transaction& t) : pid_(serverPid(t)) {
    frozen_ = pid_ > 0 && ::kill(pid_t(pid_), SIGSTOP) == 0;
}

FrozenServer::~FrozenServer() {
    if (frozen_) {
        ::kill(pid_t(pid_), SIGCONT);
    }
}

bool allowConnections(const QString& database, bool allow, QString* error) {
    Admin& admin = Admin::instance();
    return admin.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                          .arg(admin.identifier(database),
                               allow ? QStringLiteral("true") : QStringLiteral("false")),
                      {}, error);
}

bool endServerSession(db::Transaction& t, db::Transaction& admin) {
    const qint64 pid = serverPid(t);
    qint64 ended = 0;
    if (pid <= 0 ||
        admin.selectInto(QStringLiteral("SELECT CASE WHEN pg_terminate_backend(CAST(? AS "
                                        "integer)) THEN 1 ELSE 0 END"),
                         {pid}, {&ended}) != 0 ||
        ended != 1) {
        return false;
    }
    // The process ends in its own time; once it is gone, so is its end of the connection.
    for (int tries = 0; tries < 500; ++tries) {
        if (::kill(pid_t(pid), 0) != 0) {
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

}  // namespace dulo::testing
