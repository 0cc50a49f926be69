// The network edition's side of a connection: a PostgreSQL server through Qt's ODBC driver.
// Every call to the server is bounded by the connection's watchdog; a call that the server
// does not answer in time, or that finds the connection broken, loses the connection.

#include "runtime/db/cells.h"
#include "runtime/db/connection.h"
#include "runtime/db/connectstring.h"
#include "runtime/db/failuretext.h"
#include "runtime/db/server.h"
#include "runtime/db/sqltokens.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <mutex>

namespace dulo::db {

class ServerConnection;

// The driver's query, compiled by the server once and kept.
class ServerStatement final : public Compiled {
  public:
    explicit ServerStatement(ServerConnection& owner) : owner_(owner) {}

    bool next(Failure* failure, bool* failed) override;

    [[nodiscard]] Row row() const override {
        shape();
        return Row(*this, false, false);
    }

    // The values as the server's driver converts them as it hands them over.
    [[nodiscard]] int columnCount() const override { return int(shape().size()); }
    [[nodiscard]] QString columnName(int column) const override { return shape().value(column); }
    [[nodiscard]] QVariant raw(int column) const override {
        shape();
        return serverValue(query.value(column), exact_.value(column, false));
    }
    [[nodiscard]] QVariant value(int column, ValueType type) const override {
        return fromEngine(raw(column), type);
    }
    [[nodiscard]] bool isNull(int column) const override { return query.isNull(column); }

    [[nodiscard]] qint64 changes() const override {
        return query.isSelect() ? 0 : query.numRowsAffected();
    }

    // Has the server compile the statement's text (again); its columns are read anew.
    bool prepare(const QString& text) {
        names_.clear();
        exact_.clear();
        shaped_ = false;
        return query.prepare(text);
    }

    QSqlQuery query;
    qsizetype bound = -1;         // host values of the last run
    qsizetype placeholders = -1;  // the `?` of the statement's own text

  protected:
    // The driver holds a result whole on this side, and closes it itself when the statement
    // runs again; closed here as well, it reports the second close as a failure, which costs
    // more than the statement's own work. So only a result of more rows than one is let go
    // here, that it holds no memory while it waits; a statement that changed rows has none.
    void reset() override {
        if (!query.isSelect()) {
            return;
        }
        const int rows = query.numRowsAffected();  // the rows of the result, or -1 untold
        if (rows < 0 || rows > 1) {
            query.finish();
        }
    }
    void drop() override { query = QSqlQuery(); }

  private:
    // The names of the result columns, and which of them hold exact numbers, read once.
    const QStringList& shape() const {
        if (!shaped_) {
            // The columns stay those the server compiled the statement with; the driver builds
            // a whole record of them (with the row's values) each time it is asked.
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) {
                names_.append(record.fieldName(i));
            }
            exact_ = exactNumberColumns(record);
            shaped_ = true;
        }
        return names_;
    }

    ServerConnection& owner_;
    mutable QStringList names_;
    mutable QList<bool> exact_;
    mutable bool shaped_ = false;
};

class ServerConnection final : public Connection {
  public:
    ServerConnection(QString name, std::unique_ptr<server::Watchdog> watchdog, int busyTimeoutMs,
                     std::function<void(const QString&)> onLost)
        : name_(std::move(name)),
          watchdog_(std::move(watchdog)),
          busyTimeout_(busyTimeoutMs),
          onLost_(std::move(onLost)) {}

    ~ServerConnection() override {
        dropStatements();
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }

    [[nodiscard]] EngineKind kind() const override { return EngineKind::Server; }

    void setBusyTimeout(int milliseconds, const std::function<void()>& /*lockWait*/) override {
        // The server does not tell when a wait begins.
        busyTimeout_ = milliseconds;
        if (lost_) {
            return;  // the next connection gets it
        }
        // A row lock waited for longer than the busy time fails the statement, as the embedded
        // engine's busy timeout does. A statement that runs on past it is ended by the server
        // itself, before this side stops waiting for its answer, so the connection stays.
        QSqlQuery set(database());
        bool ok = false;
        {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            ok = set.exec(QStringLiteral("SET lock_timeout = %1; SET statement_timeout = %2")
                              .arg(std::max(busyTimeout_, 1))
                              .arg((busyTimeout_ + callMs()) / 2));
        }
        if (!ok) {
            QString text = textOf(set.lastError());
            noteLoss(server::sqlStateOf(set), &text);
        }
    }

