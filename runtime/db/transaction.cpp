#include "runtime/db/transaction.h"

#include "runtime/db/connection.h"
#include "runtime/db/failuretext.h"

#include <QDir>

#include <cmath>

namespace dulo::db {

namespace {

// Said when the connection was closed and not opened again (a failed reconnection after a backup
// or restore): nothing the client does brings it back but a new start.
const QString kNotConnected =
    QStringLiteral("本客户端没有连接数据库,这一步没有完成。请重新启动程序。");

// Fills one host variable; `declared` is what a QVariant target takes.
void assign(const Target& target, const QVariant& raw, const QVariant& declared) {
    std::visit(
        [&](auto* out) {
            using T = std::remove_pointer_t<decltype(out)>;
            if constexpr (std::is_same_v<T, QVariant>) {
                *out = declared;
            } else if constexpr (std::is_same_v<T, QString>) {
                *out = fromEngine(raw, ValueType::Char).toString();
            } else if constexpr (std::is_same_v<T, int>) {
                *out = fromEngine(raw, ValueType::Long).toInt();
            } else if constexpr (std::is_same_v<T, qint64>) {
                *out = raw.typeId() == QMetaType::Double ? qint64(std::llround(raw.toDouble()))
                                                         : raw.toLongLong();
            } else if constexpr (std::is_same_v<T, double>) {
                *out = fromEngine(raw, ValueType::Number).toDouble();
            } else if constexpr (std::is_same_v<T, QDate>) {
                *out = fromEngine(raw, ValueType::Date).toDate();
            } else {
                *out = fromEngine(raw, ValueType::DateTime).toDateTime();
            }
        },
        target);
}

QString quotedName(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

}  // namespace

Transaction::Transaction() = default;

Transaction::~Transaction() {
    if (isConnected()) {
        disconnect();
    }
}

void Transaction::setError(int code, const QString& text) {
    spoiled_ = spoiled_ || (allOrNothing_ && inTransaction_);
    sqlCode_ = code < 0 ? code : -1;
    sqlErrText_ = text;
    sqlNRows_ = 0;
}

void Transaction::setError(const Failure& failure) {
    // Every box that shows the database's text then says in the operator's words why the
    // statement did not run, the engine's own words under their label.
    if (failure.worded) {
        setError(failure.code, failure.text);
    } else if (failuretext::isBusy(failure.code)) {
        setError(failure.code, failuretext::busy(failure.text));
    } else if (failuretext::isLocked(failure.code)) {
        setError(failure.code, failuretext::locked(failure.text));
    } else if (failuretext::isFull(failure.code)) {
        setError(failure.code, failuretext::full(databaseFile(), failure.text));
    } else {
        setError(failure.code, failuretext::failed(failure.text));
    }
}

void Transaction::setOk(int code) {
    sqlCode_ = code;
    sqlErrText_.clear();
}

void Transaction::setBusyTimeout(int milliseconds) {
    busyTimeout_ = milliseconds;
    applyBusyTimeout();
}

void Transaction::setLockWaitHandler(std::function<void()> handler) {
    lockWaitHandler_ = std::move(handler);
    applyBusyTimeout();
}

void Transaction::applyBusyTimeout() {
    if (connection_) {
        connection_->setBusyTimeout(busyTimeout_, lockWaitHandler_);
    }
}

bool Transaction::isConnected() const {
    return connection_ != nullptr;
}

bool Transaction::connectionLost() const {
    return connection_ && connection_->isLost();
}

QString Transaction::databaseFile() const {
    return connection_ ? connection_->databaseFile() : QString();
}

std::unique_ptr<Connection> Transaction::open(const QHash<QString, QString>& pairs,
                                              Failure* failure) {
    if (namesServer(pairs)) {
        return openServer(
            pairs, busyTimeout_, requiredTables_,
            [this](const QString& text) {
                if (connectionHandler_) {
                    connectionHandler_(ConnectionEvent::Lost, text);
                }
            },
            failure);
    }
    const QString path = dataSourceFile(
        pairs, workingFolder_.isEmpty() ? QDir::currentPath() : workingFolder_, &failure->text);
    if (path.isEmpty()) {
        failure->code = -1;
        return nullptr;
    }
    return openEmbedded(path, busyTimeout_, requiredTables_, failure);
}

int Transaction::connect() {
    if (isConnected()) {
        setError(-1, QStringLiteral("Transaction already connected"));
        return sqlCode_;
    }
    Failure failure;
    std::unique_ptr<Connection> connection = open(connectStringValues(dbParm_), &failure);
    if (!connection) {
        setError(failure);
        return sqlCode_;
    }
    connection_ = std::move(connection);
    engine_ = connection_->kind();
    reconnectFailed_.invalidate();
    endWork();
    applyBusyTimeout();
    sqlNRows_ = 0;
    setOk();
    return 0;
}

int Transaction::disconnect() {
    if (!isConnected()) {
        // Said at the close, where restarting is no advice: the connection went before.
        setError(-1, QStringLiteral("本客户端与数据库的连接在此之前已经断开,不必再断开。"));
        return sqlCode_;
    }
    // Work left open is never half-kept: an open transaction goes back.
    if (connection_->inTransaction()) {
        abandonTransaction();
    }
    connection_.reset();
    endWork();
    sqlNRows_ = 0;
    setOk();
    return 0;
}

Lease Transaction::run(const QString& sql, const Values& values) {
    if (!isConnected()) {
        setError(-1, kNotConnected);
        return {};
    }
    if (!storable(values) || !ensureConnection() || !beginIfNeeded()) {
        return {};
    }
    Failure failure;
    Lease lease = connection_->run(sql, values, {inTransaction_, allOrNothing_}, &failure);
    if (!lease) {
        setError(failure);
    }
    return lease;
}

bool Transaction::storable(const Values& values) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int type = values[i].typeId();
        if (type != QMetaType::QString && type != QMetaType::QChar) {
            continue;
        }
        const QString text = values[i].toString();
        if (const qsizetype at = unstorableCharacter(text); at >= 0) {
            setError(dialect::kError,
                     QStringLiteral("文本含有无法保存的字符 U+%1（第 %2 个值的第 %3 个字符）")
                         .arg(QString::number(text[at].unicode(), 16)
                                  .toUpper()
                                  .rightJustified(4, QLatin1Char('0')))
                         .arg(i + 1)
                         .arg(at + 1));
            return false;
        }
    }
    return true;
}

