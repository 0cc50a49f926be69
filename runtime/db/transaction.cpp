#include "runtime/db/transaction.h"

#include "runtime/db/engine.h"
#include "runtime/db/server.h"
#include "runtime/db/serverdriver.h"

#include <QAtomicInteger>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace dulo::db {

namespace {

const QString kNotConnected = QStringLiteral("Transaction not connected");

QAtomicInteger<quint64> connectionSerial;

// Minus the engine's primary result code, so that every failure is negative.
int codeOf(const QSqlError& error) {
    const int native = error.nativeErrorCode().toInt() & 0xFF;
    return native > 0 ? -native : -1;
}

QString textOf(const QSqlError& error) {
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// The value a QVariant target gets: dates and datetimes as such when the column is declared so.
QVariant declaredValue(sqlite3_stmt* stmt, int column, const QVariant& raw) {
    const char* declared = stmt ? sqlite3_column_decltype(stmt, column) : nullptr;
    if (declared == nullptr || !raw.isValid() || raw.isNull()) {
        return raw.isNull() ? QVariant() : raw;
    }
    const QByteArray type = QByteArray(declared).toLower();
    if (type.startsWith("datetime") || type.startsWith("timestamp")) {
        return fromEngine(raw, ValueType::DateTime);
    }
    if (type.startsWith("date")) {
        return fromEngine(raw, ValueType::Date);
    }
    return raw;
}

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

// A value the server's driver hands over, in the forms the embedded engine gives: whole
// numbers as qint64, dates and datetimes as their stored texts.
// `exactNumber`: the column is the server's exact numeric type, which a sum of whole numbers
// has; a whole value there is a whole number, as the embedded engine's sum gives it.
QVariant serverValue(const QVariant& v, bool exactNumber = false) {
    if (exactNumber && v.typeId() == QMetaType::Double && !v.isNull()) {
        const double d = v.toDouble();
        if (std::trunc(d) == d && std::abs(d) < 9007199254740992.0) {
            return QVariant(qint64(d));
        }
    }
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULongLong:
            return v.isNull() ? QVariant() : QVariant(v.toLongLong());
        case QMetaType::Bool:
            return v.isNull() ? QVariant() : QVariant(qint64(v.toBool() ? 1 : 0));
        case QMetaType::Float:
            return v.isNull() ? QVariant() : QVariant(v.toDouble());
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return toEngine(v);
        default:
            return v.isNull() ? QVariant() : v;
    }
}

// Which result columns are of the server's exact numeric type (ODBC's SQL_NUMERIC, 2).
QList<bool> exactNumberColumns(const QSqlRecord& record) {
    QList<bool> exact;
    for (int i = 0; i < record.count(); ++i) {
        exact.append(record.field(i).typeID() == 2);
    }
    return exact;
}

// A text cell in the file's own encoding, so that the engine converts nothing into a buffer of
// its own on the way.
QString textAt(sqlite3_stmt* stmt, int column, bool utf8) {
    if (utf8) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
    }
    const void* text = sqlite3_column_text16(stmt, column);
    return QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(stmt, column) / 2);
}

// A stored value of the embedded engine as it is: null, qint64, double or text.
QVariant engineValue(sqlite3_stmt* stmt, int column, bool utf8) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_NULL:
            return {};
        default:
            return QVariant(textAt(stmt, column, utf8));
    }
}

// Whether the database keeps its texts in UTF-8.
bool keepsUtf8(sqlite3* handle) {
    sqlite3_stmt* stmt = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(handle, "PRAGMA encoding", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        utf8 = name != nullptr && qstrcmp(name, "UTF-8") == 0;
    }
    sqlite3_finalize(stmt);
    return utf8;
}

// Binds a stored form (see toEngine) to the placeholder `index` (1-based).
int bindEngineValue(sqlite3_stmt* stmt, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        return sqlite3_bind_null(stmt, index);
    }
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            return sqlite3_bind_int64(stmt, index, v.toLongLong());
        case QMetaType::Double:
            return sqlite3_bind_double(stmt, index, v.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            return sqlite3_bind_blob64(stmt, index, bytes.constData(), quint64(bytes.size()),
                                       SQLITE_TRANSIENT);
        }
        default: {
            const QString text = v.toString();
            return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2),
                                       SQLITE_TRANSIENT);
        }
    }
}

QString quotedName(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

}  // namespace

QString quoteConnectValue(const QString& value) {
    QString quoted = value;
    quoted.replace(u'}', QStringLiteral("}}"));
    return u'{' + quoted + u'}';
}

QString serverConnectString(const QString& host, int port, const QString& database,
                            const QString& user, const QString& password) {
    return QStringLiteral("ConnectString='DRIVER={") + QLatin1String(kServerOdbcDriver) +
           QStringLiteral("};SERVER=") + quoteConnectValue(host) + QStringLiteral(";PORT=") +
           quoteConnectValue(QString::number(port)) + QStringLiteral(";DATABASE=") +
           quoteConnectValue(database) + QStringLiteral(";UID=") + quoteConnectValue(user) +
           QStringLiteral(";PWD=") + quoteConnectValue(password) + u'\'';
}

