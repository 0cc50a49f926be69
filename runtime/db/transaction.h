#pragma once

// The transaction object: one connection to the system's database, the values it connects
// with, auto-commit, statements with bound host values, and the result of the last statement
// (sqlCode 0 / 100 / negative, sqlErrText, sqlNRows). The client owns one instance, `sqlca`.
//
// The data source `dulo` is the file dulo.db of the working folder; a connect string that names
// a DRIVER reaches the network edition's server instead (runtime/db/connectstring.h). A
// connection never creates that file; it is made once by the installer. Statements are written
// once; runtime/db/dialect.h says what changes on the server, runtime/db/connection.h what the
// two engines do differently.

#include "runtime/db/connectstring.h"
#include "runtime/db/dialect.h"
#include "runtime/db/value.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <variant>

namespace dulo::db {

class Compiled;
class Connection;
struct Failure;
class Lease;

// Host values of a statement, bound in order to its `?` placeholders.
using Values = QVariantList;

// A host variable that a single-row SELECT fills. Typed targets take the stored value converted
// to their type; a null lands as QString() (a null text, unlike ""), 0 in int, qint64 and
// double, and an invalid QDate/QDateTime. A QVariant target keeps null as QVariant() and gets
// dates and datetimes as QDate/QDateTime when the column is declared date/datetime, otherwise
// the stored value as it is (text, qint64 or double).
using Target = std::variant<QVariant*, QString*, int*, qint64*, double*, QDate*, QDateTime*>;

// The current row while Transaction::select runs. Valid only inside the callback.
class Row {
  public:
    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QString columnName(int column) const;
    // The stored value as it is: null, text, qint64 or double.
    [[nodiscard]] QVariant raw(int column) const;
    // The stored value as a host value of the given type (see fromEngine).
    [[nodiscard]] QVariant value(int column, ValueType type) const;
    [[nodiscard]] bool isNull(int column) const;

    // The embedded engine's cells read straight, without a QVariant, for a reader that keeps
    // them in a form of its own. Only where `straight()` (on the server, use value()); the
    // column must exist. A cell is looked up once and read as it is kept: a text lies in the
    // file's own encoding (`utf8()` tells which) and stays valid until the next row or another
    // read of the same cell.
    enum class Stored { Null, Integer, Float, Text, Blob };
    struct Cell {
        Stored stored = Stored::Null;
        qint64 integer = 0;          // Integer
        double real = 0;             // Float
        const void* text = nullptr;  // Text: UTF-8 bytes or UTF-16 units
        int bytes = 0;               // Text: its length in bytes
        [[nodiscard]] QByteArrayView utf8() const {
            return {static_cast<const char*>(text), bytes};
        }
        [[nodiscard]] QStringView utf16() const {
            return {static_cast<const char16_t*>(text), bytes / 2};
        }
    };
    [[nodiscard]] bool straight() const { return straight_; }
    [[nodiscard]] bool utf8() const { return utf8_; }
    [[nodiscard]] Cell cell(int column) const;

  private:
    friend class EmbeddedStatement;
    friend class ServerStatement;
    // The current row of a statement that the engine compiled; each engine reads its own.
    // `straight`: its cells can be read by cell(); `utf8`: its texts lie in UTF-8.
    Row(const Compiled& statement, bool straight, bool utf8)
        : statement_(&statement), straight_(straight), utf8_(utf8) {}
    const Compiled* statement_;
    bool straight_;
    bool utf8_;
};

class Transaction {
  public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // --- connection values (read by connect()) ---
    [[nodiscard]] QString dbms() const { return dbms_; }
    void setDbms(const QString& dbms) { dbms_ = dbms; }
    [[nodiscard]] QString database() const { return database_; }
    void setDatabase(const QString& database) { database_ = database; }
    [[nodiscard]] QString userId() const { return userId_; }
    void setUserId(const QString& userId) { userId_ = userId; }
    [[nodiscard]] QString dbPass() const { return dbPass_; }
    void setDbPass(const QString& dbPass) { dbPass_ = dbPass; }
    // "ConnectString='DSN=dulo;UID=dba;PWD=…'"
    [[nodiscard]] QString dbParm() const { return dbParm_; }
    void setDbParm(const QString& dbParm) { dbParm_ = dbParm; }
    // The folder where data sources resolve: DSN=x is the file x.db there. Empty (the default)
    // means the current folder at the time of connect().
    [[nodiscard]] QString workingFolder() const { return workingFolder_; }
    void setWorkingFolder(const QString& folder) { workingFolder_ = folder; }
    // Milliseconds a statement waits for another client's lock before it fails (default 10 s).
    // A change applies at once to an open connection too. On the server a statement outside a
    // transaction that the server made give way (deadlock, serialization) runs again within the
    // same time; inside a transaction it fails, since the other client waits for this one.
    [[nodiscard]] int busyTimeout() const { return busyTimeout_; }
    void setBusyTimeout(int milliseconds);
    // Called on the statement's thread when a statement begins to wait for another client's
    // lock (once per wait), e.g. to show that the program is busy. None by default. The server
    // does not tell when a wait begins, so there it is not called.
    void setLockWaitHandler(std::function<void()> handler);

