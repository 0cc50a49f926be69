// The embedded engine's side of a connection: the file dulo.db through Qt's SQLite driver for
// opening it, its statements compiled and read straight through the engine.

#include "runtime/db/cells.h"
#include "runtime/db/connection.h"
#include "runtime/db/engine.h"
#include "runtime/db/failuretext.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>

namespace dulo::db {

namespace {

// Minus the engine's primary result code, so that every failure is negative.
Failure failureOf(const QSqlError& error) {
    const int native = error.nativeErrorCode().toInt() & 0xFF;
    return {native > 0 ? -native : -1, textOf(error)};
}

// A failed write or open (`code`) that the disk had no room for is told as a full disk, however
// the engine named it.
int withNoRoom(sqlite3* handle, int code) {
    const bool written = code == -SQLITE_IOERR || code == -SQLITE_CANTOPEN || code == -SQLITE_FULL;
    return written && handle != nullptr && failuretext::isNoRoom(sqlite3_system_errno(handle))
               ? dialect::kFull
               : code;
}

// The error of the last call on the engine's connection.
Failure engineFailure(sqlite3* handle) {
    return {withNoRoom(handle, -(sqlite3_errcode(handle) & 0xFF)),
            QString(static_cast<const QChar*>(sqlite3_errmsg16(handle)))};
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

// The engine's busy handler: tells the handler when a wait begins, then retries in short
// steps until the busy time is over, as the engine's own timeout does.
struct LockWait {
    std::function<void()> handler;
    int timeoutMs = 0;
    QElapsedTimer waited;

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

}  // namespace

// The engine's own statement, read without the driver.
class EmbeddedStatement final : public Compiled {
  public:
    EmbeddedStatement(sqlite3* handle, bool utf8) : handle_(handle), utf8_(utf8) {}
    ~EmbeddedStatement() override { drop(); }

    bool compile(const QString& text, Failure* failure) {
        const void* tail = nullptr;
        const int rc = sqlite3_prepare16_v3(handle_, text.utf16(), int(text.size() * 2),
                                            SQLITE_PREPARE_PERSISTENT, &stmt_, &tail);
        if (rc != SQLITE_OK) {
            *failure = engineFailure(handle_);
            failure->code = -(rc & 0xFF);
            return false;
        }
        const auto* rest = static_cast<const QChar*>(tail);
        const auto* end = reinterpret_cast<const QChar*>(text.utf16()) + text.size();
        if (stmt_ == nullptr || !QStringView(rest, end).trimmed().isEmpty()) {
            *failure = {-1,
                        stmt_ == nullptr
                            ? QStringLiteral("The statement is empty")
                            : QStringLiteral("Unable to execute multiple statements at a time")};
            return false;
        }
        return true;
    }

    // Binds the host values and takes the first step, which runs the statement.
    bool start(const Values& values, Failure* failure) {
        sqlite3_clear_bindings(stmt_);
        if (sqlite3_bind_parameter_count(stmt_) != values.size()) {
            *failure = {-1, QStringLiteral("Parameter count mismatch")};
            return false;
        }
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (bindEngineValue(stmt_, int(i + 1), toEngine(values[i])) != SQLITE_OK) {
                *failure = engineFailure(handle_);
                return false;
            }
        }
        bool failed = false;
        onFirstRow_ = step(failure, &failed);
        started_ = !failed;
        return !failed;
    }

    bool next(Failure* failure, bool* failed) override {
        if (started_) {
            started_ = false;
            return onFirstRow_;
        }
        return step(failure, failed);
    }

    [[nodiscard]] Row row() const override { return Row(*this, true, utf8_); }

    [[nodiscard]] int columnCount() const override { return sqlite3_column_count(stmt_); }

    [[nodiscard]] QString columnName(int column) const override {
        if (column < 0 || column >= columnCount()) {
            return {};
        }
        // As the names were always given: without the quotes of a quoted name.
        return QString(static_cast<const QChar*>(sqlite3_column_name16(stmt_, column)))
            .remove(u'"');
    }

    [[nodiscard]] QVariant raw(int column) const override {
        return column >= 0 && column < columnCount() ? engineValue(stmt_, column, utf8_)
                                                     : QVariant();
    }

    [[nodiscard]] QVariant value(int column, ValueType type) const override {
        if (column < 0 || column >= columnCount()) {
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

    [[nodiscard]] bool isNull(int column) const override {
        return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
    }

    // Row::cell: one look-up of the cell, then its value read where it lies (the column_*
    // calls would each look it up again).
    [[nodiscard]] Row::Cell cell(int column) const {
        using Stored = Row::Stored;
        sqlite3_value* v = sqlite3_column_value(stmt_, column);
        Row::Cell c;
        switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                c.stored = Stored::Integer;
                c.integer = sqlite3_value_int64(v);
                break;
            case SQLITE_FLOAT:
                c.stored = Stored::Float;
                c.real = sqlite3_value_double(v);
                break;
            case SQLITE_TEXT:
                c.stored = Stored::Text;
                if (utf8_) {
                    c.text = sqlite3_value_text(v);
                    c.bytes = c.text ? sqlite3_value_bytes(v) : 0;
                } else {
                    c.text = sqlite3_value_text16(v);
                    c.bytes = c.text ? sqlite3_value_bytes16(v) : 0;
                }
                break;
            case SQLITE_BLOB:
                c.stored = Stored::Blob;
                break;
            default:
                break;
        }
        return c;
    }

    [[nodiscard]] qint64 changes() const override {
        return sqlite3_column_count(stmt_) > 0 ? 0 : sqlite3_changes64(handle_);
    }

    [[nodiscard]] QVariant declaredValue(int column, const QVariant& raw) const override {
        const char* declared = stmt_ ? sqlite3_column_decltype(stmt_, column) : nullptr;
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

  protected:
    void reset() override {
        if (stmt_ != nullptr) {
            sqlite3_reset(stmt_);
        }
        started_ = false;
    }

    void drop() override {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        started_ = false;
    }

  private:
    bool step(Failure* failure, bool* failed) {
        if (stmt_ == nullptr) {
            return false;  // the connection went while the rows were read
        }
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            *failure = engineFailure(handle_);
            *failed = true;
        }
        return false;
    }

    sqlite3* handle_;
    // The database keeps texts in UTF-8 (the program's own: UTF-16). Only which way a text is
    // read follows from it: the engine converts either way, should the file change.
    bool utf8_;
    sqlite3_stmt* stmt_ = nullptr;
    bool started_ = false;     // run, its first step not yet handed out by next()
    bool onFirstRow_ = false;  // the first step found a row
};

// Only the embedded engine's rows are read straight (Row::straight()).
Row::Cell Row::cell(int column) const {
    return static_cast<const EmbeddedStatement*>(statement_)->cell(column);
}

class EmbeddedConnection final : public Connection {
  public:
    EmbeddedConnection(QString name, QString path, sqlite3* handle)
        : name_(std::move(name)),
          path_(std::move(path)),
          handle_(handle),
          utf8_(keepsUtf8(handle)) {}

    ~EmbeddedConnection() override {
        // The engine closes only when no statement of it is left.
        dropStatements();
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }

    [[nodiscard]] EngineKind kind() const override { return EngineKind::Embedded; }
    [[nodiscard]] QString databaseFile() const override { return path_; }

    void setBusyTimeout(int milliseconds, const std::function<void()>& lockWait) override {
        if (lockWait) {
            lockWait_.handler = lockWait;
            lockWait_.timeoutMs = milliseconds;
            sqlite3_busy_handler(handle_, &LockWait::retry, &lockWait_);
        } else {
            sqlite3_busy_timeout(handle_, milliseconds);
        }
    }

    [[nodiscard]] bool inTransaction() const override { return !sqlite3_get_autocommit(handle_); }

    bool begin(Failure* failure) override {
        // IMMEDIATE takes the write lock at once (waiting for it), so a transaction never fails
        // half-way because another client wrote since it began reading.
        QSqlQuery begin(database());
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            *failure = failureOf(begin.lastError());
            return false;
        }
        return true;
    }

    bool end(bool commit, Failure* failure) override {
        if (!inTransaction()) {
            return true;
        }
        QSqlQuery query(database());
        if (!query.exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"))) {
            *failure = failureOf(query.lastError());
            return false;
        }
        return true;
    }

    void abandon() override { QSqlQuery(database()).exec(QStringLiteral("ROLLBACK")); }

    Lease run(const QString& sql, const Values& values, const RunState& /*state*/,
              Failure* failure) override {
        const QString& text = statements_.translated(kind(), sql).text();
        std::shared_ptr<Compiled> compiled = statements_.take(
            text,
            [this](const QString& t, Failure* f) -> std::shared_ptr<Compiled> {
                auto c = std::make_shared<EmbeddedStatement>(handle_, utf8_);
                return c->compile(t, f) ? c : nullptr;
            },
            failure);
        if (!compiled) {
            return {};
        }
        Lease lease(std::move(compiled));
        if (!static_cast<EmbeddedStatement&>(*lease).start(values, failure)) {
            return {};
        }
        return lease;
    }

    bool backupTo(const QString& path, Failure* failure) override {
        QString error;
        if (engine::backupInto(handle_, path, &error) != 1) {
            *failure = {-1, error};
            return false;
        }
        return true;
    }

  private:
    [[nodiscard]] QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }

    QString name_;
    QString path_;
    sqlite3* handle_;
    bool utf8_;
    LockWait lockWait_;
};

std::unique_ptr<Connection> openEmbedded(const QString& path, int busyTimeoutMs,
                                         const QStringList& requiredTables, Failure* failure) {
    engine::reservePageCache();
    const QString name = newConnectionName();
    Failure failed;
    bool foreign = false;  // a database, but not the program's
    sqlite3* handle = nullptr;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // mode=rw: a missing file is an error, never a new empty database.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!db.open()) {
            failed = failureOf(db.lastError());
        } else if ((handle = engine::handleOf(db)) != nullptr) {
            engine::prepareConnection(handle, busyTimeoutMs);
            // The tables are checked before anything is written, so a foreign file is left
            // exactly as it was.
            const QStringList missing = engine::missingTables(handle, requiredTables, &failed.text);
            if (failed.text.isEmpty() && !missing.isEmpty()) {
                foreign = true;
                failed.text = failuretext::notTheProgramsDatabase(
                    QStringLiteral("文件 %1").arg(path), missing.join(QStringLiteral(", ")));
            } else if (!failed.text.isEmpty()) {
                failed.code = -(sqlite3_errcode(handle) & 0xFF);
            }
            if (failed.text.isEmpty()) {
                QSqlQuery pragma(db);
                bool tuned = pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")) &&
                             pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
                for (const char* sql : engine::kSortTuning) {
                    tuned = tuned && pragma.exec(QString::fromLatin1(sql));
                }
                if (!tuned) {
                    failed = failureOf(pragma.lastError());
                }
            }
        } else {
            failed.text = QStringLiteral("The database driver gives no engine handle");
        }
        if (!failed.text.isEmpty()) {
            failed.code = withNoRoom(handle, failed.code);
            db.close();
        }
    }
    if (!failed.text.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        // A busy file is told as every busy statement is, by the transaction.
        failed.worded = !failuretext::isBusy(failed.code) && !failuretext::isLocked(failed.code);
        if (failuretext::isFull(failed.code)) {
            failed.text = failuretext::full(path, failed.text);
        } else if (!foreign && failed.worded) {
            // A file that cannot be written where it lies is no damaged database.
            const QString readOnly = failuretext::notWritable(path, failed.text);
            failed.text =
                readOnly.isEmpty() ? failuretext::fileNotOpened(path, failed.text) : readOnly;
        }
        *failure = failed;
        return nullptr;
    }
    return std::make_unique<EmbeddedConnection>(name, path, handle);
}

}  // namespace dulo::db