    [[nodiscard]] bool inTransaction() const override { return began_; }

    bool begin(Failure* failure) override {
        QSqlDatabase db = database();
        bool begun = false;
        {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            begun = db.transaction();
        }
        if (!begun) {
            *failure = failureOf(server::sqlStateOf(db), textOf(db.lastError()));
            return false;
        }
        began_ = true;
        return true;
    }

    bool end(bool commit, Failure* failure) override {
        statementSavepoint_ = false;
        if (lost_) {
            // The work went with the connection: the server has undone it, which a rollback
            // asks for and a commit fails to make good.
            const bool work = began_;
            began_ = false;
            if (work && commit) {
                *failure = {dialect::kError, lostText_, true};
                return false;
            }
            return true;
        }
        if (!began_) {
            return true;
        }
        QSqlDatabase db = database();
        bool ok = false;
        {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            ok = commit ? db.commit() : db.rollback();
        }
        if (!ok) {
            *failure = failureOf(server::sqlStateOf(db), textOf(db.lastError()));
            return false;
        }
        began_ = false;
        return true;
    }

    void abandon() override {
        statementSavepoint_ = false;
        if (!lost_) {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            database().rollback();
        }
        began_ = false;
    }

    Lease run(const QString& sql, const Values& values, const RunState& state,
              Failure* failure) override;

    bool backupTo(const QString& /*path*/, Failure* failure) override {
        *failure = {-1, QStringLiteral("The server's database is copied with the server's tools")};
        return false;
    }

    bool noticeLoss(bool inTransaction) override {
        if (!lost_ && watchdog_ && watchdog_->closedByServer()) {
            // Ended while idle (a restart): nothing ran on it since, so outside a transaction
            // the statement runs on a new connection and nobody need hear of it.
            lost_ = true;
            lostText_ = QStringLiteral("与数据库服务器的连接已断开：服务器结束了这个连接");
            if (inTransaction && onLost_) {
                onLost_(lostText_);
            }
        }
        return lost_;
    }
    [[nodiscard]] bool isLost() const override { return lost_; }
    [[nodiscard]] QString lostText() const override { return lostText_; }
    void setLostText(const QString& text) override { lostText_ = text; }

    // The failure of a call to the server, from its SQLSTATE and text; a call that ran out of
    // its time, or a state of a broken connection, loses the connection.
    Failure failureOf(const QString& sqlState, const QString& text) {
        QString t = text;
        const bool lost = noteLoss(sqlState, &t);
        return {lost ? dialect::kError : dialect::codeOfServerState(sqlState), t, lost};
    }

    // The time one call to the server may take.
    [[nodiscard]] int callMs() const { return server::callBoundMs(busyTimeout_); }
    [[nodiscard]] server::Watchdog* watchdog() const { return watchdog_.get(); }

  private:
    [[nodiscard]] QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }

    // Whether the failed call (`sqlState`) took the connection with it; then it is lost, the
    // loss told, and `text` made the error text that says so.
    bool noteLoss(const QString& sqlState, QString* text) {
        const bool timedOut = watchdog_ && watchdog_->fired();
        // Class 08 is a broken connection; 57P01 to 57P03 a server that shuts down or restarts.
        static const QRegularExpression broken(QStringLiteral("^(08...|57P0[123])$"));
        if (!timedOut && !broken.match(sqlState).hasMatch() &&
            !(watchdog_ && watchdog_->closedByServer())) {
            return false;
        }
        *text = timedOut ? QStringLiteral("数据库服务器在 %1 秒内没有应答，连接已断开")
                               .arg((callMs() + 999) / 1000)
                         : failuretext::withEngineText(QStringLiteral("与数据库服务器的连接已断开"),
                                                       *text);
        statementSavepoint_ = false;
        if (!lost_) {
            lost_ = true;
            lostText_ = *text;
            if (onLost_) {
                onLost_(lostText_);
            }
        }
        return true;
    }

    // The driver's query of `text`, prepared on the server; nullptr with the query that failed
    // in `failed`.
    std::shared_ptr<Compiled> compile(const QString& text, QSqlQuery* failed) {
        auto c = std::make_shared<ServerStatement>(*this);
        c->query = QSqlQuery(database());
        c->query.setForwardOnly(true);
        if (!c->prepare(text)) {
            *failed = std::move(c->query);
            return nullptr;
        }
        c->placeholders = placeholderCount(text);
        return c;
    }

    QString name_;
    std::unique_ptr<server::Watchdog> watchdog_;  // bounds the calls on the connection
    int busyTimeout_;
    std::function<void(const QString&)> onLost_;
    bool began_ = false;               // a transaction is open on the server
    bool statementSavepoint_ = false;  // the savepoint before the last statement stands
    bool lost_ = false;
    QString lostText_;  // why the connection is lost
};

