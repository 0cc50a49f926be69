#pragma once

// What is particular to the embedded engine (SQLite), kept out of the public headers.

#include "runtime/db/transaction.h"

#include <QString>
#include <QStringList>

struct sqlite3;
class QSqlDatabase;

namespace dulo::db::engine {

// Creates an empty file that only its owner may read and write; false (errno set) when it
// cannot, or when the file exists already.
[[nodiscard]] bool createPrivateFile(const QString& path);

// The SQLite handle under a Qt connection (nullptr when it has none).
[[nodiscard]] sqlite3* handleOf(const QSqlDatabase& db);

// What every connection gets: the "gbk" collation, the function now() and the busy timeout.
void prepareConnection(sqlite3* db, int busyTimeoutMs);

// The program's connection tunes the engine for the lists' large sorts (the statistics orders
// 10^6 joined lines by seven texts): helper threads sort the runs side by side, and a 16 MB cache
// keeps the runs larger and fewer. Measured at 10^6 lines: 11.2 s down to 6.9 s, the peak memory
// up some 50 MB.
inline constexpr const char* kSortTuning[] = {"PRAGMA threads = 4", "PRAGMA cache_size = -16384"};

// Gives the engine's caches, for the whole process, an area of fixed size that the system may
// back with large pages, resident from then on (see engine.cpp). Runs once, before the engine's
// first connection; later calls do nothing, and where the engine runs already its pages stay on
// the heap.
void reservePageCache();

// The tables of `required` that the database lacks; `error` is set (and the list empty) when
// the database cannot be read at all.
[[nodiscard]] QStringList missingTables(sqlite3* db, const QStringList& required, QString* error);

// A SQLite file opened (or created) outside Qt, closed on destruction; one thread at a time
// may use it.
class RawDatabase {
  public:
    enum Mode { ReadWrite, Create };  // ReadWrite never creates the file
    RawDatabase(const QString& path, Mode mode, int busyTimeoutMs = 10000);
    ~RawDatabase();
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    [[nodiscard]] bool isOpen() const { return ok_; }
    [[nodiscard]] sqlite3* handle() const { return db_; }
    [[nodiscard]] QString errorText() const;
    // Runs one or more statements without host values.
    bool exec(const QString& sql);
    // Runs one statement with bound host values.
    bool exec(const QString& sql, const Values& values);
    // The first column of the first row of a query, as text (null: empty).
    [[nodiscard]] QString queryText(const QString& sql, bool* ok);

  private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
    QString error_;
};

// Copies the whole database `from` into `to` in one step (all or nothing on the target).
bool copyDatabase(sqlite3* from, sqlite3* to, QString* error);

// Copies the database `from` into a new file that replaces `target` only when complete:
// 1, or -2 when the target cannot be written; then `noRoom` (optional) tells whether its disk
// had no room for the copy.
int backupInto(sqlite3* from, const QString& target, QString* error, bool* noRoom = nullptr);

// Whether the last failed write of the connection `db` found no room on its disk.
[[nodiscard]] bool foundNoRoom(sqlite3* db);

}  // namespace dulo::db::engine
