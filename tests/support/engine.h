#pragma once
// The engine the suite runs on. By default every test gets the embedded database file dulo.db
// in its own temporary folder. With DULO_TEST_ENGINE=postgres it gets a database of its own on
// the PostgreSQL server named by DULO_TEST_PGHOST, DULO_TEST_PGPORT, DULO_TEST_PGUSER and
// DULO_TEST_PGPASSWORD (scripts/postgres.sh starts one), cloned from a template that the first
// test of a run makes, and dropped when the test ends; the test's folder then holds the
// network edition's settings (dulo.ini) that name that database, so the client reaches it as
// an installed client would.

#include <QString>
#include <QStringList>

namespace dulo::db {
class Transaction;
}

namespace dulo::testing {

// True when the suite runs on the PostgreSQL server.
[[nodiscard]] bool onServer();

// The reason a test about the embedded engine itself (its file, its copies, its handles) gives
// when it is skipped on the server.
inline constexpr const char* kEmbeddedOnly =
    "about the embedded engine itself (its database file, file copies, statement hooks)";

// The database of one test; on the server it is dropped with this object.
class TestDatabase {
  public:
    TestDatabase() = default;
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The delivered database with the administrator's password `adminPassword` for the working
    // folder `folder`. False with `error` set.
    [[nodiscard]] bool createDelivered(const QString& folder, const QString& adminPassword,
                                       QString* error);

    // A database of a test's own tables for the working folder `folder`: the statements of
    // `script`, in the embedded engine's words (on the server the client's dialect gives their
    // column types in the server's). False with `error` set.
    [[nodiscard]] bool createFromScript(const QString& folder, const QString& script,
                                        QString* error);

    // The name of the database on the server; empty on the embedded engine.
    [[nodiscard]] const QString& serverName() const { return name_; }

  private:
    // Makes a new database on the server with `create` (its name in place of %1) and names it
    // in the folder's settings.
    bool createOnServer(const QString& folder, const QString& create, QString* error);

    QString name_;
};

// A statement that a test runs to set the scene, written in the embedded engine's words, made
// fit for the engine of the run. On the server these differ, and the client's own dialect
// does not meet them, since the client never says them:
//   CREATE TRIGGER t BEFORE INSERT|UPDATE [OF c]|DELETE ON x [WHEN cond]
//       BEGIN SELECT RAISE(ABORT, 'text'); END
//                   a trigger that refuses the change with `text` (how a test makes the
//                   database fail a write), there a PL/pgSQL trigger that raises the same text;
//   DROP TRIGGER t  drops it from the table it was made on;
//   typeof(c)       the storage class 'integer', 'real', 'text' or 'null' of a value.
// Everything else is left as it is. One statement or more, to run in order.
[[nodiscard]] QStringList forEngine(const QString& sql);

// The server process behind the connection of `t`, stopped as a server that no longer answers
// (the connection stays; no statement gets an answer). It runs again when this object ends: a
// stopped process holds up every drop of a database on the server.
class FrozenServer {
  public:
    explicit FrozenServer(db::Transaction& t);
    ~FrozenServer();
    FrozenServer(const FrozenServer&) = delete;
    FrozenServer& operator=(const FrozenServer&) = delete;

    // Whether the process stands still; false (the test fails) when it could not be stopped.
    [[nodiscard]] bool frozen() const { return frozen_; }
    [[nodiscard]] qint64 pid() const { return pid_; }

  private:
    qint64 pid_ = 0;
    bool frozen_ = false;
};

// Ends the session of the server process behind `t`'s connection from another connection,
// `admin`, as a server's restart ends it, and returns once the process is gone. False when it
// cannot.
[[nodiscard]] bool endServerSession(db::Transaction& t, db::Transaction& admin);

// Lets the server take new connections to the test database `database`, or refuses them (as a
// server that is not yet up again). False with `error` set.
[[nodiscard]] bool allowConnections(const QString& database, bool allow, QString* error);

// Gives `t` the connect values of the test database of the working folder `folder`, as the
// client's connection service gives them from that folder's settings.
void setConnectValues(db::Transaction& t, const QString& folder);

}  // namespace dulo::testing