QHash<QString, QString> connectStringValues(const QString& dbParm) {
    static const QRegularExpression head(QStringLiteral("ConnectString\\s*=\\s*'"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = head.match(dbParm);
    if (!match.hasMatch()) {
        return {};
    }
    QHash<QString, QString> pairs;
    const qsizetype end = dbParm.size();
    qsizetype i = match.capturedEnd();
    while (i < end && dbParm[i] != u'\'') {
        qsizetype stop = i;
        while (stop < end && dbParm[stop] != u'=' && dbParm[stop] != u';' &&
               dbParm[stop] != u'\'') {
            ++stop;
        }
        const QString key = dbParm.mid(i, stop - i).trimmed().toUpper();
        if (stop == end || dbParm[stop] != u'=') {
            i = stop < end && dbParm[stop] == u';' ? stop + 1 : stop;  // a part without a value
            continue;
        }
        i = stop + 1;
        while (i < end && dbParm[i] == u' ') {
            ++i;
        }
        QString value;
        if (i < end && dbParm[i] == u'{') {
            // Braced: any text up to the "}" that is not doubled.
            bool closed = false;
            for (++i; i < end && !closed; ++i) {
                if (dbParm[i] != u'}') {
                    value += dbParm[i];
                } else if (i + 1 < end && dbParm[i + 1] == u'}') {
                    value += u'}';
                    ++i;
                } else {
                    closed = true;
                }
            }
            while (i < end && dbParm[i] == u' ') {
                ++i;
            }
            if (!closed || (i < end && dbParm[i] != u';' && dbParm[i] != u'\'')) {
                return {};
            }
        } else {
            stop = i;
            while (stop < end && dbParm[stop] != u';' && dbParm[stop] != u'\'') {
                ++stop;
            }
            value = dbParm.mid(i, stop - i).trimmed();
            i = stop;
        }
        // As ODBC does, the first value of a key counts.
        if (!key.isEmpty() && !pairs.contains(key)) {
            pairs.insert(key, value);
        }
        if (i < end && dbParm[i] == u';') {
            ++i;
        }
    }
    if (i >= end) {
        return {};  // the quote is never closed
    }
    return pairs;
}

// --- Row ---

const QStringList& Row::names() const {
    if (!named_) {
        named_ = true;
        if (stmt_ != nullptr) {
            for (int i = 0; i < sqlite3_column_count(stmt_); ++i) {
                // As the names were always given: without the quotes of a quoted name.
                names_.append(QString(static_cast<const QChar*>(sqlite3_column_name16(stmt_, i)))
                                  .remove(u'"'));
            }
            return names_;
        }
        const QSqlRecord record = query_->record();
        for (int i = 0; i < record.count(); ++i) {
            names_.append(record.fieldName(i));
        }
        if (server_) {
            exact_ = exactNumberColumns(record);
        }
    }
    return names_;
}

bool Row::exactNumber(int column) const {
    (void)names();
    return exact_.value(column, false);
}

int Row::columnCount() const {
    return stmt_ != nullptr ? sqlite3_column_count(stmt_) : int(names().size());
}

QString Row::columnName(int column) const {
    return names().value(column);
}

QVariant Row::raw(int column) const {
    if (stmt_ != nullptr) {
        return column >= 0 && column < sqlite3_column_count(stmt_)
                   ? engineValue(stmt_, column, utf8_)
                   : QVariant();
    }
    const QVariant v = query_->value(column);
    if (server_) {
        return serverValue(v, exactNumber(column));
    }
    return v.isNull() ? QVariant() : v;
}

QVariant Row::value(int column, ValueType type) const {
    if (stmt_ != nullptr) {
        if (column < 0 || column >= sqlite3_column_count(stmt_)) {
            return {};
        }
        // The usual cases straight from the engine's cell; the rest through the one conversion.
        const int stored = sqlite3_column_type(stmt_, column);
        if (stored == SQLITE_NULL) {
            return {};
        }
        if (stored == SQLITE_TEXT && (type == ValueType::Char || type == ValueType::LongText)) {
            return QVariant(textAt(stmt_, column, utf8_));
        }
        if (stored == SQLITE_INTEGER && type == ValueType::Long) {
            return QVariant(qlonglong(sqlite3_column_int64(stmt_, column)));
        }
        if (stored == SQLITE_FLOAT && type == ValueType::Number) {
            return QVariant(sqlite3_column_double(stmt_, column));
        }
        return fromEngine(engineValue(stmt_, column, utf8_), type);
    }
    const QVariant v = query_->value(column);
    return fromEngine(server_ ? serverValue(v, exactNumber(column)) : v, type);
}

bool Row::isNull(int column) const {
    if (stmt_ != nullptr) {
        return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
    }
    return query_->isNull(column);
}

Row::Stored Row::stored(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            return Stored::Integer;
        case SQLITE_FLOAT:
            return Stored::Float;
        case SQLITE_TEXT:
            return Stored::Text;
        case SQLITE_BLOB:
            return Stored::Blob;
        default:
            return Stored::Null;
    }
}

qint64 Row::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Row::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QStringView Row::utf16Text(int column) const {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
    return text ? QStringView(text, sqlite3_column_bytes16(stmt_, column) / 2) : QStringView();
}

QByteArrayView Row::utf8Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

// --- Transaction ---

struct Transaction::LockWait {
    std::function<void()> handler;
    int timeoutMs = 0;
    QElapsedTimer waited;

    // The engine's busy handler: tells the handler when a wait begins, then retries in short
    // steps until the busy time is over, as the engine's own timeout does.
    static int retry(void* self, int attempt) {
        auto* wait = static_cast<LockWait*>(self);
        if (attempt == 0) {
            wait->waited.start();
            if (wait->handler) {
                wait->handler();
            }
        }
        const qint64 left = wait->timeoutMs - wait->waited.elapsed();
        if (left <= 0) {
            return 0;
        }
        sqlite3_sleep(int(std::min<qint64>(left, attempt < 10 ? attempt + 1 : 10)));
        return 1;
    }
};

// A statement compiled once for its text on the open connection: on the server the driver's
// query, on the embedded engine the engine's own statement, read without the driver.
struct Transaction::Compiled {
    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() { finalize(); }

    void finalize() {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        onRow = false;
    }

    QSqlQuery query;
    sqlite3_stmt* stmt = nullptr;
    bool onRow = false;  // the embedded statement stands on a row
    bool lent = false;
    bool dropped = false;  // its connection went while it was lent out
    qsizetype bound = -1;  // host values of the last run
};

Transaction::Lease::Lease(std::shared_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {
    compiled_->lent = true;
}

Transaction::Lease::~Lease() {
    if (compiled_) {
        // A statement that stopped before its last row would keep its read lock and cursor.
        if (compiled_->stmt != nullptr) {
            sqlite3_reset(compiled_->stmt);
            compiled_->onRow = false;
        } else {
            compiled_->query.finish();
        }
        compiled_->lent = false;
    }
}

Transaction::Compiled& Transaction::Lease::operator*() const {
    return *compiled_;
}

// The compiled statements of the open connection by text, and the server's words of each
// statement. A text run again while an earlier run of it is still being read gets a statement
// of its own.
class Transaction::StatementCache {
  public:
    // Past this many texts the idle statements are let go: a program that builds its texts
    // from values would otherwise keep one statement for each.
    static constexpr qsizetype kTexts = 256;

    const QString& translated(EngineKind kind, const QString& sql) {
        auto it = words_.constFind(sql);
        if (it == words_.cend()) {
            if (words_.size() >= kTexts) {
                words_.clear();
            }
            it = words_.insert(sql, dialect::translate(kind, sql));
        }
        return *it;
    }

    // An idle compiled statement of `text`, compiled now when there is none; nullptr with the
    // error in `failed` (the server's) or `failure`/`code` (the embedded engine's).
    std::shared_ptr<Compiled> take(const QString& connection, const QString& text,
                                   QSqlQuery* failed, QString* failure, int* code) {
        auto it = compiled_.find(text);
        if (it != compiled_.end()) {
            for (const std::shared_ptr<Compiled>& c : *it) {
                if (!c->lent) {
                    return c;
                }
            }
        } else {
            if (compiled_.size() >= kTexts) {
                dropIdle();
            }
            it = compiled_.insert(text, {});
        }
        auto c = std::make_shared<Compiled>();
        if (!compile(*c, connection, text, failed, failure, code)) {
            if (it->isEmpty()) {
                compiled_.erase(it);
            }
            return nullptr;
        }
        it->append(c);
        return c;
    }

    // Every statement goes; one still lent out is emptied, so that its reader sees no more rows.
    void clear() {
        for (const auto& list : std::as_const(compiled_)) {
            for (const std::shared_ptr<Compiled>& c : list) {
                c->dropped = c->lent;
                c->finalize();
                c->query = QSqlQuery();
            }
        }
        compiled_.clear();
        words_.clear();
        handle = nullptr;
    }

    sqlite3* handle = nullptr;  // the embedded engine's connection; none on the server
    // Its database keeps texts in UTF-8 (the program's own: UTF-16). Only which way a text is
    // read follows from it: the engine converts either way, should the file change.
    bool utf8 = false;

  private:
    bool compile(Compiled& c, const QString& connection, const QString& text, QSqlQuery* failed,
                 QString* failure, int* code) const {
        if (handle == nullptr) {
            c.query = QSqlQuery(QSqlDatabase::database(connection, false));
            c.query.setForwardOnly(true);
            if (!c.query.prepare(text)) {
                *failed = std::move(c.query);
                return false;
            }
            return true;
        }
        const void* tail = nullptr;
        const int rc = sqlite3_prepare16_v3(handle, text.utf16(), int(text.size() * 2),
                                            SQLITE_PREPARE_PERSISTENT, &c.stmt, &tail);
        if (rc != SQLITE_OK) {
            *code = -(rc & 0xFF);
            *failure = QString(static_cast<const QChar*>(sqlite3_errmsg16(handle)));
            return false;
        }
        const auto* rest = static_cast<const QChar*>(tail);
        const auto* end = reinterpret_cast<const QChar*>(text.utf16()) + text.size();
        if (c.stmt == nullptr || !QStringView(rest, end).trimmed().isEmpty()) {
            *code = -1;
            *failure = c.stmt == nullptr ? QStringLiteral("The statement is empty")
                                         : QStringLiteral(
                                               "Unable to execute multiple statements "
                                               "at a time");
            return false;
        }
        return true;
    }

    void dropIdle() {
        for (auto it = compiled_.begin(); it != compiled_.end();) {
            it->removeIf([](const std::shared_ptr<Compiled>& c) { return !c->lent; });
            it = it->isEmpty() ? compiled_.erase(it) : std::next(it);
        }
    }

    QHash<QString, QList<std::shared_ptr<Compiled>>> compiled_;
    QHash<QString, QString> words_;
};

Transaction::Transaction() : statements_(std::make_unique<StatementCache>()) {}

Transaction::~Transaction() {
    if (isConnected()) {
        disconnect();
    }
}

void Transaction::dropStatements() {
    statements_->clear();
}

void Transaction::setError(int code, const QString& text) {
    spoiled_ = spoiled_ || (allOrNothing_ && inTransaction_);
    sqlCode_ = code < 0 ? code : -1;
    sqlErrText_ = text;
    sqlNRows_ = 0;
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
    if (!lockWait_) {
        lockWait_ = std::make_unique<LockWait>();
    }
    lockWait_->handler = std::move(handler);
    applyBusyTimeout();
}

void Transaction::applyBusyTimeout() {
    if (!isConnected()) {
        return;
    }
    if (engine_ == EngineKind::Server) {
        if (lost_) {
            return;  // the next connection gets it
        }
        // A row lock waited for longer than the busy time fails the statement, as the embedded
        // engine's busy timeout does. A statement that runs on past it is ended by the server
        // itself, before this side stops waiting for its answer, so the connection stays.
        QSqlQuery set(QSqlDatabase::database(connectionName_, false));
        bool ok = false;
        {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            ok = set.exec(QStringLiteral("SET lock_timeout = %1; SET statement_timeout = %2")
                              .arg(std::max(busyTimeout_, 1))
                              .arg((busyTimeout_ + callMs()) / 2));
        }
        if (!ok) {
            QString text = textOf(set.lastError());
            (void)noteLoss(server::sqlStateOf(set), &text);
        }
        return;
    }
    sqlite3* handle = engine::handleOf(QSqlDatabase::database(connectionName_, false));
    if (handle == nullptr) {
        return;
    }
    if (lockWait_ && lockWait_->handler) {
        lockWait_->timeoutMs = busyTimeout_;
        sqlite3_busy_handler(handle, &LockWait::retry, lockWait_.get());
    } else {
        sqlite3_busy_timeout(handle, busyTimeout_);
    }
}

bool Transaction::isConnected() const {
    return !connectionName_.isEmpty();
}

QString Transaction::databaseFile() const {
    return databaseFile_;
}

int Transaction::connect() {
    if (isConnected()) {
        setError(-1, QStringLiteral("Transaction already connected"));
        return sqlCode_;
    }
    dropStatements();
    const auto pairs = connectStringValues(dbParm_);
    if (pairs.contains(QStringLiteral("DRIVER"))) {
        return connectServer(pairs);
    }
    const QString dsn = pairs.value(QStringLiteral("DSN"));
    if (dsn.isEmpty() || dsn.contains(u'/') || dsn.contains(u'\\') || dsn.startsWith(u'.')) {
        setError(-1, QStringLiteral("Data source name not found and no default driver specified"));
        return sqlCode_;
    }
    const QString uid = pairs.value(QStringLiteral("UID"));
    if (!uid.isEmpty() && uid.compare(QStringLiteral("dba"), Qt::CaseInsensitive) != 0) {
        setError(-1, QStringLiteral("Invalid user ID or password"));
        return sqlCode_;
    }
    const QString folder = workingFolder_.isEmpty() ? QDir::currentPath() : workingFolder_;
    const QString path =
        QFileInfo(QDir(folder).filePath(dsn + QStringLiteral(".db"))).absoluteFilePath();

    const QString name = QStringLiteral("dulo-transaction-%1").arg(++connectionSerial);
    QString failure;
    int failureCode = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // mode=rw: a missing file is an error, never a new empty database.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout_));
        if (!db.open()) {
            failure = textOf(db.lastError());
            failureCode = codeOf(db.lastError());
        } else if (sqlite3* handle = engine::handleOf(db)) {
            engine::prepareConnection(handle, busyTimeout_);
            // The tables are checked before anything is written, so a foreign file is left
            // exactly as it was.
            const QStringList missing = engine::missingTables(handle, requiredTables_, &failure);
            if (failure.isEmpty() && !missing.isEmpty()) {
                failure = QStringLiteral("Not a database of this program: no table %1")
                              .arg(missing.join(QStringLiteral(", ")));
            } else if (!failure.isEmpty()) {
                failureCode = -(sqlite3_errcode(handle) & 0xFF);
            }
            if (failure.isEmpty()) {
                QSqlQuery pragma(db);
                if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")) ||
                    !pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
                    failure = textOf(pragma.lastError());
                    failureCode = codeOf(pragma.lastError());
                }
            }
        } else {
            failure = QStringLiteral("The database driver gives no engine handle");
        }
        if (!failure.isEmpty()) {
            db.close();
        }
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        setError(failureCode, failure);
        return sqlCode_;
    }
    connectionName_ = name;
    databaseFile_ = path;
    engine_ = EngineKind::Embedded;
    statements_->handle = engine::handleOf(QSqlDatabase::database(name, false));
    statements_->utf8 = keepsUtf8(statements_->handle);
    applyBusyTimeout();
    sqlNRows_ = 0;
    setOk();
    return 0;
}

