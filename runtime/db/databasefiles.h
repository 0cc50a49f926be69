#pragma once

// Whole database files of the embedded engine, copied, restored, made and checked without a
// connection: the backups and the installer's new database. A copy is one self-contained file
// (no log beside it), consistent even while other clients write. The copies answer like a file
// copy: 1 done, -1 the source cannot be read (or, for a restore, is no sound database with the
// required tables), -2 the target cannot be written; `error` (optional) gets the engine's text,
// and with -2 `noRoom` (optional) whether the target's disk had no room for the copy.

#include "runtime/db/value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace dulo::db {

// Copies the database file `source` into `target`, replacing it.
int backupFile(const QString& source, const QString& target, QString* error,
               bool* noRoom = nullptr);

// Replaces the content of the database file `target` (made when missing) with the database in
// `source`, after checkDatabaseFile(source, requiredTables). All or nothing: on failure `target`
// is left as it was. Connections open on `target` see the restored data with their next
// statement.
int restoreFile(const QString& source, const QString& target, QString* error,
                const QStringList& requiredTables = {}, bool* noRoom = nullptr);

// One statement of a new database's rows, with its host values.
struct Statement {
    QString sql;
    QVariantList values;
};

// Makes a new database file: runs `script` (statements without host values), then each of
// `rows`, in one transaction. The file appears only when all of it succeeded, and never in place
// of an existing file. 0, or with `error` set -2 when the disk had no room for it
// (failuretext::isNoRoom), -1 for any other failure.
int createDatabaseFile(const QString& path, const QString& script, const QList<Statement>& rows,
                       QString* error);

// True when `path` is a sound database (integrity check) with the required tables.
[[nodiscard]] bool checkDatabaseFile(const QString& path, QString* error,
                                     const QStringList& requiredTables = {});

}  // namespace dulo::db