qint64 Transaction::cutShort() {
    // The rows not read are not "no more rows": the connection went under the reader.
    setError(-1, QStringLiteral("读取查询结果时与数据库的连接已断开,结果不完整"));
    return -1;
}

void Transaction::endLostWork() {
    if (!inTransaction_ || !autoCommit_ || !connection_->isLost()) {
        return;
    }
    const QStringList lost = savepoints_;
    abandonTransaction();
    lostSavepoints_ = lost;
    lostText_ = connection_->lostText();
}

bool Transaction::lostSavepoint(const QString& name, bool forget) {
    if (isConnected() && connection_->noticeLoss(inTransaction_)) {
        endLostWork();
    }
    // The newest savepoint of the name, as the statements name it.
    const qsizetype at = lostSavepoints_.lastIndexOf(name);
    if (at < 0) {
        return false;
    }
    if (forget) {
        lostSavepoints_.erase(lostSavepoints_.begin() + at, lostSavepoints_.end());
    }
    setError(dialect::kError, lostText_);
    return true;
}

bool Transaction::ensureConnection() {
    if (!connection_->noticeLoss(inTransaction_)) {
        return true;
    }
    endLostWork();
    // Inside a transaction its work went with the connection: nothing runs until it ends. After
    // a failed attempt the other statements of the same action fail without one of their own.
    if (inTransaction_ ||
        (reconnectFailed_.isValid() && reconnectFailed_.elapsed() < busyTimeout_)) {
        setError(dialect::kError, connection_->lostText());
        return false;
    }
    // The statements compiled on the lost connection go with it; none is ever run again.
    connection_->dropStatements();
    Failure failure;
    std::unique_ptr<Connection> connection = open(connectStringValues(dbParm_), &failure);
    if (!connection) {
        const QString text = QStringLiteral("无法重新连接数据库服务器：") + failure.text;
        connection_->setLostText(text);
        reconnectFailed_.start();
        setError(dialect::kError, text);
        if (connectionHandler_) {
            connectionHandler_(ConnectionEvent::ReconnectFailed, text);
        }
        return false;
    }
    connection_ = std::move(connection);
    engine_ = connection_->kind();
    reconnectFailed_.invalidate();
    applyBusyTimeout();
    return true;
}