int Transaction::disconnect() {
    if (!isConnected()) {
        setError(-1, kNotConnected);
        return sqlCode_;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        // Work left open is never half-kept: an open transaction goes back.
        if (engineInTransaction()) {
            abandonTransaction();
        }
        // The engine closes only when no statement of it is left.
        dropStatements();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_.clear();
    databaseFile_.clear();
    inTransaction_ = false;
    watchdog_.reset();
    lost_ = false;
    sqlNRows_ = 0;
    setOk();
    return 0;
}

Transaction::Lease Transaction::run(const QString& sql, const Values& values) {
    if (!isConnected()) {
        setError(-1, kNotConnected);
        return {};
    }
    if (!storable(values) || !ensureServerConnection() || !beginIfNeeded()) {
        return {};
    }
    const QString& text = statements_->translated(engine_, sql);
    // On the server a failed statement spoils the whole transaction, where the embedded engine
    // undoes the statement alone and the transaction goes on. Inside a transaction each
    // statement therefore runs behind a savepoint of its own, set in the same round trip, and a
    // failure goes back to it. The program's own savepoints are never nested inside one.
    const bool guarded = engine_ == EngineKind::Server && inTransaction_ && !allOrNothing_;
    const bool savepointCommand = guarded && isSavepointCommand(text);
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
    QSqlQuery failed;
    QString failure;
    int code = -1;
    std::shared_ptr<Compiled> compiled;
    {
        // On the server compiling is a call to it (the embedded engine has no watchdog).
        const server::Watchdog::Call call(watchdog_.get(), callMs());
        compiled = statements_->take(connectionName_, prefix.isEmpty() ? text : prefix + text,
                                     &failed, &failure, &code);
    }
    if (!compiled) {
        if (engine_ == EngineKind::Server) {
            setQueryError(failed);
        } else {
            setError(code, failure);
        }
        return {};
    }
    if (compiled->stmt != nullptr) {
        Lease lease(std::move(compiled));
        Compiled& c = *lease;
        sqlite3_clear_bindings(c.stmt);
        if (sqlite3_bind_parameter_count(c.stmt) != values.size()) {
            setError(-1, QStringLiteral("Parameter count mismatch"));
            return {};
        }
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (bindEngineValue(c.stmt, int(i + 1), toEngine(values[i])) != SQLITE_OK) {
                setEngineError();
                return {};
            }
        }
        bool stepFailed = false;
        c.onRow = step(c, &stepFailed);
        if (stepFailed) {
            return {};
        }
        return lease;
    }
    // Values bound by the last run stay bound; a run with fewer must not borrow them.
    if (compiled->bound >= 0 && compiled->bound != values.size()) {
        const server::Watchdog::Call call(watchdog_.get(), callMs());
        compiled->query.prepare(compiled->query.lastQuery());
    }
    compiled->bound = values.size();
    Lease lease(std::move(compiled));
    QSqlQuery& query = (*lease).query;
    for (qsizetype i = 0; i < values.size(); ++i) {
        query.bindValue(int(i), toEngine(values[i]));
    }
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
        const QString state = server::sqlStateOf(query);
        // The server broke a wait (deadlock, serialization) by making this statement give way;
        // alone in its transaction it runs again, as the embedded engine would have waited.
        if (!inTransaction_ && dialect::isWaitBroken(state) && waited.elapsed() < busyTimeout_) {
            QThread::msleep(std::min(attempt, 20));
            continue;
        }
        const bool guardedFailure = guarded && !savepointCommand;
        const auto backToSavepoint = [&] {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            return QSqlQuery(QSqlDatabase::database(connectionName_, false))
                .exec(QStringLiteral("ROLLBACK TO SAVEPOINT dulo_statement"));
        };
        // The server keeps the plan of a compiled statement; one whose rows changed shape with
        // its table (a column added) is compiled anew and run again, once.
        if (state == QLatin1String("0A000") && !recompiled &&
            (!inTransaction_ || (guardedFailure && backToSavepoint()))) {
            recompiled = true;
            bool prepared = false;
            {
                const server::Watchdog::Call call(watchdog_.get(), callMs());
                prepared = query.prepare(query.lastQuery());
            }
            if (prepared) {
                for (qsizetype i = 0; i < values.size(); ++i) {
                    query.bindValue(int(i), toEngine(values[i]));
                }
                continue;
            }
        }
        setQueryError(query);
        if (guardedFailure && !lost_) {
            statementSavepoint_ = backToSavepoint();
        }
        return {};
    }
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

