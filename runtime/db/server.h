#pragma once

// What is particular to the server edition (PostgreSQL through ODBC), kept out of the public
// headers.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QSqlDatabase;
class QSqlQuery;

namespace dulo::db::server {

// How long one call to the server may take when a statement may wait `busyMs` for another
// client's lock: that time, and a moment for the server's answer that it waited in vain.
[[nodiscard]] int callBoundMs(int busyMs);

// The SQLSTATE of the last error on a statement, or on the connection (commit, rollback); empty
// when the driver tells none.
[[nodiscard]] QString sqlStateOf(const QSqlQuery& query);
[[nodiscard]] QString sqlStateOf(const QSqlDatabase& db);

// The tables of `required` that the connected database lacks; `error` is set (and the list
// empty) when the database cannot be read at all.
[[nodiscard]] QStringList missingTables(const QSqlDatabase& db, const QStringList& required,
                                        QString* error);

// Bounds the calls on one connection to the server. A server whose processes stand still
// (stopped, swapped out, hung) leaves its system acknowledging what is sent, so neither
// keepalive nor the server's own timeouts end a wait on it: a call still running when its time
// is up has the connection's socket shut under it, and fails at once as a lost connection.
class Watchdog {
  public:
    // The sockets this process has open; taken before a connect, so that attach() can tell the
    // one the connect added.
    [[nodiscard]] static QSet<int> openSockets();

    Watchdog();
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Watches the one connected socket opened since `before`; false (nothing watched, calls
    // unbounded on this side) when there is not exactly one.
    bool attach(const QSet<int>& before);
    [[nodiscard]] bool attached() const;

    // One call to the server, bounded from its start to the end of this object's life.
    class Call {
      public:
        Call(Watchdog* dog, int ms);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

      private:
        Watchdog* dog_;
    };

    // Whether the last call ran out of its time (its socket was shut).
    [[nodiscard]] bool fired() const;
    // Whether the server has ended the connection while no call ran (a restart, or an
    // administrator ending the session): the socket is closed from the other side or gone.
    [[nodiscard]] bool closedByServer() const;

  private:
    struct State;
    std::unique_ptr<State> d;
};

}  // namespace dulo::db::server