bool ServerStatement::next(Failure* failure, bool* failed) {
    if (dropped) {
        return false;  // the connection went while the rows were read
    }
    {
        const server::Watchdog::Call call(owner_.watchdog(), owner_.callMs());
        if (query.next()) {
            return true;
        }
    }
    if (query.lastError().isValid()) {
        *failure = owner_.failureOf(server::sqlStateOf(query), textOf(query.lastError()));
        *failed = true;
    }
    return false;
}

Lease ServerConnection::run(const QString& sql, const Values& values, const RunState& state,
                            Failure* failure) {
    StatementCache::Words& words = statements_.translated(kind(), sql);
    const QString& text = words.text();
    // On the server a failed statement spoils the whole transaction, where the embedded engine
    // undoes the statement alone and the transaction goes on. Inside a transaction each
    // statement therefore runs behind a savepoint of its own, set in the same round trip, and a
    // failure goes back to it. The program's own savepoints are never nested inside one.
    const bool guarded = state.inTransaction && !state.allOrNothing;
    const bool savepointCommand = guarded && words.savepointCommand();
    const bool hadSavepoint = statementSavepoint_;
    QString prefix;
    int prefixResults = 0;
    if (guarded) {
        if (statementSavepoint_) {
            prefix = QStringLiteral("RELEASE SAVEPOINT dulo_statement; ");
            ++prefixResults;
        }
        if (!savepointCommand) {
            prefix += QStringLiteral("SAVEPOINT dulo_statement; ");
            ++prefixResults;
        }
        statementSavepoint_ = false;
    }
    // Compiling is a call to the server (a kept statement makes none). Its failure is read once
    // the call has ended: a loss is told to the operator then.
    QSqlQuery failed;
    std::shared_ptr<Compiled> compiled = statements_.take(
        prefix.isEmpty() ? text : prefix + text,
        [&](const QString& t, Failure*) {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            return compile(t, &failed);
        },
        nullptr);
    if (!compiled) {
        *failure = failureOf(server::sqlStateOf(failed), textOf(failed.lastError()));
        return {};
    }
    auto& statement = static_cast<ServerStatement&>(*compiled);
    // The driver would run a statement given more values than it has places for, dropping the
    // rest; the embedded engine refuses it, and so does this side, before anything runs.
    if (statement.placeholders != values.size()) {
        *failure = {-1, QStringLiteral("Parameter count mismatch")};
        statementSavepoint_ = hadSavepoint;
        return {};
    }
    // Values bound by the last run stay bound; a run with fewer must not borrow them.
    if (statement.bound >= 0 && statement.bound != values.size()) {
        const server::Watchdog::Call call(watchdog_.get(), callMs());
        statement.prepare(statement.query.lastQuery());
    }
    statement.bound = values.size();
    Lease lease(std::move(compiled));
    QSqlQuery& query = statement.query;
    const auto bind = [&] {
        for (qsizetype i = 0; i < values.size(); ++i) {
            query.bindValue(int(i), toEngine(values[i]));
        }
    };
    bind();
    QElapsedTimer waited;
    waited.start();
    bool recompiled = false;
    for (int attempt = 1;; ++attempt) {
        bool executed = false;
        {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            executed = query.exec();
            for (int i = 0; executed && i < prefixResults; ++i) {
                query.nextResult();
            }
        }
        if (executed) {
            statementSavepoint_ = guarded && !savepointCommand;
            return lease;
        }
        const QString sqlState = server::sqlStateOf(query);
        // The server broke a wait (deadlock, serialization) by making this statement give way;
        // alone in its transaction it runs again, as the embedded engine would have waited.
        if (!state.inTransaction && dialect::isWaitBroken(sqlState) &&
            waited.elapsed() < busyTimeout_) {
            QThread::msleep(std::min(attempt, 20));
            continue;
        }
        const bool guardedFailure = guarded && !savepointCommand;
        const auto backToSavepoint = [&] {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            return QSqlQuery(database())
                .exec(QStringLiteral("ROLLBACK TO SAVEPOINT dulo_statement"));
        };
        // The server keeps the plan of a compiled statement; one whose rows changed shape with
        // its table (a column added) is compiled anew and run again, once.
        if (sqlState == QLatin1String("0A000") && !recompiled &&
            (!state.inTransaction || (guardedFailure && backToSavepoint()))) {
            recompiled = true;
            bool prepared = false;
            {
                const server::Watchdog::Call call(watchdog_.get(), callMs());
                prepared = statement.prepare(query.lastQuery());
            }
            if (prepared) {
                bind();
                continue;
            }
        }
        // The query's own error: a failed compiling anew has replaced the statement's.
        *failure = failureOf(server::sqlStateOf(query), textOf(query.lastError()));
        if (guardedFailure && !lost_) {
            statementSavepoint_ = backToSavepoint();
        }
        return {};
    }
}