bool Transaction::step(Compiled& statement, bool* failed) {
    if (statement.stmt == nullptr) {
        return false;  // the connection went while the rows were read
    }
    const int rc = sqlite3_step(statement.stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc != SQLITE_DONE) {
        setEngineError();
        *failed = true;
    }
    return false;
}

void Transaction::setEngineError() {
    sqlite3* handle = statements_->handle;
    setError(-(sqlite3_errcode(handle) & 0xFF),
             QString(static_cast<const QChar*>(sqlite3_errmsg16(handle))));
}

bool Transaction::isSavepointCommand(const QString& sql) {
    const QString head = sql.trimmed().left(24).toUpper();
    return head.startsWith(QLatin1String("SAVEPOINT")) ||
           head.startsWith(QLatin1String("RELEASE")) ||
           head.startsWith(QLatin1String("ROLLBACK TO"));
}

int Transaction::callMs() const {
    return server::callBoundMs(busyTimeout_);
}

bool Transaction::fetch(QSqlQuery& query) {
    const server::Watchdog::Call call(watchdog_.get(), callMs());
    return query.next();
}

bool Transaction::noteLoss(const QString& sqlState, QString* text) {
    const bool timedOut = watchdog_ && watchdog_->fired();
    // Class 08 is a broken connection; 57P01 to 57P03 a server that shuts down or restarts.
    static const QRegularExpression broken(QStringLiteral("^(08...|57P0[123])$"));
    if (!timedOut && !broken.match(sqlState).hasMatch() &&
        !(watchdog_ && watchdog_->closedByServer())) {
        return false;
    }
    *text = timedOut ? QStringLiteral("数据库服务器在 %1 秒内没有应答，连接已断开")
                           .arg((callMs() + 999) / 1000)
                     : QStringLiteral("与数据库服务器的连接已断开：") + *text;
    statementSavepoint_ = false;
    if (!lost_) {
        lost_ = true;
        lostText_ = *text;
        if (connectionHandler_) {
            connectionHandler_(ConnectionEvent::Lost, lostText_);
        }
    }
    return true;
}

