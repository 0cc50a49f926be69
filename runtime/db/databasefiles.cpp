#include "runtime/db/engine.h"
#include "runtime/db/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <unistd.h>
#include <cstdio>

namespace dulo::db {

namespace engine {

int backupInto(sqlite3* from, const QString& target, QString* error) {
    const QString part =
        target + QStringLiteral(".part-%1")
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    bool copied = false;
    {
        RawDatabase to(part, RawDatabase::Create);
        // The copy keeps no log beside it, so it travels as one plain file.
        copied = to.isOpen() && copyDatabase(from, to.handle(), error) &&
                 to.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
        if (to.isOpen() && !copied && error->isEmpty()) {
            *error = to.errorText();
        }
        if (!to.isOpen()) {
            *error = to.errorText();
        }
    }
    // The finished copy takes the target's place in one rename; a failed one leaves the old
    // target untouched.
    if (copied && std::rename(QFile::encodeName(part).constData(),
                              QFile::encodeName(target).constData()) == 0) {
        return 1;
    }
    if (copied) {
        *error = QStringLiteral("Cannot replace %1").arg(target);
    }
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    return -2;
}

}  // namespace engine

namespace {

void setText(QString* out, const QString& text) {
    if (out != nullptr) {
        *out = text;
    }
}

}  // namespace

int Transaction::backupFile(const QString& source, const QString& target, QString* error) {
    if (!QFileInfo(source).isFile()) {
        setText(error, QStringLiteral("Cannot open %1").arg(source));
        return -1;
    }
    engine::RawDatabase from(source, engine::RawDatabase::ReadWrite);
    if (!from.isOpen()) {
        setText(error, from.errorText());
        return -1;
    }
    QString text;
    const int rc = engine::backupInto(from.handle(), target, &text);
    setText(error, text);
    return rc;
}

int Transaction::restoreFile(const QString& source, const QString& target, QString* error) {
    QString text;
    if (!checkDatabaseFile(source, &text)) {
        setText(error, text);
        return -1;
    }
    engine::RawDatabase from(source, engine::RawDatabase::ReadWrite);
    engine::RawDatabase to(target, engine::RawDatabase::Create);
    if (!from.isOpen()) {
        setText(error, from.errorText());
        return -1;
    }
    if (!to.isOpen()) {
        setText(error, to.errorText());
        return -2;
    }
    if (!engine::copyDatabase(from.handle(), to.handle(), &text)) {
        setText(error, text);
        return -2;
    }
    return 1;
}

int Transaction::createDatabaseFile(const QString& path, const QString& script,
                                    const QList<Statement>& rows, QString* error) {
    if (QFileInfo::exists(path)) {
        setText(error, QStringLiteral("%1 exists already").arg(path));
        return -1;
    }
    const QString part =
        path + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                             QLatin1Char('0'));
    QString text;
    {
        engine::RawDatabase db(part, engine::RawDatabase::Create);
        // UTF-16 storage: the driver binds and reads texts as UTF-16, so nothing is converted.
        bool ok = db.exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'")) &&
                  db.exec(QStringLiteral("BEGIN")) && db.exec(script);
        for (qsizetype i = 0; ok && i < rows.size(); ++i) {
            ok = db.exec(rows[i].sql, rows[i].values);
        }
        ok = ok && db.exec(QStringLiteral("COMMIT")) &&
             db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        if (!ok) {
            text = db.errorText();
        }
    }
    // link() refuses an existing name, so a database made meanwhile by someone else stays.
    if (text.isEmpty() &&
        ::link(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        text = QStringLiteral("Cannot create %1").arg(path);
    }
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    QFile::remove(part + QStringLiteral("-wal"));
    QFile::remove(part + QStringLiteral("-shm"));
    if (!text.isEmpty()) {
        setText(error, text);
        return -1;
    }
    return 0;
}

bool Transaction::checkDatabaseFile(const QString& path, QString* error) {
    if (!QFileInfo(path).isFile()) {
        setText(error, QStringLiteral("Cannot open %1").arg(path));
        return false;
    }
    // Read-write (never created) only so that a database in WAL mode tidies its side files up
    // when closed; the check itself writes nothing.
    engine::RawDatabase db(path, engine::RawDatabase::ReadWrite);
    if (!db.isOpen()) {
        setText(error, db.errorText());
        return false;
    }
    bool ok = false;
    const QString integrity = db.queryText(QStringLiteral("PRAGMA integrity_check(1)"), &ok);
    if (!ok) {
        setText(error, db.errorText());
        return false;
    }
    if (integrity != QStringLiteral("ok")) {
        setText(error, integrity);
        return false;
    }
    QString text;
    const QStringList missing = engine::missingTables(db.handle(), &text);
    if (!text.isEmpty()) {
        setText(error, text);
        return false;
    }
    if (!missing.isEmpty()) {
        setText(error, QStringLiteral("Not a database of this system: no table %1")
                           .arg(missing.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

}  // namespace dulo::db