bool Transaction::beginTransaction() {
    Failure failure;
    if (!connection_->begin(&failure)) {
        setError(failure);
        return false;
    }
    inTransaction_ = true;
    return true;
}

void Transaction::abandonTransaction() {
    connection_->abandon();
    endWork();
}

bool Transaction::beginIfNeeded() {
    inTransaction_ = connection_->inTransaction();
    if (autoCommit_ || inTransaction_) {
        return true;
    }
    return beginTransaction();
}

int Transaction::execute(const QString& sql, const Values& values) {
    const Lease lease = run(sql, values);
    if (!lease) {
        return sqlCode_;
    }
    sqlNRows_ = lease->changes();
    setOk();
    return 0;
}

int Transaction::selectInto(const QString& sql, const Values& values,
                            std::initializer_list<Target> targets) {
    const Lease lease = run(sql, values);
    if (!lease) {
        return sqlCode_;
    }
    Compiled& c = *lease;
    Failure failure;
    bool failed = false;
    if (!c.next(&failure, &failed)) {
        if (failed) {
            setError(failure);
            return sqlCode_;
        }
        sqlNRows_ = 0;
        setOk(100);
        return 100;
    }
    const Row row = c.row();
    if (int(targets.size()) > row.columnCount()) {
        setError(-1, QStringLiteral("More host variables than columns in the select list"));
        return sqlCode_;
    }
    // Declared types are read while the statement still stands on its row.
    QVariantList raw;
    QVariantList declared;
    raw.reserve(qsizetype(targets.size()));
    declared.reserve(qsizetype(targets.size()));
    for (int i = 0; i < int(targets.size()); ++i) {
        raw.append(row.raw(i));
        declared.append(c.declaredValue(i, raw.back()));
    }
    if (c.next(&failure, &failed)) {
        setError(-1, QStringLiteral("SELECT returns more than one row"));
        return sqlCode_;
    }
    if (failed) {
        setError(failure);
        return sqlCode_;
    }
    int i = 0;
    for (const Target& target : targets) {
        assign(target, raw[i], declared[i]);
        ++i;
    }
    sqlNRows_ = 1;
    setOk();
    return 0;
}

qint64 Transaction::select(const QString& sql, const Values& values, const RowHandler& onRow) {
    const Lease lease = run(sql, values);
    if (!lease) {
        return -1;
    }
    Compiled& c = *lease;
    const Row row = c.row();
    Failure failure;
    bool failed = false;
    bool stopped = false;
    qint64 count = 0;
    while (c.next(&failure, &failed)) {
        ++count;
        if (!onRow(row)) {
            stopped = true;
            break;
        }
    }
    if (failed) {
        setError(failure);
        return -1;
    }
    if (!stopped && c.dropped) {
        return cutShort();
    }
    sqlNRows_ = count;
    setOk();
    return count;
}

void Transaction::setAutoCommit(bool on) {
    if (on && !autoCommit_ && isConnected()) {
        autoCommit_ = true;
        // Leaving manual mode ends the open transaction as committed work.
        commitOrRollBack();
        return;
    }
    autoCommit_ = on;
}

int Transaction::commit() {
    return endTransaction(true);
}

int Transaction::rollback() {
    return endTransaction(false);
}