void Transaction::setServerError(const QString& sqlState, const QString& text) {
    QString t = text;
    const int code =
        noteLoss(sqlState, &t) ? dialect::kError : dialect::codeOfServerState(sqlState);
    setError(code, t);
}

bool Transaction::ensureServerConnection() {
    if (engine_ != EngineKind::Server) {
        return true;
    }
    if (!lost_ && watchdog_ && watchdog_->closedByServer()) {
        // Ended while idle (a restart): nothing ran on it since, so outside a transaction
        // the statement runs on a new connection and nobody need hear of it.
        lost_ = true;
        lostText_ = QStringLiteral("与数据库服务器的连接已断开：服务器结束了这个连接");
        if (inTransaction_ && connectionHandler_) {
            connectionHandler_(ConnectionEvent::Lost, lostText_);
        }
    }
    if (!lost_) {
        return true;
    }
    // Inside a transaction its work went with the connection: nothing runs until it ends. After
    // a failed attempt the other statements of the same action fail without one of their own.
    if (inTransaction_ ||
        (reconnectFailed_.isValid() && reconnectFailed_.elapsed() < busyTimeout_)) {
        setError(dialect::kError, lostText_);
        return false;
    }
    // The statements compiled on the lost connection go with it; none is ever run again.
    dropStatements();
    const QString old = connectionName_;
    if (connectServer(connectStringValues(dbParm_)) != 0) {
        lostText_ = QStringLiteral("无法重新连接数据库服务器：") + sqlErrText_;
        reconnectFailed_.start();
        setError(dialect::kError, lostText_);
        if (connectionHandler_) {
            connectionHandler_(ConnectionEvent::ReconnectFailed, lostText_);
        }
        return false;
    }
    QSqlDatabase::database(old, false).close();
    QSqlDatabase::removeDatabase(old);
    return true;
}

