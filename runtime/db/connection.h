#pragma once

// One open connection to the system's database, as the transaction object uses it: what differs
// between the embedded engine (SQLite, connection_embedded.cpp) and the network edition's server
// (PostgreSQL through ODBC, connection_server.cpp) is behind this interface, and the statements
// compiled on a connection are kept with it. The transaction's own state (auto-commit, the open
// transaction, all-or-nothing work, the result of the last statement) is the Transaction's.

#include "runtime/db/dialect.h"
#include "runtime/db/transaction.h"

#include <QHash>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dulo::db {

// Why a call on a connection failed, for sqlCode and sqlErrText.
struct Failure {
    int code = -1;
    QString text;
    bool worded = false;  // the text is already the operator's sentence, not the engine's words
};

// The text of a driver's error: the database's own where it gives one.
inline QString textOf(const QSqlError& error) {
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// A statement compiled once for its text on a connection. While a Lease holds it nobody else
// is given it.
class Compiled {
  public:
    Compiled() = default;
    virtual ~Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    // Moves to the next row of the statement's result; false at the end, or with `failure`
    // set and `*failed` true when reading failed. A statement whose connection went has no
    // more rows.
    virtual bool next(Failure* failure, bool* failed) = 0;
    // The current row, read straight from the statement through the calls below.
    [[nodiscard]] virtual Row row() const = 0;
    // What Row answers of the current row (see there).
    [[nodiscard]] virtual int columnCount() const = 0;
    [[nodiscard]] virtual QString columnName(int column) const = 0;
    [[nodiscard]] virtual QVariant raw(int column) const = 0;
    [[nodiscard]] virtual QVariant value(int column, ValueType type) const = 0;
    [[nodiscard]] virtual bool isNull(int column) const = 0;
    // The rows the statement changed (none for a query).
    [[nodiscard]] virtual qint64 changes() const = 0;
    // What a QVariant target takes of the current row's `raw` value in `column`: dates and
    // datetimes as such where the engine tells that the column is declared so.
    [[nodiscard]] virtual QVariant declaredValue(int /*column*/, const QVariant& raw) const {
        return raw;
    }

    bool lent = false;
    bool dropped = false;  // its connection went while it was lent out

  protected:
    friend class Lease;
    friend class StatementCache;
    // Leaves the result, so that the statement holds no read lock or open cursor while it waits
    // in the cache.
    virtual void reset() = 0;
    // Lets the statement go with its connection.
    virtual void drop() = 0;
};

// A compiled statement lent out by Connection::run(): when it goes, the statement is reset.
class Lease {
  public:
    Lease() = default;
    explicit Lease(std::shared_ptr<Compiled> compiled);
    ~Lease();
    Lease(Lease&&) = default;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    explicit operator bool() const { return bool(compiled_); }
    Compiled& operator*() const { return *compiled_; }
    Compiled* operator->() const { return compiled_.get(); }

  private:
    std::shared_ptr<Compiled> compiled_;
};

// The compiled statements of one connection by text, and the server's words of each statement.
// A text run again while an earlier run of it is still being read gets a statement of its own.
class StatementCache {
  public:
    // Past this many texts the idle statements are let go: a program that builds its texts
    // from values would otherwise keep one statement for each.
    static constexpr qsizetype kTexts = 256;

    using Compile = std::function<std::shared_ptr<Compiled>(const QString& text, Failure*)>;

    // A statement in the words of one engine, with what is told of it once per text.
    class Words {
      public:
        explicit Words(QString text) : text_(std::move(text)) {}
        [[nodiscard]] const QString& text() const { return text_; }
        // Whether it sets, releases or goes back to a savepoint; read from its tokens on the
        // first ask only, as the server asks it of every statement inside a transaction.
        [[nodiscard]] bool savepointCommand();

      private:
        QString text_;
        std::optional<bool> savepoint_;
    };

    // The statement in the words of the engine `kind`, translated once per text. Valid until
    // the next call.
    Words& translated(EngineKind kind, const QString& sql);
    // An idle compiled statement of `text`, compiled now when there is none; nullptr with
    // `failure` set when it cannot be compiled.
    std::shared_ptr<Compiled> take(const QString& text, const Compile& compile, Failure* failure);
    // Every statement goes; one still lent out is emptied, so that its reader sees no more rows.
    void clear();

  private:
    void dropIdle();

    QHash<QString, QList<std::shared_ptr<Compiled>>> compiled_;
    QHash<QString, Words> words_;
};

// What a statement runs in: the transaction's state as far as the engine has to know it.
struct RunState {
    bool inTransaction = false;
    // Work that goes back as a whole on a failure needs no way back to before one statement.
    bool allOrNothing = false;
};

class Connection {
  public:
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] virtual EngineKind kind() const = 0;
    // The database file (empty on the server).
    [[nodiscard]] virtual QString databaseFile() const { return {}; }
    // Statements wait this long for another client's lock; `lockWait` is told when a wait
    // begins (where the engine tells).
    virtual void setBusyTimeout(int milliseconds, const std::function<void()>& lockWait) = 0;

    // Whether the engine has a transaction open on the connection.
    [[nodiscard]] virtual bool inTransaction() const = 0;
    virtual bool begin(Failure* failure) = 0;
    // Commits or rolls back the open transaction (nothing when none is open). False with
    // `failure` set; inTransaction() then tells whether the transaction is still open.
    virtual bool end(bool commit, Failure* failure) = 0;
    // Ends the open transaction without looking at the result.
    virtual void abandon() = 0;

    // Compiles (or takes the kept statement of) `sql`, binds `values` and runs it. An empty
    // lease with `failure` set when that fails.
    virtual Lease run(const QString& sql, const Values& values, const RunState& state,
                      Failure* failure) = 0;

    // Copies the open database into `path`, replacing it; the embedded engine only.
    virtual bool backupTo(const QString& path, Failure* failure) = 0;

    // --- a lost connection (the server's) ---
    // Whether the connection is lost; notices first a connection that the server ended while
    // no call ran, telling the loss when work went with it (`inTransaction`).
    virtual bool noticeLoss(bool /*inTransaction*/) { return false; }
    [[nodiscard]] virtual bool isLost() const { return false; }
    // Why it is lost; what a statement that finds it lost fails with.
    [[nodiscard]] virtual QString lostText() const { return {}; }
    virtual void setLostText(const QString& /*text*/) {}

    // Forgets every compiled statement; those still lent out stop at their next row.
    void dropStatements() { statements_.clear(); }

  protected:
    Connection() = default;
    StatementCache statements_;
};

// The name of a new Qt database connection, unique in the program.
[[nodiscard]] QString newConnectionName();

// Opens the database file `path` (never creating it); nullptr with `failure` set when it is
// missing, is no database or lacks one of `requiredTables`.
[[nodiscard]] std::unique_ptr<Connection> openEmbedded(const QString& path, int busyTimeoutMs,
                                                       const QStringList& requiredTables,
                                                       Failure* failure);

// Connects to the server the connect string's pairs name; nullptr with `failure` set when it is
// no PostgreSQL server, refuses the login or its database lacks one of `requiredTables`.
// `onLost` is told, after the call that found it, when the connection is lost.
[[nodiscard]] std::unique_ptr<Connection> openServer(const QHash<QString, QString>& pairs,
                                                     int busyTimeoutMs,
                                                     const QStringList& requiredTables,
                                                     std::function<void(const QString&)> onLost,
                                                     Failure* failure);

}  // namespace dulo::db