    // --- a lost connection to the server ---
    // On the server every call is bounded: one that takes longer than the busy time and a
    // moment more (a server that does not answer) fails and shuts the connection, as one that
    // the server ended (a restart) is shut. The statement fails; the next statement outside a
    // transaction connects again first, one attempt (a failed one is not tried again within
    // the busy time). Inside a transaction with auto-commit off each statement fails, since its
    // work went with the connection, until commit() (which fails) or rollback() ends it. A
    // transaction that a savepoint began under auto-commit ends with the connection: its
    // savepoints are forgotten (rolling back to one or releasing it fails at once, without a
    // call to the server) and the next statement connects again.
    enum class ConnectionEvent {
        Lost,             // the connection is lost; the text says why
        ReconnectFailed,  // connecting again failed; the text says why
    };
    using ConnectionHandler = std::function<void(ConnectionEvent, const QString& text)>;
    // Called on the statement's thread, after the call to the server has ended, to tell the
    // operator. None by default.
    void setConnectionHandler(ConnectionHandler handler) {
        connectionHandler_ = std::move(handler);
    }
    // True from the loss of the connection until it is made again.
    [[nodiscard]] bool connectionLost() const;

    // --- auto-commit ---
    // Off: the next statement begins a transaction that commit() or rollback() ends; the
    // statement after that begins the next one. Switching it on commits an open transaction
    // (or, when that commit fails, rolls it back; sqlCode tells).
    [[nodiscard]] bool autoCommit() const { return autoCommit_; }
    void setAutoCommit(bool on);

    // --- connecting ---
    // The tables a database must have to count as the program's own; the program says which.
    // connect() refuses a database without them. None by default.
    [[nodiscard]] const QStringList& requiredTables() const { return requiredTables_; }
    void setRequiredTables(const QStringList& tables) { requiredTables_ = tables; }

    // Opens the data source of dbParm; 0 or a negative code (sqlCode, sqlErrText set). Fails
    // without creating or changing any file when the file is missing, is not a database or
    // lacks one of the required tables (on the server: is no PostgreSQL server, refuses the
    // login, or its database lacks one of them).
    int connect();
    // The engine of the open connection (of the last one when none is open).
    [[nodiscard]] EngineKind engine() const { return engine_; }
    int disconnect();
    [[nodiscard]] bool isConnected() const;
    // The database file of the open connection (empty when not connected).
    [[nodiscard]] QString databaseFile() const;

    // --- transaction ---
    int commit();
    int rollback();
    // True while a transaction begun with auto-commit off is open.
    [[nodiscard]] bool inTransaction() const { return inTransaction_; }
    // For work that is rolled back as a whole when one of its statements fails, and runs no
    // further statement after a failure: on the server its statements then run without a
    // savepoint each (which only serves to go on after a failure). After a failed statement
    // commit() fails and the work goes back. Ends with the transaction (commit, rollback, a
    // lost connection, disconnect).
    void setAllOrNothing(bool on) { allOrNothing_ = on; }

    // Savepoints for all-or-nothing work inside or outside a transaction: rollbackTo undoes to
    // the savepoint and keeps it, release drops it (and, outside a transaction, commits).
    int savepoint(const QString& name);
    int release(const QString& name);
    int rollbackTo(const QString& name);

    // --- result of the last statement ---
    [[nodiscard]] int sqlCode() const { return sqlCode_; }
    [[nodiscard]] QString sqlErrText() const { return sqlErrText_; }
    [[nodiscard]] qint64 sqlNRows() const { return sqlNRows_; }