void Transaction::setQueryError(const QSqlQuery& query) {
    if (engine_ == EngineKind::Server) {
        setServerError(server::sqlStateOf(query), textOf(query.lastError()));
    } else {
        setError(codeOf(query.lastError()), textOf(query.lastError()));
    }
}

bool Transaction::engineInTransaction() const {
    if (engine_ == EngineKind::Server) {
        return inTransaction_;
    }
    sqlite3* handle = statements_->handle;
    return handle && !sqlite3_get_autocommit(handle);
}

bool Transaction::beginTransaction() {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (engine_ == EngineKind::Server) {
        bool begun = false;
        {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            begun = db.transaction();
        }
        if (!begun) {
            setServerError(server::sqlStateOf(db), textOf(db.lastError()));
            return false;
        }
        inTransaction_ = true;
        return true;
    }
    // IMMEDIATE takes the write lock at once (waiting for it), so a transaction never fails
    // half-way because another client wrote since it began reading.
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        setError(codeOf(begin.lastError()), textOf(begin.lastError()));
        return false;
    }
    inTransaction_ = true;
    return true;
}

void Transaction::abandonTransaction() {
    statementSavepoint_ = false;
    allOrNothing_ = false;
    spoiled_ = false;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (engine_ == EngineKind::Server) {
        if (!lost_) {
            const server::Watchdog::Call call(watchdog_.get(), callMs());
            db.rollback();
        }
    } else {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    }
    inTransaction_ = false;
}