int Transaction::commitOrRollBack() {
    if (commit() != 0) {
        // Under auto-commit nothing may stay open after a failed commit: the work goes back,
        // and the caller gets the commit's error.
        const int code = sqlCode_;
        const QString text = sqlErrText_;
        rollback();
        setError(code, text);
    }
    return sqlCode_;
}

void Transaction::endWork() {
    inTransaction_ = false;
    allOrNothing_ = false;
    spoiled_ = false;
    savepointBegan_.clear();
    savepoints_.clear();
    lostSavepoints_.clear();
}

int Transaction::endTransaction(bool commit) {
    if (!isConnected()) {
        setError(-1, kNotConnected);
        return sqlCode_;
    }
    if (spoiled_ && commit) {
        // A statement of all-or-nothing work failed: none of it is kept.
        endTransaction(false);
        setError(-1,
                 QStringLiteral("这项工作中有一步没有完成,整项工作已经撤销,没有保存任何改动。"));
        return sqlCode_;
    }
    if (!commit) {
        // Going back ends all-or-nothing work even when the engine fails to.
        allOrNothing_ = false;
        spoiled_ = false;
    }
    Failure failure;
    if (!connection_->end(commit, &failure)) {
        // A commit on a lost connection ends the transaction all the same: its work is gone.
        if (!connection_->inTransaction()) {
            endWork();
        }
        setError(failure);
        return sqlCode_;
    }
    endWork();
    sqlNRows_ = 0;
    setOk();
    return 0;
}

int Transaction::savepoint(const QString& name) {
    if (!isConnected()) {
        setError(-1, kNotConnected);
        return sqlCode_;
    }
    if (!ensureConnection()) {
        return sqlCode_;
    }
    // A savepoint of the name set anew is no longer the one that went with a lost connection.
    lostSavepoints_.removeAll(name);
    if (autoCommit_ && !connection_->inTransaction()) {
        // Under auto-commit the savepoint is the whole transaction: on the embedded engine it
        // takes the write lock at once; its release commits.
        if (!beginTransaction()) {
            return sqlCode_;
        }
        savepointBegan_ = name;
    }
    const int rc = execute(QStringLiteral("SAVEPOINT ") + quotedName(name));
    if (rc != 0 && savepointBegan_ == name) {
        abandonTransaction();
        savepointBegan_.clear();
    } else if (rc == 0) {
        savepoints_.append(name);
    }
    return rc;
}

int Transaction::release(const QString& name) {
    if (lostSavepoint(name, true)) {
        return sqlCode_;
    }
    const int rc = execute(QStringLiteral("RELEASE SAVEPOINT ") + quotedName(name));
    if (rc == 0) {
        // Releasing a savepoint releases those set after it.
        if (const qsizetype at = savepoints_.lastIndexOf(name); at >= 0) {
            savepoints_.erase(savepoints_.begin() + at, savepoints_.end());
        }
        if (savepointBegan_ == name) {
            savepointBegan_.clear();
            return commitOrRollBack();
        }
    }
    return rc;
}

int Transaction::rollbackTo(const QString& name) {
    if (lostSavepoint(name, false)) {
        return sqlCode_;
    }
    const int rc = execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + quotedName(name));
    if (rc == 0) {
        // Going back to a savepoint drops those set after it and keeps it.
        if (const qsizetype at = savepoints_.lastIndexOf(name); at >= 0) {
            savepoints_.erase(savepoints_.begin() + at + 1, savepoints_.end());
        }
    }
    return rc;
}

QDateTime Transaction::serverNow() {
    QDateTime now;
    if (selectInto(QStringLiteral("SELECT now()"), {}, {&now}) != 0) {
        return {};
    }
    return now;
}

int Transaction::backupTo(const QString& path) {
    if (!isConnected()) {
        setError(-1, kNotConnected);
        return sqlCode_;
    }
    Failure failure;
    if (!connection_->backupTo(path, &failure)) {
        setError(failure);
        return sqlCode_;
    }
    setOk();
    return 0;
}

}  // namespace dulo::db