std::unique_ptr<Connection> openServer(const QHash<QString, QString>& pairs, int busyTimeoutMs,
                                       const QStringList& requiredTables,
                                       std::function<void(const QString&)> onLost,
                                       Failure* failure) {
    QString failed;
    const QString odbc = server::odbcConnectString(pairs, busyTimeoutMs, &failed);
    if (odbc.isEmpty()) {
        *failure = {-1, failuretext::serverValues(failed), true};
        return nullptr;
    }
    const int callMs = server::callBoundMs(busyTimeoutMs);
    const QString name = newConnectionName();
    int code = dialect::kError;
    auto watchdog = std::make_unique<server::Watchdog>();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(odbc);
        // One connect at a time in the program, so that the socket a connect adds is its own.
        static std::mutex connecting;
        const std::lock_guard<std::mutex> lock(connecting);
        const QSet<int> before = server::Watchdog::openSockets();
        const auto value = [&pairs](const char* key) {
            return pairs.value(QString::fromLatin1(key)).trimmed();
        };
        if (!db.isValid()) {
            failed = failuretext::serverDriverMissing(ServerDriver::NoQtOdbcDriver);
        } else if (!db.open()) {
            const QString state = server::sqlStateOf(db);
            if (failuretext::isRefused(state, textOf(db.lastError()))) {
                code = dialect::kRefused;
                failed =
                    failuretext::serverRefused(value("SERVER"), value("PORT"), value("DATABASE"),
                                               value("UID"), textOf(db.lastError()));
            } else if (failuretext::isNoDatabase(state, textOf(db.lastError()))) {
                code = dialect::kNoDatabase;
                failed = failuretext::serverNoDatabase(value("SERVER"), value("PORT"),
                                                       value("DATABASE"), textOf(db.lastError()));
            } else {
                failed = failuretext::serverNotReached(value("SERVER"), value("PORT"),
                                                       value("DATABASE"), textOf(db.lastError()));
            }
        } else if (db.driver()->dbmsType() != QSqlDriver::PostgreSQL) {
            // The dialect is PostgreSQL's; another server would take statements it cannot run.
            failed = failuretext::serverNotReached(
                value("SERVER"), value("PORT"), value("DATABASE"),
                QStringLiteral("The data source is no PostgreSQL server"));
        } else {
            // The socket the connect opened is the connection's; its calls are bounded from
            // here on. Without one that can be told, the server's own limits alone bound them.
            watchdog->attach(before);
            const server::Watchdog::Call call(watchdog.get(), callMs);
            const QStringList missing = server::missingTables(db, requiredTables, &failed);
            if (failed.isEmpty() && !missing.isEmpty()) {
                failed = failuretext::notTheProgramsDatabase(
                    QStringLiteral("数据库服务器 %1 上的数据库 %2")
                        .arg(value("SERVER"), value("DATABASE")),
                    missing.join(QStringLiteral(", ")));
            }
        }
        if (!failed.isEmpty()) {
            db.close();
        }
    }
    if (!failed.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        *failure = {code, failed, true};
        return nullptr;
    }
    return std::make_unique<ServerConnection>(name, std::move(watchdog), busyTimeoutMs,
                                              std::move(onLost));
}

}  // namespace dulo::db