bool Transaction::beginIfNeeded() {
    inTransaction_ = engineInTransaction();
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
    const Compiled& c = *lease;
    if (c.stmt != nullptr) {
        sqlNRows_ = sqlite3_column_count(c.stmt) > 0 ? 0 : sqlite3_changes64(statements_->handle);
    } else {
        sqlNRows_ = c.query.isSelect() ? 0 : c.query.numRowsAffected();
    }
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
    QSqlQuery& query = c.query;
    sqlite3_stmt* stmt = c.stmt;
    const bool found = stmt != nullptr ? c.onRow : fetch(query);
    if (!found) {
        if (stmt == nullptr && query.lastError().isValid()) {
            setQueryError(query);
            return sqlCode_;
        }
        sqlNRows_ = 0;
        setOk(100);
        return 100;
    }
    const int columns = stmt != nullptr ? sqlite3_column_count(stmt) : query.record().count();
    if (int(targets.size()) > columns) {
        setError(-1, QStringLiteral("More host variables than columns in the select list"));
        return sqlCode_;
    }
    // Declared types are read while the statement still stands on its row.
    QVariantList raw;
    QVariantList declared;
    const QList<bool> exact =
        engine_ == EngineKind::Server ? exactNumberColumns(query.record()) : QList<bool>();
    for (int i = 0; i < int(targets.size()); ++i) {
        if (stmt != nullptr) {
            raw.append(engineValue(stmt, i, statements_->utf8));
        } else {
            raw.append(engine_ == EngineKind::Server ? serverValue(query.value(i), exact.value(i))
                                                     : query.value(i));
        }
        declared.append(declaredValue(stmt, i, raw.back()));
    }
    bool failed = false;
    if (stmt != nullptr ? step(c, &failed) : fetch(query)) {
        setError(-1, QStringLiteral("SELECT returns more than one row"));
        return sqlCode_;
    }
    if (failed) {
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
    qint64 count = 0;
    if (c.stmt != nullptr) {
        const Row row(c.stmt, statements_->utf8);
        bool failed = false;
        bool stopped = false;
        for (bool more = c.onRow; more; more = step(c, &failed)) {
            ++count;
            if (!onRow(row)) {
                stopped = true;
                break;
            }
        }
        if (failed) {
            return -1;
        }
        if (!stopped && c.dropped) {
            return cutShort();
        }
        sqlNRows_ = count;
        setOk();
        return count;
    }
    QSqlQuery& query = c.query;
    Row row(query);
    row.server_ = engine_ == EngineKind::Server;
    bool stopped = false;
    while (fetch(query)) {
        ++count;
        if (!onRow(row)) {
            stopped = true;
            break;
        }
    }
    if (!stopped && c.dropped) {
        return cutShort();
    }
    if (query.lastError().isValid()) {
        setQueryError(query);
        return -1;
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
    return endTransaction(QStringLiteral("COMMIT"));
}

int Transaction::rollback() {
    return endTransaction(QStringLiteral("ROLLBACK"));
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

int Transaction::endTransaction(const QString& verb) {
    if (!isConnected()) {
        setError(-1, kNotConnected);
        return sqlCode_;
    }
    if (spoiled_ && verb == QLatin1String("COMMIT")) {
        // A statement of all-or-nothing work failed: none of it is kept.
        (void)endTransaction(QStringLiteral("ROLLBACK"));
        setError(-1, QStringLiteral("A statement of the transaction failed; it is rolled back"));
        return sqlCode_;
    }
    if (verb != QLatin1String("COMMIT")) {
        allOrNothing_ = false;
        spoiled_ = false;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (engine_ == EngineKind::Server && lost_) {
        // The work went with the connection: the server has undone it, which a rollback asks
        // for and a commit fails to make good.
        const bool work = inTransaction_;
        inTransaction_ = false;
        statementSavepoint_ = false;
        savepointBegan_.clear();
        if (work && verb == QLatin1String("COMMIT")) {
            setError(dialect::kError, lostText_);
            return sqlCode_;
        }
    } else if (engine_ == EngineKind::Server) {
        if (inTransaction_) {
            statementSavepoint_ = false;
            bool ok = false;
            {
                const server::Watchdog::Call call(watchdog_.get(), callMs());
                ok = verb == QLatin1String("COMMIT") ? db.commit() : db.rollback();
            }
            if (!ok) {
                setServerError(server::sqlStateOf(db), textOf(db.lastError()));
                return sqlCode_;
            }
        }
    } else if (sqlite3* handle = engine::handleOf(db); handle && !sqlite3_get_autocommit(handle)) {
        QSqlQuery query(db);
        if (!query.exec(verb)) {
            setError(codeOf(query.lastError()), textOf(query.lastError()));
            inTransaction_ = !sqlite3_get_autocommit(handle);
            return sqlCode_;
        }
    }
    inTransaction_ = false;
    allOrNothing_ = false;
    spoiled_ = false;
    savepointBegan_.clear();
    sqlNRows_ = 0;
    setOk();
    return 0;
}

int Transaction::savepoint(const QString& name) {
    if (!isConnected()) {
        setError(-1, kNotConnected);
        return sqlCode_;
    }
    if (!ensureServerConnection()) {
        return sqlCode_;
    }
    if (autoCommit_ && !engineInTransaction()) {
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
    }
    return rc;
}

int Transaction::release(const QString& name) {
    const int rc = execute(QStringLiteral("RELEASE SAVEPOINT ") + quotedName(name));
    if (rc == 0 && savepointBegan_ == name) {
        savepointBegan_.clear();
        return commitOrRollBack();
    }
    return rc;
}

int Transaction::rollbackTo(const QString& name) {
    return execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + quotedName(name));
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
    if (engine_ == EngineKind::Server) {
        setError(-1, QStringLiteral("The server's database is copied with the server's tools"));
        return sqlCode_;
    }
    QString error;
    if (engine::backupInto(engine::handleOf(QSqlDatabase::database(connectionName_, false)), path,
                           &error) != 1) {
        setError(-1, error);
        return sqlCode_;
    }
    setOk();
    return 0;
}

int Transaction::connectServer(const QHash<QString, QString>& pairs) {
    QString failure;
    const QString odbc = server::odbcConnectString(pairs, busyTimeout_, &failure);
    if (odbc.isEmpty()) {
        setError(-1, failure);
        return sqlCode_;
    }
    const QString name = QStringLiteral("dulo-transaction-%1").arg(++connectionSerial);
    auto watchdog = std::make_unique<server::Watchdog>();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(odbc);
        // One connect at a time in the program, so that the socket a connect adds is its own.
        static std::mutex connecting;
        const std::lock_guard<std::mutex> lock(connecting);
        const QSet<int> before = server::Watchdog::openSockets();
        if (!db.isValid()) {
            failure = QStringLiteral("The ODBC driver of the database is not installed");
        } else if (!db.open()) {
            failure = textOf(db.lastError());
        } else if (db.driver()->dbmsType() != QSqlDriver::PostgreSQL) {
            // The dialect is PostgreSQL's; another server would take statements it cannot run.
            failure = QStringLiteral("The data source is no PostgreSQL server");
        } else {
            // The socket the connect opened is the connection's; its calls are bounded from
            // here on. Without one that can be told, the server's own limits alone bound them.
            (void)watchdog->attach(before);
            const server::Watchdog::Call call(watchdog.get(), callMs());
            const QStringList missing = server::missingTables(db, requiredTables_, &failure);
            if (failure.isEmpty() && !missing.isEmpty()) {
                failure = QStringLiteral("Not a database of this program: no table %1")
                              .arg(missing.join(QStringLiteral(", ")));
            }
        }
        if (!failure.isEmpty()) {
            db.close();
        }
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        setError(-1, failure);
        return sqlCode_;
    }
    connectionName_ = name;
    databaseFile_.clear();
    engine_ = EngineKind::Server;
    inTransaction_ = false;
    statementSavepoint_ = false;
    savepointBegan_.clear();
    watchdog_ = std::move(watchdog);
    lost_ = false;
    lostText_.clear();
    reconnectFailed_.invalidate();
    applyBusyTimeout();
    sqlNRows_ = 0;
    setOk();
    return 0;
}

}  // namespace dulo::db
