#include "runtime/db/databasefiles.h"

#include "runtime/db/engine.h"
#include "runtime/db/failuretext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace dulo::db {

namespace {

// A database file that did not become its target, with what the engine kept beside it: the
// journal of its writing and, where its pages mark it for a log (a copy of a database that has
// one), the log and its index that opening it made.
void removePart(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    for (const char* side : {"", "-journal", "-wal", "-shm"}) {
        ::unlink((name + side).constData());
    }
}

}  // namespace

namespace engine {

namespace {

const QString kPartMark = QStringLiteral(".part-");

// Takes the lock that marks a copy as being written; false when another process holds it.
bool lockPart(int fd) {
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Removes the copies of `target` that a backup killed midway left behind, and the side files
// that a failed one left without its copy. A copy still being written by another client is
// locked and stays with its side files.
void removeLeftParts(const QString& target) {
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QRegularExpression partName(
        QStringLiteral("^(%1\\.part-[0-9a-f]{8})(-journal|-wal|-shm)?$")
            .arg(QRegularExpression::escape(info.fileName())));
    const QStringList names = folder.entryList({info.fileName() + kPartMark + u'*'}, QDir::Files);
    for (const QString& name : names) {
        const auto match = partName.match(name);
        if (!match.hasMatch()) {
            continue;
        }
        if (match.hasCaptured(2)) {
            if (!QFileInfo::exists(folder.filePath(match.captured(1)))) {
                QFile::remove(folder.filePath(name));
            }
            continue;
        }
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (lockPart(fd)) {
            removePart(folder.filePath(name));
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

}  // namespace

bool foundNoRoom(sqlite3* db) {
    return db != nullptr &&
           (sqlite3_errcode(db) == SQLITE_FULL || failuretext::isNoRoom(sqlite3_system_errno(db)));
}

int backupInto(sqlite3* from, const QString& target, QString* error, bool* noRoom) {
    bool full = false;
    const auto failed = [&] {
        if (noRoom != nullptr) {
            *noRoom = full;
        }
        return -2;
    };
    removeLeftParts(target);
    const QString part =
        target + kPartMark +
        QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (!createPrivateFile(part)) {
        full = failuretext::isNoRoom(errno);
        *error = QStringLiteral("Cannot create %1").arg(part);
        return failed();
    }
    // Held until the copy has its final name, so that another backup does not take it for a
    // leftover. Closed only after the engine let go of the file: closing any descriptor of a
    // file drops the engine's own locks on it.
    const int lockFd = ::open(QFile::encodeName(part).constData(), O_RDONLY | O_CLOEXEC);
    const bool locked = lockPart(lockFd);
    bool copied = false;
    if (locked) {
        RawDatabase to(part, RawDatabase::Create);
        // The copy keeps no log beside it, so it travels as one plain file.
        copied = to.isOpen() && copyDatabase(from, to.handle(), error) &&
                 to.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
        if (to.isOpen() && !copied && error->isEmpty()) {
            *error = to.errorText();
        }
        full = !copied && foundNoRoom(to.handle());
        if (!to.isOpen()) {
            *error = to.errorText();
        }
    } else {
        *error = QStringLiteral("Cannot lock %1").arg(part);
    }
    // The finished copy takes the target's place in one rename; a failed one leaves the old
    // target untouched.
    const bool replaced = copied && std::rename(QFile::encodeName(part).constData(),
                                                QFile::encodeName(target).constData()) == 0;
    if (copied && !replaced) {
        full = failuretext::isNoRoom(errno);
        *error = QStringLiteral("Cannot replace %1").arg(target);
    }
    if (!replaced) {
        removePart(part);
    }
    if (lockFd >= 0) {
        ::close(lockFd);
    }
    return replaced ? 1 : failed();
}

}  // namespace engine

namespace {

void setText(QString* out, const QString& text) {
    if (out != nullptr) {
        *out = text;
    }
}

}  // namespace

int backupFile(const QString& source, const QString& target, QString* error, bool* noRoom) {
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
    const int rc = engine::backupInto(from.handle(), target, &text, noRoom);
    setText(error, text);
    return rc;
}

int restoreFile(const QString& source, const QString& target, QString* error,
                const QStringList& requiredTables, bool* noRoom) {
    QString text;
    if (!checkDatabaseFile(source, &text, requiredTables)) {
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
        if (noRoom != nullptr) {
            *noRoom = engine::foundNoRoom(to.handle());
        }
        setText(error, text);
        return -2;
    }
    return 1;
}

int createDatabaseFile(const QString& path, const QString& script, const QList<Statement>& rows,
                       QString* error) {
    if (QFileInfo::exists(path)) {
        setText(error, QStringLiteral("%1 exists already").arg(path));
        return -1;
    }
    const QString part =
        path + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                             QLatin1Char('0'));
    QString text;
    bool noRoom = false;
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
            noRoom = engine::foundNoRoom(db.handle());
        }
    }
    // link() refuses an existing name, so a database made meanwhile by someone else stays.
    if (text.isEmpty() &&
        ::link(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        text = QStringLiteral("Cannot create %1").arg(path);
    }
    removePart(part);
    if (!text.isEmpty()) {
        setText(error, text);
        return noRoom ? -2 : -1;
    }
    return 0;
}

bool checkDatabaseFile(const QString& path, QString* error, const QStringList& requiredTables) {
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
    const QStringList missing = engine::missingTables(db.handle(), requiredTables, &text);
    if (!text.isEmpty()) {
        setText(error, text);
        return false;
    }
    if (!missing.isEmpty()) {
        setText(error, QStringLiteral("Not a database of this program: no table %1")
                           .arg(missing.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

}  // namespace dulo::db