    // --- statements ---
    // Any statement; 0 or negative. sqlNRows: rows the statement changed.
    int execute(const QString& sql, const Values& values = {});
    // Single-row SELECT … INTO: 0 when a row was found (the targets get its first columns in
    // order), 100 when none (the targets stay unchanged), negative on error.
    int selectInto(const QString& sql, const Values& values, std::initializer_list<Target> targets);
    // Multi-row SELECT: calls onRow for each row until it answers false. Returns the number of
    // rows handed over, or -1 (sqlCode negative). sqlCode is 0 on success, even for no rows.
    using RowHandler = std::function<bool(const Row&)>;
    qint64 select(const QString& sql, const Values& values, const RowHandler& onRow);

    // --- the engine's clock ---
    // The current date and time of the database server, with milliseconds. The SQL function
    // now() gives the same in statements, as a datetime text (see value.h).
    [[nodiscard]] QDateTime serverNow();

    // --- a copy of the whole database ---
    // Copies the open database into `path`, replacing it: one self-contained file (no log
    // beside it), consistent even while other clients write. 0 or negative (sqlErrText). The
    // embedded engine only: a server is copied with the server's own tools. The copies of
    // database files that no Transaction holds open are in runtime/db/databasefiles.h.
    int backupTo(const QString& path);

  private:
    // Makes the connection of `pairs` (the server's) or of the data source's file.
    std::unique_ptr<Connection> open(const QHash<QString, QString>& pairs, Failure* failure);
    // Gives the open connection the busy time and the lock-wait handler.
    void applyBusyTimeout();
    // Binds and executes a compiled statement of `sql` on the open connection (beginning a
    // transaction when one is due); an empty lease with the error set when it fails.
    Lease run(const QString& sql, const Values& values);
    // Fails a select whose statement was dropped with its connection while its rows were read.
    qint64 cutShort();
    int endTransaction(bool commit);
    // The end of a transaction, however it ends (commit, rollback, a connection lost or
    // closed): every flag of the transaction goes with it.
    void endWork();
    // Begins a transaction on the open connection; false with the error set.
    bool beginTransaction();
    // Ends the connection's open transaction without looking at the result.
    void abandonTransaction();
    // A lost connection noticed: a transaction that a savepoint began under auto-commit, which
    // nothing but its savepoint ends, ends with it; its savepoints are remembered as lost.
    void endLostWork();
    // Whether the savepoint `name` went with a lost connection; then the error says so and a
    // release (`forget`) forgets it.
    bool lostSavepoint(const QString& name, bool forget);
    // Connects again when the server's connection is lost and no transaction's work went with
    // it. False with the error set when there is no connection to run a statement on.
    bool ensureConnection();
    // Whether every text among the host values can be stored as it is; false with the error
    // set (the statement is not run) when one cannot.
    bool storable(const Values& values);
    int commitOrRollBack();
    bool beginIfNeeded();
    void setError(int code, const QString& text);
    void setError(const Failure& failure);
    void setOk(int code = 0);
    // The guard of one piece of work keeps the error of a failed statement across its
    // rollback.
    friend class Work;

    QString dbms_ = QStringLiteral("ODBC");
    QString database_;
    QString userId_;
    QString dbPass_;
    QString dbParm_;
    QString workingFolder_;
    QStringList requiredTables_;
    int busyTimeout_ = 10000;
    std::function<void()> lockWaitHandler_;
    EngineKind engine_ = EngineKind::Embedded;
    std::unique_ptr<Connection> connection_;
    QElapsedTimer reconnectFailed_;  // since the last failed attempt to connect again
    ConnectionHandler connectionHandler_;

    // sqlca: the transaction's own state.
    bool autoCommit_ = true;
    bool inTransaction_ = false;
    bool allOrNothing_ = false;
    bool spoiled_ = false;        // a statement of all-or-nothing work failed
    QString savepointBegan_;      // the savepoint whose release commits (taken under auto-commit)
    QStringList savepoints_;      // the savepoints set in the open transaction, oldest first
    QStringList lostSavepoints_;  // those that went with a lost connection, not yet released
    QString lostText_;            // why they went
    int sqlCode_ = 0;
    QString sqlErrText_;
    qint64 sqlNRows_ = 0;
};

}  // namespace dulo::db
